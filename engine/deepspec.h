#pragma once
// The description of the 181 deep settings: names, range, default and item names, and the
// names by which the code reaches each setting. Plain data, no framework: the engine, the
// processor and the editor all read it.

#include <cstdint>

namespace tvinne {

struct SpecRow {
    const char* sv;
    const char* en;
    int32_t min;
    int32_t max;
    int32_t def;
    const char* items; // "|"-separated value names, or null
};

SpecRow spec(int i) noexcept;

inline constexpr int kDeepCount = 181;

// Setting numbers. A group's name is its first member: per step + step (0..11), per
// semitone + pitch class, per output + output (0 A, 1 B, 2 C, 3 AB), per chain slot + slot
// (0..7), per song section + section - 1 (1..6), per module + 5 m + field.
namespace djupnr {
inline constexpr int riktning = 0;
inline constexpr int tyngd = 1;
inline constexpr int flyttaA = 2;
inline constexpr int flyttaB = 3;
inline constexpr int flyttaC = 4;
inline constexpr int mutation = 5;
inline constexpr int glapp = 6;
inline constexpr int troghet = 7;
inline constexpr int slitage = 8;
inline constexpr int magnetism = 9;
inline constexpr int smitta = 10;
inline constexpr int tvinnbrott = 11;
inline constexpr int svanghjul = 12;
inline constexpr int minnesfel = 13;
inline constexpr int aterfodelse = 14;
inline constexpr int fro = 15;
inline constexpr int skala = 16;
inline constexpr int tonart = 17;
inline constexpr int ackordA = 18;
inline constexpr int foljAckord = 19;
inline constexpr int mikrotoner = 20;
inline constexpr int lfo1Steg = 21;
inline constexpr int lfo2Steg = 22;
inline constexpr int klockaIn = 23;
inline constexpr int klockaUt = 24;
inline constexpr int spelaIn = 25;
inline constexpr int minne = 26;
inline constexpr int mot = 27;
inline constexpr int morph = 28;
inline constexpr int kedja = 29;
inline constexpr int takter = 30;
inline constexpr int variation = 31;
inline constexpr int panel = 32;
inline constexpr int tra = 33;

inline constexpr int chans = 34;       // per step
inline constexpr int studs = 46;       // per step
inline constexpr int vartVarv = 58;    // per step
inline constexpr int sparr = 70;       // per step
inline constexpr int stegKanal = 82;   // per step
inline constexpr int egen = 94;        // per semitone of the Custom scale
inline constexpr int cent = 106;       // per semitone of the microtuning
inline constexpr int utKanal = 118;    // per output
inline constexpr int extraCc = 122;    // per output
inline constexpr int format = 126;     // per output
inline constexpr int nrpn = 130;       // per output
inline constexpr int kedjePlats = 134; // per chain slot
inline constexpr int nav = 142;        // per song section
inline constexpr int moduler = 148;    // per module, kModulFalt fields each
inline constexpr int dawRutnat = 178;
inline constexpr int maxnot = 179;
inline constexpr int baraA = 180;

inline constexpr int kSteg = 12;
inline constexpr int kUtgangar = 4;
inline constexpr int kKedjePlatser = 8;
inline constexpr int kSektioner = 6;
inline constexpr int kModuler = 6;
inline constexpr int kModulFalt = 5; // In 1, In 2, Module, Out, Depth
} // namespace djupnr

} // namespace tvinne
