// The check in front of the framework's Base64 decoder: where a length stops being one the
// characters can hold, and that every string the framework itself writes passes, whatever
// the chunk's length, so a state the plug-in saved always loads again.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include <juce_core/juce_core.h>

#include "plugin/state/tillstandstext.h"

namespace {

using tvinne::tillstand::base64Godkand;

bool godkand(const std::string& s) { return base64Godkand(s.data(), s.size()); }

TEST(Base64Check, ALengthPassesUpToWhatTheCharactersHoldAndNotOneByteMore)
{
    // Six bits a character: 7 hold 42 bits, so 5 bytes and not 6; 4 hold exactly 3.
    struct Fall {
        const char* text;
        bool ok;
    } fall[] = {
        {"5.AAAAAAA", true}, {"6.AAAAAAA", false}, {"3.AAAA", true}, {"4.AAAA", false},
        {"0.", true},        {"1.", false},        {"0.AB", true},   {"2147483647.A", false},
        {"2147483648.", false}, {"00000000000000000000003.AAAA", true},
    };
    for (const auto& f : fall)
        EXPECT_EQ(godkand(f.text), f.ok) << f.text;
}

TEST(Base64Check, ReadsUpToTheGivenSizeOrTheFirstNul)
{
    const std::string s = std::string("3.AAAA\0!!!", 10);
    EXPECT_TRUE(base64Godkand(s.data(), s.size())); // what follows the NUL is never read
    EXPECT_FALSE(base64Godkand(s.data(), 5));       // "3.AAA" holds 18 bits, not 24
    EXPECT_FALSE(base64Godkand(nullptr, 0));
}

TEST(Base64Check, EveryStringTheFrameworkWritesPasses)
{
    std::mt19937 r(5);
    for (size_t n = 0; n < 400; ++n) {
        juce::MemoryBlock b(n);
        for (size_t i = 0; i < n; ++i)
            b[i] = char(r());
        const juce::String t = b.toBase64Encoding();
        // As the framework hands it to the host: with its closing NUL.
        EXPECT_TRUE(base64Godkand(t.toRawUTF8(), t.getNumBytesAsUTF8() + 1)) << n;
        EXPECT_TRUE(godkand(t.toStdString())) << n;
    }
}

} // namespace
