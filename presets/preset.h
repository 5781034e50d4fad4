#pragma once
// One complete front-panel setting, and the process-wide bank of 1024 of them.

#include <array>
#include <cstdint>
#include <string>

namespace tvinne {

inline constexpr int kFabrikAntal = 32;   // factory presets, bank entries 0..31
inline constexpr int kBankAntal = 1024;   // the whole bank
inline constexpr int kProgramAntal = 16;  // entries the host and the panel see as programs

// A record copies as a value: the copy owns its own name and shares the category text.
// The default record is only the starting point of a build; it is not playable
// (its row lengths are 0).
struct Preset {
    const char* kategori = nullptr; // static text shared by many entries, not owned; null = ""
    std::string namn;               // UTF-8
    int32_t mode = 0;               // "mode" item 0..5
    int32_t reset = 0;              // 0 = no reset cable, n = cable on step n
    int32_t speed = 0;              // SYNK division 0..7
    float duty = 0.0f;
    float portA = 0.0f;
    float portB = 0.0f;
    int32_t vaxelB = 0;             // gear index 0..8
    int32_t langdB = 0;             // 1..12 in every bank entry
    int32_t vaxelC = 0;
    int32_t langdC = 0;
    int32_t radA[12] = {};          // semitones from the knob's centre, -12..15
    float radB[12] = {};
    float radC[12] = {};
    float slap[12] = {};
    int32_t kabel = 0;              // step patched to STEP IN, 0 = none
    uint16_t on = 0x0FFF;           // bit n-1 = step n plays
    float tid[12] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    float kryp = 0.0f;
    float kall = 0.0f;
    int32_t ctill = 0;              // "ctill" item 0..3
};

using FabrikPresets = std::array<Preset, kFabrikAntal>;
using PresetBank = std::array<Preset, kBankAntal>;

// The bank, built on the first call from whichever thread asks first, read-only afterwards
// and the same storage on every call. Never call it from the audio thread: the first call
// allocates the names.
const PresetBank& presets();

// "kategori · namn"; a null category reads as empty text.
std::string presetNamn(const Preset& p);

// The display name of bank entry index, or "" for an index outside 0..1023.
std::string programNamn(int index);

namespace detail {
// How many times the factory presets and the bank were built in this process (each 1 once
// built, 0 before); lets the tests see that concurrent first calls build only once.
int antalFabrikByggen() noexcept;
int antalBankByggen() noexcept;
} // namespace detail

} // namespace tvinne
