// The generated part of the bank, checked against the figures given for it and against a
// plain reference computation written here from the generator's rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "presets/bygg.h"
#include "presets/preset.h"
#include "tests/presets/jamfor.h"

namespace tvinne {
namespace {

using test::sammaBitar;
using test::sammaPreset;

// Checks bank entries 0 to 1023: 32 factory copies, 256 theme and form combinations, and 736 genre
// variants built on top of those. Some tests hold rules over whole sections, others compare chosen
// entries with fixed figures or with a reference record computed here from small tables. The genre
// reference starts from the bank's own theme and form entry, so it relies on the theme and form
// tests for the copied fields. Many floats are compared by bits, which makes the order of the
// arithmetic in the reference part of what is tested.
const char* const kTemaKategori[16] = {
    "HYPNOTIC", "ACID", "INDUSTRIAL", "DUB", "POLYMETER", "BASS", "DETROIT", "BROKEN",
    "GENERATIVE", "VINTAGE", "SERIAL 24", "CLOCK CV", "DARK AMBIENT", "RATCHET", "MODULAR", "TRANCE",
};
const char* const kTemaNamn[16] = {
    "Spiral", "Lacknafta", "Pressverk", "Kopparkabel", "Differential", "Bottenplatta",
    "Nattlinje", "Skev axel", "Sporer", "Bakelit", "Dubbelsp\xC3\xA5r", "Pendelt\xC3\xA5g",
    "Djuphamn", "Tvinnkrans", "Korskoppling", "Norrsken",
};
// One literal is cut in two because a hex escape takes in as many hex digits as follow: without
// the cut, the d would be read as part of the escape before it.
const char* const kFormNamn[16] = {
    "Original", "Eftertryck", "Backg\xC3\xA5ng", "Eko", "Femslag", "Skugga", "Dubbelslag",
    "Hjulsp\xC3\xA5r", "Omv\xC3\xA4g", "Spricka", "Gl\xC3\xB6" "d", "Sk\xC3\xA4rva",
    "Sv\xC3\xA4nghjul", "Rost", "Fasfel", "Sista turen",
};
const char* const kGenreNamn[23] = {
    "Berlin School", "Hypnotic", "Birmingham", "Detroit", "Acid", "Dub", "Industrial", "EBM",
    "Modular", "Dark Ambient", "Krautrock", "Electro", "Minimal Wave", "Polyrhythm", "Clock Lab",
    "Vintage", "Live", "Self Playing", "Rust", "Nocturne", "Motorik", "Sub Bass", "Orbit",
};

// Sixteen forms per theme fill entries 32 to 287; theme 10 with form 15 is 32 + 160 + 15 = 207.
int temaIndex(int t, int f) { return 32 + 16 * t + f; }
// Thirty-two variants per genre fill entries 288 to 1023; genre 22 with variant 31 is 288 + 704 +
// 31 = 1023.
int genreIndex(int g, int v) { return 288 + 32 * g + v; }

TEST(GeneratedBank, EntriesZeroToThirtyOneAreCompleteCopiesOfTheFactoryPresets)
{
    FabrikPresets p;
    fyllFabrik(p);
    for (int i = 0; i < kFabrikAntal; ++i) {
        EXPECT_TRUE(sammaPreset(presets()[i], p[i])) << "entry " << i;
        EXPECT_EQ(presets()[i].kategori, p[i].kategori) << "entry " << i;
    }
}

TEST(GeneratedBank, EveryGeneratedEntryHasItsCategoryAndComposedName)
{
    const PresetBank& bank = presets();
    for (int t = 0; t < 16; ++t)
        for (int f = 0; f < 16; ++f) {
            const Preset& e = bank[temaIndex(t, f)];
            ASSERT_NE(e.kategori, nullptr);
            EXPECT_STREQ(e.kategori, kTemaKategori[t]);
            EXPECT_EQ(e.namn, std::string(kTemaNamn[t]) + " / " + kFormNamn[f]);
            EXPECT_EQ(e.kategori, bank[temaIndex(t, 0)].kategori) << "one shared text per theme";
        }
    for (int g = 0; g < 23; ++g)
        for (int v = 0; v < 32; ++v) {
            const Preset& e = bank[genreIndex(g, v)];
            ASSERT_NE(e.kategori, nullptr);
            EXPECT_STREQ(e.kategori, kGenreNamn[g]);
            EXPECT_EQ(e.namn, std::string(kGenreNamn[g]) + " / " + kFormNamn[v % 16] + (v < 16 ? " I" : " II"));
            EXPECT_EQ(e.kategori, bank[genreIndex(g, 0)].kategori);
        }
    // Literal indices and names, so that a mistake shared by the tables and the index helpers
    // above still shows.
    EXPECT_EQ(bank[32].namn, "Spiral / Original");
    EXPECT_EQ(bank[288].namn, "Berlin School / Original I");
    EXPECT_EQ(bank[304].namn, "Berlin School / Original II");
    EXPECT_EQ(bank[1023].namn, "Orbit / Sista turen II");
    EXPECT_STREQ(bank[1023].kategori, "Orbit");
}

TEST(GeneratedBank, EveryEntryIsPlayableAndInRange)
{
    // NaN fails both comparisons, so it is rejected along with values outside 0 to 1.
    auto knopp = [](float x) { return x >= 0.0f && x <= 1.0f; };
    for (int i = 0; i < kBankAntal; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const Preset& e = presets()[i];
        ASSERT_NE(e.kategori, nullptr);
        EXPECT_FALSE(e.namn.empty());
        EXPECT_TRUE(e.mode >= 0 && e.mode <= 5);
        EXPECT_TRUE(e.reset >= 0 && e.reset <= 12);
        EXPECT_TRUE(e.speed >= 0 && e.speed <= 7);
        EXPECT_TRUE(e.vaxelB >= 0 && e.vaxelB <= 8 && e.vaxelC >= 0 && e.vaxelC <= 8);
        EXPECT_TRUE(e.langdB >= 1 && e.langdB <= 12 && e.langdC >= 1 && e.langdC <= 12);
        EXPECT_TRUE(e.kabel >= 0 && e.kabel <= 12);
        EXPECT_TRUE(e.ctill >= 0 && e.ctill <= 3);
        EXPECT_EQ(e.on & 0xF000, 0);
        EXPECT_TRUE(knopp(e.duty) && knopp(e.portA) && knopp(e.portB) && knopp(e.kryp) && knopp(e.kall));
        for (int n = 0; n < 12; ++n) {
            EXPECT_TRUE(e.radA[n] >= -12 && e.radA[n] <= 15);
            EXPECT_TRUE(knopp(e.radB[n]) && knopp(e.radC[n]) && knopp(e.slap[n]) && knopp(e.tid[n]));
        }
    }
}

// ---- theme x form entries ----

TEST(GeneratedBank, SpiralOriginalIsTheThemeItself)
{
    const Preset& e = presets()[32];
    EXPECT_STREQ(e.kategori, "HYPNOTIC");
    EXPECT_EQ(e.mode, 1);
    EXPECT_EQ(e.reset, 12);
    EXPECT_EQ(e.speed, 5);
    EXPECT_TRUE(sammaBitar(e.duty, 0.46f));
    EXPECT_TRUE(sammaBitar(e.portA, 0.06f));
    EXPECT_EQ(e.portB, 0.0f);
    EXPECT_EQ(e.vaxelB, 2);
    EXPECT_EQ(e.langdB, 12);
    EXPECT_EQ(e.vaxelC, 4);
    EXPECT_EQ(e.langdC, 12);
    EXPECT_EQ(e.on, 0x0FFF);
    const int toner[12] = {0, 0, 7, 0, 3, 0, 7, 10, 0, 7, 3, 0};
    for (int n = 0; n < 12; ++n) {
        EXPECT_EQ(e.radA[n], toner[n]);
        EXPECT_EQ(e.slap[n], 0.0f);
        EXPECT_EQ(e.tid[n], 0.5f);
    }
    EXPECT_EQ(e.kabel, 0);
    EXPECT_EQ(e.kryp, 0.0f);
    EXPECT_EQ(e.kall, 0.0f);
    EXPECT_EQ(e.ctill, 0);
}

TEST(GeneratedBank, ThemeFormRulesHoldAcrossAllThemesAndForms)
{
    // Pattern length of each theme, from which both reset and the form 8 cable are derived. Length
    // 8 gives reset 9 and cable 7, while a full 12 gives reset 0.
    const int langd[16] = {11, 8, 12, 8, 7, 8, 12, 11, 11, 12, 12, 12, 9, 6, 10, 12};
    const PresetBank& bank = presets();
    for (int t = 0; t < 16; ++t)
        for (int f = 0; f < 16; ++f) {
            SCOPED_TRACE("theme " + std::to_string(t) + " form " + std::to_string(f));
            const Preset& e = bank[temaIndex(t, f)];
            EXPECT_EQ(e.reset, langd[t] == 12 ? 0 : langd[t] + 1);
            EXPECT_EQ(e.mode, f == 15 ? (t == 10 ? 5 : 2) : (t == 10 ? 4 : 1));
            EXPECT_EQ(e.kabel, (f == 8 && t != 10) ? langd[t] - 1 : 0);
            EXPECT_TRUE(sammaBitar(e.kryp, (t == 8 || f == 13) ? float(f) * 0.025f + 0.18f : 0.0f));
            EXPECT_TRUE(sammaBitar(e.kall, (t == 9 || f == 13) ? 0.12f : 0.0f));
            EXPECT_EQ(e.ctill, t == 11 ? f % 3 + 1 : 0);
        }
    // The exceptions by number: 207 is theme 10 with form 15, 40 is theme 0 with form 8 and gets
    // cable 11 - 1 = 10, and 200 is theme 10 with form 8, which gets none.
    EXPECT_EQ(bank[207].mode, 5);
    EXPECT_EQ(bank[40].kabel, 10);
    EXPECT_EQ(bank[200].kabel, 0);
    EXPECT_NEAR(bank[temaIndex(3, 13)].kryp, 0.505f, 1e-7f);
    // Clamped duty lands on the bounds themselves.
    for (int f : {1, 2, 6, 7, 11, 12}) EXPECT_TRUE(sammaBitar(bank[temaIndex(12, f)].duty, 0.97f)) << f;
    // Theme 13 starts from a duty of 0.16, and these forms take off 2 x 0.04, which lands right on
    // the lower bound of 0.08.
    for (int f : {3, 8, 13}) EXPECT_TRUE(sammaBitar(bank[temaIndex(13, f)].duty, 0.08f)) << f;
}

// Entry 36 is theme 0 with form 4, which starts reading at index 4 and moves 5 at a time. Step 2
// reads index 9 and gets 7, step 3 reads index 2 and gets 7. Step 1 would read index 4 and get 3,
// but every fourth form puts the pattern's first note there, hence the leading 0.
TEST(GeneratedBank, ReadingStartsAtTheRotationButStepOneKeepsThePatternsFirstNote)
{
    const int femslag[12] = {0, 7, 7, 10, 0, 0, 3, 0, 0, 0, 7, 0};
    for (int n = 0; n < 12; ++n) EXPECT_EQ(presets()[36].radA[n], femslag[n]) << n;
}

TEST(GeneratedBank, SerialRowBReachesTheKnobEndsExactly)
{
    // Four-decimal figures, hence the tolerance of half a unit in the last place. The first is a
    // note of 5 lowered by 12: -7 / 24 + 0.5 = 0.2083.
    const float want[12] = {0.2083f, 0.7917f, 1, 0, 0.9167f, 0.7917f, 0.125f, 0.5f, 0.625f, 0.2917f, 0.9167f, 0.5f};
    const Preset& e = presets()[192];
    for (int n = 0; n < 12; ++n) EXPECT_NEAR(e.radB[n], want[n], 5e-5f) << n;
    EXPECT_EQ(e.radB[2], 1.0f);
    EXPECT_EQ(e.radB[3], 0.0f);
}

// What a theme brings to the reference: toner is the note pattern that a form reads in its own
// order, and langd sets reset and the cable but does not shorten that reading, which wraps at 12.
struct TemaRad {
    int toner[12];
    int langd, speed, vaxelB, vaxelC;
    float duty, portA;
};
// How a form reads and shapes a theme: rotation and stride pick the notes, accent is the distance
// between accented steps, and slap and tid are amounts that the reference spreads over the steps.
struct FormRad {
    int rotation, stride, accent, langdB, langdC;
    unsigned on;
    float slap, tid;
};

// Only the rows the reference cases use.
const std::map<int, TemaRad> kTema = {
    {0, {{0, 0, 7, 0, 3, 0, 7, 10, 0, 7, 3, 0}, 11, 5, 2, 4, 0.46f, 0.06f}},
    {1, {{0, 12, 0, 3, 0, 7, 10, 0, 12, 1, 7, 3}, 8, 5, 1, 0, 0.7f, 0.28f}},
    {2, {{0, -12, 1, 0, 6, -5, 0, -12, 6, 1, 0, 7}, 12, 5, 8, 2, 0.19f, 0.0f}},
    {5, {{-12, 0, -12, -5, -12, -9, 0, -12, -2, -5, -12, 0}, 8, 5, 0, 1, 0.62f, 0.09f}},
    {7, {{0, -12, 7, 0, 10, 7, 3, -5, 0, 5, 2, 7}, 11, 6, 5, 7, 0.27f, 0.0f}},
    {8, {{0, 2, 7, 9, 4, 7, 2, 12, 9, 4, 0, 7}, 11, 4, 2, 6, 0.83f, 0.19f}},
    {9, {{0, 4, 7, 12, 11, 7, 4, 2, 0, -5, 2, 7}, 12, 3, 0, 0, 0.77f, 0.16f}},
    {10, {{0, 3, 7, 10, 0, 5, 7, 12, 0, 10, 7, 3}, 12, 5, 0, 2, 0.58f, 0.08f}},
    {11, {{0, 0, 5, 7, 0, 12, 7, 5, 3, 0, 2, 7}, 12, 4, 1, 4, 0.48f, 0.0f}},
    {12, {{-12, -5, 0, 1, 7, 0, -5, -10, -12, 5, 1, 0}, 9, 2, 4, 2, 0.95f, 0.48f}},
    {13, {{0, 12, 0, 0, 7, 12, 3, 3, 0, 10, 12, 7}, 6, 7, 8, 8, 0.16f, 0.0f}},
    {15, {{0, 7, 12, 3, 7, 10, 0, 7, 12, 5, 10, 7}, 12, 5, 2, 3, 0.64f, 0.05f}},
};
// The lookups use at(), which throws for a missing key, so a new reference case needs its theme
// and form rows in these maps first.
const std::map<int, FormRad> kForm = {
    {1, {1, 1, 3, 7, 5, 0x0B6D, 0.22f, 0.0f}},
    {2, {11, -1, 5, 11, 7, 0x0FFF, 0.0f, 0.12f}},
    {3, {2, 1, 4, 5, 3, 0x0555, 0.18f, 0.0f}},
    {4, {4, 5, 5, 5, 7, 0x0DEF, 0.0f, 0.0f}},
    {7, {3, 7, 3, 7, 11, 0x0F5B, 0.0f, 0.25f}},
    {8, {8, -1, 4, 8, 5, 0x0FEF, 0.33f, 0.0f}},
    {9, {9, 5, 5, 3, 7, 0x0B5B, 0.0f, 0.34f}},
    {13, {4, 1, 4, 9, 11, 0x0EDB, 0.0f, 0.17f}},
    {15, {2, -1, 6, 11, 5, 0x0FB7, 0.07f, 0.06f}},
};

// Written straight from the rules, one case per line of them.
Preset referensTemaForm(int t, int f)
{
    const TemaRad& T = kTema.at(t);
    const FormRad& F = kForm.at(f);
    Preset e;
    e.kategori = kTemaKategori[t];
    e.namn = std::string(kTemaNamn[t]) + " / " + kFormNamn[f];
    e.mode = f == 15 ? (t == 10 ? 5 : 2) : (t == 10 ? 4 : 1);
    e.reset = T.langd == 12 ? 0 : T.langd + 1;
    e.speed = T.speed;
    e.portA = T.portA;
    if (t == 1) {
        e.portB = 0.04f;
    } else {
        const float fm6 = float(f % 6);
        e.portB = fm6 * 0.07f;
    }
    // Cycles through 0, 1, 2, -2, -1 as f grows. Form 3 gives -2, so theme 13 gets 0.16 - 0.08 =
    // 0.08. Product and sum are separate steps because the result is compared by bits.
    const float steg = float(((f + 2) % 5) - 2);
    const float produkt = steg * 0.04f;
    float duty = produkt + T.duty;
    if (duty < 0.08f) duty = 0.08f;
    if (duty > 0.97f) duty = 0.97f;
    e.duty = duty;
    e.vaxelB = T.vaxelB;
    e.langdB = F.langdB;
    e.vaxelC = T.vaxelC;
    e.langdC = F.langdC;
    e.on = uint16_t(F.on);
    if (f == 8 && t != 10) e.kabel = T.langd - 1;
    if (t == 8 || f == 13) {
        const float p = float(f) * 0.025f;
        e.kryp = p + 0.18f;
    }
    if (t == 9 || f == 13) e.kall = 0.12f;
    if (t == 11) e.ctill = f % 3 + 1;
    for (int j = 0; j < 12; ++j) {
        // The added 12 keeps the sum positive for a stride of -1: form 15 at j = 11 gives 2 + 12 -
        // 11 = 3. Without it the remainder would be negative and index outside the array.
        const int idx = (F.rotation + 12 + j * F.stride) % 12;
        e.radA[j] = T.toner[idx];
        if (j == 0 && f % 4 == 0) e.radA[0] = T.toner[0];
        // R is a sawtooth over the steps in twelfths, and S folds it into a triangle that peaks at
        // R = 0.5. With t 0, f 4 and j 1 the count is 4 + 2 = 6, so R is 0.5 and S is 1.
        const float R = float((t + f + j * (f % 3 + 1)) % 12) / 12.0f;
        const float RR = R + R;
        const float S = 1.0f - std::fabs(RR - 1.0f);
        const bool accent = j % F.accent == 0;
        if (t == 10) {
            // Row B of theme 10 is a melody too: the same pattern read five places further on,
            // with every third step 12 lower. For form 8 at j = 0, idx is 8, the note is 3, and (3
            // - 12) / 24 + 0.5 = 0.125.
            int n = T.toner[(idx + 5) % 12];
            if (j % 3 == 0) n = n - 12;
            const float q = float(n) / 24.0f;
            const float x = q + 0.5f;
            e.radB[j] = x < 0.0f ? 0.0f : std::min(1.0f, x);
        } else if (t == 1) {
            const float p = 0.46f * R;
            e.radB[j] = accent ? 0.96f : p + 0.18f;
        } else if (t == 2) {
            e.radB[j] = j % 2 == 1 ? 0.11f : 0.83f;
        } else {
            const float p = S * 0.74f;
            e.radB[j] = p + 0.14f;
        }
        if (t == 11) {
            const float p = S * 0.6f;
            e.radC[j] = p + 0.36f;
        } else {
            const float p = R * 0.4f;
            e.radC[j] = accent ? 1.0f : p + 0.32f;
        }
        e.slap[j] = j % 2 == 1 ? F.slap : 0.0f;
        // Every third step is moved up by the full amount and the two after it down by half, so
        // each group of three keeps its mean of 0.5: with 0.12, the values are 0.62, 0.44, 0.44.
        if (j % 3 == 0) {
            e.tid[j] = 0.5f + F.tid;
        } else {
            const float p = -0.5f * F.tid;
            e.tid[j] = p + 0.5f;
        }
    }
    return e;
}

TEST(GeneratedBank, ThemeFormEntriesMatchTheReferenceFieldByField)
{
    // Each branch of the rules: serial rows, acid and industrial row B, clock CV row C,
    // cables, creep, cold start, both duty bounds, all four strides, the last form's modes.
    const int fall[][2] = {{0, 4}, {1, 3}, {2, 9}, {10, 8}, {10, 15}, {11, 7}, {8, 13},
                           {9, 2}, {12, 1}, {13, 3}, {5, 8}, {15, 15}, {1, 13}, {11, 1}};
    for (const auto& c : fall) {
        const int t = c[0], f = c[1];
        EXPECT_TRUE(sammaPreset(presets()[temaIndex(t, f)], referensTemaForm(t, f)))
            << "theme " << t << " form " << f;
    }
}

// ---- genre entries ----

TEST(GeneratedBank, GenreEntriesCopyTheirThemeFormEntryApartFromWhatTheyRewrite)
{
    const PresetBank& bank = presets();
    for (int g = 0; g < 23; ++g)
        for (int v = 0; v < 32; ++v) {
            SCOPED_TRACE("genre " + std::to_string(g) + " variant " + std::to_string(v));
            const Preset& e = bank[genreIndex(g, v)];
            // Genres 16 to 22 start over at themes 0 to 6, and both halves of the variants share
            // the same sixteen sources: genre 20 with variant 21 copies theme 4, form 5.
            const Preset& s = bank[temaIndex(g % 16, v % 16)];
            EXPECT_EQ(e.on, s.on | 0x0003);
            EXPECT_EQ(e.mode, 1);
            EXPECT_EQ(e.reset, 0);
            EXPECT_EQ(e.kabel, 0);
            EXPECT_EQ(e.speed, g == 9 ? 2 : (g == 14 ? 6 : 4 + v % 2));
            EXPECT_TRUE(sammaBitar(e.duty, float(v) * 0.02f + 0.18f));
            EXPECT_TRUE(sammaBitar(e.portA, s.portA) && sammaBitar(e.portB, s.portB));
            EXPECT_EQ(e.vaxelB, s.vaxelB);
            EXPECT_EQ(e.langdB, s.langdB);
            EXPECT_EQ(e.vaxelC, s.vaxelC);
            EXPECT_EQ(e.langdC, s.langdC);
            for (int n = 0; n < 12; ++n)
                EXPECT_TRUE(sammaBitar(e.slap[n], s.slap[n]) && sammaBitar(e.tid[n], s.tid[n]));
            EXPECT_TRUE(sammaBitar(e.kryp, s.kryp) && sammaBitar(e.kall, s.kall));
            EXPECT_EQ(e.ctill, s.ctill);
        }
    EXPECT_EQ(bank[genreIndex(0, 3)].on, 0x0557);  // Eko gains steps 1 and 2
    EXPECT_EQ(bank[genreIndex(4, 21)].on, 0x0993); // Skugga already has them
    EXPECT_TRUE(sammaBitar(bank[genreIndex(7, 0)].duty, 0.18f));
    EXPECT_NEAR(bank[genreIndex(7, 31)].duty, 0.8f, 1e-6f);
}

TEST(GeneratedBank, BerlinSchoolOriginalIMatchesTheGivenFigures)
{
    const Preset& e = presets()[288];
    // Steps 1, 5 and 9 take the theme's note unchanged; the others are shifted by (v + k * g) % 9
    // - 4, which is -4 throughout for genre 0 and variant 0: step 3 is 7 - 4 = 3.
    const int radA[12] = {0, -4, 3, -4, 3, -4, 3, 6, 0, 3, -1, -4};
    const float radC[12] = {1, 0.49f, 0.63f, 0.77f, 1, 0.45f, 0.59f, 0.73f, 1, 0.41f, 0.55f, 0.69f};
    for (int n = 0; n < 12; ++n) {
        EXPECT_EQ(e.radA[n], radA[n]) << n;
        EXPECT_NEAR(e.radC[n], radC[n], 1e-6f) << n;
    }
    EXPECT_EQ(e.radB[0], 0.5f); // sin(0) exactly
    EXPECT_NEAR(e.radB[1], 0.6627f, 5e-5f);
    EXPECT_NEAR(e.radB[2], 0.8034f, 5e-5f);
    EXPECT_TRUE(sammaBitar(e.duty, 0.18f));
    EXPECT_EQ(e.speed, 4);
    EXPECT_TRUE(sammaBitar(e.portA, presets()[32].portA));
    EXPECT_EQ(e.vaxelB, presets()[32].vaxelB);
    EXPECT_EQ(e.vaxelC, presets()[32].vaxelC);
}

TEST(GeneratedBank, SubBassNeverGoesBelowTheKnobsBottom)
{
    // Genre 21 lowers the notes of theme 5 by 7 before clamping. Step 1 would be -12 - 7 = -19 and
    // stops at -12; step 2 is 0 - 7 + 21 % 9 - 4 = -8.
    const int want[12] = {-12, -8, -12, -12, -12, -12, -11, -12, -9, -12, -12, -5};
    for (int n = 0; n < 12; ++n) EXPECT_EQ(presets()[960].radA[n], want[n]) << n;
    for (int v = 0; v < 32; ++v)
        for (int n = 0; n < 12; ++n) EXPECT_GE(presets()[genreIndex(21, v)].radA[n], -12);
}

// The generator's sine is the platform's single-precision one, which may differ from the
// correctly rounded value in the last bit; allow exactly that and nothing more.
bool radBMedSinus(float got, float arg)
{
    const float s = float(std::sin(double(arg)));
    for (float c : {s, std::nextafter(s, 2.0f), std::nextafter(s, -2.0f)}) {
        const float p = c * 0.45f;
        if (sammaBitar(got, p + 0.5f)) return true;
    }
    return false;
}

TEST(GeneratedBank, GenreEntriesMatchTheReferenceFieldByField)
{
    const int fall[][2] = {{0, 0}, {0, 16}, {21, 0}, {9, 5}, {14, 31}, {22, 31}, {13, 10}, {11, 19}};
    for (const auto& c : fall) {
        const int g = c[0], v = c[1];
        SCOPED_TRACE("genre " + std::to_string(g) + " variant " + std::to_string(v));
        const Preset& got = presets()[genreIndex(g, v)];
        Preset want = presets()[temaIndex(g % 16, v % 16)];
        want.kategori = kGenreNamn[g];
        want.namn = std::string(kGenreNamn[g]) + " / " + kFormNamn[v % 16] + (v < 16 ? " I" : " II");
        want.on = uint16_t(want.on | 3u);
        want.mode = 1;
        want.reset = 0;
        want.kabel = 0;
        want.speed = g == 9 ? 2 : (g == 14 ? 6 : 4 + v % 2);
        const float dv = float(v) * 0.02f;
        want.duty = dv + 0.18f;
        // Variants 16 to 31 take their notes from the next theme while the copied fields still
        // come from theme g % 16: genre 0 with variant 16 uses the notes of theme 1.
        const int* P = kTema.at((g + v / 16) % 16).toner;
        const int offset = g == 21 ? -7 : 0;
        const float freq = float(g % 4 + 1);
        for (int k = 0; k < 12; ++k) {
            int n = offset + P[(v + k) % 12];
            if (k % 4 != 0) n = n + (v + k * g) % 9 - 4;
            want.radA[k] = n < -12 ? -12 : (n > 12 ? 12 : n);
            const float inner = float(v + k) * 0.37f;
            const float arg = freq * inner;
            EXPECT_TRUE(radBMedSinus(got.radB[k], arg)) << "radB[" << k << "] = " << got.radB[k];
            // The sine has had its own check just above, so the value is copied to keep
            // sammaPreset from demanding exact bits for it.
            want.radB[k] = got.radB[k];
            if (k % 4 == 0) {
                want.radC[k] = 1.0f;
            } else {
                // Runs from 0.35 to 0.93: genre 0, variant 0 at k = 5 gives 35 % 30 = 5, so 0.1 +
                // 0.35 = 0.45.
                const float p = float((g + v + 7 * k) % 30) * 0.02f;
                want.radC[k] = p + 0.35f;
            }
        }
        EXPECT_TRUE(sammaPreset(got, want));
    }
}

} // namespace
} // namespace tvinne
