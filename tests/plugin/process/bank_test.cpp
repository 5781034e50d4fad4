// The preset bank is process-wide: every instance after the first finds it built.

#include <gtest/gtest.h>

#include "presets/preset.h"
#include "tests/plugin/process/processorn.h"

TEST(ProcessorBank, ASecondInstanceDoesNotRebuildTheBank)
{
    auto first = tvproc::ny();
    EXPECT_EQ(tvinne::detail::antalBankByggen(), 1);
    EXPECT_EQ(tvinne::detail::antalFabrikByggen(), 1);
    const tvinne::Preset* entry = &tvinne::presets()[7];
    auto second = tvproc::ny();
    first.reset();
    auto third = tvproc::ny();
    EXPECT_EQ(tvinne::detail::antalBankByggen(), 1);
    EXPECT_EQ(tvinne::detail::antalFabrikByggen(), 1);
    EXPECT_EQ(&tvinne::presets()[7], entry); // the same records, not a copy
    EXPECT_EQ(second->getProgramName(7), third->getProgramName(7));
}
