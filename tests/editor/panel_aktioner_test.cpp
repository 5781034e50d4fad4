// The front panel's push buttons: the transport requests, PANIK with its exact writes, the
// program box and arrows, the language button, and the six SLUMP randomisers against a model
// of their generator and rules.

#include <cmath>
#include <functional>
#include <random>
#include <set>

#include "editor/slump.h"
#include "tests/editor/gester.h"
#include "tests/editor/panelprov.h"

using namespace juce;

namespace {

// A click as the framework delivers it: posted to the button, taken from the message loop.
void klicka(Button& b, const std::function<bool()>& klart)
{
    // The click is only queued here, so the loop below must turn the message loop for the handler
    // to run. klart has to be false beforehand: if it is already true, nothing is pumped and the
    // click stays in the queue. After 250 turns the wait gives up, so a dead button fails the
    // caller's expectations instead of hanging the run.
    b.triggerClick();
    for (int i = 0; i < 250 && !klart(); ++i)
        bild::pumpa(2);
}

std::set<std::string> idn(const gester::Lista& l)
{
    // Values, order and repeated writes are lost here on purpose. The callers ask just whether a
    // changed parameter was among the expected ones; the exact writes are compared as lists
    // elsewhere.
    std::set<std::string> s;
    for (const auto& [id, v] : l)
        s.insert(id);
    return s;
}

// The five requests the panel raises, in a fixed order.
std::array<bool, 5> flaggor(TvinneProcessor& p)
{
    // The order is a contract: plats in the transport test indexes this array, and PANIK is
    // expected in the last place.
    return {p.resetPressed.load(), p.startStopPressed.load(), p.stepPressed.load(), p.homePressed.load(),
            p.panicPressed.load()};
}

} // namespace

TEST(PanelAktioner, TransportButtonsRaiseTheirRequestOnly)
{
    panelprov::Prov prov;
    auto& p = prov.bygg();
    auto& pr = *prov.proc;
    // plats is the position of the button's own request in the array flaggor returns, so a row
    // such as stepButton expects {false, false, true, false, false}.
    const struct {
        Button* knapp;
        std::atomic<bool>* flagga;
        int plats;
    } fall[] = {{&p.resetButton, &pr.resetPressed, 0},
                {&p.startStopButton, &pr.startStopPressed, 1},
                {&p.stepButton, &pr.stepPressed, 2},
                {&p.hemButton, &pr.homePressed, 3}};
    for (const auto& f : fall) {
        // The previous row's request is still raised, as nothing in this loop lowers it. Without
        // clearing, the comparison of five would fail and a second wait on the same flag would end
        // at once.
        for (auto* a : {&pr.resetPressed, &pr.startStopPressed, &pr.stepPressed, &pr.homePressed, &pr.panicPressed})
            *a = false;
        // Listening starts after the setup, so an empty log means the click itself wrote no
        // parameter. The snapshot also catches a value that moved without being reported to the
        // listener.
        gester::Lyssnare hort(pr);
        const auto fore = prov.alla();
        klicka(*f.knapp, [&] { return f.flagga->load(); });
        std::array<bool, 5> vantat{};
        vantat[size_t(f.plats)] = true;
        EXPECT_EQ(flaggor(pr), vantat) << f.knapp->getName();
        EXPECT_TRUE(hort.logg.empty()) << f.knapp->getName();
        EXPECT_EQ(prov.alla(), fore) << f.knapp->getName();
    }
    // START / STOP shows the running state, not its clicks.
    EXPECT_FALSE(p.startStopButton.getToggleState());
}

TEST(PanelAktioner, PanicRaisesItsRequestDropsWhatIsPendingAndZeroesTheWanderingSettings)
{
    panelprov::Prov prov;
    auto& p = prov.bygg();
    auto& pr = *prov.proc;
    // Some already at 0: they are written all the same.
    const std::pair<const char*, float> fore[] = {
        {"tv2_5", 40},  {"tv2_6", 0},   {"tv2_7", 100}, {"tv2_8", 3},    {"tv2_9", 0},  {"tv2_10", 55}, {"tv2_11", 1},
        {"tv2_12", 99}, {"tv2_13", 7},  {"tv2_31", 100}, {"tv2_25", 2},  {"kall", 0.8f}, {"kryp", 0},
        // Neighbours that must stay.
        {"tv2_4", 3},   {"tv2_14", 9},  {"tv2_30", 4},  {"tv2_26", 1},  {"a1", 0.9f},  {"reset", 4},  {"k2", 1},
    };
    for (const auto& [id, v] : fore)
        prov.satt(id, v);
    // 17, and 3 below, are merely values other than -1, which marks an empty slot. They make it
    // visible that PANIK empties the slots and does not find them empty.
    for (auto& c : pr.pendingCc)
        c = 17;
    for (auto& v : pr.pendingStepValues)
        v = 3;
    // Gives a repeating pattern from -1 to 5, for example -1 for controller 0, 5 for 6 and -1
    // again for 7. Both unassigned and assigned entries must therefore survive.
    for (size_t i = 0; i < pr.ccMap.size(); ++i)
        pr.ccMap[i] = int(i % 7) - 1;
    // A learning in progress and a half-finished recording count as pending too, and are expected
    // to be dropped, to -1 and 0.
    pr.learnTarget = 12;
    pr.recordCount = 7;
    std::array<int, 128> karta{};
    for (size_t i = 0; i < karta.size(); ++i)
        karta[i] = pr.ccMap[i].load();

    // Created after the starting values are in place, so the log holds the panic's writes and not
    // those of the setup.
    gester::Lyssnare hort(pr);
    const auto varden = prov.alla();
    // Run at once: a turn of the message loop would let the hand-off timer take what is pending.
    p.panikButton.onClick();

    EXPECT_EQ(flaggor(pr), (std::array<bool, 5>{false, false, false, false, true}));
    // The list fixes the order as well as the values: tv2_31 and tv2_25 come after tv2_13, then
    // kall and kryp. Thirteen writes are expected even though tv2_6, tv2_9 and kryp already stand
    // at 0.
    const gester::Lista vantat = {{"tv2_5", 0},  {"tv2_6", 0},  {"tv2_7", 0},  {"tv2_8", 0},  {"tv2_9", 0},
                                  {"tv2_10", 0}, {"tv2_11", 0}, {"tv2_12", 0}, {"tv2_13", 0}, {"tv2_31", 0},
                                  {"tv2_25", 0}, {"kall", 0},   {"kryp", 0}};
    EXPECT_EQ(hort.skrivningar(), vantat);
    // Looks at the stored values rather than the log, over the whole parameter set, so a parameter
    // outside the starting table cannot change unnoticed.
    for (const auto& id : gester::andrade(pr, varden, prov.alla()))
        EXPECT_TRUE(idn(vantat).count(id)) << id << " changed";
    // Listed parameters must read 0 and the neighbours must keep what was set: tv2_8 goes from 3
    // to 0, while tv2_4 keeps its 3.
    for (const auto& [id, v] : fore)
        EXPECT_EQ(prov.varde(id), idn(vantat).count(id) ? 0.0f : v) << id;
    for (const auto& c : pr.pendingCc)
        EXPECT_EQ(c.load(), -1);
    for (const auto& v : pr.pendingStepValues)
        EXPECT_EQ(v.load(), -1);
    EXPECT_EQ(pr.learnTarget.load(), -1);
    EXPECT_EQ(pr.recordCount.load(), 0);
    for (size_t i = 0; i < karta.size(); ++i)
        EXPECT_EQ(pr.ccMap[i].load(), karta[i]) << "what was learned stays, controller " << i;
}

TEST(PanelAktioner, ProgramBoxAndArrowsApplyOneProgramAndShowIt)
{
    struct Fall {
        int fran; // -1: none applied yet
        bool fram;
        int till;
    };
    // With none applied "<" reads 0 and ">" reads -1.
    const Fall fall[] = {{-1, false, 15}, {-1, true, 0}, {0, false, 15}, {15, true, 0},
                         {7, false, 6},   {7, true, 8},  {15, false, 14}, {0, true, 1}};
    // Sixteen programs in a ring. From none, "<" counts 0 - 1 and wraps to 15, while ">" counts -1
    // + 1 and lands on 0.
    for (const auto& f : fall) {
        // The twin is never given a panel. It gets the same programs straight through applyPreset
        // and so serves as the reference for both writes and values.
        panelprov::Prov prov, tvilling;
        auto& p = prov.bygg();
        p.stopTimer(); // the box must be set by the button, not by the refresh
        if (f.fran >= 0) {
            prov.proc->applyPreset(f.fran);
            tvilling.proc->applyPreset(f.fran);
            // With the timer stopped nobody else moves the box, so it is set to the starting
            // program by hand. Item identifiers are one above program numbers, because 0 means no
            // selection in a ComboBox.
            p.presetBox.setSelectedId(f.fran + 1, dontSendNotification);
        }
        // Both listeners start after the starting program was applied, so the logs hold just the
        // step from fran to till.
        gester::Lyssnare hort(*prov.proc), tvillingHort(*tvilling.proc);
        klicka(f.fram ? p.nextButton : p.prevButton, [&] { return prov.proc->currentProgram.load() != f.fran; });
        // Exactly one application: the box's selection sends no change.
        tvilling.proc->applyPreset(f.till);
        EXPECT_EQ(prov.proc->currentProgram.load(), f.till) << f.fran << (f.fram ? " >" : " <");
        EXPECT_EQ(p.presetBox.getSelectedId(), f.till + 1) << f.fran << (f.fram ? " >" : " <");
        // Equal end values would not reveal a program applied twice, since the second pass writes
        // the same values. The logs would differ in length, which is why they are compared too.
        EXPECT_EQ(hort.skrivningar(), tvillingHort.skrivningar()) << f.fran << (f.fram ? " >" : " <");
        EXPECT_EQ(prov.alla(), tvilling.alla());
    }

    panelprov::Prov prov, tvilling;
    auto& p = prov.bygg();
    p.stopTimer();
    gester::Lyssnare hort(*prov.proc), tvillingHort(*tvilling.proc);
    // The notification is sent synchronously, as a choice by the user would cause one, so no
    // message loop is needed. Item 5 stands for program 4.
    p.presetBox.setSelectedId(5, sendNotificationSync);
    tvilling.proc->applyPreset(4);
    EXPECT_EQ(prov.proc->currentProgram.load(), 4);
    EXPECT_EQ(hort.skrivningar(), tvillingHort.skrivningar());
    EXPECT_EQ(prov.alla(), tvilling.alla());
    // No selection applies nothing.
    hort.glom();
    const auto fore = prov.alla();
    // Identifier 0 clears the selection but still notifies. Taken as an ordinary item it would
    // mean program -1, so the handler has to ignore it.
    p.presetBox.setSelectedId(0, sendNotificationSync);
    EXPECT_EQ(prov.proc->currentProgram.load(), 4);
    EXPECT_TRUE(hort.logg.empty());
    EXPECT_EQ(prov.alla(), fore);
}

TEST(PanelAktioner, LanguageButtonSwitchesAndBeforeAnyLoadTurnsToEnglish)
{
    panelprov::Prov prov;
    auto& p = prov.bygg();
    const auto fil = prov.hem.installningar();
    // Never loaded: English, whatever the flag held.
    sprak::laddat() = false;
    // The flag starts at true so that a plain toggle would give Swedish. Ending at true shows that
    // the first press chose English instead of inverting.
    sprak::lage() = true;
    klicka(p.languageButton, [] { return sprak::laddat(); });
    EXPECT_TRUE(sprak::laddat());
    EXPECT_TRUE(sprak::lage());
    EXPECT_EQ(p.enkelDjupButton.getButtonText(), "SIMPLE / DEEP");
    // A new PropertiesFile reads the file from disk, so this checks what was saved and not a value
    // held in memory.
    EXPECT_EQ(PropertiesFile(fil, sprak::installningar()).getValue("sprak"), "en");
    // The panel is in English when the loop begins, so each press must land on the opposite
    // language: Swedish, English, Swedish. The wait relies on the language differing from en
    // before the press.
    for (const bool en : {false, true, false}) {
        klicka(p.languageButton, [&] { return sprak::lage() == en; });
        EXPECT_EQ(sprak::lage(), en);
        EXPECT_EQ(p.enkelDjupButton.getButtonText(), en ? "SIMPLE / DEEP" : "ENKEL / DJUP");
        EXPECT_EQ(PropertiesFile(fil, sprak::installningar()).getValue("sprak"), en ? "en" : "sv");
    }
}

namespace {

using Rad = TvinnePanel::SlumpRad;
constexpr Rad kRader[6] = {Rad::A, Rad::B, Rad::C, Rad::Slap, Rad::Tid, Rad::Allt};
const char* namn(Rad r)
{
    // Indexed by the enumerator's value, so the names must stand in the order of the enumeration.
    const char* n[6] = {"A", "B", "C", "SLAP", "TID", "ALLT"};
    return n[int(r)];
}

// The randomisers as written down: a 32-bit xorshift whose draws are its low 24 bits over
// 2^24, the rules of each row drawn in order, locked steps skipped without a draw.
struct Modell {
    uint32_t s;
    // Zero is a fixed point of the xorshift: every shift and xor gives 0 again, and every draw
    // would be 0. It is therefore replaced by a constant.
    explicit Modell(uint32_t fro) : s(fro == 0 ? 0x9e3779b9u : fro) {}
    float u()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // 24 bits fit a float's mantissa exactly, so the division does not round and the largest
        // result is 16777215/16777216. A draw can be 0 but not 1.
        return float(s & 0xffffffu) / 16777216.0f;
    }
};

// Semitones from the middle. Repetition is the weighting: 0 has three chances in thirteen, 7 has
// two and the others one.
constexpr int kSkala[13] = {-12, -5, -2, 0, 0, 0, 3, 5, 7, 7, 10, 12, 15};

// One generator runs through the whole call, steps outermost and rows inside. Changing the order
// of rows, or adding a draw to one of them, shifts everything after it. Results are compared
// exactly, so the float expressions must also keep their shape.
gester::Lista modell(Rad rad, uint32_t fro, const std::array<bool, 12>& last, bool range5, bool tidPa)
{
    Modell m(fro);
    gester::Lista ut;
    const bool allt = rad == Rad::Allt;
    for (int i = 0; i < 12; ++i) {
        if (last[size_t(i)])
            continue;
        const std::string steg = std::to_string(i + 1);
        if (allt || rad == Rad::A) {
            int ton = 0;
            if (m.u() >= 0.35f) {
                // The draw just moves the state on; the tone is picked from all 32 bits of the
                // state, not from the returned fraction. With 24 as divisor, 15 semitones give
                // 1.125, cut to 1.0; with RANGE 5V they give 0.625.
                m.u();
                ton = kSkala[m.s % 13];
            }
            // Without RANGE 5V the top notes lie past the knob's end, where the write stops.
            ut.push_back({"a" + steg, std::min(1.0f, float(ton) / (range5 ? 120.0f : 24.0f) + 0.5f)});
        }
        if (allt || rad == Rad::B) {
            const float u1 = m.u(), u2 = m.u();
            // A sine with a random phase, moved on by 0.6 per step, plus noise of at most 0.15
            // either way. The sum lies between 0.05 and 0.95, so the limits of 0.1 and 0.9 below
            // do take effect.
            const float v = (u2 - 0.5f) * 0.3f + (std::sin(6.0f * u1 + 0.6f * float(i)) * 0.3f + 0.5f);
            ut.push_back({"b" + steg, std::min(0.9f, std::max(0.1f, v))});
        }
        if (allt || rad == Rad::C) {
            float v = 1.0f;
            // Steps 1, 5 and 9 are full and spend no draw. The others spend one draw for the
            // accent at 0.8, or two for a value from 0.25 up to 0.55, so the number of draws
            // depends on the outcome.
            if (i % 4 != 0)
                v = m.u() < 0.25f ? 0.8f : 0.25f + 0.3f * m.u();
            ut.push_back({"c" + steg, v});
        }
        if (allt || rad == Rad::Slap) {
            float v = 0.0f;
            // The parity test must come first: on odd-numbered steps, where i is even, the short
            // circuit skips the draw. Even-numbered steps spend one draw, and a second when the
            // value becomes 0.15 to 0.65.
            if (i % 2 == 1 && m.u() < 0.5f)
                v = 0.15f + 0.5f * m.u();
            ut.push_back({"slap" + steg, v});
        }
        // ALLT touches the time row just when its switch is already on; the row's own button does
        // so regardless. When ALLT skips the row, its draws are skipped as well.
        if ((allt && tidPa) || rad == Rad::Tid) {
            float v = 0.5f;
            // Six in ten steps stay at 0.5 after one draw. The rest take two more: g picks the
            // short or the long band and h the place in it, so g = 0.7 and h = 0.5 give 0.8.
            if (m.u() >= 0.6f) {
                const float g = m.u(), h = m.u();
                v = g < 0.5f ? 0.2f + 0.2f * h : 0.65f + 0.3f * h;
            }
            ut.push_back({"tid" + steg, v});
        }
    }
    // The switches come after all steps and do not depend on the locks. ALLT turns on slapPa but
    // leaves tidPa as it is.
    if (allt || rad == Rad::Slap)
        ut.push_back({"slapPa", 1.0f});
    if (rad == Rad::Tid)
        ut.push_back({"tidPa", 1.0f});
    return ut;
}

// The members depend on their order: the panel is built from prov, and the listener is attached to
// a processor that must already exist.
struct Slumpprov {
    panelprov::Prov prov;
    TvinnePanel& p = prov.bygg();
    gester::Lyssnare hort{*prov.proc};

    void stall(const std::array<bool, 12>& last, bool range5, bool tidPa)
    {
        // Locks lie in tv2_70 to tv2_81, one for each step from 1 to 12. The log is emptied last,
        // so these writes do not count as a randomiser's.
        for (int i = 0; i < 12; ++i)
            prov.satt("tv2_" + String(70 + i), last[size_t(i)] ? 1.0f : 0.0f);
        prov.satt("range5", range5 ? 1.0f : 0.0f);
        prov.satt("tidPa", tidPa ? 1.0f : 0.0f);
        hort.glom();
    }
    gester::Lista tryck(Rad rad, uint32_t fro)
    {
        hort.glom();
        p.slumpa(rad, fro);
        return hort.skrivningar();
    }
};

const std::array<bool, 12> kOlast{};

} // namespace

TEST(PanelAktioner, SlumpFollowsItsModelForSeveralSeedsAndLocks)
{
    Slumpprov sp;
    std::array<bool, 12> nagra{};
    nagra[1] = nagra[6] = nagra[11] = true; // steps 2, 7 and 12
    std::array<bool, 12> alla{};
    alla.fill(true);
    const uint32_t froer[] = {1u, 2u, 0x9e3779b9u, 0x12345678u, 0x80000000u, 0xffffffffu, 0xdeadbeefu};
    for (const auto& last : {kOlast, nagra, alla})
        for (const bool range5 : {false, true})
            for (const bool tidPa : {false, true})
                for (const Rad rad : kRader)
                    for (const uint32_t fro : froer) {
                        // Set up again before every press, because a TID press leaves tidPa on and
                        // that would change what the next ALLT writes.
                        sp.stall(last, range5, tidPa);
                        const auto fore = sp.prov.alla();
                        const auto fick = sp.tryck(rad, fro);
                        const auto vantat = modell(rad, fro, last, range5, tidPa);
                        EXPECT_EQ(fick, vantat) << namn(rad) << " seed " << fro << " range5 " << range5 << " tidPa "
                                                << tidPa << " locks " << last[1] << last[0];
                        for (const auto& id : gester::andrade(*sp.prov.proc, fore, sp.prov.alla()))
                            EXPECT_TRUE(idn(vantat).count(id)) << namn(rad) << ": " << id << " changed";
                    }

    // Every lock on: no row is written, the switches still are.
    sp.stall(alla, false, false);
    for (const Rad rad : kRader) {
        const gester::Lista vantat = rad == Rad::Slap || rad == Rad::Allt ? gester::Lista{{"slapPa", 1.0f}}
                                     : rad == Rad::Tid                   ? gester::Lista{{"tidPa", 1.0f}}
                                                                         : gester::Lista{};
        EXPECT_EQ(sp.tryck(rad, 0x12345678u), vantat) << namn(rad);
    }

    // A locked step spends no draw: step 3 gets what step 2 would have.
    std::array<bool, 12> tva{};
    tva[1] = true;
    // Just A and TID can be compared this way, as their rules ignore the step number. B uses it in
    // its phase, while C and SLAP treat some steps differently.
    for (const Rad rad : {Rad::A, Rad::Tid})
        for (const uint32_t fro : froer) {
            sp.stall(kOlast, false, false);
            const auto fri = sp.tryck(rad, fro);
            sp.stall(tva, false, false);
            const auto last = sp.tryck(rad, fro);
            // The lists hold written steps without gaps. With step 2 locked, entry 1 is step 3,
            // and it must carry the value step 2 had in the unlocked run.
            EXPECT_EQ(last[0], fri[0]);
            EXPECT_EQ(last[1].second, fri[1].second) << namn(rad) << " seed " << fro;
            EXPECT_EQ(last[1].first, rad == Rad::A ? "a3" : "tid3");
        }
}

TEST(PanelAktioner, SlumpReplacesASeedOfZero)
{
    EXPECT_EQ(tvinne::Slump(0).state, 0x9e3779b9u);
    Slumpprov sp;
    // tidPa is on, so ALLT includes the time row and the comparison covers every rule.
    sp.stall(kOlast, false, true);
    for (const Rad rad : kRader) {
        const auto noll = sp.tryck(rad, 0);
        EXPECT_EQ(noll, sp.tryck(rad, 0x9e3779b9u)) << namn(rad);
        EXPECT_EQ(noll, modell(rad, 0x9e3779b9u, kOlast, false, true)) << namn(rad);
    }
}

TEST(PanelAktioner, SlumpButtonsTakeAFreshSeedFromTheSystemGeneratorOnEveryPress)
{
    Slumpprov sp;
    auto& p = sp.p;
    const std::pair<Button*, Rad> knappar[] = {{&p.slumpA, Rad::A},       {&p.slumpB, Rad::B},
                                               {&p.slumpC, Rad::C},       {&p.slumpSlap, Rad::Slap},
                                               {&p.slumpTid, Rad::Tid},   {&p.slumpAllt, Rad::Allt}};
    for (const auto& [knapp, rad] : knappar) {
        sp.stall(kOlast, true, true);
        // The process-wide generator cannot be seeded; a copy of it tells what it gives next.
        // The handler runs at once, so nothing else draws from it in between.
        Random samma = Random::getSystemRandom();
        // Empty before the first press, so the inequality below says something about the seed from
        // the second press on.
        gester::Lista forra;
        for (int tryck = 0; tryck < 2; ++tryck) {
            sp.hort.glom();
            knapp->onClick();
            const auto fick = sp.hort.skrivningar();
            // The copy is advanced once per press, in step with the handler's single draw. A
            // handler that drew twice, or kept its seed, would part from the model here.
            EXPECT_EQ(fick, modell(rad, uint32_t(samma.nextInt()), kOlast, true, true)) << namn(rad) << " " << tryck;
            EXPECT_NE(fick, forra) << namn(rad) << ": two presses, two patterns";
            forra = fick;
        }
    }
}

TEST(PanelAktioner, SlumpStaysInItsRangesOverManySeeds)
{
    Slumpprov sp;
    // A fixed seed makes the 2000 rounds repeat exactly, so a failing seed can be found again.
    std::mt19937 gen(20261226u);
    std::set<float> tonerA24, tonerA120;
    for (const int t : kSkala) {
        // The permitted tones are built with the same float arithmetic as the model, which allows
        // exact lookup. Without RANGE 5V, 12 and 15 semitones both become 1.0 and share one entry.
        tonerA24.insert(std::min(1.0f, float(t) / 24.0f + 0.5f));
        tonerA120.insert(float(t) / 120.0f + 0.5f);
    }
    for (int varv = 0; varv < 2000; ++varv) {
        const uint32_t fro = gen();
        const bool range5 = varv % 2 == 1;
        sp.stall(kOlast, range5, true);
        for (const Rad rad : kRader) {
            const auto fick = sp.tryck(rad, fro);
            ASSERT_EQ(fick, modell(rad, fro, kOlast, range5, true)) << namn(rad) << " seed " << fro;
            for (const auto& [id, v] : fick) {
                const String s(id);
                // Turns the step number into a zero-based index: "slap12" gives 11. A switch such
                // as "slapPa" has no digits and gives -1, but it is taken by the first branch,
                // before i is used.
                const int i = s.retainCharacters("0123456789").getIntValue() - 1;
                // Must precede the tests for "slap" and "tid", whose prefixes would otherwise
                // catch the switches and judge them as step values.
                if (s.startsWith("slapPa") || s.startsWith("tidPa"))
                    EXPECT_EQ(v, 1.0f);
                else if (s.startsWith("a"))
                    EXPECT_TRUE((range5 ? tonerA120 : tonerA24).count(v)) << id << " " << v;
                else if (s.startsWith("b"))
                    EXPECT_TRUE(v >= 0.1f && v <= 0.9f) << id << " " << v;
                else if (s.startsWith("c"))
                    EXPECT_TRUE(i % 4 == 0 ? v == 1.0f : v == 0.8f || (v >= 0.25f && v <= 0.55f)) << id << " " << v;
                else if (s.startsWith("slap"))
                    EXPECT_TRUE(i % 2 == 0 ? v == 0.0f : v == 0.0f || (v >= 0.15f && v <= 0.65f)) << id << " " << v;
                else if (s.startsWith("tid"))
                    EXPECT_TRUE(v == 0.5f || (v >= 0.2f && v <= 0.4f) || (v >= 0.65f && v <= 0.95f)) << id << " " << v;
                else
                    ADD_FAILURE() << "wrote " << id;
            }
        }
    }
}
