/*
 * Constant tables from which the host parameters get their identifiers, ranges, defaults and
 * texts, and by which their values are found again. The processor's constructor walks the
 * identifier lists at the end, looks up each parameter and stores its value pointer at the
 * matching raw index, so an entry's position is its only link to a raw constant. A Choice value is
 * an index into its row's texts, which makes the row's max one less than the text count. Saved
 * states also go by identifier: a renamed one is not found, and its parameter loads at the
 * default.
 */
#include "plugin/parametrar.h"

#include "engine/panel.h"

namespace tvinne::param {
namespace {

// A saved choice is its index, so a text inserted before others changes what old states mean;
// appending one needs a higher count and max in the row.
const char* const kKabel[] = {"-", "STEP IN", "START/STOP IN"};
const char* const kMode[] = {"a 3x12 STEGAT", "b 3x12 KONTINUERLIGT", "c 3x12 EN GANG",
                             "d 1x24 STEGAT", "e 1x24 KONTINUERLIGT", "f 1x24 EN GANG"};
const char* const kReset[] = {"-", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
const char* const kCtill[] = {"-", "LIN IN", "x2-VOLT", "/2-VOLT"};
const char* const kDest[] = {"Av", "Ton", "CC", "Pitchbend", "Velocity"};
const char* const kClockSource[] = {"C", "A", "B", "A+B"};

constexpr Val inga{nullptr, 0};
constexpr Val kVaxel{kVaxelNamn, 9};

// Both the maximum and the default of LANGD B and LANGD C, so the two follow kSteps together.
constexpr float kLangd = float(kSteps);

} // namespace

// The step number follows namn directly, hence the trailing blanks: "on" at step 3 gives "on3",
// shown as "STEG 3 PA".
const StegRad kSteg[8] = {
    {"a", "A ", "", Slag::Float, 0, 1, 0.5f, Text::Standard, inga},
    {"b", "B ", "", Slag::Float, 0, 1, 0.5f, Text::Standard, inga},
    {"c", "C ", "", Slag::Float, 0, 1, 0.7f, Text::Standard, inga},
    {"t", "TRIG ", "", Slag::Bool, 0, 1, 0, Text::Standard, inga},
    {"slap", "SLAP ", "", Slag::Float, 0, 1, 0, Text::Procent, inga},
    {"on", "STEG ", " PA", Slag::Bool, 0, 1, 1, Text::Standard, inga},
    {"tid", "TID ", "", Slag::Float, 0, 1, 0.5f, Text::Tid, inga},
    {"k", "KABEL ", "", Slag::Choice, 0, 2, 0, Text::Standard, {kKabel, 3}},
};

const GlobalRad kFore[24] = {
    {"mode", "MODE", Slag::Choice, 0, 5, 1, Text::Standard, {kMode, 6}},
    {"reset", "RESET", Slag::Choice, 0, 12, 0, Text::Standard, {kReset, 13}},
    {"speed", "SPEED", Slag::Float, 0, 1, 0.7f, Text::Standard, inga},
    {"synk", "SYNK", Slag::Bool, 0, 1, 1, Text::Standard, inga},
    {"lin", "LINEAR IN", Slag::Float, 0, 5, 0, Text::Standard, inga},
    {"x2", "x2-VOLT", Slag::Float, 0, 5, 0, Text::Standard, inga},
    {"d2", "/2-VOLT", Slag::Float, 0, 5, 0, Text::Standard, inga},
    {"ctill", "C OUT TILL", Slag::Choice, 0, 3, 0, Text::Standard, {kCtill, 4}},
    {"duty", "DUTY", Slag::Float, 0, 1, 0.5f, Text::Procent, inga},
    {"portA", "PORT-A", Slag::Float, 0, 1, 0, Text::Procent, inga},
    {"portB", "PORT-B", Slag::Float, 0, 1, 0, Text::Procent, inga},
    {"range5", "RANGE 5V", Slag::Bool, 0, 1, 0, Text::Standard, inga},
    {"vard", "FOLJ DAW", Slag::Bool, 0, 1, 1, Text::Standard, inga},
    {"midisteg", "MIDI STEG", Slag::Bool, 0, 1, 0, Text::Standard, inga},
    {"slapPa", "SLAP PA", Slag::Bool, 0, 1, 0, Text::Standard, inga},
    {"vaxelB", "VAXEL B", Slag::Choice, 0, 8, 0, Text::Standard, kVaxel},
    {"vaxelC", "VAXEL C", Slag::Choice, 0, 8, 0, Text::Standard, kVaxel},
    {"langdB", "LANGD B", Slag::Int, 1, kLangd, kLangd, Text::Standard, inga},
    {"langdC", "LANGD C", Slag::Int, 1, kLangd, kLangd, Text::Standard, inga},
    {"nav", "NAV", Slag::Bool, 0, 1, 0, Text::Standard, inga},
    {"tidPa", "TID PA", Slag::Bool, 0, 1, 0, Text::Standard, inga},
    {"tidLas", "LAS TAKT", Slag::Bool, 0, 1, 1, Text::Standard, inga},
    {"kryp", "KRYP", Slag::Float, 0, 1, 0, Text::Procent, inga},
    {"kall", "KALLSTART", Slag::Float, 0, 1, 0, Text::Procent, inga},
};

const char* const kUtgang[4] = {"A", "B", "C", "AB"};
// Indices into kDest, by output: A starts at Ton, B at CC, C at Velocity and AB at Av.
const int kDestDef[4] = {1, 2, 4, 0};
const int kCcDef[4] = {1, 74, 71, 16};
const Val kDestVal{kDest, 5};

// These 11 rows, the 24 of kFore and the four dest and four cc parameters make up kGlobalAntal,
// 43.
const GlobalRad kEfter[11] = {
    {"grund", "GRUNDTON", Slag::Int, 24, 96, 48, Text::Standard, inga},
    {"kanal", "MIDI-KANAL", Slag::Int, 1, 16, 1, Text::Standard, inga},
    {"trignot", "TRIG-TON", Slag::Int, 0, 115, 36, Text::Standard, inga},
    {"trigkanal", "TRIG-KANAL", Slag::Int, 1, 16, 10, Text::Standard, inga},
    {"clockSource", "CLOCK SOURCE", Slag::Choice, 0, 3, 0, Text::Standard, {kClockSource, 4}},
    {"keyboard", "KEY TRANSPOSE", Slag::Bool, 0, 1, 0, Text::Standard, inga},
    {"multi", "MULTIPLE TRIG", Slag::Bool, 0, 1, 0, Text::Standard, inga},
    {"pulseNote", "MULTIPLE TRIG NOTE", Slag::Int, 0, 127, 60, Text::Standard, inga},
    {"gateC", "C DUTY", Slag::Bool, 0, 1, 0, Text::Standard, inga},
    {"fine", "A+B FINE", Slag::Bool, 0, 1, 0, Text::Standard, inga},
    {"clockDepth", "CLOCK DEPTH", Slag::Float, 0, 1, 1, Text::Procent, inga},
};

// Step n of entry p lands at 12 * p + n - 1: "k" is entry 5, so "k3" is read at 62.
const char* const kRawSteg[8] = {"a", "b", "c", "t", "slap", "k", "on", "tid"};

// Follows the raw enum, not the tables above: "kall" ends kFore but is entry 6 here, index 96 + 6
// = 102. Too few entries would still compile, leaving null pointers at the end.
const char* const kRawEnkla[raw::dest - raw::slapPa] = {
    "slapPa", "nav",
    "vaxelB", "vaxelC", "langdB", "langdC", "kall", "tidPa", "tidLas", "kryp",
    "mode", "reset", "speed", "synk", "lin", "x2", "d2", "clockSource",
    "ctill", "duty", "portA", "portB", "range5", "vard", "midisteg",
    "grund", "kanal", "trignot", "trigkanal",
};

const char* const kRawSena[raw::antal - raw::keyboard] = {
    "keyboard", "multi", "pulseNote", "gateC", "fine", "clockDepth",
};

} // namespace tvinne::param
