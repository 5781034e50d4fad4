// The song-section follower against a stand-in writer: the record a fresh folder gets, the
// section, level and freshness turned into mute, behaviour and velocity scale, the states
// idle, inactive, active and holding, a writer that shrinks the file under the reader, a file
// replaced under it, what is not a regular file at the path, and the reader thread's hand-over
// to the block.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "plugin/block/nav.h"
#include "tests/miljovakt.h"
#include "tests/plugin/unit/navskrivare.h"

namespace {

using tvtest::NavSkrivare;
using Post = NavSkrivare::Post;

constexpr int64_t kNu = 1700000000000;
std::atomic<int64_t> gNu{kNu};
int64_t testklocka() noexcept { return gNu.load(); }

// A folder of its own under the tests' TMPDIR, made by the system: a name drawn at random
// would be drawn again by a death test's child, which forks the generator with the process and
// leaves its folder behind for the parent's next test.
juce::File frischMapp()
{
    const juce::File tmp = juce::File::getSpecialLocation(juce::File::tempDirectory);
    std::string mall = tmp.getChildFile("nav-XXXXXX").getFullPathName().toStdString();
    return ::mkdtemp(mall.data()) != nullptr ? juce::File(juce::String::fromUTF8(mall.c_str())) : juce::File();
}

struct Mapp {
    juce::File dir = frischMapp();
    juce::File fil = dir.getChildFile("Quarnvik").getChildFile("Nav").getChildFile("nav.map");
    Mapp() { gNu = kNu; }
    ~Mapp() { dir.deleteRecursively(); }
    std::string sokvag() const { return fil.getFullPathName().toStdString(); }
};

struct Deep {
    int32_t d[181] = {};
};

struct Rigg {
    Mapp mapp;
    std::unique_ptr<NavSkrivare> skrivare;
    NavFoljare f;
    Deep deep;
    Rigg()
    {
        f.klocka = &testklocka;
        f.openNavMap(mapp.fil);
        skrivare = std::make_unique<NavSkrivare>(mapp.sokvag());
    }
    // The reader's pass run here, so the block sees the record as it is now; the reader thread
    // runs its own passes beside it.
    NavUt block(int n = 480, double sr = 48000.0)
    {
        f.las();
        return f.followNav(true, deep.d, n, sr);
    }
    void publicera(int32_t sektion, float niva, int64_t alder = 0)
    {
        Post p;
        p.sektion = sektion;
        p.niva = niva;
        p.stampel = gNu - alder;
        skrivare->publicera(p);
    }
};

void neutral(const NavUt& u, const char* vad)
{
    EXPECT_EQ(u.velocityScale, 1.0f) << vad;
    EXPECT_FALSE(u.navMute) << vad;
    EXPECT_EQ(u.navBehaviour, 0) << vad;
}

TEST(NavFollower, AFreshFolderGetsTheRecordAndStaysInactive)
{
    Mapp m;
    NavFoljare f;
    f.klocka = &testklocka;
    f.openNavMap(m.fil);
    ASSERT_TRUE(f.harKarta());
    juce::MemoryBlock b;
    ASSERT_TRUE(m.fil.loadFileAsData(b));
    ASSERT_EQ(b.getSize(), 136u);
    const auto* p = static_cast<const uint8_t*>(b.getData());
    const uint8_t huvud[8] = {0x31, 0x56, 0x41, 0x4E, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(p, huvud, 8), 0);
    for (size_t i = 8; i < 136; ++i)
        ASSERT_EQ(p[i], 0) << i;

    // Its zero time stamp and zero publisher fields keep the follower inactive.
    Deep d;
    neutral(f.followNav(true, d.d, 480, 48000.0), "fresh record");
    EXPECT_FALSE(f.navActive);
    EXPECT_EQ(f.navLevel, 0.5f);
}

TEST(NavFollower, SectionLevelAndBehaviourDriveMuteAndVelocity)
{
    struct Fall {
        const char* namn;
        int32_t sektion;
        float niva;
        int deepNr, deepVarde;
        int n;
        float level;
        bool mute;
        int32_t beteende;
    };
    const Fall fall[] = {
        {"INTRO, level 0.8, 10 ms", 1, 0.8f, 0, 0, 480, 0.512f, true, 0},
        {"BUILD", 2, 0.5f, 0, 0, 480, 0.5f, false, 0},
        {"BREAK is muted", 4, 0.5f, 0, 0, 480, 0.5f, true, 0},
        {"BREAK with Build", 4, 0.5f, 145, 3, 480, 0.5f, false, 3},
        {"BREAK with Mute", 4, 0.5f, 145, 6, 480, 0.5f, true, 6},
        {"BUILD with Mute", 2, 0.5f, 143, 6, 480, 0.5f, true, 6},
        {"INTRO with Play", 1, 0.5f, 142, 1, 480, 0.5f, false, 1},
        {"DROP with Sparse", 3, 0.0f, 144, 2, 480, 0.48f, false, 2},
        {"LIFT, level 2.0 for one second", 5, 2.0f, 0, 0, 48000, 1.0f, false, 0},
        {"OUTRO, level -1 for a quarter second", 6, -1.0f, 147, 5, 12000, 0.0f, false, 5},
    };
    for (const Fall& c : fall) {
        Rigg r;
        if (c.deepNr != 0)
            r.deep.d[c.deepNr] = c.deepVarde;
        r.publicera(c.sektion, c.niva);
        const NavUt u = r.block(c.n);
        EXPECT_TRUE(r.f.navActive) << c.namn;
        EXPECT_EQ(r.f.navSection, c.sektion) << c.namn;
        EXPECT_NEAR(r.f.navLevel, c.level, 1e-6) << c.namn;
        EXPECT_NEAR(u.velocityScale, c.level + 0.5f, 1e-6) << c.namn;
        EXPECT_EQ(u.navMute, c.mute) << c.namn;
        EXPECT_EQ(u.navBehaviour, c.beteende) << c.namn;
    }
}

TEST(NavFollower, AStampFromTheLast499MillisecondsIsFresh)
{
    const struct {
        int64_t alder;
        bool aktiv;
    } fall[] = {{0, true}, {499, true}, {500, false}, {-1, false}, {100000, false}, {-100000, false}};
    for (const auto& c : fall) {
        Rigg r;
        r.publicera(3, 1.0f);
        r.block(12000); // active, level 1.0
        ASSERT_EQ(r.f.navLevel, 1.0f);
        r.publicera(3, 1.0f, c.alder);
        const NavUt u = r.block();
        EXPECT_EQ(r.f.navActive, c.aktiv) << c.alder;
        if (!c.aktiv) {
            neutral(u, "stale or future");
            EXPECT_EQ(r.f.navLevel, 0.5f) << "back to 0.5 at once";
            EXPECT_EQ(r.f.navSection, 0);
        }
    }
}

TEST(NavFollower, RecordsItCannotUseMakeItInactiveAtOnce)
{
    struct Fall {
        const char* namn;
        std::function<void(NavSkrivare&)> andra;
    };
    const Fall fall[] = {
        {"section 7", [](NavSkrivare& s) { s.skriv32(108, 7); }},
        {"section 0", [](NavSkrivare& s) { s.skriv32(108, 0); }},
        {"section -1", [](NavSkrivare& s) { s.skriv32(108, 0xFFFFFFFFu); }},
        {"zero field at 40", [](NavSkrivare& s) { s.skriv32(40, 0); }},
        {"zero field at 104", [](NavSkrivare& s) { s.skriv32(104, 0); }},
        {"level NaN", [](NavSkrivare& s) { s.skrivF(112, std::nanf("")); }},
        {"level infinite", [](NavSkrivare& s) { s.skrivF(112, INFINITY); }},
        {"value at 116 infinite", [](NavSkrivare& s) { s.skrivF(116, -INFINITY); }},
        {"magic gone", [](NavSkrivare& s) { s.skriv32(0, 0x4E415632u); }},
    };
    for (const Fall& c : fall) {
        Rigg r;
        r.publicera(2, 0.9f);
        r.block(12000);
        ASSERT_TRUE(r.f.navActive);
        r.skrivare->borja();
        c.andra(*r.skrivare);
        r.skrivare->avsluta();
        neutral(r.block(), c.namn);
        EXPECT_FALSE(r.f.navActive) << c.namn;
        EXPECT_EQ(r.f.navLevel, 0.5f) << c.namn;
        EXPECT_EQ(r.f.navSection, 0) << c.namn;
    }
}

// The reader takes the record and then the sequence again; an update in between shows as two
// different sequence values. The step is driven here with the two readings it would get.
TEST(NavFollower, AReadDuringAnUpdateHoldsTheLastState)
{
    Deep d;
    d.d[144] = 4;
    uint8_t rec[136] = {};
    const auto post = [&](uint64_t sekvens, int32_t sektion, float niva) {
        const uint32_t magi = 0x4E415631u, ett = 1, sju = 7;
        const int64_t t = kNu;
        std::memcpy(rec, &magi, 4);
        std::memcpy(rec + 8, &sekvens, 8);
        std::memcpy(rec + 16, &t, 8);
        std::memcpy(rec + 40, &ett, 4);
        std::memcpy(rec + 104, &sju, 4);
        std::memcpy(rec + 108, &sektion, 4);
        std::memcpy(rec + 112, &niva, 4);
    };
    NavFoljare f;
    post(2, 3, 0.9f);
    const NavUt forst = f.steg(rec, 2, kNu, d.d, 480, 48000.0);
    ASSERT_TRUE(f.navActive);
    const float niva = f.navLevel;

    // Mid-update, valid or not: the last block's output, no smoothing.
    for (int32_t sektion : {1, 9}) {
        post(3, sektion, 0.1f);
        const NavUt u = f.steg(rec, 4, kNu, d.d, 480, 48000.0);
        EXPECT_EQ(u.velocityScale, forst.velocityScale);
        EXPECT_EQ(u.navMute, forst.navMute);
        EXPECT_EQ(u.navBehaviour, 4);
        EXPECT_EQ(f.navSection, 3);
        EXPECT_EQ(f.navLevel, niva);
        EXPECT_TRUE(f.navActive);
    }
    // Once stable again the new record is followed.
    post(4, 1, 0.1f);
    EXPECT_TRUE(f.steg(rec, 4, kNu, d.d, 480, 48000.0).navMute);
    EXPECT_EQ(f.navSection, 1);

    // An inactive follower gives the neutral output while the writer is busy.
    NavFoljare g;
    post(6, 3, 0.9f);
    neutral(g.steg(rec, 7, kNu, d.d, 480, 48000.0), "busy writer, nothing followed yet");
    EXPECT_FALSE(g.navActive);
}

TEST(NavFollower, IdleWithNavOffOrWithoutAUsableFile)
{
    // Nav off: nothing read, nothing changed.
    Rigg r;
    r.publicera(1, 0.9f);
    r.block(12000);
    r.publicera(4, 0.1f);
    neutral(r.f.followNav(false, r.deep.d, 480, 48000.0), "nav off");
    EXPECT_TRUE(r.f.navActive);
    EXPECT_EQ(r.f.navSection, 1);
    EXPECT_EQ(r.f.navLevel, 0.9f);

    // A file of the wrong size, or without the magic, is never taken and never touched.
    for (const size_t storlek : {size_t(200), size_t(135), size_t(0), size_t(136)}) {
        Mapp m;
        ASSERT_TRUE(m.fil.getParentDirectory().createDirectory().wasOk());
        juce::MemoryBlock innehall(storlek);
        for (size_t i = 0; i < storlek; ++i)
            static_cast<uint8_t*>(innehall.getData())[i] = uint8_t(i * 7 + 1);
        {
            juce::FileOutputStream ut(m.fil);
            ASSERT_TRUE(ut.openedOk());
            ut.write(innehall.getData(), innehall.getSize());
        }
        ASSERT_TRUE(m.fil.existsAsFile());
        NavFoljare f;
        f.openNavMap(m.fil);
        EXPECT_FALSE(f.harKarta()) << storlek;
        neutral(f.followNav(true, r.deep.d, 480, 48000.0), "no record");
        juce::MemoryBlock efter;
        m.fil.loadFileAsData(efter);
        EXPECT_TRUE(efter == innehall) << storlek;
    }
}

TEST(NavFollower, AWriterThatShrinksTheFileDoesNotTakeTheHostDown)
{
    {
        Rigg r;
        r.publicera(3, 0.8f);
        r.block(12000);
        ASSERT_TRUE(r.f.navActive);
        for (const off_t n : {off_t(0), off_t(64), off_t(130)}) {
            ASSERT_TRUE(r.skrivare->storlek(n));
            neutral(r.block(), "shrunk record");
            EXPECT_FALSE(r.f.navActive) << n;
            EXPECT_EQ(r.f.navLevel, 0.5f);
        }
        // Back to size and published again: followed again.
        ASSERT_TRUE(r.skrivare->storlek(136));
        r.skrivare->huvud();
        r.publicera(4, 0.8f);
        EXPECT_TRUE(r.block().navMute);
        EXPECT_TRUE(r.f.navActive);
    }

    // What a read from a mapping would have done in the same place: SIGBUS (reported and
    // turned into exit code 1 under AddressSanitizer). The follower and its reader are gone
    // before the fork.
    const auto bussfel = [](int status) {
        return (WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) || (WIFEXITED(status) && WEXITSTATUS(status) == 1);
    };
    EXPECT_EXIT(
        {
            Mapp m;
            m.fil.getParentDirectory().createDirectory();
            NavSkrivare s(m.sokvag());
            const int fd = ::open(m.sokvag().c_str(), O_RDONLY);
            const auto* p = static_cast<const volatile uint8_t*>(::mmap(nullptr, 136, PROT_READ, MAP_SHARED, fd, 0));
            s.storlek(0);
            std::exit(p[108] == 0 ? 3 : 4);
        },
        bussfel, "");
}

TEST(NavFollower, FollowsALiveWriterAndFallsBackWhenItStops)
{
    Mapp m;
    NavFoljare f; // the wall clock
    f.openNavMap(m.fil);
    ASSERT_TRUE(f.harKarta());
    Deep d;
    std::atomic<bool> igang{true};
    std::thread skrivare([&] {
        NavSkrivare s(m.sokvag());
        while (igang) {
            Post p;
            p.sektion = 3;
            p.niva = 0.9f;
            p.stampel = tvinne::nav::vaggklocka();
            s.publicera(p);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    bool sag = false;
    for (int i = 0; i < 100 && !sag; ++i) {
        const NavUt u = f.followNav(true, d.d, 480, 48000.0);
        sag = f.navActive && f.navSection == 3 && u.velocityScale > 1.0f && !u.navMute;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    igang = false;
    skrivare.join();
    EXPECT_TRUE(sag);

    // 500 ms after the last stamp the writer counts as gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(560));
    neutral(f.followNav(true, d.d, 480, 48000.0), "stale writer");
    EXPECT_FALSE(f.navActive);
    EXPECT_EQ(f.navLevel, 0.5f);
}

// A writer may save by renaming a new file over the record, or delete it and make it again:
// the reader's next pass finds another file at the path and opens the path again. The old
// file, which its writer may still write, is not read any more.
TEST(NavFollower, AFileReplacedUnderItIsFollowed)
{
    struct Fall {
        const char* namn;
        std::function<std::unique_ptr<NavSkrivare>(const Mapp&)> byt;
    };
    const Fall fall[] = {
        {"a new file renamed over it",
         [](const Mapp& m) {
             auto s = std::make_unique<NavSkrivare>(m.sokvag() + ".ny");
             EXPECT_EQ(std::rename((m.sokvag() + ".ny").c_str(), m.sokvag().c_str()), 0);
             return s;
         }},
        {"deleted and made again",
         [](const Mapp& m) {
             EXPECT_EQ(::unlink(m.sokvag().c_str()), 0);
             return std::make_unique<NavSkrivare>(m.sokvag());
         }},
        {"its folders deleted and made again",
         [](const Mapp& m) {
             EXPECT_TRUE(m.dir.getChildFile("Quarnvik").deleteRecursively());
             EXPECT_TRUE(m.fil.getParentDirectory().createDirectory().wasOk());
             return std::make_unique<NavSkrivare>(m.sokvag());
         }},
    };
    for (const Fall& c : fall) {
        Rigg r;
        r.publicera(3, 0.9f);
        r.block(12000);
        ASSERT_EQ(r.f.navSection, 3) << c.namn;
        auto gammal = std::move(r.skrivare);
        r.skrivare = c.byt(r.mapp);
        ASSERT_TRUE(r.skrivare->ok()) << c.namn;
        r.publicera(4, 0.2f);
        Post p;
        p.sektion = 2;
        p.stampel = gNu;
        gammal->publicera(p);

        const NavUt u = r.block(12000);
        EXPECT_TRUE(r.f.navActive) << c.namn;
        EXPECT_EQ(r.f.navSection, 4) << c.namn;
        EXPECT_NEAR(r.f.navLevel, 0.2f, 1e-6) << c.namn;
        EXPECT_TRUE(u.navMute) << c.namn;
    }
}

// The kind of what is at the path, not following a link.
mode_t art(const std::string& sokvag)
{
    struct stat st {};
    return ::lstat(sokvag.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// Only a regular file at the path is opened: a FIFO held the first opening for ever (the host's
// prepareToPlay), and the reader meeting one renamed over the record held with it the
// destructor, which waits for the reader. What is there is left as it is, the follower idle,
// and a record renamed over it afterwards is followed.
TEST(NavFollower, OnlyARegularFileAtThePathIsOpenedSoNothingThereHoldsTheOpeningOrTheEnd)
{
    struct Fall {
        const char* namn;
        int (*lagg)(const std::string& sokvag);
    };
    const Fall fall[] = {
        {"a FIFO", [](const std::string& s) { return ::mkfifo(s.c_str(), 0644); }},
        {"a link to a FIFO",
         [](const std::string& s) { return ::mkfifo((s + ".ror").c_str(), 0644) | ::symlink("nav.map.ror", s.c_str()); }},
        {"a device", [](const std::string& s) { return ::symlink("/dev/zero", s.c_str()); }},
        {"a folder", [](const std::string& s) { return ::mkdir(s.c_str(), 0755); }},
    };
    for (const Fall& c : fall) {
        Mapp m;
        ASSERT_TRUE(m.fil.getParentDirectory().createDirectory().wasOk());
        ASSERT_EQ(c.lagg(m.sokvag()), 0) << c.namn;
        const mode_t fore = art(m.sokvag());
        {
            const tvtest::Vakt vakt(c.namn);
            NavFoljare f;
            f.klocka = &testklocka;
            f.openNavMap(m.fil);
            EXPECT_FALSE(f.harKarta()) << c.namn;
            Deep d;
            // Nav on: the reader's own passes meet it too.
            neutral(f.followNav(true, d.d, 480, 48000.0), c.namn);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            neutral(f.followNav(true, d.d, 480, 48000.0), c.namn);
            EXPECT_FALSE(f.navActive) << c.namn;
        }
        EXPECT_EQ(art(m.sokvag()), fore) << c.namn;
    }

    // A FIFO renamed over the record that is followed, while the reader runs.
    const tvtest::Vakt vakt("a FIFO renamed over the record");
    Rigg r;
    r.publicera(3, 0.9f);
    r.block(12000);
    ASSERT_TRUE(r.f.navActive);
    const std::string ror = r.mapp.sokvag() + ".ror";
    ASSERT_EQ(::mkfifo(ror.c_str(), 0644), 0);
    ASSERT_EQ(std::rename(ror.c_str(), r.mapp.sokvag().c_str()), 0);
    neutral(r.block(), "a FIFO in the record's place");
    EXPECT_FALSE(r.f.navActive);
    EXPECT_FALSE(r.f.harKarta());
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(art(r.mapp.sokvag()), mode_t(S_IFIFO));

    // A record renamed over the FIFO is followed.
    auto ny = std::make_unique<NavSkrivare>(ror);
    ASSERT_EQ(std::rename(ror.c_str(), r.mapp.sokvag().c_str()), 0);
    r.skrivare = std::move(ny);
    r.publicera(4, 0.2f);
    EXPECT_TRUE(r.block(12000).navMute);
    EXPECT_EQ(r.f.navSection, 4);

    // Met by the reader thread alone, with nav on: the end waits for no file.
    Mapp m;
    auto f = std::make_unique<NavFoljare>();
    f->openNavMap(m.fil);
    ASSERT_TRUE(f->harKarta());
    Deep d;
    f->followNav(true, d.d, 480, 48000.0);
    ASSERT_EQ(::mkfifo((m.sokvag() + ".ror").c_str(), 0644), 0);
    ASSERT_EQ(std::rename((m.sokvag() + ".ror").c_str(), m.sokvag().c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    neutral(f->followNav(true, d.d, 480, 48000.0), "the reader met a FIFO");
    const auto t0 = std::chrono::steady_clock::now();
    f.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
}

// With nothing at the path the reader makes the fresh record itself, as on the first opening,
// and a writer that comes later is followed in it; a file it cannot use put in its place is
// left alone, and a good one after it is followed.
TEST(NavFollower, AFileGoneIsMadeAgainAndOneItCannotUseIsLeftAlone)
{
    Rigg r;
    r.publicera(5, 0.7f);
    r.block(12000);
    ASSERT_TRUE(r.f.navActive);

    r.skrivare.reset();
    ASSERT_EQ(::unlink(r.mapp.sokvag().c_str()), 0);
    neutral(r.block(), "deleted");
    EXPECT_FALSE(r.f.navActive);
    EXPECT_EQ(r.f.navLevel, 0.5f);
    EXPECT_TRUE(r.f.harKarta());
    juce::MemoryBlock b;
    ASSERT_TRUE(r.mapp.fil.loadFileAsData(b));
    ASSERT_EQ(b.getSize(), 136u);
    const uint8_t huvud[8] = {0x31, 0x56, 0x41, 0x4E, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(b.getData(), huvud, 8), 0);

    r.skrivare = std::make_unique<NavSkrivare>(r.mapp.sokvag());
    r.publicera(1, 0.7f);
    EXPECT_TRUE(r.block(12000).navMute);
    EXPECT_EQ(r.f.navSection, 1);

    // 200 bytes renamed over it: not taken, not touched, the follower inactive.
    const std::string annan = r.mapp.sokvag() + ".annan";
    juce::MemoryBlock fel(200);
    for (size_t i = 0; i < 200; ++i)
        static_cast<uint8_t*>(fel.getData())[i] = uint8_t(i * 3 + 1);
    ASSERT_TRUE(juce::File(juce::String::fromUTF8(annan.c_str())).replaceWithData(fel.getData(), fel.getSize()));
    ASSERT_EQ(std::rename(annan.c_str(), r.mapp.sokvag().c_str()), 0);
    neutral(r.block(), "a file of 200 bytes");
    EXPECT_FALSE(r.f.navActive);
    EXPECT_FALSE(r.f.harKarta());
    juce::MemoryBlock efter;
    ASSERT_TRUE(r.mapp.fil.loadFileAsData(efter));
    EXPECT_TRUE(efter == fel);

    auto ny = std::make_unique<NavSkrivare>(annan);
    ASSERT_EQ(std::rename(annan.c_str(), r.mapp.sokvag().c_str()), 0);
    r.skrivare = std::move(ny);
    r.publicera(6, 0.7f);
    r.block(12000);
    EXPECT_TRUE(r.f.navActive);
    EXPECT_EQ(r.f.navSection, 6);
}

// Readings handed over as fast as the reader can make them, blocks taken as fast as they can
// go: each block's section and level come from one reading (level 0.1 x section, reached in one
// block), never from halves of two.
TEST(NavFollower, TheBlockNeverTakesAReadingHalfHandedOver)
{
    Rigg r;
    std::atomic<bool> igang{true};
    // The reader thread's own passes read the file too. One made wholly inside an update of
    // the stand-in sees the same sequence twice, which the record's rule cannot tell from a
    // whole one; the pause between updates keeps those passes off the updates, so what is
    // tested is the hand-over alone.
    std::thread skrivare([&] {
        for (int n = 0; igang.load(); ++n) {
            const int32_t sektion = 1 + n % 6;
            r.publicera(sektion, 0.1f * float(sektion));
            r.f.las();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    int aktiva = 0, fel = 0;
    const auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(300)) {
        r.f.followNav(true, r.deep.d, 48000, 48000.0);
        if (r.f.navActive) {
            ++aktiva;
            fel += std::fabs(r.f.navLevel - 0.1f * float(r.f.navSection)) > 1e-6f ? 1 : 0;
        }
    }
    igang.store(false);
    skrivare.join();
    EXPECT_EQ(fel, 0);
    EXPECT_GT(aktiva, 100);
}

// The hand-over adds to what the writer publishes at most one period of the reader (10 ms),
// plus the time of its pass and of the system waking it. Measured here against the wall clock,
// the block asking every half millisecond: on an idle machine the largest of 40 delays is
// about 10 ms; the bound below leaves room for a loaded test machine and is still far inside
// the 500 ms a record stays fresh.
TEST(NavFollower, TheReaderHandsANewRecordToTheBlockWithinItsPeriod)
{
    Mapp m;
    NavFoljare f; // the wall clock
    f.openNavMap(m.fil);
    ASSERT_TRUE(f.harKarta());
    NavSkrivare s(m.sokvag());
    Deep d;
    f.followNav(true, d.d, 480, 48000.0); // nav on: the reader reads from now on
    using Ur = std::chrono::steady_clock;
    double storst = 0.0;
    for (int i = 0; i < 40; ++i) {
        const int32_t sektion = 2 + i % 2;
        Post p;
        p.sektion = sektion;
        p.stampel = tvinne::nav::vaggklocka();
        const auto t0 = Ur::now();
        s.publicera(p);
        while (f.followNav(true, d.d, 480, 48000.0), f.navSection != sektion && Ur::now() - t0 < std::chrono::seconds(1))
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        ASSERT_EQ(f.navSection, sektion) << "not handed over within a second";
        storst = std::max(storst, std::chrono::duration<double, std::milli>(Ur::now() - t0).count());
        // Somewhere else in the reader's period next time.
        std::this_thread::sleep_for(std::chrono::microseconds(700 + 1900 * (i % 5)));
    }
    std::printf("largest hand-over delay: %.1f ms\n", storst);
    RecordProperty("largestHandOverMs", int(std::ceil(storst)));
    EXPECT_LT(storst, 250.0);
}

// With nav off the reader leaves the file alone: a deleted record is not made again, and the
// first block with nav on does not follow a reading from before. The reader stops with the
// follower, promptly.
TEST(NavFollower, TheReaderRestsWhileNavIsOffAndStopsWithTheFollower)
{
    Mapp m;
    auto f = std::make_unique<NavFoljare>();
    f->openNavMap(m.fil);
    ASSERT_TRUE(f->harKarta());
    {
        NavSkrivare s(m.sokvag());
        Post p;
        p.sektion = 3;
        p.stampel = tvinne::nav::vaggklocka();
        s.publicera(p);
        f->las(); // a live reading, taken while nav is off
    }
    Deep d;
    neutral(f->followNav(false, d.d, 480, 48000.0), "nav off");
    ASSERT_EQ(::unlink(m.sokvag().c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_FALSE(m.fil.exists()) << "nav off, yet the file was made again";

    neutral(f->followNav(true, d.d, 480, 48000.0), "a reading from before nav came on");
    EXPECT_FALSE(f->navActive);
    EXPECT_EQ(f->navSection, 0);
    bool gjord = false;
    for (int i = 0; i < 200 && !gjord; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        gjord = m.fil.existsAsFile();
    }
    EXPECT_TRUE(gjord) << "nav on: the reader makes the record again";

    const auto t0 = std::chrono::steady_clock::now();
    f.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
}

} // namespace
