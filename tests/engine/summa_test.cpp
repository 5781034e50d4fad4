// Many additions at once against one at a time: the same double, bit for bit, and the same
// count where a limit stops them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "engine/summa.h"

namespace {

uint64_t bits(double x)
{
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

int64_t enAtGangen(double& x, double c, double lim, int64_t n)
{
    int64_t k = 0;
    while (k < n) {
        const double next = x + c;
        if (!(next < lim)) break;
        x = next;
        ++k;
    }
    return k;
}

void jamfor(double x0, double c, double lim, int64_t n)
{
    double a = x0, b = x0;
    const int64_t ka = tvinne::summaUnder(a, c, lim, n);
    const int64_t kb = enAtGangen(b, c, lim, n);
    ASSERT_EQ(ka, kb) << "x0 " << x0 << " c " << c << " lim " << lim << " n " << n;
    ASSERT_EQ(bits(a), bits(b)) << "x0 " << x0 << " c " << c << " lim " << lim << " n " << n;
}

TEST(Summa, ManyAdditionsAtOnceGiveTheSameDoubleAsOneAtATime)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The engine's own: phase steps, the drift clock at common rates, the bar clock.
    for (const double c : {1.0 / 6000.0, 1.0 / 48000.0, 1.0 / 44100.0, 1.0 / 96000.0, 120.0 * 16.0 / 48000.0 / 960.0,
                           0x1p-12, 3.0 * 0x1p-14, 0.1, 0.7})
        for (const double x0 : {0.0, 1e-300, 0x1p-13, 0.3, 0.49999, 0.5, 0.99, 3.999, 1234.5678})
            for (const double lim : {0.9999999999, 4.0 - 1e-10, inf, nan, x0, x0 + 0.01})
                for (const int64_t n : {0, 1, 2, 63, 64, 4096, 100000})
                    jamfor(x0, c, lim, n);
    // Sums so small that their grid would be no normal double, and the smallest increments.
    for (const double x0 : {1e-300, 0x1p-970, 0x1p-960, 0x1.8p-958})
        for (const double c : {1e-305, 1e-301, 4.9e-324, 0x1p-1000})
            jamfor(x0, c, inf, 1000);

    // Random values over many scales, and increments that lie halfway between two grid steps.
    std::mt19937_64 g(12345);
    std::uniform_real_distribution<double> e(-40.0, 12.0), f(1.0, 2.0);
    std::uniform_int_distribution<int64_t> m(0, 20000);
    for (int i = 0; i < 20000; ++i) {
        const double x0 = std::ldexp(f(g), int(e(g)));
        double c = std::ldexp(f(g), int(e(g)) - 8);
        if (i % 5 == 0) {
            int ex = 0;
            std::frexp(x0, &ex);
            c = std::ldexp(1.0, ex - 53) * (double(m(g) % 50) + 0.5); // a tie at x0's grid
        }
        const double lim = i % 3 == 0 ? inf : x0 + c * double(m(g));
        jamfor(x0, c, lim, m(g));
    }
}

// One band kept over many calls, as a clock's runs keep it: the sums go on from where the last
// call left them, across bands, with the increment changing now and then, limits met and
// missed, and jumps to other values.
TEST(Summa, AGridKeptBetweenCallsGivesTheSameAsOneAtATime)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::mt19937_64 g(777);
    std::uniform_int_distribution<int64_t> m(0, 300);
    std::uniform_real_distribution<double> f(0.0, 1.0);
    const double incs[] = {1.0 / 6000.0, 1.0 / 48000.0, 120.0 * 16.0 / 48000.0 / 960.0, 0x1p-20 * 3.0, 1e-9};
    for (int serie = 0; serie < 40; ++serie) {
        tvinne::SummaBand band;
        double x = serie % 4 == 0 ? 0.0 : f(g) * 3.0, ref = x;
        double c = incs[serie % 5];
        for (int i = 0; i < 3000; ++i) {
            if (i % 97 == 0)
                c = incs[size_t(m(g)) % 5];
            if (i % 211 == 0)
                x = ref = f(g) * 4.0;
            const int64_t n = m(g);
            const double lim = i % 3 == 0 ? inf : x + c * double(m(g));
            const double start = x;
            const int64_t ka = tvinne::summaUnder(x, c, lim, n, band);
            const int64_t kb = enAtGangen(ref, c, lim, n);
            ASSERT_EQ(ka, kb) << "series " << serie << " call " << i << " from " << start << " c " << c;
            ASSERT_EQ(bits(x), bits(ref)) << "series " << serie << " call " << i << " from " << start << " c " << c;
            if (!(x < 4.0))
                x = ref = 0.0;
        }
    }
}

} // namespace
