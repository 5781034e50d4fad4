// Names, ranges, defaults and item names of the 181 deep settings.

#include "engine/deepspec.h"

namespace tvinne {

namespace {

// In these lists a name's position is the setting's value, counted from 0, so the five directions
// go with the range 0 to 4. Adding a name means raising max in the rows that use the list, and
// inserting one in the middle shifts the meaning of the values after it.
constexpr const char* kDirections = "Forward|Reverse|Pendulum|Random|Walk";
constexpr const char* kScales =
    "Chromatic|Minor|Major|Pentatonic|Phrygian|Dorian|Harmonic min|Hirajoshi|Hijaz|Whole tone|Custom";
constexpr const char* kTonics = "C|C#|D|D#|E|F|F#|G|G#|A|A#|B";
constexpr const char* kChords = "Off|Fifth|Minor|Major|Min 7|Maj 7|Sus 4";
constexpr const char* kRecord = "Off|A|B|C";
// Shared by Memory, Target and the chain slots; Panel takes 0, so A to H are 1 to 8.
constexpr const char* kMemories = "Panel|A|B|C|D|E|F|G|H";
constexpr const char* kPanels = "Original|Verkstad|Nattskift";
constexpr const char* kFormats = "CC 7|CC 14|NRPN";
constexpr const char* kNav = "Classic|Play|Sparse|Build|Burst|Half|Mute";
constexpr const char* kInputs = "OFF|A|B|C|A+B|LFO 1|LFO 2|Noise|Gate|Odd|Ramp";
constexpr const char* kModules =
    "Attenuate|Mixer|Invert|Slew|Compare|AND|OR|XOR|S+H|Switch|Quantize|Divide|Multiply|Probability|Random";
constexpr const char* kOutputs = "OFF|Pitch|Velocity|Chance|Ratchet|Clock|Duty|CC A|CC B";

// A row's position is its setting number, so the order must follow the constants in djupnr. The
// fixed size refuses a surplus row, but a forgotten one would compile and leave an empty row with
// null names at the end.
constexpr SpecRow globals[djupnr::chans] = {
    {"Riktning", "Direction", 0, 4, 0, kDirections},
    {"Tyngd", "Swing", 0, 100, 0, nullptr},
    {"Flytta A", "Shift A", -11, 11, 0, nullptr},
    {"Flytta B", "Shift B", -11, 11, 0, nullptr},
    {"Flytta C", "Shift C", -11, 11, 0, nullptr},
    {"Mutation", "Mutation", 0, 100, 0, nullptr},
    {"Glapp", "Contact", 0, 100, 0, nullptr},
    {"Tröghet", "Inertia", 0, 100, 0, nullptr},
    {"Slitage", "Wear", 0, 100, 0, nullptr},
    {"Magnetism", "Magnet", 0, 100, 0, nullptr},
    {"Smitta", "Bleed", 0, 100, 0, nullptr},
    {"Tvinnbrott", "Fracture", 0, 100, 0, nullptr},
    {"Svänghjul", "Flywheel", 0, 100, 0, nullptr},
    {"Minnesfel", "Recall", 0, 100, 0, nullptr},
    {"Återfödelse", "Rebirth", 0, 64, 0, nullptr},
    {"Frö", "Seed", 1, 9999, 1, nullptr},
    {"Skala", "Scale", 0, 10, 0, kScales},
    {"Tonart", "Tonic", 0, 11, 0, kTonics},
    {"Ackord A", "Chord A", 0, 6, 0, kChords},
    {"Följ ackord", "Held notes", 0, 1, 0, nullptr},
    {"Mikrotoner", "Microtuning", 0, 1, 0, nullptr},
    {"LFO 1 steg", "LFO 1 steps", 1, 128, 16, nullptr},
    {"LFO 2 steg", "LFO 2 steps", 1, 128, 23, nullptr},
    {"Klocka in", "Clock in", 0, 1, 0, nullptr},
    {"Klocka ut", "Clock out", 0, 1, 0, nullptr},
    {"Spela in", "Record", 0, 3, 0, kRecord},
    {"Minne", "Memory", 0, 8, 0, kMemories},
    {"Mot", "Target", 0, 8, 0, kMemories},
    {"Morph", "Morph", 0, 100, 0, nullptr},
    {"Kedja", "Chain", 0, 8, 0, nullptr},
    {"Takter", "Bars", 1, 16, 1, nullptr},
    {"Variation", "Variation", 0, 100, 0, nullptr},
    {"Panel", "Panel", 0, 2, 0, kPanels},
    {"Trä", "Wood", 0, 1, 0, nullptr},
};

// Groups of like settings: every member shares one row. `last` is the group's highest index.
struct Group {
    // Inclusive; the group begins right after the previous entry's last.
    int last;
    SpecRow row;
};

using namespace djupnr;

// Must stay in rising order of last, since spec takes the first group that reaches the number.
// Each bound is the next group's first number minus one, so the groups meet without gaps. Setting
// 50 passes Chance, which ends at 45, and stops at Ratchet, which ends at 57.
constexpr Group groups[] = {
    {studs - 1, {"Chans", "Chance", 0, 100, 100, nullptr}},
    {vartVarv - 1, {"Studs", "Ratchet", 1, 8, 1, nullptr}},
    {sparr - 1, {"Vart varv", "Every N", 1, 16, 1, nullptr}},
    {stegKanal - 1, {"Spärr", "Lock", 0, 1, 0, nullptr}},
    {egen - 1, {"Kanal", "Channel", 0, 16, 0, nullptr}},
    {cent - 1, {"Egen", "Custom", 0, 1, 1, nullptr}},
    {utKanal - 1, {"Cent", "Cents", -100, 100, 0, nullptr}},
    {extraCc - 1, {"Kanal", "Channel", 0, 16, 0, nullptr}},
    {format - 1, {"Extra CC", "Extra CC", -1, 127, -1, nullptr}},
    {nrpn - 1, {"Format", "Format", 0, 2, 0, kFormats}},
    {kedjePlats - 1, {"NRPN", "NRPN", 0, 16383, 0, nullptr}},
    {nav - 1, {"Kedja", "Chain", 0, 8, 0, kMemories}}, // default: the slot's own memory, below
    {moduler - 1, {"NAV", "NAV", 0, 6, 0, kNav}},
};

// The order is the field number within a module, and the same five rows serve all modules.
constexpr SpecRow moduleRows[5] = {
    {"In 1", "In 1", 0, 10, 0, kInputs},
    {"In 2", "In 2", 0, 10, 0, kInputs},
    {"Modul", "Module", 0, 14, 0, kModules},
    {"Ut", "Out", 0, 8, 0, kOutputs},
    {"Djup", "Depth", -100, 100, 50, nullptr},
};

} // namespace

SpecRow spec(int i) noexcept
{
    // These three numbers lie after the modules and must be answered first; further down, 178
    // would come out as a module's In 1, since (178 - 148) % 5 is 0.
    if (i == dawRutnat) return {"DAW-rutnät", "DAW grid", 0, 1, 1, nullptr};
    if (i == maxnot) return {"Maxnot % steg", "Max note % step", 0, 100, 90, nullptr};
    if (i == baraA) return {"Bara A-noter", "A notes only", 0, 1, 0, nullptr};
    // Not a deep setting; answer as the first one rather than read before the table.
    if (i < 0) return globals[0];
    if (i < chans) return globals[i];
    // Only numbers from chans up get here, which is why the first group needs no lower bound.
    for (const Group& g : groups) {
        if (i <= g.last) {
            // A copy, so that the default can be changed for one slot without touching the shared
            // row.
            SpecRow r = g.row;
            // Only the chain slots end at nav - 1. Setting 134 gets default 1, memory A, and 141
            // gets 8, memory H.
            if (g.last == nav - 1) r.def = i - kedjePlats + 1;
            return r;
        }
    }
    // The remainder picks the field whatever the module: 164 - 148 = 16 leaves 1, which is In 2 of
    // the fourth module. A number above 180 also ends here and gets one of these rows rather than
    // a read past the table.
    return moduleRows[(i - moduler) % kModulFalt];
}

} // namespace tvinne
