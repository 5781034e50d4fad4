// The capture ring and its MIDI file: packing, the window of the last 32768 events, the
// note-offs that close held notes, the exact file bytes, an independent reader's view of the
// file, and the failures that must not pass for success.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <juce_core/juce_core.h>

#include "plugin/block/capture.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::unique_ptr<Capture> ny() { return std::make_unique<Capture>(); }

void logga(Capture& c, int64_t tick, int status, int d1, int d2) { c.logga(Capture::packa(tick, status, d1, d2)); }

Bytes bild(const Capture& c, double bpm = 120.0)
{
    Bytes b;
    EXPECT_TRUE(c.bild(bpm, b));
    return b;
}

// The track data between the header chunk and the end.
Bytes spar(const Bytes& fil) { return Bytes(fil.begin() + 22, fil.end()); }

juce::File tmp(const char* namn)
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(namn);
}

std::string lasMedMido(const juce::File& f)
{
    const std::string cmd = std::string(TVINNE_PYTHON) + " '" + TVINNE_MIDI_READER + "' '"
        + f.getFullPathName().toStdString() + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while (p != nullptr && (n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int status = p != nullptr ? pclose(p) : -1;
    EXPECT_EQ(status, 0) << out;
    return out;
}

TEST(Capture, PacksTimeStatusAndDataBytes)
{
    EXPECT_EQ(Capture::packa(0x123456789A, 0x92, 0x3C, 0x7F), 0x123456789A923C7Full);
    auto c = ny();
    EXPECT_EQ(c->count.load(), 0u);
    logga(*c, 5, 0x90, 60, 100);
    logga(*c, 6, 0x80, 60, 0);
    EXPECT_EQ(c->count.load(), 2u);
    EXPECT_EQ(c->ring[1].load(), Capture::packa(6, 0x80, 60, 0));
    for (int k = 2; k < 32768 + 3; ++k)
        logga(*c, k, 0xB0, 1, 2);
    EXPECT_EQ(c->ring[2].load(), Capture::packa(32770, 0xB0, 1, 2)); // entry 32770 overwrote slot 2
}

TEST(Capture, NothingCapturedIsFalseAndLeavesAnExistingFileAlone)
{
    auto c = ny();
    Bytes b;
    EXPECT_FALSE(c->bild(120.0, b));
    const juce::File f = tmp("tom.mid");
    ASSERT_TRUE(f.replaceWithText("old contents"));
    EXPECT_FALSE(c->write(f, 120.0));
    EXPECT_EQ(f.loadFileAsString(), "old contents");
}

TEST(Capture, TempoIsWrittenLimitedToTenAndFiveHundredBeatsPerMinute)
{
    struct Fall {
        double bpm;
        uint8_t b[3];
    };
    for (const Fall& f : {Fall{120.0, {0x07, 0xA1, 0x20}}, Fall{5.0, {0x5B, 0x8D, 0x80}}, Fall{600.0, {0x01, 0xD4, 0xC0}},
                          Fall{10.0, {0x5B, 0x8D, 0x80}}, Fall{500.0, {0x01, 0xD4, 0xC0}},
                          Fall{90.0, {0x0A, 0x2C, 0x2A}}}) {
        auto c = ny();
        logga(*c, 0, 0xB0, 1, 1);
        const Bytes s = spar(bild(*c, f.bpm));
        const Bytes want{0x00, 0xFF, 0x51, 0x03, f.b[0], f.b[1], f.b[2]};
        EXPECT_EQ(Bytes(s.begin(), s.begin() + 7), want) << f.bpm;
    }
}

TEST(Capture, FileBytesWithRunningStatusAndClosedNotes)
{
    auto c = ny();
    logga(*c, 1000, 0x90, 60, 100); // first of the window: delta 0 whatever its time
    logga(*c, 1000, 0x90, 64, 100); // same status: written without it
    logga(*c, 1480, 0x80, 60, 0);
    const Bytes fil = bild(*c);
    const Bytes track{
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, //
        0x00, 0x90, 0x3C, 0x64,                   //
        0x00, 0x40, 0x64,                         //
        0x83, 0x60, 0x80, 0x3C, 0x00,             // 480 ticks later
        0x78, 0x40, 0x00,                         // the held 64 closed 120 ticks after the last event
        0x00, 0xFF, 0x2F, 0x00,
    };
    Bytes want{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xC0, 'M', 'T', 'r', 'k', 0, 0, 0, uint8_t(track.size())};
    want.insert(want.end(), track.begin(), track.end());
    EXPECT_EQ(fil, want);
    EXPECT_EQ(fil.size(), 14u + 8u + track.size());
}

TEST(Capture, ClosingNoteOffsGoInChannelAndNoteOrderAndShareAStatusByte)
{
    auto c = ny();
    logga(*c, 0, 0x91, 70, 90);
    logga(*c, 10, 0x90, 50, 90);
    logga(*c, 20, 0x91, 40, 90);
    logga(*c, 30, 0x90, 45, 0); // a note-on at velocity 0 still counts as held
    const Bytes s = spar(bild(*c));
    const Bytes tail{0x0A, 0x90, 0x2D, 0x00,               // last window event at 30
                     0x78, 0x80, 0x2D, 0x00, 0x00, 0x32, 0x00, // channel 1: 45, 50
                     0x00, 0x81, 0x28, 0x00, 0x00, 0x46, 0x00, // channel 2: 40, 70
                     0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(Bytes(s.end() - long(tail.size()), s.end()), tail);
}

TEST(Capture, OnlyChannelMessagesAreWrittenEachAtItsOwnLength)
{
    auto c = ny();
    logga(*c, 0, 0x45, 1, 2);        // no status byte at all
    logga(*c, 0, 0xF8, 0, 0);        // system message
    logga(*c, 0, 0xC3, 7, 99);       // program change: two bytes
    logga(*c, 0, 0xD3, 200, 99);     // channel pressure, data byte mod 128
    logga(*c, 0, 0xB0, 200, 255);    // both data bytes mod 128
    const Bytes s = spar(bild(*c));
    const Bytes want{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xC3, 0x07, 0x00, 0xD3, 0x48,
                     0x00, 0xB0, 0x48, 0x7F, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(s, want);
}

TEST(Capture, TheWindowIsTheLast32768EventsTimedFromTheOldest)
{
    auto c = ny();
    for (int k = 0; k < 40000; ++k)
        logga(*c, int64_t(k) * 10 + 5000, 0xB0 + (k % 2), 7, k % 128);
    const juce::File f = tmp("fonster.mid");
    ASSERT_TRUE(c->write(f, 120.0));
    std::istringstream in(lasMedMido(f));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "format 0 tpq 960 tracks 1");
    std::getline(in, line);
    EXPECT_EQ(line, "0 set_tempo tempo=500000");
    int n = 0;
    while (std::getline(in, line) && line.find("control_change") != std::string::npos) {
        const int k = 7232 + n;
        const std::string want = std::string(n == 0 ? "0" : "10") + " control_change channel=" + std::to_string(k % 2)
            + " control=7 value=" + std::to_string(k % 128);
        ASSERT_EQ(line, want) << "event " << n;
        ++n;
    }
    EXPECT_EQ(n, 32768);
    EXPECT_EQ(line, "0 end_of_track");
}

TEST(Capture, AnIndependentReaderSeesTheNotesAndTheirClosingOffs)
{
    auto c = ny();
    logga(*c, 100, 0x80, 30, 0);     // its note-on is not in the window: written as it is
    logga(*c, 200, 0x99, 36, 127);   // drum note, never ended
    logga(*c, 200, 0x90, 60, 100);
    logga(*c, 680, 0x80, 60, 0);
    logga(*c, 700, 0xE0, 0, 64);
    logga(*c, 940, 0xB0, 74, 33);
    const juce::File f = tmp("noter.mid");
    ASSERT_TRUE(c->write(f, 140.0));
    EXPECT_EQ(lasMedMido(f),
              "format 0 tpq 960 tracks 1\n"
              "0 set_tempo tempo=428571\n"
              "0 note_off channel=0 note=30 velocity=0\n"
              "100 note_on channel=9 note=36 velocity=127\n"
              "0 note_on channel=0 note=60 velocity=100\n"
              "480 note_off channel=0 note=60 velocity=0\n"
              "20 pitchwheel channel=0 pitch=0\n"
              "240 control_change channel=0 control=74 value=33\n"
              "120 note_off channel=9 note=36 velocity=0\n"
              "0 end_of_track\n");
    EXPECT_EQ(f.getSize(), 14 + 8 + 41);
}

TEST(Capture, AFileThatCannotBeOpenedIsFalse)
{
    auto c = ny();
    logga(*c, 0, 0x90, 60, 100);
    EXPECT_FALSE(c->write(tmp("finns-inte").getChildFile("x.mid"), 120.0));
}

TEST(Capture, AFullDiskIsReportedAsFailure)
{
    auto c = ny();
    for (int k = 0; k < 4000; ++k)
        logga(*c, k, 0x90 + (k % 16), k % 128, 100);
    const juce::File f = tmp("full.mid");
    f.deleteFile();

    // A file size limit makes the disk "full" after 1000 bytes for this process.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool ok = c->write(f, 120.0);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_LE(f.getSize(), 1000);
    EXPECT_TRUE(c->write(f, 120.0)) << "room again";
}

TEST(Capture, AWindowOverwrittenWhileItIsReadIsDropped)
{
    auto c = ny();
    for (int k = 0; k < 40000; ++k)
        logga(*c, k, 0xB0, 1, 0);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        int64_t k = 40000;
        while (!stop.load())
            logga(*c, k++, 0xB0, 1, 0);
    });
    int falska = 0;
    for (int i = 0; i < 50; ++i) {
        Bytes b;
        if (!c->bild(120.0, b)) {
            ++falska;
            EXPECT_TRUE(b.empty());
        }
    }
    stop.store(true);
    writer.join();
    EXPECT_GT(falska, 0);
}

// The writer stopped between its slot and its count, as a reader may find it: the slot of the
// window's oldest entry already holds the next one, so the window is not whole and must be
// refused; had the reader looked before the slot changed, the same count gives a good file.
TEST(Capture, AWindowWhoseOldestSlotIsBeingReusedIsDropped)
{
    for (const int vantar : {40000, 32768}) {
        auto c = ny();
        for (int k = 0; k < vantar; ++k)
            logga(*c, k, 0xB0, 1, 0);
        Bytes b;
        EXPECT_TRUE(c->bild(120.0, b)) << vantar;
        const uint64_t n = c->count.load();
        c->started.store(n + 1);
        c->ring[n % Capture::kRing].store(Capture::packa(int64_t(n), 0xB0, 1, 0));
        EXPECT_FALSE(c->bild(120.0, b)) << vantar;
        EXPECT_TRUE(b.empty());
        c->count.store(n + 1);
        EXPECT_TRUE(c->bild(120.0, b)) << vantar << ": finished, the window moved on";
    }
}

} // namespace
