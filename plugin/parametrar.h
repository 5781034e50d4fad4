#pragma once
// The host parameters as tables: the eight per-step kinds, the global controls and the
// identifiers behind the audio thread's raw value pointers. The layout and the processor's
// constructor both read them.

namespace tvinne::param {

enum class Slag { Float, Bool, Choice, Int };
enum class Text { Standard, Procent, Tid };

struct Val {
    const char* const* items;
    int antal;
};

// One per-step kind; the identifier is prefix + step number, the name namn + step + efter.
struct StegRad {
    const char* prefix;
    const char* namn;
    const char* efter;
    Slag slag;
    float min, max, def;
    Text text;
    Val val;
};

// One global control.
struct GlobalRad {
    const char* id;
    const char* namn;
    Slag slag;
    float min, max, def;
    Text text;
    Val val;
};

inline constexpr int kStegAntal = 96;
inline constexpr int kGlobalAntal = 43;
inline constexpr int kDeepAntal = 181;
inline constexpr int kAntal = kStegAntal + kGlobalAntal + kDeepAntal;
inline constexpr int kDeepForsta = kStegAntal + kGlobalAntal; // index of "tv2_0"

extern const StegRad kSteg[8];      // in creation order within a step
extern const GlobalRad kFore[24];   // "mode" .. "kall"
extern const GlobalRad kEfter[11];  // "grund" .. "clockDepth"

// The four outputs: "dest" + letters (a choice named letters + " UT") and "cc" + letters
// (an int named letters + " CC").
extern const char* const kUtgang[4];
extern const int kDestDef[4];
extern const int kCcDef[4];
extern const Val kDestVal;

// rawParams: the index the audio thread reads each parameter at.
namespace raw {
enum : int {
    a = 0, b = 12, c = 24, t = 36, slap = 48, k = 60, on = 72, tid = 84,
    slapPa = 96, nav,
    vaxelB, vaxelC, langdB, langdC, kall, tidPa, tidLas, kryp,
    mode, reset, speed, synk, lin, x2, d2, clockSource,
    ctill, duty, portA, portB, range5, vard, midisteg,
    grund, kanal, trignot, trigkanal,
    dest, cc = dest + 4,
    keyboard = cc + 4, multi, pulseNote, gateC, fine, clockDepth,
    antal
};
}

// The step prefixes in rawParams order (not the creation order: "k" before "on").
extern const char* const kRawSteg[8];
// Identifiers of rawParams slapPa .. trigkanal, then keyboard .. clockDepth.
extern const char* const kRawEnkla[raw::dest - raw::slapPa];
extern const char* const kRawSena[raw::antal - raw::keyboard];

} // namespace tvinne::param
