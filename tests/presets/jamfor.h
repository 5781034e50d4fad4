/*
 * Compares two presets field by field and collects each difference in one text, so a single failed
 * assertion shows them together. Integers go through one helper and floats through another that
 * compares bits; an empty text at the end means success. The category is compared by content only,
 * so tests that need a shared address check the pointer themselves.
 */
#pragma once
// Field-by-field comparison of two preset records, exact to the bit, naming the first
// field that differs.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "presets/preset.h"

namespace tvinne::test {

// Stricter than ==: 0.0f and -0.0f count as different, while two NaNs with the same bits count as
// equal.
inline bool sammaBitar(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Null is caught first, since building a std::string from a null pointer is undefined.
inline std::string kat(const Preset& p) { return p.kategori != nullptr ? p.kategori : "<null>"; }

inline ::testing::AssertionResult sammaPreset(const Preset& got, const Preset& want)
{
    std::ostringstream fel;
    auto heltal = [&](const char* namn, long g, long w) {
        if (g != w) fel << namn << ": " << g << " != " << w << "; ";
    };
    auto flyt = [&](const std::string& namn, float g, float w) {
        // Printed with the stream's default six digits, so a difference in the last bit can show
        // two numbers that look alike.
        if (!sammaBitar(g, w)) fel << namn << ": " << g << " != " << w << "; ";
    };
    if (kat(got) != kat(want)) fel << "kategori: " << kat(got) << " != " << kat(want) << "; ";
    if (got.namn != want.namn) fel << "namn: " << got.namn << " != " << want.namn << "; ";
    heltal("mode", got.mode, want.mode);
    heltal("reset", got.reset, want.reset);
    heltal("speed", got.speed, want.speed);
    flyt("duty", got.duty, want.duty);
    flyt("portA", got.portA, want.portA);
    flyt("portB", got.portB, want.portB);
    heltal("vaxelB", got.vaxelB, want.vaxelB);
    heltal("langdB", got.langdB, want.langdB);
    heltal("vaxelC", got.vaxelC, want.vaxelC);
    heltal("langdC", got.langdC, want.langdC);
    for (int n = 0; n < 12; ++n) {
        const std::string s = "[" + std::to_string(n) + "]";
        heltal(("radA" + s).c_str(), got.radA[n], want.radA[n]);
        flyt("radB" + s, got.radB[n], want.radB[n]);
        flyt("radC" + s, got.radC[n], want.radC[n]);
        flyt("slap" + s, got.slap[n], want.slap[n]);
        flyt("tid" + s, got.tid[n], want.tid[n]);
    }
    heltal("kabel", got.kabel, want.kabel);
    heltal("on", got.on, want.on);
    flyt("kryp", got.kryp, want.kryp);
    flyt("kall", got.kall, want.kall);
    heltal("ctill", got.ctill, want.ctill);
    const std::string s = fel.str();
    if (s.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << s;
}

} // namespace tvinne::test
