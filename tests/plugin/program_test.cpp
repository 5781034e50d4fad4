// Programs: the bundle's 16 presets are the first 16 bank entries, and restoring one through
// lilv writes that entry onto the parameters and returns the deep settings to their defaults,
// except the ones a preset leaves alone.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "plugin/deepspec.h"
#include "presets/preset.h"
#include "tests/plugin/vard.h"

namespace {

// Preset URIs count from 1 while bank indices count from 0, so index 0 gives ":preset1" and index
// 15 ":preset16".
std::string presetUri(int i) { return tvtest::kUri + ":preset" + std::to_string(i + 1); }

// What the parameters must hold after entry p was applied, worked out from the record.
std::map<std::string, float> vantat(const tvinne::Preset& p)
{
    // The keys matter as much as the values, since the tests below also take them as the list of
    // ids a program writes: 12 before the loop, 7 for each of 12 steps and 11 after it, 107 in
    // all.
    std::map<std::string, float> m;
    m["range5"] = 0;
    m["mode"] = float(p.mode);
    m["reset"] = float(p.reset);
    // Aims at the middle of one of eight equal zones, away from the borders where rounding could
    // pick a neighbour: 3 gives 3.5 / 8 = 0.4375.
    m["speed"] = (float(p.speed) + 0.5f) / 8.0f;
    m["synk"] = 1;
    m["duty"] = p.duty;
    m["portA"] = p.portA;
    m["portB"] = p.portB;
    m["vaxelB"] = float(p.vaxelB);
    m["langdB"] = float(p.langdB);
    m["vaxelC"] = float(p.vaxelC);
    m["langdC"] = float(p.langdC);
    bool slap = false, tid = false;
    for (int n = 1; n <= 12; ++n) {
        const std::string s = std::to_string(n);
        // Maps -12..12 onto 0..1 and clamps what lies outside: 6 gives 0.75, while 15 would give
        // 1.125 and becomes 1.
        m["a" + s] = std::min(1.0f, std::max(0.0f, float(p.radA[n - 1]) / 24.0f + 0.5f));
        m["b" + s] = p.radB[n - 1];
        m["c" + s] = p.radC[n - 1];
        m["slap" + s] = p.slap[n - 1];
        // At most one of the twelve is 1; a value outside 1..12, such as 0, leaves them all 0.
        m["k" + s] = p.kabel == n ? 1.0f : 0.0f;
        // Bit 0 is step 1, so a mask of 5 turns on steps 1 and 3 only.
        m["on" + s] = ((p.on >> (n - 1)) & 1) ? 1.0f : 0.0f;
        m["tid" + s] = p.tid[n - 1];
        slap = slap || p.slap[n - 1] > 0.001f;
        tid = tid || p.tid[n - 1] != 0.5f;
    }
    // The two switches are derived from the steps: a single step with slap above 0.001, or with a
    // time other than exactly 0.5, turns its switch on.
    m["slapPa"] = slap ? 1.0f : 0.0f;
    m["tidPa"] = tid ? 1.0f : 0.0f;
    m["tidLas"] = 1;
    m["kryp"] = p.kryp;
    m["kall"] = p.kall;
    m["clockDepth"] = p.ctill != 0 ? 0.2f : 1.0f;
    m["lin"] = m["x2"] = m["d2"] = 0;
    m["ctill"] = float(p.ctill);
    m["clockSource"] = 0;
    return m;
}

TEST(Programs, TheBundleListsTheFirstSixteenBankEntriesByName)
{
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok()) << h->error();
    std::map<std::string, std::string> labels;
    for (const auto& p : h->presets())
        labels[p.uri] = p.label;
    ASSERT_EQ(labels.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(labels[presetUri(i)], tvinne::programNamn(i)) << i;
    // A literal name, because the loop above would still pass if the bundle and programNamn were
    // wrong in the same way.
    EXPECT_EQ(labels[presetUri(0)], "MINIMAL \xC2\xB7 Tjolmig spralm");
}

TEST(Programs, EveryProgramWritesItsEntryOntoTheParameters)
{
    const auto& bank = tvinne::presets();
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok()) << h->error();
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(h->applyPreset(presetUri(i)));
        const auto changed = tvtest::andringar(h->run(64));
        auto v = tvtest::varden(*h);
        for (const auto& [id, want] : vantat(bank[size_t(i)])) {
            EXPECT_NEAR(v[id], want, 1e-6) << "program " << i << " " << id;
            // A value must be reported even when it equals the one before, as synk does from the
            // second program on. This also catches an unknown id, which v[id] would quietly read
            // as 0.
            ASSERT_TRUE(changed.count(id)) << "program " << i << " wrote no " << id;
        }
    }
}

TEST(Programs, ApplyingWritesTheHundredAndSevenValuesAndOnlyDeepSettingsOffTheirDefault)
{
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok()) << h->error();
    h->set("tv2_5", 40);
    h->set("tv2_21", 5);
    h->set("tv2_134", 0);
    h->set("tv2_152", -20);
    // Takes in the four settings first, so their own changes don't end up among those collected
    // after the preset.
    h->run(16);

    ASSERT_TRUE(h->applyPreset(presetUri(3)));
    const auto changed = tvtest::andringar(h->run(64));
    std::set<std::string> ids;
    for (const auto& [id, v] : changed)
        ids.insert(id);
    const auto want = vantat(tvinne::presets()[3]);
    ASSERT_EQ(want.size(), 107u);
    std::set<std::string> wantIds{"tv2_5", "tv2_21", "tv2_134", "tv2_152"};
    for (const auto& [id, v] : want)
        wantIds.insert(id);
    // Equality of the sets works both ways: a missing id fails, and so does a deep setting written
    // although it already stood at its default.
    EXPECT_EQ(ids, wantIds);
    EXPECT_EQ(changed.at("tv2_5"), 0.0f);
    EXPECT_EQ(changed.at("tv2_21"), 16.0f);
    EXPECT_EQ(changed.at("tv2_134"), 1.0f);
    EXPECT_EQ(changed.at("tv2_152"), 50.0f);
}

TEST(Programs, DeepSettingsReturnToTheirDefaultsExceptTheOnesAPresetLeavesAlone)
{
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok()) << h->error();
    // Every deep setting off its default: its minimum, or its maximum where that is the default.
    std::map<int, float> satt;
    for (int d = 0; d <= 180; ++d) {
        const tvinne::SpecRow r = tvinne::spec(d);
        satt[d] = float(r.def == r.min ? r.max : r.min);
        h->set("tv2_" + std::to_string(d), satt[d]);
    }
    h->run(16);
    ASSERT_TRUE(h->applyPreset(presetUri(9)));
    h->run(16);
    auto v = tvtest::varden(*h);
    // The 29 deep settings a preset must not touch; the other 152 of 0..180 must return to their
    // defaults.
    const auto orord = [](int d) {
        return d == 23 || d == 24 || d == 32 || d == 33 || (d >= 118 && d <= 133) || (d >= 142 && d <= 147)
            || d >= 178;
    };
    for (int d = 0; d <= 180; ++d) {
        const double want = orord(d) ? satt[d] : tvinne::spec(d).def;
        EXPECT_EQ(v["tv2_" + std::to_string(d)], want) << "deep setting " << d;
    }
}

TEST(Programs, APresetLeavesTriggersOutputsAndMidiSettingsAlone)
{
    const std::map<std::string, float> egna{
        {"t3", 1},     {"t12", 1},     {"vard", 0},     {"midisteg", 1},  {"nav", 1},     {"destA", 3},
        {"destAB", 1}, {"ccB", 20},    {"grund", 60},   {"kanal", 7},     {"trignot", 40}, {"trigkanal", 3},
        {"keyboard", 1}, {"multi", 1}, {"pulseNote", 64}, {"gateC", 1},   {"fine", 1},
    };
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok()) << h->error();
    for (const auto& [id, v] : egna)
        h->set(id, v);
    // The values must have landed before the preset is applied, or they could arrive after it and
    // hide an overwrite.
    h->run(16);
    ASSERT_TRUE(h->applyPreset(presetUri(12)));
    h->run(16);
    auto v = tvtest::varden(*h);
    for (const auto& [id, want] : egna)
        EXPECT_EQ(v[id], want) << id;
}

TEST(Programs, AProgramIndexOutsideTheSixteenChangesNothing)
{
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok()) << h->error();
    h->set("speed", 0.1f);
    h->set("tv2_5", 40);
    h->run(16);
    // Both nearest neighbours of the valid range 0..15, then two far larger indices.
    for (int32_t bad : {-1, 16, 1023, 1 << 30}) {
        // The host is told it was not taken.
        ASSERT_FALSE(h->restoreProgram(bad));
        EXPECT_TRUE(h->run(16).params.empty()) << bad;
    }
    // The last valid index still works, and tv2_5 going from 40 to 0 shows that the refused calls
    // had not already reset it.
    ASSERT_TRUE(h->restoreProgram(15));
    EXPECT_EQ(tvtest::andringar(h->run(16)).at("tv2_5"), 0.0f);
}

} // namespace
