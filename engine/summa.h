#pragma once
// Repeated additions x = x + c, many at once and exact to the bit. Between two powers of two
// the doubles are the multiples of one ulp, so from a value on that grid each addition adds c
// rounded to the grid (unless c lies halfway between two multiples, where the rounding would
// depend on x): k additions add k times that, until the sum reaches the next power of two.
// There, and wherever the grid argument does not hold, one addition at a time.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tvinne {

// One band of the grid for one increment: what each sum adds there, kept between calls, since
// a clock mostly stays inside its band from one run to the next. E is 0 when none is kept.
struct SummaBand {
    uint64_t E = 0; // biased exponent of the band
    double c = 0.0; // the increment
    double k = 0.0; // the sum's step in ulps
    double r = 0.0; // k ulps
    double top = 0.0; // the band's last double
    double perU = 0.0; // 1 / ulp
};

// Up to n additions of c to x, stopping before the first whose sum is not below lim. Returns
// the additions made; x holds the sum after them. band keeps the grid between calls.
inline int64_t summaUnder(double& x, double c, double lim, int64_t n, SummaBand& band) noexcept
{
    int64_t done = 0;
    while (done < n) {
        // Below 2^-960 the grid's ulp would not be a normal double; there one at a time.
        if (x >= 0x1p-960 && x < 0x1p1000 && c > 0.0 && c < x) {
            // x in [2^E, 2^(E+1)) for its biased exponent E; the grid there is u = 2^(E-52).
            uint64_t b;
            std::memcpy(&b, &x, sizeof b);
            const uint64_t E = b >> 52; // x is positive and normal
            if (!(E == band.E && c == band.c)) {
                // Dividing by u is multiplying by its reciprocal, to the same double.
                const uint64_t ub = (E - 52) << 52, vb = (2046 - (E - 52)) << 52, tb = (E + 1) << 52;
                double u, perU, p2;
                std::memcpy(&u, &ub, sizeof u);
                std::memcpy(&perU, &vb, sizeof perU);
                std::memcpy(&p2, &tb, sizeof p2);
                const double q = c * perU; // exact: a power of two apart
                const double fl = q < 0x1p52 ? (double) (int64_t) q : 0.0; // q is positive: its floor
                band.E = 0;
                if (q < 0x1p52 && q - fl != 0.5) {
                    const double k = q - fl < 0.5 ? fl : fl + 1.0;
                    if (k == 0.0) {
                        // Each sum is x again.
                        if (!(x < lim)) return done;
                        return n;
                    }
                    band = {E, c, k, k * u, p2 - u, perU};
                }
            }
            if (band.E == E) {
                const double room = (band.top - x) * band.perU; // whole, exact
                // The sums left, or as many as stay inside the band; the product is compared
                // whole, as both are below 2^53 where it matters.
                const int64_t want = n - done;
                const int64_t inBand = (double) want * band.k <= room ? want : (int64_t) room / (int64_t) band.k;
                if (inBand >= 2) {
                    const double r = band.r;
                    int64_t s = inBand;
                    bool stopped = false;
                    if (!(x + (double) s * r < lim)) {
                        // The last s whose sum stays below lim, near the quotient and checked.
                        double g = std::floor((lim - x) / r);
                        int64_t t = g >= 0.0 ? (g < (double) s ? (int64_t) g : s) : 0;
                        while (t > 0 && !(x + (double) t * r < lim)) --t;
                        while (t + 1 < s && x + (double) (t + 1) * r < lim) ++t;
                        s = t;
                        stopped = true;
                    }
                    x = x + (double) s * r;
                    done += s;
                    if (stopped) return done;
                    continue;
                }
            }
        }
        const double next = x + c;
        if (!(next < lim)) return done;
        x = next;
        ++done;
    }
    return done;
}

inline int64_t summaUnder(double& x, double c, double lim, int64_t n) noexcept
{
    SummaBand band;
    return summaUnder(x, c, lim, n, band);
}

} // namespace tvinne
