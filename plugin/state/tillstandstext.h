#pragma once
// The texts inside a saved state that are ours rather than the framework's: a memory as its
// length and 120 numbers, and the MIDI-learn map as 128 numbers. Plain C++, no framework, so
// the numbers never depend on the host's locale; also the check that keeps a hostile XML
// document away from the framework's recursive parser.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tvinne::tillstand {

inline constexpr int kMinneFalt = 121; // the length, then 120 values
inline constexpr int kCcFalt = 128;

// "0" for an empty memory, else the length and ",%.8f" of every value in the C locale.
std::string minneText(const float* values, int32_t length);

// A memory read back: exactly 121 fields give the length limited to 0..12 and the values with
// non-finite and negative ones at 0, rows, slap, time and on at most 1, the four deep settings
// at most 100; any other text gives length 0 and all values 0.
void lasMinne(const std::string& text, float* values, int32_t& length);

// The 128 learn entries joined by ",".
std::string ccText(const int32_t* map);

// Exactly 128 fields give each entry limited to -1..maxIndex; otherwise every entry is -1.
void lasCc(const std::string& text, int32_t maxIndex, int32_t* map);

// A decimal number as the framework reads one, without its overflow: leading white space and
// a sign, "nan" and "inf", else the longest prefix of digits, point, digits and exponent;
// nothing readable gives 0; too large gives an infinity.
double lasDecimal(const char* begin, const char* end);

// The smallest double that narrows to a float infinity: the largest float and half its step.
inline constexpr double kFloatOandlig = 0x1.ffffffp127;

// A decimal integer: leading white space and a sign allowed, reading stops at the first other
// character, no digits give 0; read wide (saturating) and narrowed to 32 bits.
int32_t lasHeltal(const char* begin, const char* end);
// The same unnarrowed, saturating at the 64-bit limits.
int64_t lasBrettHeltal(const char* begin, const char* end);

// Whether text (NUL-terminated) is strict UTF-8: no overlong form, surrogate or code point
// beyond U+10FFFF. The framework's decoders disagree with each other on anything else.
bool giltigUtf8(const char* text);

// Whether text (NUL-terminated) is a document the framework's parser can take without
// reading past its end, looping or recursing without bound: valid UTF-8; plain elements,
// attributes in quotes and each named once, comments and CDATA, processing instructions only
// before the root, the five named entities and numeric ones of a character only, no DTD;
// elements nested at most maxDjup deep; a "base64:" attribute written without entities, and
// with a "." only as a text base64Godkand takes; no two properties alike once the tree reader
// strips that prefix. Anything else is refused before it reaches the parser. With namn, it is given every tag and attribute name as it stands in the text and every name
// a "base64:" attribute's property takes, sorted by their bytes and each once. At most maxDelar
// parts from the root element on: tags (opening and closing), attributes, comments and CDATA
// sections (the texts between them are at most one more), and for an attribute with entities
// one more for every 4 KiB of its length times its entities, which is what the parser copies
// while it reads it.
bool xmlGodkand(const char* text, int maxDjup, std::vector<std::string_view>* namn = nullptr,
                size_t maxDelar = SIZE_MAX);

// Whether the text of a saved state's Base64 property ("LENGTH.CHARACTERS", read up to size
// bytes or a NUL) is one the framework's decoder takes as it is meant to: the length in
// decimal digits only and at most INT32_MAX, a ".", characters of the framework's alphabet
// only, and no more bytes claimed than those characters hold. The decoder itself sizes its
// block from the length before it reads a character, so a negative or huge one asks for an
// impossible allocation, and it silently skips or zeroes characters it does not know.
bool base64Godkand(const char* text, size_t size);

} // namespace tvinne::tillstand
