// The song-section file through the bundle: loading the plug-in in a fresh home gives the
// configuration folder its "Quarnvik/Nav/nav.map", where the framework's folder lookup says.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/plugin/vard.h"

namespace {

// A home folder of its own under the tests' TMPDIR, for one test.
struct EgetHem {
    std::string gammalt = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    std::string hem;
    EgetHem()
    {
        const char* tmp = std::getenv("TMPDIR");
        hem = std::string(tmp != nullptr ? tmp : "/tmp") + "/hem-" + std::to_string(std::random_device{}());
        std::system(("mkdir -p '" + hem + "'").c_str());
        setenv("HOME", hem.c_str(), 1);
    }
    ~EgetHem()
    {
        setenv("HOME", gammalt.c_str(), 1);
        std::system(("rm -rf '" + hem + "'").c_str());
    }
};

std::vector<uint8_t> las(const std::string& sokvag)
{
    std::ifstream in(sokvag, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(NavFile, AFreshHomeGetsTheRecordWhenThePluginIsLoaded)
{
    EgetHem e;
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok()) << h->error();
    const auto b = las(e.hem + "/.config/Quarnvik/Nav/nav.map");
    ASSERT_EQ(b.size(), 136u);
    std::vector<uint8_t> vantat(136, 0);
    const uint8_t huvud[8] = {0x31, 0x56, 0x41, 0x4E, 1, 0, 0, 0};
    std::copy(huvud, huvud + 8, vantat.begin());
    EXPECT_EQ(b, vantat);
}

TEST(NavFile, TheConfigurationFolderIsTheOneUserDirsNames)
{
    EgetHem e;
    std::system(("mkdir -p '" + e.hem + "/.config' '" + e.hem + "/annan'").c_str());
    std::ofstream(e.hem + "/.config/user-dirs.dirs") << "XDG_CONFIG_HOME=\"$HOME/annan\"\n";
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok()) << h->error();
    EXPECT_EQ(las(e.hem + "/annan/Quarnvik/Nav/nav.map").size(), 136u);
    EXPECT_TRUE(las(e.hem + "/.config/Quarnvik/Nav/nav.map").empty());
}

} // namespace
