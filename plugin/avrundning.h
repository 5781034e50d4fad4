#pragma once
// The rounding of the texts and of the window's size: to the nearest whole number, halves to
// the even one (the default rounding mode), where the engine takes halves away from zero.

#include <cmath>

namespace tvinne {

inline float jamn(float v) { return std::nearbyint(v); }
inline double jamn(double v) { return std::nearbyint(v); }

} // namespace tvinne
