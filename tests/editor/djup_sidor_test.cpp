// The deep settings pages as built: which setting stands in which cell with which caption and
// kind of control, found by moving each control and seeing which parameter follows; the value
// lists in both languages; the rebuild on a language change; the order things are deleted in;
// the patch page's cables; the memory page's store, recall and status line.

#include <map>
#include <set>

#include "plugin/deepspec.h"
#include "tests/editor/panelprov.h"

using namespace juce;

namespace {

// The test takes the deep settings to stand in one unbroken run, so setting i is parameter 139 +
// i: setting 0 is 139 and setting 180 is 319. A parameter inserted before or inside that run
// shifts the sums that use this number.
constexpr int kDeepForsta = 139; // parameter index of "tv2_0"

// Where the pages put a deep setting, as the layout gives it.
struct Plats {
    // Coordinates are the panel's own, and the cell is the full one: the bounds tests take 4
    // pixels off each side. The prefixes hold only what stands before the setting's own name, in
    // each language.
    int sida;
    Rectangle<int> cell;
    String prefixSv, prefixEn;
};

std::map<int, Plats> platser()
{
    // The ranges below overlap nowhere and together cover 0 to 180, which the first test checks by
    // the size of 181.
    std::map<int, Plats> m;
    // An empty English prefix falls back to the Swedish one, so only captions that differ need
    // both. ASSERT_EQ needs a function returning void, which the lambda is and platser() is not; a
    // failure leaves the lambda only, and the map is still returned without that entry.
    auto satt = [&m](int i, int sida, Rectangle<int> r, String sv = {}, String en = {}) {
        ASSERT_EQ(m.count(i), 0u) << i;
        m[i] = {sida, r, sv, en.isEmpty() ? sv : en};
    };
    // Twelve columns by five rows, numbered from 1 along each row: k = 13 is setting 47, column 1,
    // row 1, at (125, 190) with the prefix "2 ".
    for (int k = 0; k < 60; ++k)
        satt(34 + k, 0, {21 + 104 * (k % 12), 62 + 128 * (k / 12), 104, 128}, String(k % 12 + 1) + " ");
    // Six columns. The last of the sixteen, i = 15, falls in column 3 of row 2 at (645, 434), and
    // settings 32 and 33 carry that row on in columns 4 and 5.
    for (int i = 0; i < 16; ++i)
        satt(i, 1, {21 + 208 * (i % 6), 62 + 186 * (i / 6), 208, 186});
    satt(32, 1, {853, 434, 208, 186});
    satt(33, 1, {1061, 434, 208, 186});
    // Five columns fill x up to 21 + 5 * 208 = 1061, where settings 21 and 22 take the sixth
    // column with taller cells of their own.
    for (int k = 0; k < 30; ++k)
        satt(148 + k, 2, {21 + 208 * (k % 5), 62 + 108 * (k / 5), 208, 108});
    satt(21, 2, {1061, 62, 208, 156});
    satt(22, 2, {1061, 218, 208, 156});
    for (int i = 16; i <= 20; ++i)
        satt(i, 3, {21 + 249 * (i - 16), 62, 249, 154});
    // These captions count from 0 and not from 1 as on page 0, so setting 94 begins with "0 " and
    // setting 105 with "11 ".
    for (int k = 0; k < 24; ++k)
        satt(94 + k, 3, {21 + 104 * (k % 12), 260 + 164 * (k / 12), 104, 164}, String(k % 12) + " ");
    for (int i = 26; i <= 31; ++i)
        satt(i, 4, {21 + 208 * (i - 26), 62, 208, 156});
    for (int f = 0; f < 8; ++f)
        satt(134 + f, 4, {21 + 156 * f, 235, 156, 105}, String(f + 1) + " ");
    // The column picks the letter: k = 6 is setting 124, column 2, row 1, at (437, 182) with the
    // prefix "C ". The fifth and sixth columns are filled by the loop after this one.
    for (int k = 0; k < 16; ++k)
        satt(118 + k, 5, {21 + 208 * (k % 4), 62 + 120 * (k / 4), 208, 120}, String::charToString("ABCM"[k % 4]) + " ");
    for (int j = 0; j < 3; ++j) {
        satt(23 + j, 5, {853, 62 + 120 * j, 208, 120});
        satt(178 + j, 5, {1061, 62 + 120 * j, 208, 120});
    }
    const char* avsnitt[6][2] = {{"INTRO", "INTRO"}, {"UPPBYGGNAD", "BUILD"}, {"DROP", "DROP"},
                                 {"BREAK", "BREAK"}, {"LYFT", "LIFT"},        {"OUTRO", "OUTRO"}};
    // Three columns by two rows, with two spaces after the section name: e = 4 is setting 146 at
    // (437, 375), "LYFT  " in Swedish and "LIFT  " in English.
    for (int e = 0; e < 6; ++e)
        satt(142 + e, 6, {21 + 416 * (e % 3), 220 + 155 * (e / 3), 416, 155}, String(avsnitt[e][0]) + "  ",
             String(avsnitt[e][1]) + "  ");
    return m;
}

// The value names the panel shows in Swedish where they are its own.
const char* svenskLista(int i)
{
    if (i == 0)
        return "Framåt|Bakåt|Pendel|Slump|Vandring";
    if (i == 16)
        return "Kromatisk|Moll|Dur|Pentatonisk|Frygisk|Dorisk|Harm. moll|Hirajoshi|Hijaz|Helton|Egen";
    if (i == 18)
        return "Av|Kvint|Moll|Dur|Moll 7|Dur maj7|Sus 4";
    if (i == 25)
        return "Av|A|B|C";
    if (i >= 142 && i <= 147)
        return "Klassisk|Spela|Gles|Bygg|Studs|Halvfart|Tyst";
    // Thirty settings in groups of five, one list per place in the group: setting 151 gives k = 3,
    // the fourth list, and setting 152 gives k = 4, which has none.
    if (i >= 148 && i <= 177) {
        const char* f[4] = {"AV|A|B|C|A+B|LFO 1|LFO 2|Brus|Gate|Udda|Ramp", "AV|A|B|C|A+B|LFO 1|LFO 2|Brus|Gate|Udda|Ramp",
                            "Dämpare|Mixer|Invertera|Glid|Jämför|OCH|ELLER|XOR|S+H|Växel|Kvantisera|Dela|"
                            "Multiplicera|Chans|Slump",
                            "AV|Ton|Anslag|Chans|Studs|Klocka|Pulsbredd|CC A|CC B"};
        const int k = (i - 148) % 5;
        return k < 4 ? f[k] : nullptr;
    }
    return nullptr;
}

Rectangle<int> inset(Rectangle<int> c)
{
    // Takes 4 pixels off each side; jmax keeps a cell narrower or lower than 8 from getting a
    // negative size.
    return {c.getX() + 4, c.getY() + 4, jmax(0, c.getWidth() - 8), jmax(0, c.getHeight() - 8)};
}

// Moves a control of the page and gives the index of the one parameter that followed, -1 for
// none, -2 for more than one.
int bunden(panelprov::Prov& prov, Component& c)
{
    const auto fore = prov.alla();
    // Each branch must land on a value other than the present one, or a bound control would look
    // unbound: a slider goes to its maximum unless it is there already, a list to its first item
    // or from there to its last. The synchronous notice lets the attachment write the parameter
    // before the second snapshot.
    if (auto* s = dynamic_cast<Slider*>(&c))
        s->setValue(s->getValue() >= s->getMaximum() ? s->getMinimum() : s->getMaximum(), sendNotificationSync);
    else if (auto* box = dynamic_cast<ComboBox*>(&c))
        box->setSelectedItemIndex(box->getSelectedItemIndex() == 0 ? box->getNumItems() - 1 : 0, sendNotificationSync);
    else if (auto* b = dynamic_cast<Button*>(&c)) {
        if (!b->getClickingTogglesState())
            return -1; // the memory page's buttons act, see below
        b->setToggleState(!b->getToggleState(), sendNotificationSync);
    } else
        return -1;
    const auto efter = prov.alla();
    int funnen = -1;
    // The first difference stores its index, and a second one turns the result into -2, where it
    // stays however many more follow.
    for (size_t i = 0; i < fore.size(); ++i)
        if (fore[i] != efter[i])
            funnen = funnen == -1 ? int(i) : -2;
    return funnen;
}

// triggerClick only posts the click, so the message loop must run before the handler does. The
// wait ends as soon as klart holds and after 200 rounds at the latest; it reports nothing when it
// gives up, so the caller's own checks must catch that.
void klicka(Button& b, const std::function<bool()>& klart)
{
    b.triggerClick();
    for (int i = 0; i < 200 && !klart(); ++i)
        bild::pumpa(2);
}

// Null when the component is of another type or the pointer itself is null, so the tests can both
// search with it and assert on it.
template <typename T>
T* som(Component* c)
{
    return dynamic_cast<T*>(c);
}

} // namespace

// Works from the controls back to the table: each one is moved, the parameter that follows names
// the setting, and the setting gives the expected cell, caption and kind. Two controls with
// swapped bindings are therefore caught even if both look right.
TEST(DjupSidor, EveryDeepSettingOnceInItsCellWithItsCaptionAndControlInBothLanguages)
{
    const auto plats = platser();
    ASSERT_EQ(plats.size(), 181u);
    for (const bool en : {false, true}) {
        SCOPED_TRACE(en ? "English" : "Swedish");
        panelprov::Prov prov;
        auto& p = prov.bygg();
        bild::Sprak sprak(en);
        auto& d = p.deepPanel;
        // Found by its ID, since it lies outside the run of deep settings and has no fixed index
        // here.
        const int navIndex = [&] {
            auto& alla = prov.proc->getParameters();
            for (int i = 0; i < alla.size(); ++i)
                if (auto* r = dynamic_cast<RangedAudioParameter*>(alla[i]); r != nullptr && r->getParameterID() == "nav")
                    return i;
            return -1;
        }();
        ASSERT_GE(navIndex, 0);

        std::map<int, int> sett; // parameter index -> page
        for (int sida = 0; sida < 7; ++sida) {
            d.show(sida);
            EXPECT_EQ(d.page, sida);
            // An index loop, because a control's caption is looked up as the component before it.
            for (int n = 0; n < d.comps.size(); ++n) {
                Component& c = *d.comps[n];
                EXPECT_EQ(c.getParentComponent(), &d);
                EXPECT_TRUE(c.isVisible());
                const int idx = bunden(prov, c);
                ASSERT_NE(idx, -2) << "page " << sida << " component " << n << " moves more than one parameter";
                // Captions, free text and the memory page's push buttons bind nothing and are
                // passed over here.
                if (idx < 0)
                    continue;
                EXPECT_EQ(sett.count(idx), 0u) << "parameter " << idx << " again on page " << sida;
                sett[idx] = sida;
                // This button is no deep setting and has no entry in the table, so it is checked
                // on its own and must be passed over before the range check below, which it would
                // fail.
                if (idx == navIndex) {
                    auto* b = som<TextButton>(&c);
                    ASSERT_NE(b, nullptr);
                    EXPECT_EQ(sida, 6);
                    EXPECT_EQ(b->getBounds(), Rectangle<int>(394, 114, 502, 44));
                    EXPECT_EQ(b->getButtonText(), "NAV  /  NAV1");
                    continue;
                }
                const int i = idx - kDeepForsta;
                ASSERT_TRUE(i >= 0 && i <= 180) << "page " << sida << " binds parameter " << idx;
                SCOPED_TRACE("setting " + std::to_string(i));
                const auto& pl = plats.at(i);
                EXPECT_EQ(pl.sida, sida);
                const auto rad = tvinne::spec(i);
                const Rectangle<int> cell = pl.cell;
                const int x = cell.getX(), y = cell.getY(), w = cell.getWidth(), h = cell.getHeight();
                // The caption takes the top 28 pixels of the cell, and the control gets what is
                // left.
                const int hL = jmin(h, 28);

                // The caption comes just before its control.
                ASSERT_GT(n, 0);
                auto* rubrik = som<Label>(d.comps[n - 1]);
                ASSERT_NE(rubrik, nullptr);
                EXPECT_EQ(rubrik->getBounds(), inset({x, y, w, hL}));
                EXPECT_EQ(rubrik->getText(), (en ? pl.prefixEn : pl.prefixSv) + String::fromUTF8(en ? rad.en : rad.sv));
                EXPECT_EQ(rubrik->getJustificationType(), Justification(Justification::centred));
                EXPECT_EQ(rubrik->findColour(Label::textColourId), Colour(0xffe6c997));

                // Centres a strip of 38, a control 30 high with 4 above and below, in the space
                // under the caption. For y = 62 and h = 128 this gives 62 + 28 + 31 + 4 = 125, so
                // the control ends at 155 with 35 pixels free on either side of it.
                const int mitt = y + hL + (h - hL - 38) / 2 + 4;
                if (rad.items != nullptr) {
                    auto* box = som<ComboBox>(&c);
                    ASSERT_NE(box, nullptr);
                    EXPECT_EQ(box->getBounds(), Rectangle<int>(x + 4, mitt, w - 8, 30));
                    const char* lista = !en && svenskLista(i) != nullptr ? svenskLista(i) : rad.items;
                    const auto namn = StringArray::fromTokens(String::fromUTF8(lista), "|", "");
                    // One item per value from min to max. Item IDs begin at 1 because a ComboBox
                    // uses 0 for no selection, so value v has the ID v - min + 1.
                    ASSERT_EQ(box->getNumItems(), rad.max - rad.min + 1);
                    for (int k = 0; k < box->getNumItems(); ++k) {
                        EXPECT_EQ(box->getItemId(k), k + 1);
                        EXPECT_EQ(box->getItemText(k), namn[k]);
                    }
                } else if (rad.min == 0 && rad.max == 1) {
                    auto* b = som<TextButton>(&c);
                    ASSERT_NE(b, nullptr);
                    // 74 wide plus the inset of 4 on both sides makes 82, centred in the cell:
                    // with w = 208 the button starts at x + 67.
                    EXPECT_EQ(b->getBounds(), Rectangle<int>(x + (w - 82) / 2 + 4, mitt, 74, 30));
                    EXPECT_EQ(b->getButtonText(), String::fromUTF8(en ? "ON" : "PÅ"));
                } else {
                    auto* s = som<Slider>(&c);
                    ASSERT_NE(s, nullptr);
                    // A knob fills all the space under the caption: in a cell of 104 by 128 it is
                    // 96 wide and 92 high, text box included.
                    EXPECT_EQ(s->getBounds(), Rectangle<int>(x + 4, y + hL + 4, w - 8, h - hL - 8));
                    EXPECT_EQ(s->getSliderStyle(), Slider::RotaryHorizontalVerticalDrag);
                    EXPECT_EQ(s->getTextBoxPosition(), Slider::TextBoxBelow);
                    EXPECT_EQ(s->getTextBoxWidth(), 72);
                    EXPECT_EQ(s->getTextBoxHeight(), 18);
                    EXPECT_TRUE(s->isTextBoxEditable());
                    EXPECT_EQ(s->findColour(Slider::rotarySliderFillColourId), Colour(0xffebb765));
                    EXPECT_EQ(s->getMinimum(), double(rad.min));
                    EXPECT_EQ(s->getMaximum(), double(rad.max));
                }
            }
        }
        // The other direction: the loops above only see controls that exist, so a setting left out
        // of every page shows up here. The total of 182 is the 181 settings and the nav button.
        for (int i = 0; i <= 180; ++i)
            EXPECT_EQ(sett.count(kDeepForsta + i), 1u) << "setting " << i << " on no page";
        EXPECT_EQ(sett.size(), 182u);
        EXPECT_EQ(sett[navIndex], 6);
    }
}

// Spot checks against figures written out by hand, so that a mistake made alike in platser() and
// in the layout does not pass unseen.
TEST(DjupSidor, CellsAndCaptionsAtTheGivenFigures)
{
    panelprov::Prov prov;
    auto& d = prov.bygg().deepPanel;
    struct Fall {
        int sida;
        const char* text;
        Rectangle<int> ruta;
    };
    // Each caption's label, inset by 4 from its cell or its rectangle.
    const Fall fall[] = {
        {0, "12 Kanal", {1169, 578, 96, 20}},     // setting 93 in (1165, 574, 104, 128)
        {0, "1 Chans", {25, 66, 96, 20}},
        {3, "11 Cent", {1169, 428, 96, 20}},      // setting 117 in (1165, 424, 104, 164)
        {3, "0 Egen", {25, 264, 96, 20}},
        {5, "M NRPN", {649, 426, 200, 20}},       // setting 133 in (645, 422, 208, 120)
        {6, "OUTRO  NAV", {857, 379, 408, 20}},   // setting 147 in (853, 375, 416, 155)
        {6, "UPPBYGGNAD  NAV", {441, 224, 408, 20}},
        {4, "8 Kedja", {1117, 239, 148, 20}},
        {5, "Rutnät kräver SYNK + FÖLJ DAW", {849, 439, 406, 60}},
        {6, "NAV1 saknar projekt-ID och tonart. Välj tonart under SKALA.", {54, 579, 1182, 38}},
    };
    for (const auto& f : fall) {
        d.show(f.sida);
        // Counting the hits makes a missing text fail, which a bounds check inside the loop alone
        // would not, and a text shown twice as well.
        int hittade = 0;
        for (auto* c : d.comps)
            if (auto* l = som<Label>(c); l != nullptr && l->getText() == String::fromUTF8(f.text)) {
                ++hittade;
                EXPECT_EQ(l->getBounds(), f.ruta) << f.text;
            }
        EXPECT_EQ(hittade, 1) << f.text;
    }

    // A 104-pixel cell: the ON toggle at x + 15, the knob 96 wide.
    d.show(0);
    for (auto* c : d.comps) {
        if (auto* b = som<TextButton>(c)) {
            // Taking off the left margin of 21 and the whole columns leaves the place within the
            // cell: in the last column 1180 - 21 = 1159, and 1159 % 104 = 15.
            EXPECT_EQ((b->getX() - 21) % 104, 15);
        }
        if (auto* s = som<Slider>(c)) {
            EXPECT_EQ(s->getWidth(), 96);
        }
    }

    bild::Sprak en(true);
    d.show(5);
    d.show(6);
    bool fanns = false;
    for (auto* c : d.comps)
        if (auto* l = som<Label>(c))
            fanns |= l->getText() == "NAV1 has no project ID or key. Set the tonic under SCALE.";
    EXPECT_TRUE(fanns);
}

TEST(DjupSidor, LanguageChangeRebuildsThePageFromTheParameters)
{
    panelprov::Prov prov;
    auto& p = prov.bygg();
    auto& d = p.deepPanel;
    // Set before the page is built, so the controls must fetch their first values from the
    // parameters.
    prov.satt("tv2_0", 2.0f);
    prov.satt("tv2_1", 40.0f);
    d.show(1);
    // Gives the first list and the first knob of the page, here settings 0 and 1. It must be
    // called again after each rebuild, since the old components are then deleted and earlier
    // pointers dangle.
    auto fynd = [&d]() {
        std::pair<ComboBox*, Slider*> r{};
        for (auto* c : d.comps) {
            if (r.first == nullptr)
                r.first = som<ComboBox>(c);
            if (r.second == nullptr)
                r.second = som<Slider>(c);
        }
        return r;
    };
    auto [riktning, tyngd] = fynd();
    ASSERT_NE(riktning, nullptr);
    EXPECT_EQ(riktning->getText(), "Pendel");
    EXPECT_EQ(tyngd->getValue(), 40.0);
    EXPECT_EQ(som<Label>(d.comps[0])->getText(), "Riktning");
    // A choice the parameter never took does not survive the rebuild.
    riktning->setSelectedId(5, dontSendNotification);
    EXPECT_EQ(prov.varde("tv2_0"), 2.0f);

    // Calling the handler directly runs it at once, so no message loop is needed before the
    // checks.
    p.languageButton.onClick();
    EXPECT_EQ(d.page, 1);
    EXPECT_EQ(som<Label>(d.comps[0])->getText(), "Direction");
    auto [direction, swing] = fynd();
    ASSERT_NE(direction, nullptr);
    EXPECT_EQ(direction->getSelectedId(), 3);
    EXPECT_EQ(direction->getText(), "Pendulum");
    EXPECT_EQ(swing->getValue(), 40.0);
    EXPECT_EQ(prov.varde("tv2_0"), 2.0f);
    EXPECT_EQ(prov.varde("tv2_1"), 40.0f);
    for (auto* c : d.comps) {
        if (auto* b = som<TextButton>(c)) {
            EXPECT_EQ(b->getButtonText(), "ON");
        }
    }

    p.languageButton.onClick();
    EXPECT_EQ(som<Label>(d.comps[0])->getText(), "Riktning");
    EXPECT_EQ(fynd().first->getText(), "Pendel");
}

namespace {

// Notes the order components go in, and what the deep panel still holds when the first goes.
struct Vittne : ComponentListener {
    std::vector<Component*> ordning;
    std::function<void()> forst;
    void componentBeingDeleted(Component& c) override
    {
        // The empty list marks the first deletion, so this test must come before the push_back.
        if (ordning.empty() && forst)
            forst();
        ordning.push_back(&c);
    }
};

} // namespace

// An attachment refers to its control and unregisters from it when destroyed, so a control deleted
// first would leave it reaching into freed memory. This is why the attachments must all be gone
// when the first component goes.
TEST(DjupSidor, AttachmentsGoBeforeTheControlsAndTheControlsLastToFirst)
{
    panelprov::Prov prov;
    auto& d = prov.bygg().deepPanel;
    for (const int sida : {1, 5, 6}) {
        d.show(sida);
        // With nothing attached, the later check for 0 would hold without proving anything.
        ASSERT_GT(d.sliderAttachments.size() + d.buttonAttachments.size(), 0);
        Vittne v;
        std::vector<Component*> vantad;
        for (int n = d.comps.size(); --n >= 0;) {
            vantad.push_back(d.comps[n]);
            d.comps[n]->addComponentListener(&v);
        }
        // Starting at -1 tells a callback that never ran from one that found no attachments left.
        int kvar = -1;
        v.forst = [&] { kvar = d.sliderAttachments.size() + d.comboAttachments.size() + d.buttonAttachments.size(); };
        // Any other page forces the rebuild; page 6 is the last, so it turns to page 0.
        d.show(sida == 6 ? 0 : sida + 1);
        EXPECT_EQ(kvar, 0) << sida;
        EXPECT_EQ(v.ordning, vantad) << sida;
    }

    // The panel going away: the same, then the tabs.
    d.show(1);
    Vittne v;
    std::vector<Component*> sidans;
    for (int n = d.comps.size(); --n >= 0;) {
        sidans.push_back(d.comps[n]);
        d.comps[n]->addComponentListener(&v);
    }
    for (auto& t : d.tabs)
        t.addComponentListener(&v);
    int kvar = -1;
    v.forst = [&] { kvar = d.sliderAttachments.size() + d.comboAttachments.size() + d.buttonAttachments.size(); };
    prov.panel.reset();
    EXPECT_EQ(kvar, 0);
    // The seven extra entries are the tabs. The size is asserted first, since std::equal reads as
    // many entries from the record as the page had components. The order among the tabs is left
    // open.
    ASSERT_EQ(v.ordning.size(), sidans.size() + 7);
    EXPECT_TRUE(std::equal(sidans.begin(), sidans.end(), v.ordning.begin()));
}

TEST(DjupSidor, PatchPageDrawsACableAcrossEveryModuleWhoseOutputIsSet)
{
    panelprov::Prov prov;
    auto& d = prov.bygg().deepPanel;
    // Calls the panel's own paint and so leaves out its child components; moving knobs and lists
    // cannot disturb the comparison of images.
    auto yta = [&d] { return bild::rita(1290, 730, 1.0f, [&d](Graphics& g) { d.paint(g); }); };
    d.show(2);
    // The reference picture without cables, taken before any output is set; it depends on the
    // outputs being off from the start.
    const Image tom = yta();
    for (int modul = 0; modul < 6; ++modul) {
        SCOPED_TRACE("module " + std::to_string(modul));
        // Setting 151 + 5 * m is the output choice in module m's row, 0 meaning off. The module
        // under test gets 1 to 6 in turn, so different outputs are tried, and the others are
        // cleared of what the last round left.
        for (int m = 0; m < 6; ++m)
            prov.satt("tv2_" + String(151 + 5 * m), m == modul ? float(1 + modul % 8) : 0.0f);
        const Colour farg = Colour::fromHSV(float(modul) / 6.0f, 0.58f, 0.87f, 1.0f);
        const Image img = yta();
        // Follows the row height of 108 on this page: module 2 has its cable ends at y = 361.
        const float y = 145.0f + 108.0f * float(modul);
        // The dots of diameter 10 on the ends, and the 3-pixel stroke at the curve's lowest
        // point, halfway: pixels just inside their edges are the cable's, those just outside not.
        struct Prob {
            float x, dy;
            bool pa;
        };
        // The dots reach from 125 to 135 and from 745 to 755. Halfway the curve hangs 24 below its
        // ends, and the stroke covers 22.5 to 25.5, so 23 and 24 are inside while 21 and 26 are
        // outside.
        const Prob prob[] = {
            {130, 0, true},   {130, 4, true},   {130, -5, true},  {130, 5, false}, {130, -6, false},
            {125, 0, true},   {124, 0, false},  {750, 0, true},   {754, 0, true},  {755, 0, false},
            {745, 0, true},   {743, 3, false},  {750, 4, true},   {750, 5, false}, {440, 23, true},
            {440, 24, true},  {440, 21, false}, {440, 26, false},
        };
        for (const auto& q : prob) {
            const Colour c = bild::px(img, q.x, y + q.dy);
            // The limits differ on purpose: a cable pixel must lie within 24 of the colour and an
            // outside one further off than 60, so a half-blended pixel passes as neither.
            if (q.pa) {
                EXPECT_TRUE(bild::nara(c, farg, 24)) << q.x << ", " << q.dy;
            } else {
                EXPECT_FALSE(bild::nara(c, farg, 60)) << q.x << ", " << q.dy;
            }
        }
        for (int m = 0; m < 6; ++m) {
            if (m != modul) {
                EXPECT_FALSE(bild::nara(bild::px(img, 440.0f, 145.0f + 108.0f * float(m) + 24.0f), farg, 20)) << m;
            }
        }
        // The box around all changed pixels shows that nothing is drawn beyond the cable: the dots
        // set its left, right and top edges, the hanging stroke its bottom.
        const auto box = bild::skillnad(tom, img);
        EXPECT_NEAR(box.getX(), 125, 1);
        EXPECT_NEAR(box.getRight(), 755, 1);
        EXPECT_NEAR(box.getY(), y - 5.0f, 1);
        EXPECT_NEAR(box.getBottom(), y + 25.5f, 1.5);

        // Only the patch page draws them.
        d.show(1);
        // The picture must equal the reference taken on page 2, so the painted background has to
        // be the same on both pages.
        EXPECT_EQ(bild::olika(tom, yta(), tom.getBounds(), 2), 0);
        d.show(2);
    }
    // Module 3 alone: exactly one cable, from (130, 469) to (750, 469).
    for (int m = 0; m < 6; ++m)
        prov.satt("tv2_" + String(151 + 5 * m), m == 3 ? 2.0f : 0.0f);
    // The centre is (125 + 755) / 2 = 440 and the top 469 - 5 = 464; a cable in a higher row would
    // pull the top up.
    const auto box = bild::skillnad(tom, yta());
    EXPECT_NEAR(box.getCentreX(), 440, 1);
    EXPECT_NEAR(box.getY(), 464, 1);
}

TEST(DjupSidor, MemoryPageStoresTheStepsBeforeTheResetStepAndRecallsThem)
{
    panelprov::Prov prov;
    auto& p = prov.bygg();
    auto& d = p.deepPanel;
    d.show(4);
    const auto& mem = prov.proc->performance.memory;

    // Chain-slot cell, store, recall, slot after slot, after the six cells of the first row.
    std::array<TextButton*, 8> spara{}, hamta{};
    for (int f = 0; f < 8; ++f) {
        // The first six cells give 12 components, a caption and a control each. Every slot then
        // adds four: caption, list, store and recall. Slot H thus starts at 12 + 28 = 40.
        const int n = 12 + 4 * f;
        ASSERT_LT(n + 3, d.comps.size());
        EXPECT_NE(som<ComboBox>(d.comps[n + 1]), nullptr);
        spara[size_t(f)] = som<TextButton>(d.comps[n + 2]);
        hamta[size_t(f)] = som<TextButton>(d.comps[n + 3]);
        ASSERT_NE(spara[size_t(f)], nullptr);
        ASSERT_NE(hamta[size_t(f)], nullptr);
        const String bokstav = String::charToString(juce_wchar('A' + f));
        EXPECT_EQ(spara[size_t(f)]->getButtonText(), "Spara " + bokstav);
        EXPECT_EQ(hamta[size_t(f)]->getButtonText(), bokstav + " > PANEL");
        EXPECT_EQ(spara[size_t(f)]->getBounds(), Rectangle<int>(25 + 156 * f, 389, 148, 44));
        EXPECT_EQ(hamta[size_t(f)]->getBounds(), Rectangle<int>(25 + 156 * f, 441, 148, 44));
    }
    EXPECT_EQ(spara[7]->getBounds(), Rectangle<int>(1117, 389, 148, 44));
    ASSERT_NE(d.status, nullptr);
    // The status label is owned by the page's component list like the rest; d.status only points
    // at it.
    EXPECT_EQ(d.status, d.comps.getLast());
    EXPECT_EQ(d.status->getBounds(), Rectangle<int>(24, 544, 1242, 37));
    EXPECT_TRUE(d.status->getText().isEmpty());

    // The reset step r plays the steps before it; none, or the first, all twelve.
    const std::pair<int, int> fall[] = {{0, 12}, {1, 12}, {5, 4}, {12, 11}, {2, 1}};
    for (size_t f = 0; f < std::size(fall); ++f) {
        prov.satt("reset", float(fall[f].first));
        // Each slot gets another value, 0.125 up to 0.625, so a recall from the wrong slot shows
        // in a1.
        prov.satt("a1", 0.125f * float(f + 1));
        // A length of 0 means an empty slot, so any other length tells that the store has been
        // carried out.
        klicka(*spara[f], [&] { return mem[f].length.load() != 0; });
        EXPECT_EQ(mem[f].length.load(), fall[f].second) << "reset " << fall[f].first;
    }
    // Recall brings a slot's steps back onto the panel, each slot its own.
    const float a1 = prov.varde("a1");
    // The panel still holds the value stored last, in slot E, so both recalls here must change a1.
    // The wait asks for the slot's own value, which keeps the second round from ending on what
    // slot C brought back.
    for (const size_t f : {size_t(2), size_t(0)}) {
        klicka(*hamta[f], [&] { return prov.varde("a1") != a1 && prov.varde("a1") == mem[f].values[0].load(); });
        EXPECT_EQ(prov.varde("a1"), mem[f].values[0].load()) << f;
        // Reset 0 and 1 are both stored as length 12, so a recall can only give back one of them,
        // 0. For the two slots used the expected values are 5 and 0.
        EXPECT_EQ(prov.varde("reset"), float(fall[f].first == 1 ? 0 : fall[f].first)) << f;
    }
    // An empty slot changes nothing.
    const auto fore = prov.alla();
    hamta[7]->triggerClick();
    // There is no change to wait for here, so the loop runs for a fixed time to give a wrong
    // recall the chance to show.
    bild::pumpa(30);
    EXPECT_EQ(prov.alla(), fore);

    bild::Sprak en(true);
    // Showing the page already on view must still build it anew in the new language. The buttons
    // are fetched from the list again because those held in spara and hamta are gone.
    d.show(4);
    EXPECT_EQ(som<TextButton>(d.comps[12 + 4 * 7 + 2])->getButtonText(), "Store H");
    EXPECT_EQ(som<TextButton>(d.comps[12 + 4 * 7 + 3])->getButtonText(), "H > PANEL");
}

TEST(DjupSidor, StatusLineShowsTheMemoryPlayingAndTheLastLearnedController)
{
    panelprov::Prov prov;
    auto& p = prov.bygg();
    auto& d = p.deepPanel;
    for (int sida : {0, 1, 2, 3, 6}) {
        d.show(sida);
        EXPECT_EQ(d.status, nullptr) << sida;
    }
    d.show(4);
    d.setVisible(true);
    // The text is written by the timer callback, so changed values show only after the next call;
    // calling it by hand spares the test a wait.
    p.timerCallback();
    EXPECT_EQ(d.status->getText(), "LIVE  0     /     CC  -1");
    prov.proc->performance.uiMemory = 3;
    prov.proc->uiLearnedCc = 74;
    p.timerCallback();
    EXPECT_EQ(d.status->getText(), "LIVE  3     /     CC  74");

    bild::Sprak en(true);
    d.show(4);
    // The rebuild has put in a new, empty label, which needs a callback before it shows anything.
    // The line reads the same in both languages.
    p.timerCallback();
    EXPECT_EQ(d.status->getText(), "LIVE  3     /     CC  74");
}

TEST(DjupSidor, AControlWhoseParameterIsMissingIsDrawnButChangesNothing)
{
    panelprov::Prov prov;
    auto& d = prov.bygg().deepPanel;
    d.show(1);
    const int fore = d.comps.size();
    // Past the last deep setting the description still answers, with a module row, but no
    // parameter "tv2_" of that number exists.
    d.control(181, {21, 62, 208, 108}, {}); // "Out": a list
    d.control(182, {229, 62, 208, 108}, {}); // "Depth": a knob
    ASSERT_EQ(d.comps.size(), fore + 4);
    EXPECT_EQ(som<Label>(d.comps[fore])->getText(), "Ut");
    auto* box = som<ComboBox>(d.comps[fore + 1]);
    auto* knapp = som<Slider>(d.comps[fore + 3]);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(knapp, nullptr);
    EXPECT_EQ(box->getNumItems(), 9);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(bunden(prov, *box), -1);
    EXPECT_EQ(bunden(prov, *knapp), -1);
    // Page 1 has attached lists and knobs of its own, so a null last entry means that one was
    // added for the missing parameter and not that the array is empty.
    EXPECT_EQ(d.comboAttachments.getLast(), nullptr);
    EXPECT_EQ(d.sliderAttachments.getLast(), nullptr);
    d.show(2); // and they go like the others
    EXPECT_EQ(d.page, 2);
}
