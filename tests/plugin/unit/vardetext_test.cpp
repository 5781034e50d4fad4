// Value texts of the percent knobs (halves to the even neighbour) and the step time factors.

#include <gtest/gtest.h>

#include "plugin/vardetext.h"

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

TEST(VardeText, TimeFactorHasTwoDecimalsAndAnX)
{
    struct Fall {
        float v;
        const char* text;
    };
    for (const Fall& f : {Fall{0.0f, "0.50x"}, Fall{0.5f, "1.00x"}, Fall{0.75f, "1.41x"}, Fall{1.0f, "2.00x"},
                          Fall{0.25f, "0.71x"}})
        EXPECT_EQ(tvinne::tidText(f.v), f.text) << f.v;
}

} // namespace
