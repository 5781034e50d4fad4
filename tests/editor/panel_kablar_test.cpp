// The patch field: presses on the jacks and the cable menu change the "reset" and "k" values,
// each write one host gesture; the cables are drawn from those values with their sag, shadow
// and plugs; nothing changes while the deep panel or the about card is up; and a menu that
// outlives its editor changes nothing when it closes.

#include <cmath>
#include <set>

#include "editor/fonster.h"
#include "editor/palett.h"
#include "tests/editor/gester.h"
#include "tests/editor/panelprov.h"

using namespace juce;

namespace {

using Heltal = std::vector<std::pair<std::string, int>>;

const ModifierKeys kVanster(ModifierKeys::leftButtonModifier);
const ModifierKeys kHoger(ModifierKeys::rightButtonModifier);

// The writes heard, with the cable values as the integers they are.
Heltal heltal(const gester::Lista& l)
{
    // Values are rounded, not truncated, so a float that comes back as 1.9999 still compares as 2.
    // Order and repeats are kept, because the tables below compare the sequence of writes as well
    // as the set.
    Heltal h;
    for (const auto& [id, v] : l)
        h.push_back({id, int(std::lround(v))});
    return h;
}

// Drops order and repeats, so it serves membership checks alone: may this identifier have changed
// at all?
std::set<std::string> idn(const Heltal& h)
{
    std::set<std::string> s;
    for (const auto& [id, v] : h)
        s.insert(id);
    return s;
}

// A press where the framework would deliver it: to the front-most child under the point, or
// to the panel itself.
Component* tryck(TvinnePanel& p, Point<float> var, ModifierKeys mods)
{
    // The hit test works on whole pixels, so (1234.99, 534.99) looks up the child at (1235, 535),
    // while the event built below keeps the fractions. JUCE finds nothing in an invisible
    // component, which is why the tests that use this call setVisible(true) on the panel first.
    Component* c = p.getComponentAt(var.roundToInt());
    if (c == nullptr)
        return nullptr;
    // The event position must be in the receiver's own coordinates; when the receiver is the panel
    // the conversion leaves it as it was. The handler has run by the time this returns, so callers
    // can check its effects at once, and the returned pointer tells them who took the press.
    c->mouseDown(bild::mus(*c, c->getLocalPoint(&p, var), mods));
    return c;
}

// Open pop-up menus: each is modal while it shows.
int menyer() { return ModalComponentManager::getInstance()->getNumModalComponents(); }

// The cables of a patch: the step carrying the reset cable (0 none) and every step's "k".
struct Kablar {
    // Steps count from 1 here and in the identifiers, but the array counts from 0: "k4" is k[3].
    // In k, 0 is no cable, 1 a cable to STEP IN and 2 one to START/STOP IN. A step can have its
    // own cable and the reset cable together.
    int reset = 0;
    std::array<int, 12> k{};
};

// Sets all thirteen values, zeros included, so nothing is left over from the row before. The tests
// call it before they create the listener, which keeps this setup out of the log.
void koppla(panelprov::Prov& prov, const Kablar& kb)
{
    prov.satt("reset", float(kb.reset));
    for (int s = 1; s <= 12; ++s)
        prov.satt("k" + String(s), float(kb.k[size_t(s - 1)]));
}

Kablar lasKablar(panelprov::Prov& prov)
{
    Kablar kb;
    kb.reset = int(prov.varde("reset"));
    for (int s = 1; s <= 12; ++s)
        kb.k[size_t(s - 1)] = int(prov.varde("k" + String(s)));
    return kb;
}

// Builds a patch from {step, value} pairs; steps not named stay at 0. med({{3, 1}, {5, 2}}, 6)
// gives k[2] = 1, k[4] = 2 and reset = 6. Steps must lie in 1 to 12, as the index is not checked.
Kablar med(std::initializer_list<std::pair<int, int>> k, int reset = 0)
{
    Kablar kb;
    kb.reset = reset;
    for (const auto& [steg, v] : k)
        kb.k[size_t(steg - 1)] = v;
    return kb;
}

bool lika(const Kablar& a, const Kablar& b) { return a.reset == b.reset && a.k == b.k; }

// The centre of the step's jack: step 1 at x 361, step 12 at 361 + 78 * 11 = 1219. The layout test
// has the same jacks as 22 wide squares starting at x 350, and 350 + 11 is 361.
Point<float> trigOut(int steg) { return {361.0f + 78.0f * float(steg - 1), 518.0f}; }
const Point<float> kResetIn{308.0f, 500.0f}, kStepIn{308.0f, 523.0f}, kStartStopIn{308.0f, 546.0f};

// Records whether the panel asked to be repainted whole.
struct Hela : CachedComponentImage {
    // A reference to the test's counter, so the counter must still exist whenever the panel
    // repaints with this image installed.
    int& antal;
    explicit Hela(int& a) : antal(a) {}
    void paint(Graphics&) override {}
    bool invalidateAll() override
    {
        // JUCE calls this for a repaint of the whole component and invalidate() for a part of it,
        // so partial repaints are not counted. Returning false ends the repaint here.
        ++antal;
        return false;
    }
    bool invalidate(const Rectangle<int>&) override { return false; }
    void releaseResources() override {}
};

} // namespace

TEST(PanelKablar, PressesOnTheJacksFollowTheClickTable)
{
    // The writes are compared in order, and a write that leaves the value as it was counts too.
    // The resulting patch is checked separately in efter.
    struct Fall {
        const char* vad;
        Kablar fore;
        Point<float> var;
        Heltal skrivet;
        Kablar efter;
    };
    // A left press on TRIG OUT n writes "kn" as 0 first, cable or not, then "reset" as n, or as 0
    // if n had it already. The areas include their left and top edges but not the right: around
    // (361, 518), x 344 hits and x 378 misses. The input jacks reach 13 each way but sit 23 apart,
    // so neighbours overlap: y 511 is inside both RESET IN (487 to 513) and STEP IN (510 to 536),
    // and the upper jack wins.
    const Fall fall[] = {
        {"reset 3: TRIG OUT 3 unplugs it", med({}, 3), trigOut(3), {{"k3", 0}, {"reset", 0}}, med({}, 0)},
        {"reset 3: TRIG OUT 2 takes it", med({}, 3), trigOut(2), {{"k2", 0}, {"reset", 2}}, med({}, 2)},
        {"a STEP IN cable moves to RESET IN", med({{4, 1}, {9, 2}}), trigOut(4), {{"k4", 0}, {"reset", 4}},
         med({{9, 2}}, 4)},
        {"a START/STOP cable with the reset cable: both go", med({{4, 2}}, 4), trigOut(4), {{"k4", 0}, {"reset", 0}},
         med({})},
        {"click area: left top corner", med({}), {344.0f, 501.0f}, {{"k1", 0}, {"reset", 1}}, med({}, 1)},
        {"click area: just inside the right", med({}), {1234.99f, 534.99f}, {{"k12", 0}, {"reset", 12}}, med({}, 12)},
        {"click area: right edge excluded", med({}, 5), {378.0f, 518.0f}, {}, med({}, 5)},
        {"between two jacks", med({{3, 1}}, 5), {400.0f, 518.0f}, {}, med({{3, 1}}, 5)},
        {"RESET IN unplugs the reset cable", med({{3, 1}}, 5), kResetIn, {{"reset", 0}}, med({{3, 1}})},
        {"RESET IN with no cable still writes", med({}), kResetIn, {{"reset", 0}}, med({})},
        {"RESET IN area, lower bound included", med({}, 5), {295.0f, 487.0f}, {{"reset", 0}}, med({})},
        {"RESET IN before STEP IN where they meet", med({{3, 1}}, 5), {308.0f, 511.0f}, {{"reset", 0}},
         med({{3, 1}})},
        {"STEP IN clears its cables only", med({{3, 1}, {8, 1}, {5, 2}}, 6), kStepIn, {{"k3", 0}, {"k8", 0}},
         med({{5, 2}}, 6)},
        {"START/STOP IN clears its cables only", med({{3, 1}, {8, 1}, {5, 2}}, 6), kStartStopIn, {{"k5", 0}},
         med({{3, 1}, {8, 1}}, 6)},
        {"STEP IN before START/STOP IN where they meet", med({{3, 1}, {5, 2}}), {308.0f, 534.0f}, {{"k3", 0}},
         med({{5, 2}})},
        {"START/STOP IN area, upper bound excluded", med({{5, 2}}), {321.0f, 546.0f}, {}, med({{5, 2}})},
        {"STEP IN with no cable writes nothing", med({{5, 2}}), kStepIn, {}, med({{5, 2}})},
        {"the header outside the about area", med({{5, 2}}, 2), {500.0f, 25.0f}, {}, med({{5, 2}}, 2)},
    };
    panelprov::Prov prov;
    auto& p = prov.bygg();
    p.setVisible(true);
    for (const auto& f : fall) {
        koppla(prov, f.fore);
        // A new listener for every row, so the log starts empty after the row's patch has been
        // set.
        gester::Lyssnare hort(*prov.proc);
        const auto fore = prov.alla();
        EXPECT_EQ(tryck(p, f.var, kVanster), &p) << f.vad << ": a child took the press";
        EXPECT_EQ(heltal(hort.skrivningar()), f.skrivet) << f.vad;
        EXPECT_TRUE(lika(lasKablar(prov), f.efter)) << f.vad;
        // Catches a value that moved without being listed. The reverse is not demanded, since a
        // listed write may repeat the value already there, as "k2" does in the second row.
        for (const auto& id : gester::andrade(*prov.proc, fore, prov.alla()))
            EXPECT_TRUE(idn(f.skrivet).count(id)) << f.vad << ": " << id << " changed";
        EXPECT_FALSE(p.aboutOverlay.isVisible()) << f.vad;
        EXPECT_EQ(menyer(), 0) << f.vad;
    }
}

TEST(PanelKablar, AboutAreaShowsTheCardByTheIntegerPosition)
{
    panelprov::Prov prov;
    auto& p = prov.bygg();
    p.setVisible(true);
    // The position is rounded before it is tested against the 300 by 50 area: 299.4 becomes 299
    // and is inside, 299.6 becomes 300 and is outside. In the same way y 49.6 becomes 50 and
    // misses.
    const struct {
        Point<float> var;
        bool kort;
    } fall[] = {{{0.0f, 0.0f}, true}, {{299.4f, 49.4f}, true}, {{299.6f, 20.0f}, false}, {{150.0f, 49.6f}, false},
                {{310.0f, 25.0f}, false}};
    for (const auto& f : fall) {
        gester::Lyssnare hort(*prov.proc);
        const auto fore = prov.alla();
        // Sent straight to the panel, so the outcome rests on its own area test and not on which
        // child lies under the point.
        p.mouseDown(bild::mus(p, f.var, kVanster));
        EXPECT_EQ(p.aboutOverlay.isVisible(), f.kort) << f.var.toString();
        EXPECT_TRUE(hort.logg.empty()) << f.var.toString();
        EXPECT_EQ(prov.alla(), fore);
        if (f.kort) {
            // In front of every child but the tooltip window, which stays on top; no focus taken.
            for (auto* c : p.getChildren()) {
                // A higher child index means nearer the front, so the card's index must exceed
                // that of every ordinary sibling.
                if (c != &p.aboutOverlay && !c->isAlwaysOnTop()) {
                    EXPECT_LT(p.getIndexOfChildComponent(c), p.getIndexOfChildComponent(&p.aboutOverlay))
                        << c->getComponentID();
                }
            }
            EXPECT_FALSE(p.aboutOverlay.hasKeyboardFocus(true));
            // This point is within the click area of TRIG OUT 4, whose centre is (595, 518); with
            // the card up, the card is what a press there would reach.
            EXPECT_EQ(p.getComponentAt(600, 518), &p.aboutOverlay);
            p.aboutOverlay.setVisible(false);
        }
    }
}

TEST(PanelKablar, NothingChangesWhileTheDeepPanelOrTheAboutCardIsUp)
{
    panelprov::Prov prov;
    auto& p = prov.bygg();
    p.setVisible(true);
    koppla(prov, med({{3, 1}, {5, 2}}, 7));
    // Sixteen points in all: three input jacks, one point in the about area and the twelve
    // outputs. With both buttons that makes 32 presses per cover.
    std::vector<Point<float>> alla{kResetIn, kStepIn, kStartStopIn, {150.0f, 25.0f}};
    for (int s = 1; s <= 12; ++s)
        alla.push_back(trigOut(s));

    // The deep panel covers the patch field; the press goes to the panel itself only in the
    // header, and there too it does nothing.
    p.deepPanel.setVisible(true);
    for (const auto& var : alla)
        for (const auto mods : {kVanster, kHoger}) {
            gester::Lyssnare hort(*prov.proc);
            const auto fore = prov.alla();
            tryck(p, var, mods);
            // The second press goes past whatever covers the point and reaches the panel's own
            // handler. This shows that the handler itself refuses while the deep panel is up, and
            // does not merely rely on being covered.
            p.mouseDown(bild::mus(p, var, mods));
            EXPECT_TRUE(hort.logg.empty()) << var.toString();
            EXPECT_EQ(prov.alla(), fore) << var.toString();
            EXPECT_FALSE(p.aboutOverlay.isVisible());
            EXPECT_EQ(menyer(), 0);
        }
    // Must be hidden before the next part, because the panel does not open the about card while
    // the deep panel is visible.
    p.deepPanel.setVisible(false);

    // The about card takes every press and closes on it.
    for (const auto& var : alla)
        for (const auto mods : {kVanster, kHoger}) {
            // Every press below closes the card, so it is opened afresh for each combination,
            // before the listener starts.
            p.mouseDown(bild::mus(p, {20.0f, 20.0f}, kVanster));
            // Fatal, because without the card the next press would land on the jacks and change
            // the patch for the remaining rounds.
            ASSERT_TRUE(p.aboutOverlay.isVisible());
            gester::Lyssnare hort(*prov.proc);
            const auto fore = prov.alla();
            EXPECT_EQ(tryck(p, var, mods), &p.aboutOverlay) << var.toString();
            EXPECT_TRUE(hort.logg.empty()) << var.toString();
            EXPECT_EQ(prov.alla(), fore) << var.toString();
            EXPECT_FALSE(p.aboutOverlay.isVisible());
            EXPECT_EQ(menyer(), 0);
        }
}

TEST(PanelKablar, CableMenuOffersTheFourPlacesAndTicksTheCurrentOne)
{
    struct Fall {
        bool engelska;
        int steg, k, r;
        bool bock[4];
    };
    // The first item is ticked when r equals the step, the next two by "k", and the unplug item
    // stays unticked. Step 6 with k 1 and r 6 therefore has two ticks, while step 1 with k 2 and r
    // 4 has one, as the reset cable sits on another step.
    const Fall fall[] = {
        {false, 6, 0, 0, {false, false, false, false}}, {false, 6, 1, 6, {true, true, false, false}},
        {false, 1, 2, 4, {false, false, true, false}},  {true, 12, 1, 0, {false, true, false, false}},
        {true, 3, 0, 3, {true, false, false, false}},
    };
    const char* sv[4] = {"Till RESET IN (kortare slinga)", "Till STEP IN (hoppa över steget)",
                         "Till START/STOP IN (stanna här)", "Dra ur kabeln"};
    const char* en[4] = {"To RESET IN (shorter loop)", "To STEP IN (skip the step)", "To START/STOP IN (stop here)",
                         "Unplug the cable"};
    for (const auto& f : fall) {
        panelprov::Prov prov;
        auto& p = prov.bygg();
        // Made before the menu is built and kept for the whole row, so the item texts come out in
        // the row's language.
        const bild::Sprak sprak(f.engelska);
        prov.satt("k" + String(f.steg), float(f.k));
        // Gives a valid step that is never equal to r: 0 becomes 1, 6 becomes 7, and 12 would wrap
        // to 1. A menu that read "reset" itself would then tick wrongly in the rows where r is the
        // step.
        prov.satt("reset", float((f.r % 12) + 1)); // the menu ticks the captured value, not this one
        // The step is passed counting from 0, but r counts from 1 with 0 for no cable.
        const PopupMenu m = p.kabelMeny(f.steg - 1, f.r);
        std::vector<const PopupMenu::Item*> rader;
        for (PopupMenu::MenuItemIterator it(m); it.next();)
            rader.push_back(&it.getItem());
        // Header, three destinations, separator, unplug. Fatal, since the rows are indexed by
        // position below.
        ASSERT_EQ(rader.size(), 6u);
        EXPECT_TRUE(rader[0]->isSectionHeader);
        EXPECT_EQ(rader[0]->text, "TRIG OUT " + String(f.steg));
        // Positions of the four choices among the six rows; index 4 is the separator. The item IDs
        // run on as 1 to 4 regardless, and those are the results kabelVal receives.
        const int pa[4] = {1, 2, 3, 5};
        for (int i = 0; i < 4; ++i) {
            const auto& rad = *rader[size_t(pa[i])];
            EXPECT_EQ(rad.itemID, i + 1);
            EXPECT_EQ(rad.text, String::fromUTF8(f.engelska ? en[i] : sv[i]));
            EXPECT_TRUE(rad.isEnabled);
            EXPECT_EQ(rad.isTicked, f.bock[i]) << "step " << f.steg << " item " << i + 1;
        }
        EXPECT_TRUE(rader[4]->isSeparator);
    }
}

TEST(PanelKablar, RightPressOpensTheMenuAndChangesNothing)
{
    panelprov::Prov prov;
    auto& p = prov.bygg();
    p.setVisible(true);
    koppla(prov, med({{6, 1}}, 6));
    gester::Lyssnare hort(*prov.proc);
    const auto fore = prov.alla();
    EXPECT_EQ(tryck(p, trigOut(6), kHoger), &p);
    // The menu opens without blocking the press: mouseDown has already returned while the menu is
    // still up.
    EXPECT_EQ(menyer(), 1);
    PopupMenu::dismissAllActiveMenus();
    // Closing needs the message loop. The round limit makes a menu that will not close fail the
    // check below instead of hanging the run.
    for (int i = 0; i < 100 && menyer() > 0; ++i)
        bild::pumpa(5);
    // Extra time for a late menu callback, so a write made after closing would still reach the
    // log.
    bild::pumpa(20);
    EXPECT_EQ(menyer(), 0);
    EXPECT_TRUE(hort.logg.empty());
    EXPECT_EQ(prov.alla(), fore);
}

TEST(PanelKablar, MenuResultsWriteAsTheTableSays)
{
    struct Fall {
        const char* vad;
        Kablar fore;
        int steg, r, resultat;
        Heltal skrivet;
        Kablar efter;
    };
    // Result 1 writes "reset" before "k"; results 2, 3 and 4 write "k" as 1, 2 and 0, followed by
    // "reset" as 0 only if r is the step. In the last row r is 0 though "reset" is now 4, so
    // result 4 on step 4 clears "k4" and leaves the reset cable in place.
    const Fall fall[] = {
        {"1 on step 6 while step 2 has the reset cable", med({{2, 1}}, 2), 6, 2, 1, {{"reset", 6}, {"k6", 0}},
         med({{2, 1}}, 6)},
        {"1 on a step with a STEP IN cable", med({{6, 1}}), 6, 0, 1, {{"reset", 6}, {"k6", 0}}, med({}, 6)},
        {"2 on the step with the reset cable", med({}, 4), 4, 4, 2, {{"k4", 1}, {"reset", 0}}, med({{4, 1}})},
        {"2 elsewhere", med({}, 9), 4, 9, 2, {{"k4", 1}}, med({{4, 1}}, 9)},
        {"3 on the step with the reset cable", med({{4, 1}}, 4), 4, 4, 3, {{"k4", 2}, {"reset", 0}}, med({{4, 2}})},
        {"3 elsewhere", med({}), 12, 0, 3, {{"k12", 2}}, med({{12, 2}})},
        {"4 on the step with the reset cable", med({{1, 2}}, 1), 1, 1, 4, {{"k1", 0}, {"reset", 0}}, med({})},
        {"4 without a cable still writes", med({}, 3), 5, 3, 4, {{"k5", 0}}, med({}, 3)},
        {"dismissed", med({{5, 1}}, 5), 5, 5, 0, {}, med({{5, 1}}, 5)},
        {"an unknown result", med({{5, 1}}, 5), 5, 5, 5, {}, med({{5, 1}}, 5)},
        // The handler sees "reset" as it was when the menu opened.
        {"reset moved away after opening", med({}, 9), 4, 4, 2, {{"k4", 1}, {"reset", 0}}, med({{4, 1}})},
        {"reset moved here after opening", med({}, 4), 4, 0, 4, {{"k4", 0}}, med({}, 4)},
    };
    panelprov::Prov prov;
    auto& p = prov.bygg();
    p.setVisible(true);
    int hela = 0;
    // The panel takes ownership of the image, and installing it triggers a repaint of its own.
    p.setCachedComponentImage(new Hela(hela));
    for (const auto& f : fall) {
        koppla(prov, f.fore);
        gester::Lyssnare hort(*prov.proc);
        const auto fore = prov.alla();
        // Cleared after the patch is set, so repaints caused by the setup or by installing the
        // image do not count for the row.
        hela = 0;
        // Called directly with the result a closed menu would deliver, so no menu has to be
        // opened.
        TvinnePanel::kabelVal(&p, f.steg - 1, f.r, f.resultat);
        EXPECT_EQ(heltal(hort.skrivningar()), f.skrivet) << f.vad;
        EXPECT_TRUE(lika(lasKablar(prov), f.efter)) << f.vad;
        for (const auto& id : gester::andrade(*prov.proc, fore, prov.alla()))
            EXPECT_TRUE(idn(f.skrivet).count(id)) << f.vad << ": " << id << " changed";
        EXPECT_GE(hela, 1) << f.vad << ": the whole panel repaints in every case";
    }
    // Deletes the counting image while its counter still exists; the panel outlives the local
    // variable it refers to.
    p.setCachedComponentImage(nullptr);
}

TEST(PanelKablar, AMenuThatOutlivesItsEditorChangesNothing)
{
    panelprov::Prov prov;
    koppla(prov, med({{3, 1}}, 3));
    // Declared after prov, so a failed ASSERT that returns early still destroys the editor before
    // its processor.
    std::unique_ptr<AudioProcessorEditor> ed(prov.proc->createEditorIfNeeded());
    auto* fonster = dynamic_cast<TvinneEditor*>(ed.get());
    ASSERT_NE(fonster, nullptr);
    ed->addToDesktop(0);
    ed->setVisible(true);
    auto& p = fonster->frontPanel;
    // Becomes null when the panel is deleted, which happens along with the editor that holds it.
    Component::SafePointer<TvinnePanel> kvar(&p);

    gester::Lyssnare hort(*prov.proc);
    const auto fore = prov.alla();
    p.mouseDown(bild::mus(p, trigOut(3), kHoger));

    // Fatal: without an open menu the rest would pass without testing anything.
    ASSERT_EQ(menyer(), 1);

    // The host closes the editor with the menu still open.
    ed.reset();
    // The call that follows would, with a living panel, write "k3" as 1 and "reset" as 0. The
    // patch has the reset cable on step 3, so the second write would show up as a changed value
    // and not just in the log.
    EXPECT_EQ(kvar.getComponent(), nullptr);
    // A choice delivered now finds no panel.
    TvinnePanel::kabelVal(kvar, 2, 3, 2);
    // The menu closes without a choice; its handler runs with no panel.
    EXPECT_TRUE(PopupMenu::dismissAllActiveMenus());
    for (int i = 0; i < 200 && menyer() > 0; ++i)
        bild::pumpa(5);
    // The handler may run after the menu has left the modal list, so the loop is pumped further
    // before the log is judged.
    bild::pumpa(50);
    EXPECT_EQ(menyer(), 0);
    EXPECT_TRUE(hort.logg.empty());
    EXPECT_EQ(prov.alla(), fore);
}

TEST(PanelKablar, SattIsOneGestureAndIgnoresUnknownIdentifiers)
{
    panelprov::Prov prov;
    auto& p = prov.bygg();
    gester::Lyssnare hort(*prov.proc);
    p.satt("k4", 2);
    p.satt("reset", 0);
    p.satt("reset", 11);
    p.satt("kabel4", 1);
    p.satt("", 1);
    // Five calls but three entries: the two identifiers that name no parameter leave no trace, and
    // the others appear once each, in call order.
    EXPECT_EQ(heltal(hort.skrivningar()), (Heltal{{"k4", 2}, {"reset", 0}, {"reset", 11}}));
}

namespace {

struct Kabel {
    Point<float> a, b;
    Colour c;
};

// The point at t of the cable's curve: control points hang sag below both ends.
Point<float> pa(const Kabel& k, float t)
{
    // The sag grows by 2.5 % of the horizontal distance on top of a fixed 10, so even a cable
    // between jacks straight above each other would hang.
    const float sag = std::abs(k.a.x - k.b.x) * 0.025f + 10.0f;
    const float u = 1.0f - t;
    // Each control point shares its end's x, so the cable leaves both jacks straight down. At t
    // 0.5 the weights are 1/8, 3/8, 3/8 and 1/8, which puts y at the mean of the ends plus three
    // quarters of the sag: 520.5 + 11.42 = 531.92 for the first row.
    const float x = u * u * u * k.a.x + 3 * u * u * t * k.a.x + 3 * u * t * t * k.b.x + t * t * t * k.b.x;
    const float y = u * u * u * k.a.y + 3 * u * u * t * (k.a.y + sag) + 3 * u * t * t * (k.b.y + sag) + t * t * t * k.b.y;
    return {x, y};
}

} // namespace

TEST(PanelKablar, CablesHangFromTheirJacksInTheirColours)
{
    // Four pixels per unit, so offsets such as 1.3 and 2.3 fall on different pixels on either side
    // of the cable's edge.
    constexpr float kSkala = 4.0f;
    struct Fall {
        const char* vad;
        Kablar kablar;
        Kabel kabel;
        Colour plugg;
    };
    const Fall fall[] = {
        {"STEP IN from step 3", med({{3, 1}}), {trigOut(3), kStepIn, VrenColours::cold}, Colour(0xff8b9480)},
        {"START/STOP IN from step 7", med({{7, 2}}), {trigOut(7), kStartStopIn, VrenColours::concrete},
         Colour(0xff9a6941)},
        {"RESET IN from step 12", med({}, 12), {trigOut(12), kResetIn, VrenColours::sodium}, Colour(0xffb1894d)},
    };
    // The example: sag 15.225 below (517, 518) and (308, 523).
    EXPECT_NEAR(pa(fall[0].kabel, 0.5f).y, 520.5f + 0.75f * 15.225f, 1e-3f);

    panelprov::Prov prov;
    auto& p = prov.bygg();
    // The background that later images are compared with, so the starting patch must have no cable
    // at the compared points.
    const Image utan = bild::rita(p, kSkala);
    for (const auto& f : fall) {
        koppla(prov, f.kablar);
        const Image img = bild::rita(p, kSkala);
        const auto& k = f.kabel;
        for (const auto ande : {k.a, k.b}) {
            EXPECT_TRUE(bild::nara(bild::px(img, ande.x, ande.y, kSkala), Colour(0xff111213), 2)) << f.vad;
            // Four to the side is inside the plug's radius of 5.5 but clear of the cable, which
            // covers 1.7 on either side of the centre as it runs down.
            for (const float dx : {-4.0f, 4.0f})
                EXPECT_TRUE(bild::nara(bild::px(img, ande.x + dx, ande.y - 1.0f, kSkala), f.plugg, 2)) << f.vad;
            // The plug is 11 across.
            EXPECT_TRUE(bild::nara(bild::px(img, ande.x, ande.y - 5.0f, kSkala), f.plugg, 4)) << f.vad;
        }
        // 6.5 above the centre is outside the plug, so the pixel must equal the background
        // exactly, without tolerance.
        EXPECT_EQ(bild::px(img, k.a.x, k.a.y - 6.5f, kSkala), bild::px(utan, k.a.x, k.a.y - 6.5f, kSkala)) << f.vad;
        for (const float t : {0.25f, 0.5f, 0.75f}) {
            const auto q = pa(k, t);
            EXPECT_TRUE(bild::nara(bild::px(img, q.x, q.y, kSkala), k.c, 3)) << f.vad << " t " << t;
        }
        // At the middle the cable runs almost level: 3.4 wide, its shadow 5 wide and 3 lower.
        const auto mitt = pa(k, 0.5f);
        // Both lambdas read the same spot, dy below the middle of the cable: this one without
        // cables, the next one with them.
        auto fore = [&](float dy) { return bild::px(utan, mitt.x, mitt.y + dy, kSkala); };
        auto nu = [&](float dy) { return bild::px(img, mitt.x, mitt.y + dy, kSkala); };
        EXPECT_TRUE(bild::nara(nu(1.3f), k.c, 3)) << f.vad;
        EXPECT_EQ(nu(-2.3f), fore(-2.3f)) << f.vad << ": above the cable";
        // The cable ends 1.7 below its middle and the shadow covers 0.5 to 5.5, so 2.5 and 4.5 see
        // shadow alone and 6.2 sees neither. Alpha 0x59 is about 35 % black: a background channel
        // of 100 becomes about 65.
        for (const float dy : {2.5f, 4.5f})
            EXPECT_TRUE(bild::nara(nu(dy), fore(dy).overlaidWith(Colour(0x59000000)), 2)) << f.vad << " shadow " << dy;
        EXPECT_EQ(nu(6.2f), fore(6.2f)) << f.vad << ": below the shadow";
        koppla(prov, med({}));
    }

    // The reset cable lies over the other cable of its jack.
    koppla(prov, med({{3, 1}}, 3));
    // Both cables start at TRIG OUT 3, so its plug shows which was drawn last. At STEP IN there is
    // one plug, and it keeps its own colour.
    const Image bada = bild::rita(p, kSkala);
    const auto a = trigOut(3);
    EXPECT_TRUE(bild::nara(bild::px(bada, a.x + 4.0f, a.y - 1.0f, kSkala), Colour(0xffb1894d), 2));
    EXPECT_TRUE(bild::nara(bild::px(bada, kStepIn.x + 4.0f, kStepIn.y - 1.0f, kSkala), Colour(0xff8b9480), 2));

    // Neither the deep panel nor the about card shows a cable; the card lets the plate show
    // through, so its pixels are compared where the cables would run.
    for (Component* c : {static_cast<Component*>(&p.deepPanel), static_cast<Component*>(&p.aboutOverlay)}) {
        c->setVisible(true);
        // The reference is drawn with the cover already up, so cables are the only thing that can
        // differ between the two images.
        koppla(prov, med({}));
        const Image tom = bild::rita(p, kSkala);
        // All three cables of the table at once, so every curve in fall has a cable that would
        // show if it were drawn.
        koppla(prov, med({{3, 1}, {7, 2}}, 12));
        const Image img = bild::rita(p, kSkala);
        for (const auto& f : fall)
            for (const float t : {0.5f, 0.75f}) {
                const auto q = pa(f.kabel, t);
                EXPECT_EQ(bild::px(img, q.x, q.y, kSkala), bild::px(tom, q.x, q.y, kSkala)) << c->getComponentID();
            }
        // Hidden again so that the next cover is tested on its own.
        c->setVisible(false);
    }
}
