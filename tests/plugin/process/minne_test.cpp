// Memory store and recall on the processor itself: what a memory takes from the panel, what a
// recall writes back, the calls that must change nothing, and the lock that keeps the
// multi-parameter updates of different threads from interleaving.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "tests/plugin/process/processorn.h"

namespace {

using namespace tvproc;

constexpr int kStegDeep[4] = {34, 46, 58, 82};

// A panel whose every memorised value differs from step to step and from the defaults.
void fyllPanelen(TvinneProcessor& p, bool slapPa, bool tidPa)
{
    for (int s = 0; s < 12; ++s) {
        satt(p, steg("a", s), 0.05f + 0.07f * float(s));
        satt(p, steg("b", s), 0.9f - 0.06f * float(s));
        satt(p, steg("c", s), 0.125f + 0.0625f * float(s % 7));
        satt(p, steg("slap", s), 0.03f * float(s + 1));
        satt(p, steg("tid", s), 0.2f + 0.05f * float(s));
        satt(p, steg("on", s), s % 3 == 1 ? 0.0f : 1.0f);
        satt(p, deep(34 + s), float(7 * s));
        satt(p, deep(46 + s), float(1 + s % 8));
        satt(p, deep(58 + s), float(16 - s));
        satt(p, deep(82 + s), float(s + 3));
    }
    satt(p, "slapPa", slapPa ? 1.0f : 0.0f);
    satt(p, "tidPa", tidPa ? 1.0f : 0.0f);
}

struct Minne {
    float v[tvinne::kSlotValues];
    int32_t length = 0;
};

Minne las(TvinneProcessor& p, int slot)
{
    Minne m;
    EXPECT_TRUE(p.performance.memory[slot].read(m.v, m.length)) << "slot " << slot;
    return m;
}

TEST(Memories, AStoreTakesTheStepsAsTheyPlay)
{
    auto p = ny();
    fyllPanelen(*p, true, true);
    p->storeSlot(2, 4);
    Minne m = las(*p, 2);
    EXPECT_EQ(m.length, 4);
    for (int s = 0; s < 12; ++s) {
        const float* v = m.v + 10 * s;
        EXPECT_EQ(v[0], varde(*p, steg("a", s))) << s;
        EXPECT_EQ(v[1], varde(*p, steg("b", s))) << s;
        EXPECT_EQ(v[2], varde(*p, steg("c", s))) << s;
        EXPECT_EQ(v[3], varde(*p, steg("slap", s))) << s;
        EXPECT_EQ(v[4], varde(*p, steg("tid", s))) << s;
        EXPECT_EQ(v[5], s % 3 == 1 ? 0.0f : 1.0f) << s;
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(v[6 + j], varde(*p, deep(kStegDeep[j] + s))) << s << " " << j;
    }

    // With SLAP PA and TID PA off a memory holds what sounds: no slap, neutral time.
    satt(*p, "slapPa", 0);
    satt(*p, "tidPa", 0);
    p->storeSlot(7, 12);
    m = las(*p, 7);
    EXPECT_EQ(m.length, 12);
    for (int s = 0; s < 12; ++s) {
        EXPECT_EQ(m.v[10 * s + 3], 0.0f) << s;
        EXPECT_EQ(m.v[10 * s + 4], 0.5f) << s;
    }
}

// A host may send a NaN through patch:Set, and the framework hands it on to the raw value. A
// memory takes every value as the block does, so the NaN never reaches the memory or its text.
TEST(Memories, AStoreLimitsWhatAHostSentAsTheBlockDoes)
{
    auto p = ny();
    fyllPanelen(*p, true, true);
    const char* const nan[] = {"a3", "b7", "c12", "slap2", "tid5", "on4", "tv2_36", "tv2_50", "tv2_60", "tv2_85"};
    for (const char* id : nan)
        p->apvts.getParameter(id)->setValueNotifyingHost(std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE(std::isnan(varde(*p, "a3")));
    p->storeSlot(0, 12);

    // What the block takes from the same parameters.
    p->prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> ljud(2, 64);
    juce::MidiBuffer midi;
    p->processBlock(ljud, midi);
    const tvinne::Panel& b = p->panel;
    const Minne m = las(*p, 0);
    for (int s = 0; s < 12; ++s) {
        const float* v = m.v + 10 * s;
        EXPECT_EQ(v[0], b.a[s]) << s;
        EXPECT_EQ(v[1], b.b[s]) << s;
        EXPECT_EQ(v[2], b.c[s]) << s;
        EXPECT_EQ(v[3], b.slap[s]) << s;
        EXPECT_EQ(v[4], b.tid[s]) << s;
        EXPECT_EQ(v[5], b.on[s] ? 1.0f : 0.0f) << s;
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(v[6 + j], float(p->performance.deep[kStegDeep[j] + s])) << s << " " << j;
    }
    EXPECT_EQ(m.v[20], 0.5f) << "a3 at its default";
    EXPECT_EQ(m.v[44], 0.5f) << "tid5 at its default";

    const juce::MemoryBlock t = tillstand(*p);
    const std::string xml(static_cast<const char*>(t.getData()) + 8, t.getSize() - 9);
    const size_t fran = xml.find("memory0=\"");
    ASSERT_NE(fran, std::string::npos);
    const std::string text = xml.substr(fran, xml.find('"', fran + 9) - fran);
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 120) << text;
}

TEST(Memories, ARecallWritesTheMemoryBackAsOneUpdate)
{
    auto p = ny();
    fyllPanelen(*p, true, true);
    p->storeSlot(0, 4);
    p->storeSlot(1, 12);
    const Minne m = las(*p, 0);

    // Everything else: another panel, SLAP PA and TID PA off, a memory and a chain in play.
    for (int s = 0; s < 12; ++s) {
        for (const char* id : {"a", "b", "c", "slap", "tid"})
            satt(*p, steg(id, s), 0.0f);
        satt(*p, steg("on", s), 1.0f);
        for (int d : kStegDeep)
            satt(*p, deep(d + s), 1.0f);
    }
    satt(*p, "slapPa", 0);
    satt(*p, "tidPa", 0);
    satt(*p, deep(26), 3);
    satt(*p, deep(29), 2);
    satt(*p, "reset", 9);

    const uint32_t g = p->stateGeneration.load();
    p->recallSlot(0);
    EXPECT_EQ(p->stateGeneration.load(), g + 2);
    for (int s = 0; s < 12; ++s) {
        const float* v = m.v + 10 * s;
        int j = 0;
        for (const char* id : {"a", "b", "c", "slap", "tid", "on"})
            EXPECT_EQ(varde(*p, steg(id, s)), v[j++]) << id << " " << s;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(varde(*p, deep(kStegDeep[k] + s)), v[6 + k]) << s << " " << k;
    }
    EXPECT_EQ(varde(*p, "reset"), 5.0f); // length 4: RESET at step 5
    EXPECT_EQ(varde(*p, "slapPa"), 1.0f);
    EXPECT_EQ(varde(*p, "tidPa"), 1.0f);
    EXPECT_EQ(varde(*p, deep(26)), 0.0f);
    EXPECT_EQ(varde(*p, deep(29)), 0.0f);
    // The memory itself is left as it was.
    const Minne efter = las(*p, 0);
    EXPECT_EQ(efter.length, m.length);
    EXPECT_EQ(0, std::memcmp(efter.v, m.v, sizeof m.v));

    p->recallSlot(1);
    EXPECT_EQ(varde(*p, "reset"), 0.0f); // length 12: no RESET cable
}

// Counts the host notices of non-parameter state.
struct Lyssnare : juce::AudioProcessorListener {
    int andringar = 0;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& d) override
    {
        andringar += d.nonParameterStateChanged ? 1 : 0;
    }
};

TEST(Memories, AStoreOrRecallOutsideTheRangesChangesNothing)
{
    auto p = ny();
    fyllPanelen(*p, true, true);
    p->storeSlot(0, 6);
    // Slot 3 is being written by someone else.
    p->storeSlot(3, 5);
    p->performance.memory[3].seq.fetch_add(1);
    Lyssnare l;
    p->addListener(&l);

    struct Fall {
        const char* namn;
        std::function<void(TvinneProcessor&)> gor;
    };
    const Fall fall[] = {
        {"store in slot -1", [](TvinneProcessor& q) { q.storeSlot(-1, 12); }},
        {"store in slot 8", [](TvinneProcessor& q) { q.storeSlot(8, 12); }},
        {"store in slot INT_MIN", [](TvinneProcessor& q) { q.storeSlot(INT32_MIN, 12); }},
        {"store length 13", [](TvinneProcessor& q) { q.storeSlot(0, 13); }},
        {"store length 0", [](TvinneProcessor& q) { q.storeSlot(0, 0); }},
        {"store length -4", [](TvinneProcessor& q) { q.storeSlot(0, -4); }},
        {"recall slot -1", [](TvinneProcessor& q) { q.recallSlot(-1); }},
        {"recall slot 8", [](TvinneProcessor& q) { q.recallSlot(8); }},
        {"recall an empty slot", [](TvinneProcessor& q) { q.recallSlot(5); }},
        {"recall a slot being written", [](TvinneProcessor& q) { q.recallSlot(3); }},
    };
    for (const Fall& f : fall) {
        // The panel moved on since slot 0 was stored, so a stray recall would show.
        satt(*p, "a1", 0.99f);
        const juce::MemoryBlock fore = tillstand(*p);
        int32_t seq[tvinne::kMemories];
        for (int m = 0; m < tvinne::kMemories; ++m)
            seq[m] = p->performance.memory[m].seq.load();
        const uint32_t g = p->stateGeneration.load();

        f.gor(*p);

        EXPECT_EQ(p->stateGeneration.load(), g) << f.namn;
        for (int m = 0; m < tvinne::kMemories; ++m)
            EXPECT_EQ(p->performance.memory[m].seq.load(), seq[m]) << f.namn << " slot " << m;
        EXPECT_TRUE(tillstand(*p) == fore) << f.namn;
    }
    EXPECT_EQ(l.andringar, 0);
    p->storeSlot(0, 1);
    EXPECT_EQ(l.andringar, 1);
    EXPECT_EQ(las(*p, 0).length, 1);
    p->removeListener(&l);
}

// Every parameter change made inside a multi-parameter update must see the counter odd; two
// brackets from different threads that overlap make it even in the middle of both.
struct Vakt : juce::AudioProcessorParameter::Listener {
    explicit Vakt(TvinneProcessor& q) : p(q) {}
    TvinneProcessor& p;
    std::atomic<int> jamna{0};
    std::atomic<int> alla{0};
    void parameterValueChanged(int, float) override
    {
        ++alla;
        if ((p.stateGeneration.load() & 1u) == 0)
            ++jamna;
    }
    void parameterGestureChanged(int, bool) override {}
};

TEST(Memories, UpdatesFromDifferentThreadsNeverInterleave)
{
    auto p = ny();
    fyllPanelen(*p, true, true);
    p->storeSlot(0, 9);
    // A state that differs from the panel in every memorised value, so each restore changes
    // parameters, and so does each recall after it.
    for (int s = 0; s < 12; ++s)
        for (const char* id : {"a", "b", "c", "slap", "tid"})
            satt(*p, steg(id, s), 0.77f);
    const juce::MemoryBlock annan = tillstand(*p);

    Vakt vakt(*p);
    for (auto* par : p->getParameters())
        par->addListener(&vakt);

    constexpr int kVarv = 40;
    std::atomic<bool> start{false};
    std::vector<std::thread> tradar;
    tradar.emplace_back([&] {
        while (!start) {}
        for (int i = 0; i < kVarv; ++i)
            p->setStateInformation(annan.getData(), int(annan.getSize()));
    });
    tradar.emplace_back([&] {
        while (!start) {}
        for (int i = 0; i < 4 * kVarv; ++i)
            p->recallSlot(0);
    });
    tradar.emplace_back([&] {
        while (!start) {}
        for (int i = 0; i < kVarv; ++i)
            p->applyPreset(i % 16);
    });
    tradar.emplace_back([&] {
        while (!start) {}
        for (int i = 0; i < 4 * kVarv; ++i)
            p->storeSlot(1 + i % 7, 1 + i % 12);
    });
    start = true;
    for (auto& t : tradar)
        t.join();

    for (auto* par : p->getParameters())
        par->removeListener(&vakt);
    EXPECT_GT(vakt.alla.load(), 1000);
    EXPECT_EQ(vakt.jamna.load(), 0);
    EXPECT_EQ(p->stateGeneration.load() & 1u, 0u);
    for (int m = 0; m < tvinne::kMemories; ++m)
        EXPECT_EQ(p->performance.memory[m].seq.load() & 1, 0) << m;
}

TEST(Memories, ARefusedStateLeavesTheCounterAloneAndAnAcceptedOneStepsItByTwo)
{
    auto p = ny();
    const juce::MemoryBlock bra = tillstand(*p);
    const uint32_t g = p->stateGeneration.load();
    const char fel[] = "VC2!\x05\0\0\0<a/>";
    p->setStateInformation(fel, int(sizeof fel - 1));
    p->setStateInformation(bra.getData(), 8);
    EXPECT_EQ(p->stateGeneration.load(), g);
    p->resyncRequested.store(false);
    p->setStateInformation(bra.getData(), int(bra.getSize()));
    EXPECT_EQ(p->stateGeneration.load(), g + 2);
    EXPECT_TRUE(p->resyncRequested.load());
}

} // namespace
