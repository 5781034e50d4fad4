// The 32 factory presets, as data. Rows B, C and slap recur across presets, so the table
// names them by label and the rows themselves are written once below.

#include "presets/bygg.h"

namespace tvinne {
namespace {

// The four labels live for the whole program, and that is a condition: a preset stores just the
// pointer to its category, so text with a shorter life would leave the bank entries pointing at
// nothing.
const char kMinimal[] = "MINIMAL";
const char kTechno[] = "TECHNO";
const char kElectro[] = "ELECTRO";
const char kRx21[] = "RX-21";

// The enumerator values are row numbers into kRadB, so their order must match the rows below.
// These are unscoped enums in one namespace, so the flat row needs a different name here than in
// RadC.
enum RadB { Wave, Ramp, FlatB };
constexpr float kRadB[][12] = {
    /* wave */ {0.3f, 0.45f, 0.62f, 0.75f, 0.62f, 0.45f, 0.3f, 0.22f, 0.35f, 0.55f, 0.7f, 0.5f},
    /* ramp */ {0.15f, 0.22f, 0.29f, 0.36f, 0.43f, 0.5f, 0.57f, 0.64f, 0.71f, 0.78f, 0.85f, 0.92f},
    /* flat */ {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
};

// The last four are rows C that only one preset uses (presets 3, 16, 19 and 21).
enum RadC { Four, Three, FlatC, Own3, Own16, Own19, Own21 };
constexpr float kRadC[][12] = {
    /* four  */ {1.0f, 0.45f, 0.6f, 0.45f, 1.0f, 0.45f, 0.6f, 0.45f, 1.0f, 0.45f, 0.6f, 0.45f},
    /* three */ {1.0f, 0.4f, 0.55f, 1.0f, 0.4f, 0.55f, 1.0f, 0.4f, 0.55f, 1.0f, 0.4f, 0.55f},
    /* flat  */ {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
    /* #3    */ {1.0f, 0.2f, 0.7f, 0.2f, 0.5f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f},
    /* #16   */ {1.0f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 1.0f, 0.2f, 0.2f, 0.2f, 0.5f, 0.2f},
    /* #19   */ {1.0f, 0.3f, 0.3f, 0.9f, 0.3f, 0.3f, 0.9f, 0.3f, 0.3f, 0.9f, 0.3f, 0.3f},
    /* #21   */ {1.0f, 0.1f, 0.6f, 0.1f, 1.0f, 0.1f, 0.1f, 0.6f, 0.1f, 1.0f, 0.1f, 0.1f},
};

// Row numbers into kSlap, in the order of its rows. A new pattern belongs last in both places, or
// the presets already using the later names would get another row.
enum Slap { None, Even, Sparse, Busy };
// Step 1 is 0 in all four rows. "even" fills just the even-numbered steps, while "sparse" and
// "busy" also use odd ones.
constexpr float kSlap[][12] = {
    /* none   */ {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* even   */ {0, 0.25f, 0, 0.45f, 0, 0.2f, 0, 0.55f, 0, 0.25f, 0, 0.4f},
    /* sparse */ {0, 0, 0.6f, 0, 0, 0.3f, 0, 0, 0.7f, 0, 0.2f, 0},
    /* busy   */ {0, 0.15f, 0.1f, 0.3f, 0, 0.15f, 0.1f, 0.35f, 0, 0.2f, 0.1f, 0.3f},
};

// The table below fills this struct by position, so the field order is the column order. Swapping
// two neighbours of the same type, such as mode and reset, still compiles and silently exchanges
// their values in all 32 presets.
struct Rad {
    const char* kategori;
    const char* namn;
    // Reset is a step number, not a flag. In the preset "7 mot 4/4" the value 8 means a cable on
    // step 8, and 0 means no cable.
    int32_t mode, reset, speed;
    float duty, portA, portB;
    // The lengths are written out even where they are the full 12, because the default in Preset
    // is 0, which is no playable length. The last column is the STEP IN patch, a different cable
    // from the reset column; just preset 2 uses it, with step 4.
    int32_t vaxelB, langdB, vaxelC, langdC, kabel;
    RadB radB;
    RadC radC;
    Slap slap;
};

// clang-format off
constexpr Rad kRader[kFabrikAntal] = {
//   kategori  namn                   mode rst spd duty   portA  portB vB lB vC lC kab  radB   radC   slap
    {kMinimal, "Tjolmig spralm",        1,  9, 5, 0.35f, 0.0f,  0.2f,  2, 5, 0, 12, 0, Wave,  Four,  Even},
    {kMinimal, "Perlon-häng",           1,  8, 5, 0.25f, 0.0f,  0.3f,  3, 7, 0, 12, 0, Ramp,  Three, Sparse},
    {kMinimal, "Glapp i tvinnen",       1,  0, 5, 0.3f,  0.1f,  0.0f,  2, 9, 2,  5, 4, Wave,  Four,  Busy},
    {kMinimal, "Klick och tystnad",     1,  6, 6, 0.15f, 0.0f,  0.0f,  0, 12, 0, 12, 0, FlatB, Own3,  Sparse},
    {kMinimal, "Källarvalv",            1, 11, 5, 0.45f, 0.2f,  0.4f,  6, 4, 0, 12, 0, Ramp,  Four,  Even},
    {kMinimal, "Mikroskiften",          1,  0, 5, 0.3f,  0.0f,  0.1f,  5, 11, 4, 7, 0, Wave,  Three, Busy},
    {kMinimal, "Båtvarvet 4:00",        1, 10, 5, 0.4f,  0.15f, 0.3f,  2, 6, 3,  8, 0, Wave,  Four,  Even},
    {kMinimal, "Ett snäpp i taget",     0,  0, 5, 0.5f,  0.0f,  0.0f,  0, 12, 0, 12, 0, Ramp,  FlatC, None},
    {kTechno,  "Rullande bas",          1,  9, 5, 0.55f, 0.0f,  0.25f, 2, 5, 0, 12, 0, Wave,  Four,  None},
    {kTechno,  "Drumcode 1997",         1,  0, 5, 0.5f,  0.0f,  0.2f,  0, 12, 0, 12, 0, Ramp,  Four,  None},
    {kTechno,  "Hypnos 3:4",            1,  0, 5, 0.45f, 0.1f,  0.3f,  2, 12, 0, 12, 0, Wave,  Three, None},
    {kTechno,  "Filtret som vandrar",   1,  7, 5, 0.5f,  0.0f,  0.5f,  5, 9, 0, 12, 0, Ramp,  Four,  None},
    {kTechno,  "Stålpressen",           1,  0, 5, 0.7f,  0.0f,  0.0f,  0, 12, 3,  9, 0, Wave,  Four,  None},
    {kTechno,  "Sodium",                1, 11, 5, 0.4f,  0.25f, 0.3f,  3, 7, 0, 12, 0, Wave,  Three, None},
    {kTechno,  "Tunnelbana",            4,  0, 5, 0.5f,  0.0f,  0.2f,  0, 12, 2, 10, 0, Ramp,  Four,  Busy},
    {kTechno,  "Peak 05:30",            1,  0, 7, 0.5f,  0.0f,  0.3f,  5, 12, 0, 12, 0, Ramp,  Four,  None},
    {kElectro, "Miami 808",             1,  0, 5, 0.6f,  0.0f,  0.2f,  0, 12, 0, 12, 0, Wave,  Own16, None},
    {kElectro, "E Reddi Rolling",       1,  9, 5, 0.55f, 0.2f,  0.25f, 2, 5, 0, 12, 0, Wave,  Four,  None},
    {kElectro, "Robotlinje",            4,  0, 5, 0.7f,  0.3f,  0.2f,  0, 12, 0, 12, 0, Ramp,  Four,  None},
    {kElectro, "Breakdance",            1,  0, 5, 0.45f, 0.0f,  0.3f,  0, 12, 0, 12, 0, Wave,  Own19, None},
    {kElectro, "Kraftverk",             1,  0, 5, 0.5f,  0.0f,  0.0f,  0, 12, 0, 12, 0, FlatB, Four,  None},
    {kElectro, "Snubblande klocka",     1,  0, 5, 0.5f,  0.0f,  0.2f,  0, 12, 0, 12, 0, Wave,  Own21, None},
    {kElectro, "Detroit 4 AM",          1,  8, 5, 0.45f, 0.15f, 0.35f, 3, 7, 0, 12, 0, Ramp,  Three, Busy},
    {kElectro, "Cyberbas",              1,  0, 6, 0.6f,  0.1f,  0.2f,  2, 12, 0, 12, 0, Wave,  Three, None},
    {kRx21,    "12 steg rakt",          1,  0, 5, 0.5f,  0.0f,  0.0f,  0, 12, 0, 12, 0, FlatB, FlatC, None},
    {kRx21,    "8 steg (kabel 9)",      1,  9, 5, 0.5f,  0.0f,  0.0f,  0, 12, 0, 12, 0, Wave,  Four,  None},
    {kRx21,    "7 mot 4/4",             1,  8, 5, 0.5f,  0.0f,  0.0f,  0, 12, 0, 12, 0, Wave,  FlatC, None},
    {kRx21,    "24 steg i serie",       4,  0, 5, 0.5f,  0.15f, 0.15f, 0, 12, 0, 12, 0, FlatB, Four,  None},
    {kRx21,    "En gång",               2,  0, 4, 0.6f,  0.2f,  0.0f,  0, 12, 0, 12, 0, Ramp,  FlatC, None},
    {kRx21,    "Portamento-glid",       1,  0, 4, 0.9f,  0.5f,  0.3f,  0, 12, 0, 12, 0, Wave,  FlatC, None},
    {kRx21,    "Manualens exempel",     1,  0, 4, 0.5f,  0.0f,  0.0f,  0, 12, 0, 12, 0, Ramp,  FlatC, None},
    {kRx21,    "Stegat för hand",       0,  0, 5, 0.5f,  0.0f,  0.0f,  0, 12, 0, 12, 0, FlatB, FlatC, None},
};

// Row A in semitones. 15 is kept as written: it plays as the top of the knob, like 12.
constexpr int32_t kRadA[kFabrikAntal][12] = {
    /*  0 */ {0, 0, 7, 0, 0, 3, 0, 10, 0, 0, 5, 0},
    /*  1 */ {0, 12, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0},
    /*  2 */ {0, 0, 0, 3, 0, 0, 5, 0, 0, 0, 3, 7},
    /*  3 */ {0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /*  4 */ {0, -5, 0, -2, 0, -5, 0, 0, -7, 0, -2, 0},
    /*  5 */ {0, 3, 0, 0, 3, 0, 0, 3, 0, 0, 5, 0},
    /*  6 */ {0, 0, 7, 0, 10, 0, 0, 7, 0, 12, 0, 0},
    /*  7 */ {0, 2, 3, 5, 7, 8, 10, 12, 10, 8, 7, 5},
    /*  8 */ {0, 0, 12, 0, 0, 0, 10, 0, 0, 12, 0, 7},
    /*  9 */ {0, 0, 0, 0, 3, 0, 0, 0, 5, 0, 3, 0},
    /* 10 */ {0, 7, 0, 3, 0, 7, 0, 10, 0, 7, 0, 3},
    /* 11 */ {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 12 */ {0, -12, 0, 0, -12, 0, 0, 0, -12, 0, 0, 0},
    /* 13 */ {0, 3, 7, 10, 7, 3, 0, 3, 7, 10, 12, 10},
    /* 14 */ {0, 0, 5, 0, 0, 7, 0, 0, 5, 0, 3, 0},
    /* 15 */ {0, 0, 12, 0, 0, 12, 0, 0, 12, 0, 10, 12},
    /* 16 */ {0, 0, -5, 0, 0, 0, 3, 0, -5, 0, 0, 0},
    /* 17 */ {0, 0, 12, 0, 10, 0, 7, 0, 0, 3, 0, 5},
    /* 18 */ {0, 3, 7, 10, 12, 10, 7, 3, 0, -2, 0, 3},
    /* 19 */ {0, 0, 0, 7, 0, 0, 5, 0, 0, 3, 0, 0},
    /* 20 */ {0, 12, 7, 12, 0, 12, 7, 12, 3, 15, 10, 15},
    /* 21 */ {0, 0, 7, 0, 3, 0, 0, 5, 0, 7, 0, 3},
    /* 22 */ {0, 3, 0, 7, 0, 10, 0, 7, 0, 0, 0, 0},
    /* 23 */ {0, 0, 12, 0, 0, 10, 0, 0, 7, 0, 5, 0},
    /* 24 */ {0, 3, 5, 7, 10, 12, 10, 7, 5, 3, 0, -2},
    /* 25 */ {0, 0, 7, 0, 3, 0, 10, 0, 0, 0, 0, 0},
    /* 26 */ {0, 5, 0, 7, 0, 3, 10, 0, 0, 0, 0, 0},
    /* 27 */ {0, 2, 3, 5, 7, 8, 10, 12, 10, 8, 7, 5},
    /* 28 */ {12, 10, 7, 5, 3, 0, -2, -5, -7, -9, -10, -12},
    /* 29 */ {0, 12, 0, 7, 0, 10, 0, 3, 0, 12, 0, 5},
    /* 30 */ {0, 2, 4, 5, 7, 9, 11, 12, 11, 9, 7, 5},
    /* 31 */ {0, 3, 7, 12, 7, 3, 0, 3, 7, 12, 15, 12},
};
// clang-format on

} // namespace

// One index joins two tables: kRader[i] gives the settings and kRadA[i] the notes, so a preset
// must be moved, added or removed in both at the same place. Otherwise it plays its neighbour's
// notes. A row missing at the end of kRader would have a null name, which a std::string cannot be
// assigned from.
void fyllFabrik(FabrikPresets& p)
{
    for (int i = 0; i < kFabrikAntal; ++i) {
        const Rad& r = kRader[i];
        Preset& e = p[i];
        // Clears whatever the entry held before, so fields that the table has no column for get
        // their defaults even when p has been used already.
        e = Preset{};
        e.kategori = r.kategori;
        // The name is copied into the entry's own string, unlike the category above, which stays a
        // shared pointer.
        e.namn = r.namn;
        e.mode = r.mode;
        e.reset = r.reset;
        e.speed = r.speed;
        e.duty = r.duty;
        e.portA = r.portA;
        e.portB = r.portB;
        e.vaxelB = r.vaxelB;
        e.langdB = r.langdB;
        e.vaxelC = r.vaxelC;
        e.langdC = r.langdC;
        e.kabel = r.kabel;
        // Turns the row labels into twelve values per entry, so that a finished preset no longer
        // depends on the tables. For preset 0 at n = 3 this gives note 0, kRadB[Wave][3] = 0.75,
        // kRadC[Four][3] = 0.45 and kSlap[Even][3] = 0.45.
        for (int n = 0; n < 12; ++n) {
            e.radA[n] = kRadA[i][n];
            e.radB[n] = kRadB[r.radB][n];
            e.radC[n] = kRadC[r.radC][n];
            e.slap[n] = kSlap[r.slap][n];
        }
        // on, tid, kryp, kall and ctill are the same in all 32 and stay at the defaults.
    }
}

} // namespace tvinne
