// Bank entries 32..1023, generated from three small tables: 16 note patterns (themes)
// read in 16 ways (forms), then 23 genres of 32 variants each. Every float step is a
// single-precision operation in the written order, so the bank is the same on every build.

#include <cmath>
#include <cstdint>

#include "presets/bygg.h"

namespace tvinne {
namespace {

// A theme gives an entry its notes, tempo, gears and basic sound. Its place in the table matters,
// since temaForm treats themes 1, 2, 8, 9, 10 and 11 specially by number.
struct Theme {
    const char* kategori;
    const char* namn;
    int32_t toner[12];
    // Steps before the pattern starts over, 12 being the full row. It becomes a reset cable on the
    // step after.
    int32_t langd;
    int32_t speed;
    int32_t vaxelB, vaxelC;
    float duty;
    float portA;
};

// A form decides how a theme's notes are read and which steps play. Forms 8, 13 and 15 have extra
// rules in temaForm, so rows cannot be reordered freely.
struct Form {
    const char* namn;
    int32_t rotation;
    // The strides used, 1, -1, 5 and 7, share no factor with 12, so twelve steps visit each of the
    // twelve notes once. A stride of 2 or 3 would repeat some and skip the rest.
    int32_t stride;
    // Used as a divisor, so it must not be 0.
    int32_t accentPeriod;
    int32_t langdB, langdC;
    // Bit n-1 is step n: 0x0555 plays steps 1, 3, 5, 7, 9 and 11.
    uint16_t on;
    float slap;
    float tid;
};

// clang-format off
constexpr Theme themes[16] = {
//   kategori        namn            toner                                          langd spd vB vC duty   portA
    {"HYPNOTIC",     "Spiral",       {0, 0, 7, 0, 3, 0, 7, 10, 0, 7, 3, 0},              11, 5, 2, 4, 0.46f, 0.06f},
    {"ACID",         "Lacknafta",    {0, 12, 0, 3, 0, 7, 10, 0, 12, 1, 7, 3},             8, 5, 1, 0, 0.7f,  0.28f},
    {"INDUSTRIAL",   "Pressverk",    {0, -12, 1, 0, 6, -5, 0, -12, 6, 1, 0, 7},          12, 5, 8, 2, 0.19f, 0.0f},
    {"DUB",          "Kopparkabel",  {0, -5, 7, 10, 2, 0, 5, 7, -5, 2, 0, 10},            8, 3, 4, 3, 0.32f, 0.11f},
    {"POLYMETER",    "Differential", {0, 2, 3, 7, 10, 5, 3, 0, 7, 5, 10, 2},              7, 5, 6, 3, 0.52f, 0.0f},
    {"BASS",         "Bottenplatta", {-12, 0, -12, -5, -12, -9, 0, -12, -2, -5, -12, 0},  8, 5, 0, 1, 0.62f, 0.09f},
    {"DETROIT",      "Nattlinje",    {0, 7, 3, 10, 2, 5, 9, 7, 0, 3, 2, 10},             12, 5, 3, 1, 0.41f, 0.04f},
    {"BROKEN",       "Skev axel",    {0, -12, 7, 0, 10, 7, 3, -5, 0, 5, 2, 7},           11, 6, 5, 7, 0.27f, 0.0f},
    {"GENERATIVE",   "Sporer",       {0, 2, 7, 9, 4, 7, 2, 12, 9, 4, 0, 7},              11, 4, 2, 6, 0.83f, 0.19f},
    {"VINTAGE",      "Bakelit",      {0, 4, 7, 12, 11, 7, 4, 2, 0, -5, 2, 7},            12, 3, 0, 0, 0.77f, 0.16f},
    {"SERIAL 24",    "Dubbelspår",   {0, 3, 7, 10, 0, 5, 7, 12, 0, 10, 7, 3},            12, 5, 0, 2, 0.58f, 0.08f},
    {"CLOCK CV",     "Pendeltåg",    {0, 0, 5, 7, 0, 12, 7, 5, 3, 0, 2, 7},              12, 4, 1, 4, 0.48f, 0.0f},
    {"DARK AMBIENT", "Djuphamn",     {-12, -5, 0, 1, 7, 0, -5, -10, -12, 5, 1, 0},        9, 2, 4, 2, 0.95f, 0.48f},
    {"RATCHET",      "Tvinnkrans",   {0, 12, 0, 0, 7, 12, 3, 3, 0, 10, 12, 7},            6, 7, 8, 8, 0.16f, 0.0f},
    {"MODULAR",      "Korskoppling", {0, 6, 7, 1, 0, 10, 6, 3, 7, 1, 0, -5},             10, 6, 7, 5, 0.3f,  0.23f},
    {"TRANCE",       "Norrsken",     {0, 7, 12, 3, 7, 10, 0, 7, 12, 5, 10, 7},           12, 5, 2, 3, 0.64f, 0.05f},
};

constexpr Form forms[16] = {
//   namn           rot stride acc lB lC  on      slap   tid
    {"Original",     0,  1, 4, 12, 12, 0x0FFF, 0.0f,  0.0f},
    {"Eftertryck",   1,  1, 3,  7,  5, 0x0B6D, 0.22f, 0.0f},
    {"Backgång",    11, -1, 5, 11,  7, 0x0FFF, 0.0f,  0.12f},
    {"Eko",          2,  1, 4,  5,  3, 0x0555, 0.18f, 0.0f},
    {"Femslag",      4,  5, 5,  5,  7, 0x0DEF, 0.0f,  0.0f},
    {"Skugga",       5, -1, 3,  9,  5, 0x0993, 0.31f, 0.08f},
    {"Dubbelslag",   7,  1, 2,  4,  9, 0x0DB7, 0.12f, 0.0f},
    {"Hjulspår",     3,  7, 3,  7, 11, 0x0F5B, 0.0f,  0.25f},
    {"Omväg",        8, -1, 4,  8,  5, 0x0FEF, 0.33f, 0.0f},
    {"Spricka",      9,  5, 5,  3,  7, 0x0B5B, 0.0f,  0.34f},
    {"Glöd",        10,  1, 6, 11,  6, 0x0FFF, 0.08f, 0.1f},
    {"Skärva",       6,  7, 2,  5,  4, 0x094B, 0.42f, 0.0f},
    {"Svänghjul",    1, -1, 3,  6,  7, 0x0F7D, 0.48f, 0.12f},
    {"Rost",         4,  1, 4,  9, 11, 0x0EDB, 0.0f,  0.17f},
    {"Fasfel",       7,  5, 5,  7,  9, 0x0FFF, 0.15f, 0.23f},
    {"Sista turen",  2, -1, 6, 11,  5, 0x0FB7, 0.07f, 0.06f},
};

// Genres 9, 14 and 21 have rules of their own in genre, tied to the position in this list.
constexpr const char* genres[23] = {
    "Berlin School", "Hypnotic", "Birmingham", "Detroit", "Acid", "Dub", "Industrial", "EBM",
    "Modular", "Dark Ambient", "Krautrock", "Electro", "Minimal Wave", "Polyrhythm", "Clock Lab",
    "Vintage", "Live", "Self Playing", "Rust", "Nocturne", "Motorik", "Sub Bass", "Orbit",
};
// clang-format on

constexpr int kTemaStart = kFabrikAntal;      // 32
// The 23 × 32 genre entries end at 288 + 736 = 1024, exactly the bank's size. More genres or
// variants would write past the array; fewer would leave unplayable default entries at the end.
constexpr int kGenreStart = kTemaStart + 256; // 288

float klamp(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }
int32_t klamp(int32_t x, int32_t lo, int32_t hi) { return x < lo ? lo : (x > hi ? hi : x); }

// Expects e to hold the defaults, because kabel, kryp, kall and ctill are written only under some
// conditions and otherwise keep what was there.
void temaForm(Preset& e, int t, int f)
{
    const Theme& T = themes[t];
    const Form& F = forms[f];
    const bool serie = t == 10; // SERIAL 24 plays its patterns as one row of 24

    e.kategori = T.kategori;
    e.namn = std::string(T.namn) + " / " + F.namn;
    if (f == 15)
        e.mode = serie ? 5 : 2;
    else
        e.mode = serie ? 4 : 1;
    // A pattern of 11 gets its cable on step 12. A full one needs none, as step 13 does not exist.
    e.reset = T.langd == 12 ? 0 : T.langd + 1;
    e.speed = T.speed;
    e.portA = T.portA;
    e.portB = t == 1 ? 0.04f : float(f % 6) * 0.07f;
    // The form shifts the theme's duty by -0.08 to 0.08: f = 2 gives 0.08, f = 3 gives -0.08. The
    // limit matters for DARK AMBIENT, where 0.95 + 0.08 = 1.03 becomes 0.97.
    e.duty = klamp(float(((f + 2) % 5) - 2) * 0.04f + T.duty, 0.08f, 0.97f);
    e.vaxelB = T.vaxelB;
    e.langdB = F.langdB;
    e.vaxelC = T.vaxelC;
    e.langdC = F.langdC;
    e.on = F.on;
    if (f == 8 && !serie)
        e.kabel = T.langd - 1;
    if (t == 8 || f == 13)
        e.kryp = float(f) * 0.025f + 0.18f;
    if (t == 9 || f == 13)
        e.kall = 0.12f;
    if (t == 11)
        e.ctill = (f % 3) + 1;

    for (int j = 0; j < 12; ++j) {
        // The added 12 keeps the index positive when reading backwards. With rotation 1 and stride
        // -1, step 12 gives (1 + 12 - 11) % 12 = 2; without it the remainder would be -10, outside
        // the array.
        const int idx = (F.rotation + 12 + j * F.stride) % 12;
        // Every fourth form keeps the pattern's first note on step 1; idx stays rotated for row B.
        e.radA[j] = (j == 0 && f % 4 == 0) ? T.toner[0] : T.toner[idx];

        const float R = float((t + f + j * ((f % 3) + 1)) % 12) / 12.0f;
        // Folds R, which runs from 0 to 11/12, into a triangle: R = 0 gives 0, R = 0.25 gives 0.5
        // and R = 0.5 gives the peak 1.
        const float S = 1.0f - std::fabs((R + R) - 1.0f);
        const bool accent = j % F.accentPeriod == 0;

        if (t == 10) {
            int32_t n = T.toner[(idx + 5) % 12];
            if (j % 3 == 0)
                n -= 12;
            // Maps semitones to a knob position, -12 to 0, 0 to 0.5 and 12 to 1, so row B can
            // carry notes here. The other themes put plain levels in it.
            const float x = float(n) / 24.0f + 0.5f;
            e.radB[j] = x < 0.0f ? 0.0f : (x < 1.0f ? x : 1.0f);
        } else if (t == 1) {
            e.radB[j] = accent ? 0.96f : 0.46f * R + 0.18f;
        } else if (t == 2) {
            e.radB[j] = (j % 2 != 0) ? 0.11f : 0.83f;
        } else {
            e.radB[j] = S * 0.74f + 0.14f;
        }

        if (t == 11)
            e.radC[j] = S * 0.6f + 0.36f;
        else
            e.radC[j] = accent ? 1.0f : R * 0.4f + 0.32f;

        e.slap[j] = (j % 2 != 0) ? F.slap : 0.0f;
        // Four steps move later by the whole amount and eight earlier by half of it, so the shifts
        // cancel over the row. An amount of 0.34 gives 0.84 and 0.33.
        e.tid[j] = (j % 3 == 0) ? 0.5f + F.tid : -0.5f * F.tid + 0.5f;
    }
}

// Starts from the finished theme entry s and keeps its portamento, gears, lengths, slap and
// timing, so the theme entries must be built first.
void genre(Preset& e, const Preset& s, int g, int v)
{
    e = s;
    e.kategori = genres[g];
    e.namn = std::string(genres[g]) + " / " + forms[v % 16].namn + (v < 16 ? " I" : " II");
    // Forces steps 1 and 2 on, whatever mask the form had: 0x0993 is unchanged, 0x0555 becomes
    // 0x0557.
    e.on = uint16_t(s.on | 0x0003);
    e.mode = 1;
    e.reset = 0;
    e.kabel = 0;
    e.speed = g == 9 ? 2 : (g == 14 ? 6 : 4 + (v % 2));
    e.duty = float(v) * 0.02f + 0.18f;

    // The second sixteen variants take the notes of the next theme.
    const int32_t* P = themes[(g + v / 16) % 16].toner;
    const int32_t offset = g == 21 ? -7 : 0;
    const int32_t freq = (g % 4) + 1;
    for (int k = 0; k < 12; ++k) {
        int32_t n = offset + P[(v + k) % 12];
        // Steps 1, 5 and 9 keep the theme's note; the others move by -4 to 4 semitones. For g = 1,
        // v = 0, k = 5 the note 7 moves by 5 % 9 - 4 = 1 to 8.
        if (k % 4 != 0)
            n += ((v + k * g) % 9) - 4;
        // Needed because the sum can leave the knob's range: a note of 12 moved up by 4 would be
        // 16.
        e.radA[k] = klamp(n, -12, 12);

        const float arg = float(freq) * (float(v + k) * 0.37f);
        // Stays within 0.05 to 0.95. The phase depends on v + k, so the next variant plays the
        // same wave one step further on.
        e.radB[k] = sinf(arg) * 0.45f + 0.5f;
        e.radC[k] = k % 4 == 0 ? 1.0f : float((g + v + 7 * k) % 30) * 0.02f + 0.35f;
    }
}

} // namespace

// The order is binding: defaults for the whole bank, then the factory copies, then themes in
// 32..287, and last the genres in 288..1023, which read the theme entries.
void byggBank(PresetBank& bank, const FabrikPresets& p)
{
    for (Preset& e : bank)
        e = Preset{};
    for (int i = 0; i < kFabrikAntal; ++i)
        bank[i] = p[i];
    for (int t = 0; t < 16; ++t)
        for (int f = 0; f < 16; ++f)
            temaForm(bank[kTemaStart + 16 * t + f], t, f);
    // Genres 16 to 22 wrap round to themes 0 to 6 for their source. For g = 2, v = 17 the target
    // is 288 + 64 + 17 = 369 and the source 32 + 32 + 1 = 65.
    for (int g = 0; g < 23; ++g)
        for (int v = 0; v < 32; ++v)
            genre(bank[kGenreStart + 32 * g + v], bank[kTemaStart + 16 * (g % 16) + (v % 16)], g, v);
}

} // namespace tvinne
