// The main of the test programs that use no framework of their own at start.

#include <gtest/gtest.h>

#include "tests/testmiljo.h"

int main(int argc, char** argv)
{
    tvtest::Testmiljo miljo(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
