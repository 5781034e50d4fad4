// The UI tests embed the plug-in's editor in an X window of their own, as a host does.

#include <gtest/gtest.h>

#include "tests/testmiljo.h"
#include "tests/xserver.h"

int main(int argc, char** argv)
{
    tvtest::underXServer(argc, argv);
    Display* const atomer = tvtest::nameWindowManagerAtoms();
    tvtest::Testmiljo miljo(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int utfall = RUN_ALL_TESTS();
    if (atomer != nullptr)
        XCloseDisplay(atomer);
    // A filter that finds nothing is a test missing from this binary, not a pass.
    if (testing::UnitTest::GetInstance()->test_to_run_count() == 0)
        return 1;
    return utfall;
}
