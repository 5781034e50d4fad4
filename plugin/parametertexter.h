#pragma once
// The host's texts of the parameters whose text is not the framework's plain number (the
// panel's own knob texts are the editor's, in vardetexter).

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "plugin/avrundning.h"

namespace tvinne {

// The value in percent, halves to the even neighbour (0.125 shows 12): unlike the engine's
// rounding, which takes halves away from zero.
inline std::string procentText(float v)
{
    const float r = jamn(v * 100.0f);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", double(r) == 0.0 ? 0.0 : double(r));
    return buf;
}

// The step time factor 2^((v - 0.5) * 2) with two decimals: 0.5 shows 1.00x. Written without
// the C library's locale, which a host may have set to a decimal comma for its own interface.
inline std::string tidText(float v)
{
    const float f = std::exp2((v - 0.5f) * 2.0f);
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf - 1, double(f), std::chars_format::fixed, 2);
    *r.ptr = 'x';
    return std::string(buf, r.ptr + 1);
}

} // namespace tvinne
