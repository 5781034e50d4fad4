// The song-section file through the bundle: loading the plug-in in a fresh home gives the
// configuration folder its "Quarnvik/Nav/nav.map", where the framework's folder lookup says;
// a live writer's section and level mute the notes or scale their velocity; a writer that
// replaces the file is followed to the new one; and a FIFO at the path holds neither the
// host's load nor its unload.
//
// The plug-in reads the file on a thread of its own every 10 ms and hands the reading to the
// blocks, so a record is seen up to one period after it is written; each change here waits
// well beyond that before the blocks that must show it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include <chrono>
#include <set>
#include <thread>

#include <sys/stat.h>

#include "tests/miljovakt.h"
#include "tests/plugin/spel.h"
#include "tests/plugin/unit/navskrivare.h"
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

int64_t vaggklocka()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Long enough for the plug-in's reader to have passed, short beside the 500 ms a stamp stays
// fresh.
void lasarenHarPasserat() { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }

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

// The velocities of the note-ons of one second of the default patch, the host playing.
std::set<int> velocities(tvtest::Spelare& s)
{
    tvtest::Transportlage t;
    std::set<int> v;
    for (const auto& u : s.spela(48000, 12000, t).midi)
        if (tvtest::arNotPa(u))
            v.insert(u.b[2]);
    return v;
}

TEST(NavFile, ALiveWritersSectionAndLevelReachTheNotes)
{
    EgetHem e;
    auto h = tvtest::vard(48000.0, 12000); // blocks of 250 ms: the level reaches its target in one
    ASSERT_TRUE(h->ok()) << h->error();
    tvtest::NavSkrivare w(e.hem + "/.config/Quarnvik/Nav/nav.map");
    ASSERT_TRUE(w.ok());
    const auto publicera = [&](int32_t sektion, float niva) {
        tvtest::NavSkrivare::Post p;
        p.sektion = sektion;
        p.niva = niva;
        p.stampel = vaggklocka();
        w.publicera(p);
        lasarenHarPasserat();
    };
    h->set("nav", 1);
    h->set("tv2_143", 6); // BUILD: Mute
    tvtest::Spelare s(*h);

    // No writer yet: the default velocity 1 + round(126 x 0.7).
    EXPECT_EQ(velocities(s), std::set<int>{89});
    publicera(1, 0.5f);
    EXPECT_TRUE(velocities(s).empty()) << "INTRO is muted";
    publicera(3, 0.0f);
    EXPECT_EQ(velocities(s), std::set<int>{45}) << "DROP at level 0: velocity scale 0.5";
    publicera(3, 1.0f);
    EXPECT_EQ(velocities(s), std::set<int>{127}) << "DROP at level 1: velocity scale 1.5";
    publicera(2, 0.5f);
    EXPECT_TRUE(velocities(s).empty()) << "BUILD set to Mute";
    publicera(5, 0.5f);
    h->set("nav", 0);
    EXPECT_EQ(velocities(s), std::set<int>{89}) << "nav off";
    h->set("nav", 1);
    publicera(1, 0.5f);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(velocities(s), std::set<int>{89}) << "a writer gone quiet is not followed";
}

TEST(NavFile, AWriterThatReplacesTheFileIsFollowedToTheNewOne)
{
    EgetHem e;
    auto h = tvtest::vard(48000.0, 12000);
    ASSERT_TRUE(h->ok()) << h->error();
    const std::string sokvag = e.hem + "/.config/Quarnvik/Nav/nav.map";
    h->set("nav", 1);
    tvtest::Spelare s(*h);
    const auto publicera = [](tvtest::NavSkrivare& w, float niva) {
        tvtest::NavSkrivare::Post p;
        p.sektion = 3; // DROP: velocity scaled by the level
        p.niva = niva;
        p.stampel = vaggklocka();
        w.publicera(p);
    };

    // The first blocks with nav on set the reader going.
    EXPECT_EQ(velocities(s), std::set<int>{89}) << "no writer yet";
    auto forsta = std::make_unique<tvtest::NavSkrivare>(sokvag);
    publicera(*forsta, 1.0f);
    lasarenHarPasserat();
    EXPECT_EQ(velocities(s), std::set<int>{127}) << "the file the plug-in made";

    // Saved by renaming a new file over it; the old one, still written, is not read any more.
    auto andra = std::make_unique<tvtest::NavSkrivare>(sokvag + ".ny");
    ASSERT_EQ(std::rename((sokvag + ".ny").c_str(), sokvag.c_str()), 0);
    publicera(*andra, 0.0f);
    publicera(*forsta, 1.0f);
    lasarenHarPasserat();
    EXPECT_EQ(velocities(s), std::set<int>{45}) << "a file renamed over it";

    // Deleted and made again.
    andra.reset();
    ASSERT_EQ(std::remove(sokvag.c_str()), 0);
    auto tredje = std::make_unique<tvtest::NavSkrivare>(sokvag);
    publicera(*tredje, 1.0f);
    lasarenHarPasserat();
    EXPECT_EQ(velocities(s), std::set<int>{127}) << "deleted and made again";

    // Deleted with no writer to make it again: the plug-in makes the fresh record itself, and a
    // writer that comes later is followed in it.
    tredje.reset();
    ASSERT_EQ(std::remove(sokvag.c_str()), 0);
    lasarenHarPasserat();
    EXPECT_EQ(velocities(s), std::set<int>{89}) << "no writer";
    EXPECT_EQ(las(sokvag).size(), 136u);
    tvtest::NavSkrivare fjarde(sokvag);
    publicera(fjarde, 0.0f);
    lasarenHarPasserat();
    EXPECT_EQ(velocities(s), std::set<int>{45}) << "a writer in the record the plug-in made";
}

// A FIFO at nav.map when the host loads the plug-in held instantiate for ever, and one renamed
// over the record while NAV is on held the reader, and with it the unload, which waits for the
// reader. The plug-in now loads, plays and unloads as with no writer, and leaves the FIFO be.
TEST(NavFile, AFifoAtTheRecordHoldsNeitherTheLoadNorTheUnload)
{
    EgetHem e;
    const std::string mapp = e.hem + "/.config/Quarnvik/Nav", sokvag = mapp + "/nav.map";
    std::system(("mkdir -p '" + mapp + "'").c_str());
    const auto arFifo = [&] {
        struct stat st {};
        return ::lstat(sokvag.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    };
    ASSERT_EQ(::mkfifo(sokvag.c_str(), 0644), 0);
    {
        const tvtest::Vakt vakt("loading the plug-in with a FIFO at nav.map");
        auto h = tvtest::vard(48000.0, 12000);
        ASSERT_TRUE(h->ok()) << h->error();
        h->set("nav", 1);
        {
            tvtest::Spelare s(*h);
            EXPECT_EQ(velocities(s), std::set<int>{89}) << "no writer to follow";
            lasarenHarPasserat();
            EXPECT_EQ(velocities(s), std::set<int>{89});
        }
        h.reset();
    }
    EXPECT_TRUE(arFifo()) << "left as it was";

    ASSERT_EQ(std::remove(sokvag.c_str()), 0);
    auto h = tvtest::vard(48000.0, 12000);
    ASSERT_TRUE(h->ok()) << h->error();
    ASSERT_EQ(las(sokvag).size(), 136u);
    h->set("nav", 1);
    {
        tvtest::Spelare s(*h);
        EXPECT_EQ(velocities(s), std::set<int>{89});
        ASSERT_EQ(::mkfifo((sokvag + ".ny").c_str(), 0644), 0);
        ASSERT_EQ(std::rename((sokvag + ".ny").c_str(), sokvag.c_str()), 0);
        lasarenHarPasserat();
        const tvtest::Vakt vakt("unloading the plug-in with a FIFO renamed over nav.map");
        EXPECT_EQ(velocities(s), std::set<int>{89}) << "plays on";
    }
    const tvtest::Vakt vakt("unloading the plug-in with a FIFO renamed over nav.map");
    const auto t0 = std::chrono::steady_clock::now();
    h.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_TRUE(arFifo());
}

} // namespace
