// Value texts of the percent knobs (halves to the even neighbour) and the step time factors.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "plugin/parametertexter.h"
#include "tests/kommalocale.h"

namespace {

TEST(VardeText, PercentRoundsHalvesToTheEvenNeighbour)
{
    struct Fall {
        float v;
        const char* text;
    };
    for (const Fall& f : {Fall{0.0f, "0"}, Fall{0.5f, "50"}, Fall{1.0f, "100"}, Fall{0.125f, "12"},
                          Fall{0.015f, "2"}, Fall{0.025f, "2"}, Fall{0.135f, "14"}, Fall{0.2f, "20"},
                          Fall{0.994f, "99"}, Fall{0.996f, "100"}})
        EXPECT_EQ(tvinne::procentText(f.v), f.text) << f.v;
}

// With a point also where the host has set a decimal-comma locale for its own interface, and
// rounded as the C library's "%.2f" rounds in "C".
TEST(VardeText, TimeFactorHasTwoDecimalsWithAPointAndAnX)
{
    const std::string fore = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    std::vector<std::pair<float, std::string>> fall{{0.0f, "0.50x"}, {0.5f, "1.00x"},  {0.75f, "1.41x"},
                                                   {1.0f, "2.00x"}, {0.25f, "0.71x"}, {0.9f, "1.74x"}};
    for (int i = 0; i <= 1000; ++i) {
        const float v = float(i) / 1000.0f;
        char c[32];
        std::snprintf(c, sizeof c, "%.2fx", double(std::exp2((v - 0.5f) * 2.0f)));
        fall.emplace_back(v, c);
    }
    for (const auto& [v, text] : fall)
        EXPECT_EQ(tvinne::tidText(v), text) << v;

    std::string varfor;
    const bool komma = tvtest::kommaLocale(&varfor);
    std::vector<std::string> ut;
    for (const auto& f : fall)
        ut.push_back(tvinne::tidText(f.first));
    std::setlocale(LC_ALL, fore.c_str());
    if (!komma)
        GTEST_SKIP() << varfor;
    for (size_t i = 0; i < fall.size(); ++i)
        EXPECT_EQ(ut[i], fall[i].second) << fall[i].first << " under a decimal comma";
}

} // namespace
