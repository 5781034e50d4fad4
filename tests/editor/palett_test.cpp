// The palette, the look-and-feel's colour table and fonts, and the drawing of buttons and
// combo boxes.

#include "editor/palett.h"
#include "editor/vrenlnf.h"
#include "tests/editor/bild.h"

using namespace juce;

TEST(Palett, TwelveColoursExact)
{
    namespace C = VrenColours;
    const std::pair<Colour, uint32> fall[] = {
        {C::ground, 0xff201f1b}, {C::panel, 0xff45463e},    {C::raised, 0xff373730}, {C::line, 0xff716952},
        {C::line2, 0xffa99471},  {C::text, 0xfff8eed2},     {C::muted, 0xffe3d6ba},  {C::sodium, 0xffefba68},
        {C::sodiumDk, 0xffb98343}, {C::cold, 0xffbcc9ae},   {C::coldDk, 0xff8fa08a}, {C::concrete, 0xffd08e58},
    };
    // The whole ARGB word is compared, so an alpha other than ff fails as well.
    for (const auto& [c, argb] : fall)
        EXPECT_EQ(c.getARGB(), argb) << String::toHexString(argb);
}

TEST(Palett, LookAndFeelSetsTheTwentyThreeColourIds)
{
    const std::pair<int, uint32> fall[] = {
        {ResizableWindow::backgroundColourId, 0xff201f1b},
        {TextButton::buttonColourId, 0xff373730},
        {TextButton::buttonOnColourId, 0xffefba68},
        {TextButton::textColourOffId, 0xfff8eed2},
        {TextButton::textColourOnId, 0xff201f1b},
        {ComboBox::backgroundColourId, 0xff373730},
        {ComboBox::textColourId, 0xfff8eed2},
        {ComboBox::outlineColourId, 0xffa99471},
        {ComboBox::arrowColourId, 0xffefba68},
        {PopupMenu::backgroundColourId, 0xff45463e},
        {PopupMenu::textColourId, 0xfff8eed2},
        {PopupMenu::highlightedBackgroundColourId, 0xffefba68},
        {PopupMenu::highlightedTextColourId, 0xff201f1b},
        {PopupMenu::headerTextColourId, 0xffe3d6ba},
        {Slider::rotarySliderFillColourId, 0xffefba68},
        {Slider::textBoxTextColourId, 0xfff8eed2},
        {Slider::textBoxBackgroundColourId, 0xff373730},
        {Slider::textBoxOutlineColourId, 0xffa99471},
        {Label::textColourId, 0xfff8eed2},
        {ListBox::backgroundColourId, 0xff45463e},
        {ScrollBar::thumbColourId, 0xffa99471},
        {ToggleButton::textColourId, 0xfff8eed2},
        {ToggleButton::tickColourId, 0xffefba68},
    };
    VrenLnF lnf;
    // A plain framework look-and-feel, kept as the reference for colours that the table leaves
    // alone.
    LookAndFeel_V4 v4;
    for (const auto& [id, argb] : fall) {
        EXPECT_EQ(lnf.findColour(id).getARGB(), argb) << String::toHexString(id);
        EXPECT_TRUE(lnf.isColourSpecified(id));
    }
    // Equal lengths catch an entry added to the table without a row here, which the loop above
    // would not notice.
    EXPECT_EQ(std::size(tvinne::palett::kFarger), std::size(fall));
    // A colour the table does not name keeps the framework's.
    EXPECT_EQ(lnf.findColour(TextEditor::backgroundColourId), v4.findColour(TextEditor::backgroundColourId));
}

TEST(Palett, FontsOfButtonsMenusAndComboBoxes)
{
    VrenLnF lnf;
    TextButton b;
    ComboBox box;
    // A button's font is half its height but at most 13: 10 gives 5, 26 gives 13, and 40 gives 13
    // rather than 20. Height 0 gives 0.1, because the framework's Font does not go below that.
    for (const auto& [hojd, vantat] : {std::pair{10, 5.0f}, std::pair{26, 13.0f}, std::pair{40, 13.0f}, std::pair{0, 0.1f}}) {
        const Font f = lnf.getTextButtonFont(b, hojd);
        EXPECT_FLOAT_EQ(f.getHeight(), vantat) << hojd;
        EXPECT_EQ(f.getTypefaceStyle(), "Bold");
    }
    EXPECT_FLOAT_EQ(lnf.getComboBoxFont(box).getHeight(), 13.0f);
    EXPECT_EQ(lnf.getComboBoxFont(box).getTypefaceStyle(), "Bold");
    EXPECT_FLOAT_EQ(lnf.getPopupMenuFont().getHeight(), 14.0f);
    EXPECT_EQ(lnf.getPopupMenuFont().getTypefaceStyle(), "Regular");
    EXPECT_EQ(lnf.getPopupMenuFont().getTypefaceName(), Font::getDefaultSansSerifFontName());
}

namespace {

// One rendering of a text button's background at 4x on the ground colour.
Image knappBild(TextButton& b, Colour bakgrund, bool hover, bool ner, float s = 4.0f)
{
    // Hover and press are handed in as arguments, so every state can be drawn without a mouse or a
    // window. The look-and-feel is called directly and need not be set on the button.
    VrenLnF lnf;
    return bild::rita(b.getWidth(), b.getHeight(), s,
                      [&](Graphics& g) { lnf.drawButtonBackground(g, b, bakgrund, hover, ner); },
                      VrenColours::ground);
}

} // namespace

// Each row draws one state and samples single pixels: the centre for the fill, and two depths
// inside the edge for the outline.
TEST(Palett, ButtonFillAndOutlineFollowToggleHoverAndPress)
{
    namespace C = VrenColours;
    // The on colour is a red found nowhere in the palette, so a toggled button that took its fill
    // from the look-and-feel instead of from the button itself would be seen.
    const Colour bas = C::raised, pa = Colour(0xffd0453a);
    // A toggled button ignores the background it is given and uses its own on colour. Press wins
    // over hover and is not added to it: the fill is lightened by 0.15, not 0.21. The outline of
    // an untoggled button follows hover alone, so a press without hover keeps line2, while a
    // toggled button has its outline in the same colour as its fill.
    struct {
        bool toggle, hover, ner;
        Colour fyll, kant;
    } const fall[] = {
        {false, false, false, bas, C::line2},
        {false, true, false, bild::ljusare(bas, 0.06f), C::sodium.withAlpha(0.6f)},
        {false, true, true, bild::ljusare(bas, 0.15f), C::sodium.withAlpha(0.6f)},
        {false, false, true, bild::ljusare(bas, 0.15f), C::line2},
        {true, false, false, pa, pa},
        {true, true, false, bild::ljusare(pa, 0.06f), bild::ljusare(pa, 0.06f)},
        {true, true, true, bild::ljusare(pa, 0.15f), bild::ljusare(pa, 0.15f)},
    };
    const float s = 4.0f;
    for (const auto& f : fall) {
        TextButton b;
        b.setSize(80, 24);
        b.setColour(TextButton::buttonOnColourId, pa);
        b.setToggleState(f.toggle, dontSendNotification);
        const Image img = knappBild(b, bas, f.hover, f.ner);
        const auto namn = String(int(f.toggle)) + String(int(f.hover)) + String(int(f.ner));
        EXPECT_TRUE(bild::nara(bild::px(img, 40.0f, 12.0f, s), f.fyll, 1)) << namn;
        // Device rows 2..3 of the outline lie over the fill, 0..1 over the ground.
        EXPECT_TRUE(bild::nara(bild::px(img, 40.0f, 0.6f, s), f.fyll.overlaidWith(f.kant), 2)) << namn;
        // The hover outline has alpha 0.6, so what lies beneath it shows through. That is why this
        // row is expected over the ground and the one at 0.6 over the fill.
        EXPECT_TRUE(bild::nara(bild::px(img, 40.0f, 0.1f, s), C::ground.overlaidWith(f.kant), 2)) << namn;
        EXPECT_TRUE(bild::nara(bild::px(img, 0.6f, 12.0f, s), f.fyll.overlaidWith(f.kant), 2)) << namn;
        EXPECT_TRUE(bild::nara(bild::px(img, 79.4f, 12.0f, s), f.fyll.overlaidWith(f.kant), 2)) << namn;
        // The fill ends at 79.5, half a unit inside the button. The sample at 79.4 therefore still
        // has fill under the outline, and this one at 79.9 has ground.
        EXPECT_TRUE(bild::nara(bild::px(img, 79.9f, 12.0f, s), C::ground.overlaidWith(f.kant), 2)) << namn;
        // Corner radius 2: the corner pixel itself stays ground.
        EXPECT_TRUE(bild::nara(bild::px(img, 0.1f, 0.1f, s), C::ground, 2)) << namn;
    }
}

namespace {

// A software renderer that records the bounds of everything filled, in device pixels.
struct Inspelare : LowLevelGraphicsSoftwareRenderer {
    using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
    // Kept in drawing order, so the front element is the shape that was filled first.
    std::vector<Rectangle<float>> fyllt;
    void fillPath(const Path& p, const AffineTransform& t) override
    {
        // Recorded before the base class draws, so a shape counts even if clipping leaves nothing
        // of it in the image.
        fyllt.push_back(p.getBoundsTransformed(t));
        LowLevelGraphicsSoftwareRenderer::fillPath(p, t);
    }
    void fillRect(const Rectangle<float>& r) override
    {
        fyllt.push_back(r);
        LowLevelGraphicsSoftwareRenderer::fillRect(r);
    }
};

} // namespace

// Sizes 0 and 1 are the cases where taking the outline's margin off the width or height would
// reach zero or below. Both drawing methods are run on each size, and the shapes they fill are
// examined instead of the pixels, since an empty shape leaves none to sample.
TEST(Palett, ButtonsAndComboBoxesOfNoSizeDrawAZeroSizeShape)
{
    VrenLnF lnf;
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{0, 20}, std::pair{1, 20}, std::pair{60, 0},
                               std::pair{60, 1}}) {
        const auto namn = String(w) + "x" + String(h);
        TextButton b;
        b.setSize(w, h);
        ComboBox box;
        box.setLookAndFeel(&lnf);
        box.setSize(w, h);
        // 0 draws the button and 1 the combo box; the number is added to the failure text to tell
        // them apart.
        for (int vilken = 0; vilken < 2; ++vilken) {
            // The image has a fixed size larger than any of the shapes. One as small as the
            // component could be 0 by 0, and the framework skips path fills when the clip area is
            // empty, so nothing would be recorded.
            Image img(Image::ARGB, 80, 40, true);
            Inspelare r(img);
            {
                Graphics g(r);
                if (vilken == 0)
                    lnf.drawButtonBackground(g, b, VrenColours::raised, true, true);
                else
                    lnf.drawComboBox(g, w, h, false, 0, 0, w, h, box);
            }
            // Asserted because front() on an empty vector is undefined.
            ASSERT_FALSE(r.fyllt.empty()) << namn;
            // The first shape is the rounded body: at (0.5, 0.5) and never wider than the box.
            const auto kropp = r.fyllt.front();
            EXPECT_FLOAT_EQ(kropp.getX(), 0.5f) << namn << " " << vilken;
            EXPECT_FLOAT_EQ(kropp.getY(), 0.5f) << namn << " " << vilken;
            // One unit is taken off each side length and the result held at 0: a 60 by 1 box gives
            // a body 59 wide and 0 high, and a width of 0 gives 0, not -1.
            EXPECT_FLOAT_EQ(kropp.getWidth(), float(jmax(w - 1, 0))) << namn << " " << vilken;
            EXPECT_FLOAT_EQ(kropp.getHeight(), float(jmax(h - 1, 0))) << namn << " " << vilken;
            for (const auto& f : r.fyllt)
                EXPECT_TRUE(f.getWidth() >= 0.0f && f.getHeight() >= 0.0f) << namn;
        }
        // The label inside a box too narrow for it is empty, not negative.
        Label l;
        lnf.positionComboBoxText(box, l);
        // The label gives up 24 in width and 2 in height, each held at 0 on its own: 60 by 1 gives
        // 36 by 0.
        EXPECT_EQ(l.getBounds(), Rectangle<int>(6, 1, jmax(w - 24, 0), jmax(h - 2, 0))) << namn;
        box.setLookAndFeel(nullptr);
    }
}

TEST(Palett, ComboBoxBodyArrowLabelAndFocusOutline)
{
    namespace C = VrenColours;
    VrenLnF lnf;
    ComboBox box;
    box.setComponentID("box");
    box.setLookAndFeel(&lnf);
    // The box has to be editable for showEditor further down, which opens the text editor inside
    // its label.
    box.setEditableText(true);
    box.setBounds(0, 0, 140, 24);
    const float s = 4.0f;
    // Draws the box in whatever state it has at the call, so the same lambda gives the picture
    // before and after it gains focus.
    auto bildAv = [&] {
        return bild::rita(140, 24, s, [&](Graphics& g) { lnf.drawComboBox(g, 140, 24, false, 0, 0, 140, 24, box); },
                          C::ground);
    };
    Image img = bildAv();
    EXPECT_TRUE(bild::nara(bild::px(img, 60.0f, 12.0f, s), C::raised, 1));
    EXPECT_TRUE(bild::nara(bild::px(img, 60.0f, 0.6f, s), C::line2, 2));
    // The arrow's corners are (122, 10), (130, 10) and (126, 15).
    EXPECT_TRUE(bild::nara(bild::px(img, 126.0f, 11.5f, s), C::sodium, 1));
    EXPECT_TRUE(bild::nara(bild::px(img, 122.5f, 10.2f, s), C::sodium, 40));
    // This sample and the next lie just above and just below the arrow, so a triangle placed half
    // a unit too high or too low is noticed.
    EXPECT_TRUE(bild::nara(bild::px(img, 126.0f, 9.5f, s), C::raised, 1));
    EXPECT_TRUE(bild::nara(bild::px(img, 126.0f, 15.5f, s), C::raised, 1));
    // At height 14 the arrow's left edge has moved in to 125.2, so 122.5 is outside it. A triangle
    // pointing up, or a plain rectangle, would fail here.
    EXPECT_TRUE(bild::nara(bild::px(img, 122.5f, 14.0f, s), C::raised, 1));
    EXPECT_TRUE(bild::nara(bild::px(img, 130.5f, 11.0f, s), C::raised, 1));

    Label l;
    lnf.positionComboBoxText(box, l);
    // 140 less 24 is 116 and 24 less 2 is 22. Starting at 6, the label ends at 122, exactly where
    // the arrow begins.
    EXPECT_EQ(l.getBounds(), Rectangle<int>(6, 1, 116, 22));
    EXPECT_EQ(l.getFont(), lnf.getComboBoxFont(box));

    // Focus on the box's own text editor keeps the outline amber.
    box.addToDesktop(0);
    // Keyboard focus needs a real window, so the box is put on the desktop by itself and made
    // visible before its editor is opened.
    box.setVisible(true);
    box.showEditor();
    // Focus may arrive with later window events, so they are pumped until it does, for at most 50
    // rounds.
    for (int i = 0; i < 50 && !box.hasKeyboardFocus(true); ++i)
        bild::pumpa(10);
    ASSERT_TRUE(box.hasKeyboardFocus(true));
    // The focus sits on the editor inside the box, not on the box itself. Drawing that asked only
    // about the box would keep the line2 outline and fail the colour check below.
    EXPECT_FALSE(box.hasKeyboardFocus(false));
    img = bildAv();
    EXPECT_TRUE(bild::nara(bild::px(img, 60.0f, 0.6f, s), C::sodium, 2));
    box.removeFromDesktop();
    box.setLookAndFeel(nullptr);
}
