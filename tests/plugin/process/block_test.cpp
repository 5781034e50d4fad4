// The block driver's requests that only the editor and the other threads can raise, on the
// processor itself: panic, a block dropped by the generation counter, MIDI learn, RESET,
// START / STOP, STEP, HEM, and what the editor is shown.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "tests/plugin/process/processorn.h"

namespace juce {
// The framework's own step of its message loop (what its plug-in message thread runs).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

using namespace tvproc;

// This thread is the message thread: runs its loop for a while, so the 20 ms timer fires.
void korMeddelanden(int ms)
{
    const auto slut = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < slut)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The host's play head: playing from a song position at a tempo.
struct Huvud : juce::AudioPlayHead {
    bool har = true;
    bool spelar = true;
    double bpm = 120.0;
    double ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!har)
            return {};
        PositionInfo i;
        i.setIsPlaying(spelar);
        i.setBpm(bpm);
        i.setPpqPosition(ppq);
        return i;
    }
};

struct Hand {
    int at;
    std::vector<uint8_t> b;
    bool operator==(const Hand& o) const { return at == o.at && b == o.b; }
};

std::ostream& operator<<(std::ostream& os, const Hand& h)
{
    os << h.at << ":";
    for (uint8_t x : h.b)
        os << ' ' << std::hex << int(x) << std::dec;
    return os;
}

class Drivare {
public:
    Drivare() : p(ny())
    {
        p->setPlayHead(&huvud);
        p->prepareToPlay(48000.0, 4096);
        ljud.setSize(2, 4096);
    }

    // One block; the host moves on if it plays.
    std::vector<Hand> kor(int n, const std::vector<Hand>& in = {})
    {
        juce::MidiBuffer midi;
        for (const Hand& h : in)
            midi.addEvent(h.b.data(), int(h.b.size()), h.at);
        ljud.setSize(2, n, false, false, true);
        p->processBlock(ljud, midi);
        std::vector<Hand> ut;
        for (const auto m : midi)
            ut.push_back({m.samplePosition, std::vector<uint8_t>(m.data, m.data + m.numBytes)});
        if (huvud.spelar)
            huvud.ppq += double(n) * huvud.bpm / (60.0 * 48000.0);
        return ut;
    }

    std::vector<Hand> kor(int block, int antal)
    {
        std::vector<Hand> alla;
        for (int i = 0; i < antal; ++i)
            for (Hand h : kor(block)) {
                h.at += i * block;
                alla.push_back(h);
            }
        return alla;
    }

    std::unique_ptr<TvinneProcessor> p;
    Huvud huvud;
    juce::AudioBuffer<float> ljud;
};

std::vector<int> noterPa(const std::vector<Hand>& v)
{
    std::vector<int> ut;
    for (const Hand& h : v)
        if ((h.b[0] & 0xF0) == 0x90 && h.b[2] != 0)
            ut.push_back(h.at);
    return ut;
}

TEST(Panic, EndsTheNotesResetsEveryChannelAndLeavesTheMotorStopped)
{
    Drivare d;
    d.kor(500, 14); // step 1 sounds from 6000 to 8970
    d.p->homePressed.exchange(true);
    d.p->startStopPressed.exchange(true);
    d.p->panicPressed.exchange(true);
    const auto ut = d.kor(500, {{10, {0x90, 60, 100}}});

    std::vector<Hand> vantat{{0, {0x80, 48, 0}}};
    for (uint8_t c = 0; c < 16; ++c) {
        vantat.push_back({0, {uint8_t(0xB0 + c), 64, 0}});
        vantat.push_back({0, {uint8_t(0xB0 + c), 123, 0}});
        vantat.push_back({0, {uint8_t(0xE0 + c), 0, 64}});
    }
    EXPECT_EQ(ut, vantat);
    EXPECT_FALSE(d.p->motor.running);
    EXPECT_EQ(d.p->uiStep.load(), -1);
    EXPECT_FALSE(d.p->uiRunning.load());
    EXPECT_FALSE(d.p->startStopPressed.load()) << "requests are discarded";
    EXPECT_TRUE(d.p->homePressed.load()) << "HEM waits for the next block";

    // The host still plays; the motor stays stopped, and HEM clears the creep next block.
    d.p->motor.creepA[3] = 0.25f;
    EXPECT_TRUE(d.kor(500, 20).empty());
    EXPECT_FALSE(d.p->homePressed.load());
    EXPECT_EQ(d.p->motor.creepA[3], 0.0f);
}

TEST(Generation, ABlockDuringAnUpdateSendsOnlyTheFlushAndMovesNothing)
{
    Drivare d;
    d.kor(500, 14);
    satt(*d.p, "speed", 0.3f);
    const double fas = d.p->motor.phase;
    const double klocka = d.p->capture->clock;
    d.p->stateGeneration.fetch_add(1);
    d.p->learnTarget.store(5);
    const auto ut = d.kor(500, {{3, {0xB0, 20, 64}}});
    EXPECT_EQ(ut, (std::vector<Hand>{{0, {0x80, 48, 0}}}));
    EXPECT_EQ(d.p->panel.speed, 0.7f) << "the panel of the previous block stays";
    EXPECT_EQ(d.p->motor.phase, fas);
    EXPECT_EQ(d.p->capture->clock, klocka);
    EXPECT_EQ(d.p->learnTarget.load(), 5) << "the incoming controller is lost";

    d.p->stateGeneration.fetch_add(1);
    d.kor(500);
    EXPECT_EQ(d.p->panel.speed, 0.3f);
}

// Runs once, inside the first change of the parameter it listens to.
struct Mittemellan : juce::AudioProcessorParameter::Listener {
    std::function<void()> gor;
    void parameterValueChanged(int, float) override
    {
        if (auto g = std::move(gor)) {
            gor = nullptr;
            g();
        }
    }
    void parameterGestureChanged(int, bool) override {}
};

// A block that a memory recall overlaps is dropped, but the host plays on through it: the
// sequence goes on as if that block had played. Blocks of 2048 frames at 120 BPM are 0.085
// quarter notes, past the 0.05 that counts as a relocation.
TEST(Generation, ARecallDuringPlayLeavesTheSequenceRunning)
{
    constexpr int kBlock = 2048;
    constexpr int kAntal = 60;
    // 45056..47104: after the gate of the step at 42000 has closed, before the next step.
    constexpr int kMitt = 22;
    struct Spelat {
        std::vector<Hand> noter; // frames from the start
        bool avbrutet = false;   // the recall was under way in that block
    };
    const auto spela = [&](bool overlappar) {
        Drivare d;
        for (int s = 0; s < 12; ++s)
            satt(*d.p, steg("a", s), 0.5f + float(s) / 24.0f);
        // The recall then writes back what is there: only its timing can change the notes.
        satt(*d.p, "slapPa", 1.0f);
        satt(*d.p, "tidPa", 1.0f);
        d.p->storeSlot(0, 12);
        Spelat sp;
        const auto samla = [&](int b, const std::vector<Hand>& ut) {
            for (Hand h : ut)
                if ((h.b[0] & 0xE0) == 0x80) {
                    h.at += b * kBlock;
                    sp.noter.push_back(h);
                }
        };
        Mittemellan m;
        auto* a1 = d.p->apvts.getParameter("a1");
        a1->addListener(&m);
        for (int b = 0; b < kAntal; ++b) {
            if (b != kMitt) {
                samla(b, d.kor(kBlock));
            } else if (overlappar) {
                m.gor = [&] {
                    sp.avbrutet = (d.p->stateGeneration.load() & 1u) != 0;
                    samla(b, d.kor(kBlock));
                };
                d.p->recallSlot(0);
            } else {
                d.p->recallSlot(0);
                samla(b, d.kor(kBlock));
            }
        }
        a1->removeListener(&m);
        return sp;
    };

    const Spelat fore = spela(false);
    const Spelat under = spela(true);
    ASSERT_TRUE(under.avbrutet);
    for (const Hand& h : fore.noter)
        ASSERT_FALSE(h.at >= kMitt * kBlock && h.at < (kMitt + 1) * kBlock) << "no note in the dropped block: " << h;
    std::vector<int> steg;
    for (const Hand& h : fore.noter)
        if (h.b[0] == 0x90)
            steg.push_back(h.at);
    ASSERT_EQ(steg.size(), 21u);
    for (int at : steg)
        EXPECT_EQ(at % 6000, 0) << at;
    EXPECT_EQ(under.noter, fore.noter);
}

TEST(Learn, OneControllerCompletesOneLearnAndBringsItsValue)
{
    Drivare d;
    d.p->learnTarget.store(200);
    d.kor(64, {{1, {0xB5, 74, 99}}, {2, {0xB0, 74, 5}}, {3, {0xB0, 75, 7}}});
    EXPECT_EQ(d.p->ccMap[74].load(), 200);
    EXPECT_EQ(d.p->ccMap[75].load(), -1);
    EXPECT_EQ(d.p->uiLearnedCc.load(), 74);
    EXPECT_EQ(d.p->learnTarget.load(), -1);
    EXPECT_EQ(d.p->pendingCc[74].load(), 5) << "the later value of the block";
    EXPECT_EQ(d.p->pendingCc[75].load(), -1);

    // Parameter 200 is deep setting 61 (Every N of step 4, 1..16): 5 / 127 of its range.
    korMeddelanden(100);
    EXPECT_EQ(d.p->pendingCc[74].load(), -1);
    EXPECT_EQ(varde(*d.p, "tv2_61"), 2.0f);
    EXPECT_NEAR(d.p->getParameters()[200]->getValue(), 1.0f / 15.0f, 1e-6);
}

TEST(Requests, ResetWhileTheHostPlaysRestartsFromTheFirstStepWithoutLocating)
{
    Drivare d;
    for (int s = 0; s < 12; ++s)
        satt(*d.p, steg("a", s), 0.5f + float(s) / 24.0f);
    d.kor(500, 30); // 15000 frames: step 2 runs
    d.p->resetPressed.exchange(true);
    const auto ut = d.kor(500);
    EXPECT_EQ(noterPa(ut), (std::vector<int>{0}));
    bool steg0 = false;
    for (const Hand& h : ut)
        steg0 = steg0 || (h.b[0] == 0x90 && h.b[1] == 48);
    EXPECT_TRUE(steg0) << "the first step, not the host's step 2";
    EXPECT_NEAR(d.p->performance.barClock, 500.0 / 24000.0, 1e-12);

    // With the host stopped and the motor stopped a reset only rewinds.
    d.huvud.spelar = false;
    d.kor(500);
    d.p->resetPressed.exchange(true);
    EXPECT_TRUE(d.kor(500, 4).empty());
    EXPECT_FALSE(d.p->motor.running);
}

TEST(Requests, StartStopRunsTheMotorFreeUntilTheHostStarts)
{
    Drivare d;
    d.huvud.spelar = false;
    d.huvud.ppq = 5.3;
    d.kor(500);
    d.p->startStopPressed.exchange(true);
    auto ut = d.kor(500, 20);
    EXPECT_EQ(noterPa(ut), (std::vector<int>{0, 6000}));
    EXPECT_TRUE(d.p->uiRunning.load());
    // The host starts at 5.3 beats: the motor restarts there, step 9 at phase 0.2.
    d.huvud.spelar = true;
    ut = d.kor(500, 12);
    EXPECT_EQ(noterPa(ut), (std::vector<int>{0, 4800}));
    EXPECT_EQ(d.p->motor.step, 10);
    // START / STOP while the host plays stops the motor until the host does something.
    d.p->startStopPressed.exchange(true);
    EXPECT_TRUE(noterPa(d.kor(500, 30)).empty());
    EXPECT_FALSE(d.p->motor.running);
}

TEST(Requests, StepMovesASteppedMotorOneStepPerRequest)
{
    Drivare d;
    satt(*d.p, "mode", 0.0f);
    for (int s = 0; s < 12; ++s)
        satt(*d.p, steg("a", s), 0.5f + float(s) / 24.0f);
    d.kor(64, 3);
    std::vector<int> noter;
    for (int i = 0; i < 3; ++i) {
        d.p->stepPressed.exchange(true);
        for (const Hand& h : d.kor(64))
            if ((h.b[0] & 0xF0) == 0x90)
                noter.push_back(h.b[1]);
        EXPECT_EQ(d.p->uiStep.load(), i) << "a stepped motor shows its step";
    }
    EXPECT_EQ(noter, (std::vector<int>{48, 49, 50}));
}

TEST(Published, TheEditorSeesStepGateAndGears)
{
    Drivare d;
    satt(*d.p, "vaxelB", 4.0f); // 1:2
    satt(*d.p, "vaxelC", 8.0f); // 2:1
    d.kor(500, 2);
    EXPECT_TRUE(d.p->uiRunning.load());
    EXPECT_TRUE(d.p->uiGate.load());
    EXPECT_EQ(d.p->uiStep.load(), 0);
    d.kor(500, 40); // 21000 frames: step 3
    EXPECT_EQ(d.p->uiStep.load(), 3);
    EXPECT_FALSE(d.p->uiGate.load());
    EXPECT_EQ(d.p->uiStepB.load(), d.p->motor.gearIdxB);
    EXPECT_EQ(d.p->uiStepC.load(), d.p->motor.gearIdxC);
    EXPECT_EQ(d.p->uiStepB.load(), 1);
    EXPECT_EQ(d.p->uiStepC.load(), 6);
    EXPECT_EQ(d.p->ports.clockOutBpm.load(), 120.0);
    EXPECT_TRUE(d.p->ports.clockOutRunning.load());
}

} // namespace
