// The editor tests draw through the framework under an X server of their own. Fonts come from
// the DejaVu folder only, so the default sans is the same on every machine.

#include <cstdlib>

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "tests/testmiljo.h"
#include "tests/xserver.h"

int main(int argc, char** argv)
{
    tvtest::underXServer(argc, argv);
    Display* const atomer = tvtest::nameWindowManagerAtoms();
    setenv("JUCE_FONT_PATH", "/usr/share/fonts/truetype/dejavu", 0);

    tvtest::Testmiljo miljo(argc, argv); // before the framework looks at HOME
    juce::ScopedJuceInitialiser_GUI ramverk;
    testing::InitGoogleTest(&argc, argv);
    const int utfall = RUN_ALL_TESTS();
    if (atomer != nullptr)
        XCloseDisplay(atomer);
    // A filter that finds nothing is a test missing from this binary, not a pass.
    if (testing::UnitTest::GetInstance()->test_to_run_count() == 0)
        return 1;
    return utfall;
}
