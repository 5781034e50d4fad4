// The 32 factory presets as the bank holds them in entries 0..31.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "presets/apply.h"
#include "presets/preset.h"
#include "tests/presets/jamfor.h"

namespace tvinne {
namespace {

// Checks the first 32 entries of the preset bank against values written out by hand. One test
// walks a table of expected rows in entry order, compares the stored fields, then passes each
// preset through presetVarden and looks up derived values by id. The other compares entry 0 as a
// whole and picks single rows from others, with floats held to the bit. The lookup reports an
// unknown id as a test failure and returns -1, which matches neither 0 nor 1, so the comparison
// that asked for it fails as well.
float varde(const PresetVarden& v, const char* id)
{
    for (const ParamVarde& pv : v)
        if (std::strcmp(pv.id, id) == 0) return pv.varde;
    ADD_FAILURE() << "no value for " << id;
    return -1.0f;
}

TEST(FactoryPresets, EachEntryHasItsNameCategoryRunSettingsAndDerivedSwitches)
{
    // A row's place in the table is its index in the bank, so the order must not change. In kabel,
    // 0 means that none of the k switches is expected on. slapPa is compared with a result of
    // presetVarden, not with a field of the preset.
    struct Fall {
        const char* kategori;
        const char* namn;
        int mode, reset, speed, kabel;
        bool slapPa;
    };
    // Names as bytes, so that a wrong source encoding cannot pass unnoticed.
    const Fall fall[kFabrikAntal] = {
        {"MINIMAL", "Tjolmig spralm", 1, 9, 5, 0, true},
        {"MINIMAL", "Perlon-h\xC3\xA4ng", 1, 8, 5, 0, true},
        {"MINIMAL", "Glapp i tvinnen", 1, 0, 5, 4, true},
        {"MINIMAL", "Klick och tystnad", 1, 6, 6, 0, true},
        {"MINIMAL", "K\xC3\xA4llarvalv", 1, 11, 5, 0, true},
        {"MINIMAL", "Mikroskiften", 1, 0, 5, 0, true},
        {"MINIMAL", "B\xC3\xA5tvarvet 4:00", 1, 10, 5, 0, true},
        {"MINIMAL", "Ett sn\xC3\xA4pp i taget", 0, 0, 5, 0, false},
        {"TECHNO", "Rullande bas", 1, 9, 5, 0, false},
        {"TECHNO", "Drumcode 1997", 1, 0, 5, 0, false},
        {"TECHNO", "Hypnos 3:4", 1, 0, 5, 0, false},
        {"TECHNO", "Filtret som vandrar", 1, 7, 5, 0, false},
        {"TECHNO", "St\xC3\xA5lpressen", 1, 0, 5, 0, false},
        {"TECHNO", "Sodium", 1, 11, 5, 0, false},
        {"TECHNO", "Tunnelbana", 4, 0, 5, 0, true},
        {"TECHNO", "Peak 05:30", 1, 0, 7, 0, false},
        {"ELECTRO", "Miami 808", 1, 0, 5, 0, false},
        {"ELECTRO", "E Reddi Rolling", 1, 9, 5, 0, false},
        {"ELECTRO", "Robotlinje", 4, 0, 5, 0, false},
        {"ELECTRO", "Breakdance", 1, 0, 5, 0, false},
        {"ELECTRO", "Kraftverk", 1, 0, 5, 0, false},
        {"ELECTRO", "Snubblande klocka", 1, 0, 5, 0, false},
        {"ELECTRO", "Detroit 4 AM", 1, 8, 5, 0, true},
        {"ELECTRO", "Cyberbas", 1, 0, 6, 0, false},
        {"RX-21", "12 steg rakt", 1, 0, 5, 0, false},
        {"RX-21", "8 steg (kabel 9)", 1, 9, 5, 0, false},
        {"RX-21", "7 mot 4/4", 1, 8, 5, 0, false},
        {"RX-21", "24 steg i serie", 4, 0, 5, 0, false},
        {"RX-21", "En g\xC3\xA5ng", 2, 0, 4, 0, false},
        {"RX-21", "Portamento-glid", 1, 0, 4, 0, false},
        {"RX-21", "Manualens exempel", 1, 0, 4, 0, false},
        {"RX-21", "Stegat f\xC3\xB6r hand", 0, 0, 5, 0, false},
    };
    const PresetBank& bank = presets();
    for (int i = 0; i < kFabrikAntal; ++i) {
        SCOPED_TRACE("factory preset " + std::to_string(i));
        const Preset& p = bank[i];
        const Fall& f = fall[i];
        // A null category ends the whole test here, whereas a failed EXPECT below is recorded and
        // the loop goes on to the next preset.
        ASSERT_NE(p.kategori, nullptr);
        EXPECT_STREQ(p.kategori, f.kategori);
        // Compares addresses, not text: 8 * (i / 8) is the first entry of the group of eight, so
        // entry 13 must point at the same string as entry 8.
        EXPECT_EQ(p.kategori, bank[8 * (i / 8)].kategori) << "a category is one shared text";
        EXPECT_EQ(p.namn, f.namn);
        EXPECT_EQ(p.mode, f.mode);
        EXPECT_EQ(p.reset, f.reset);
        EXPECT_EQ(p.speed, f.speed);
        EXPECT_EQ(p.kabel, f.kabel);
        // Common to all 32.
        EXPECT_EQ(p.on, 0x0FFF);
        EXPECT_EQ(p.kryp, 0.0f);
        EXPECT_EQ(p.kall, 0.0f);
        EXPECT_EQ(p.ctill, 0);
        for (int n = 0; n < 12; ++n) EXPECT_EQ(p.tid[n], 0.5f);
        // Row lengths have no column in the table, so only their bounds are held here.
        EXPECT_GE(p.langdB, 1);
        EXPECT_LE(p.langdB, 12);
        EXPECT_GE(p.langdC, 1);
        EXPECT_LE(p.langdC, 12);

        const PresetVarden v = presetVarden(p);
        EXPECT_EQ(varde(v, "slapPa"), f.slapPa ? 1.0f : 0.0f);
        EXPECT_EQ(varde(v, "tidPa"), 0.0f);
        EXPECT_EQ(varde(v, "clockDepth"), 1.0f);
        // At most one of the twelve switches is on. Entry 2 has kabel 4, so k4 must be 1 and the
        // other eleven 0; with kabel 0 all twelve must be 0.
        for (int n = 1; n <= 12; ++n)
            EXPECT_EQ(varde(v, ("k" + std::to_string(n)).c_str()), n == f.kabel ? 1.0f : 0.0f);
    }
    EXPECT_NE(bank[0].kategori, bank[8].kategori);
    EXPECT_NE(bank[16].kategori, bank[24].kategori);
}

TEST(FactoryPresets, WholeRowsAreTranscribedToTheNearestFloat)
{
    const float wave[12] = {0.3f, 0.45f, 0.62f, 0.75f, 0.62f, 0.45f, 0.3f, 0.22f, 0.35f, 0.55f, 0.7f, 0.5f};
    const float four[12] = {1, 0.45f, 0.6f, 0.45f, 1, 0.45f, 0.6f, 0.45f, 1, 0.45f, 0.6f, 0.45f};
    const float even[12] = {0, 0.25f, 0, 0.45f, 0, 0.2f, 0, 0.55f, 0, 0.25f, 0, 0.4f};

    // Fields not assigned below (tid, kabel, on, kryp, kall, ctill) keep what a fresh Preset
    // holds, so the comparison also ties those defaults to entry 0.
    Preset want;
    // Borrowed from the entry itself, so the category cannot fail here; the table test above
    // checks it.
    want.kategori = presets()[0].kategori;
    want.namn = "Tjolmig spralm";
    want.mode = 1;
    want.reset = 9;
    want.speed = 5;
    want.duty = 0.35f;
    want.portA = 0.0f;
    want.portB = 0.2f;
    want.vaxelB = 2;
    want.langdB = 5;
    want.vaxelC = 0;
    want.langdC = 12;
    const int radA0[12] = {0, 0, 7, 0, 0, 3, 0, 10, 0, 0, 5, 0};
    for (int n = 0; n < 12; ++n) {
        want.radA[n] = radA0[n];
        want.radB[n] = wave[n];
        want.radC[n] = four[n];
        want.slap[n] = even[n];
    }
    EXPECT_TRUE(test::sammaPreset(presets()[0], want));

    // Glapp i tvinnen: the one STEP IN cable, busy slap, a geared row C.
    const Preset& p2 = presets()[2];
    const float busy[12] = {0, 0.15f, 0.1f, 0.3f, 0, 0.15f, 0.1f, 0.35f, 0, 0.2f, 0.1f, 0.3f};
    EXPECT_EQ(p2.kabel, 4);
    EXPECT_EQ(p2.vaxelC, 2);
    EXPECT_EQ(p2.langdC, 5);
    EXPECT_TRUE(test::sammaBitar(p2.portA, 0.1f));
    for (int n = 0; n < 12; ++n) EXPECT_TRUE(test::sammaBitar(p2.slap[n], busy[n])) << n;

    // A row C of its own, and the 15s of rows A that play as the knob's top.
    const float own3[12] = {1, 0.2f, 0.7f, 0.2f, 0.5f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
    const int radA20[12] = {0, 12, 7, 12, 0, 12, 7, 12, 3, 15, 10, 15};
    const int radA31[12] = {0, 3, 7, 12, 7, 3, 0, 3, 7, 12, 15, 12};
    // Rises by 0.07 a step. The values are literals because a running sum could round to other
    // bits than the nearest float to each decimal.
    const float ramp[12] = {0.15f, 0.22f, 0.29f, 0.36f, 0.43f, 0.5f, 0.57f, 0.64f, 0.71f, 0.78f, 0.85f, 0.92f};
    for (int n = 0; n < 12; ++n) {
        EXPECT_TRUE(test::sammaBitar(presets()[3].radC[n], own3[n])) << n;
        EXPECT_EQ(presets()[20].radA[n], radA20[n]) << n;
        EXPECT_EQ(presets()[31].radA[n], radA31[n]) << n;
        EXPECT_EQ(presets()[7].radA[n], presets()[27].radA[n]) << n;
        EXPECT_TRUE(test::sammaBitar(presets()[1].radB[n], ramp[n])) << n;
    }
    EXPECT_TRUE(test::sammaBitar(presets()[29].duty, 0.9f));
    EXPECT_TRUE(test::sammaBitar(presets()[29].portA, 0.5f));
}

} // namespace
} // namespace tvinne
