// The editor window: its opening size by the saved scale, its limits and aspect, the scale on the
// panel as a transform, and the scale kept in the saved state without the editor ever writing
// the parameter tree.

#include <atomic>
#include <thread>
#include <vector>

#include "editor/fonster.h"
#include "plugin/processor.h"
#include "tests/editor/bild.h"
#include "tests/editor/panelprov.h"

using namespace juce;

namespace {

MemoryBlock spara(TvinneProcessor& p)
{
    MemoryBlock b;
    p.getStateInformation(b);
    return b;
}

std::unique_ptr<XmlElement> xml(const MemoryBlock& b) { return AudioProcessor::getXmlFromBinary(b.getData(), int(b.getSize())); }

std::vector<String> attributnamn(const MemoryBlock& b)
{
    std::vector<String> n;
    auto e = xml(b);
    for (int i = 0; i < e->getNumAttributes(); ++i)
        n.push_back(e->getAttributeName(i));
    return n;
}

// A saved chunk with "skala" put in after the attribute efter (first when empty), as text.
MemoryBlock medSkala(const MemoryBlock& b, const String& efter, const String& text)
{
    auto e = xml(b);
    XmlElement ny(e->getTagName());
    if (efter.isEmpty())
        ny.setAttribute("skala", text);
    for (int i = 0; i < e->getNumAttributes(); ++i) {
        ny.setAttribute(e->getAttributeName(i), e->getAttributeValue(i));
        if (e->getAttributeName(i) == efter)
            ny.setAttribute("skala", text);
    }
    for (auto* barn : e->getChildIterator())
        ny.addChildElement(new XmlElement(*barn));
    MemoryBlock ut;
    AudioProcessor::copyXmlToBinary(ny, ut);
    return ut;
}

void ladda(TvinneProcessor& p, const MemoryBlock& b) { p.setStateInformation(b.getData(), int(b.getSize())); }

std::unique_ptr<TvinneEditor> oppna(TvinneProcessor& p)
{
    std::unique_ptr<TvinneEditor> e(dynamic_cast<TvinneEditor*>(p.createEditor()));
    EXPECT_NE(e, nullptr);
    return e;
}

} // namespace

TEST(Fonster, OpensAtTheSavedScaleRoundedHalvesToEvenWithinTheLimits)
{
    // (saved "skala", or none; window size). 1290 × 0.85 in single precision is 1096.5.
    struct Fall {
        const char* skala;
        int b, h;
    };
    for (const Fall f : {Fall{nullptr, 1096, 663}, Fall{"0.85", 1096, 663}, Fall{"1.0", 1290, 780},
                         Fall{"1.25", 1612, 975}, Fall{"0.5", 645, 390}, Fall{"1.5", 1935, 1170},
                         Fall{"0.3", 645, 390}, Fall{"1.7", 1935, 1170}, Fall{"0.49", 645, 390},
                         Fall{"-2", 645, 390}, Fall{"tjugo", 645, 390}, Fall{"", 645, 390}, Fall{"nan", 645, 390},
                         Fall{"1e9", 1935, 1170}, Fall{"1e39", 1935, 1170}, Fall{"-1e39", 645, 390},
                         Fall{"1e999", 1935, 1170}, Fall{"1e-999", 645, 390}}) {
        TvinneProcessor p;
        if (f.skala != nullptr)
            ladda(p, medSkala(spara(p), "presetIndex", f.skala));
        auto e = oppna(p);
        EXPECT_EQ(e->getWidth(), f.b) << (f.skala ? f.skala : "none");
        EXPECT_EQ(e->getHeight(), f.h) << (f.skala ? f.skala : "none");
    }
}

TEST(Fonster, ResizableAtThePanelsAspectBetweenHalfAndOneAndAHalf)
{
    TvinneProcessor p;
    auto e = oppna(p);
    EXPECT_TRUE(e->isResizable());
    auto* c = e->getConstrainer();
    ASSERT_NE(c, nullptr);
    EXPECT_DOUBLE_EQ(c->getFixedAspectRatio(), 1290.0 / 780.0);
    EXPECT_EQ(c->getMinimumWidth(), 645);
    EXPECT_EQ(c->getMinimumHeight(), 390);
    EXPECT_EQ(c->getMaximumWidth(), 1935);
    EXPECT_EQ(c->getMaximumHeight(), 1170);
    // The resize corner is the editor's only child besides the panel.
    int horn = 0;
    for (auto* barn : e->getChildren())
        horn += dynamic_cast<ResizableCornerComponent*>(barn) != nullptr;
    EXPECT_EQ(horn, 1);
    e->setBoundsConstrained({0, 0, 4000, 3000});
    EXPECT_EQ(e->getBounds(), Rectangle<int>(0, 0, 1935, 1170));
    e->setBoundsConstrained({0, 0, 100, 100});
    EXPECT_EQ(e->getBounds(), Rectangle<int>(0, 0, 645, 390));
}

TEST(Fonster, ThePanelKeepsItsDesignSizeAndIsScaledByTheWidthAlone)
{
    TvinneProcessor p;
    auto e = oppna(p);
    ASSERT_EQ(e->frontPanel.getParentComponent(), e.get());
    EXPECT_TRUE(e->frontPanel.isVisible());
    // (window size, scale of the panel)
    for (const auto& [b, h, s] : {std::tuple{1290, 780, 1.0f}, std::tuple{645, 390, 0.5f}, std::tuple{1935, 1170, 1.5f},
                                  std::tuple{1290, 500, 1.0f}, std::tuple{1000, 780, 1000.0f / 1290.0f}}) {
        e->setSize(b, h);
        EXPECT_EQ(e->frontPanel.getBounds(), Rectangle<int>(0, 0, 1290, 780));
        EXPECT_EQ(e->frontPanel.getTransform(), AffineTransform::scale(s)) << b << " x " << h;
        EXPECT_TRUE(e->getTransform().isIdentity());
        // The panel's own coordinates stay design coordinates, whatever the window.
        const auto horn = e->getLocalPoint(&e->frontPanel, Point<float>(1290.0f, 780.0f));
        EXPECT_FLOAT_EQ(horn.x, 1290.0f * s);
        EXPECT_FLOAT_EQ(horn.y, 780.0f * s);
    }
}

TEST(Fonster, OpeningLeavesTheStateAndAResizeStoresTheScale)
{
    TvinneProcessor p;
    const MemoryBlock fore = spara(p);
    auto e = oppna(p);
    EXPECT_EQ(spara(p), fore);
    EXPECT_FALSE(p.lasSkala().has_value());

    // (width, the saved text)
    for (const auto& [b, text] : {std::pair{1290, "1.0"}, std::pair{645, "0.5"}, std::pair{1935, "1.5"}}) {
        e->setSize(b, b * 780 / 1290);
        const auto x = xml(spara(p));
        EXPECT_EQ(x->getStringAttribute("skala"), text);
    }
    // A fresh tree has no properties: the scale comes before those every save adds.
    EXPECT_EQ(attributnamn(spara(p)).front(), "skala");
    // The tree itself was never written.
    EXPECT_FALSE(p.apvts.state.hasProperty("skala"));

    // The next editor opens where this one was left.
    e->setSize(1290, 780);
    e.reset();
    e = oppna(p);
    EXPECT_EQ(e->getBounds(), Rectangle<int>(0, 0, 1290, 780));
}

TEST(Fonster, TheSavedScaleTravelsByteForByteInItsPlaceUntilTheNextResize)
{
    TvinneProcessor tom;
    const MemoryBlock grund = spara(tom);
    // (text, the attribute it follows)
    for (const auto& [text, efter] : {std::pair{"1.0", "memory3"}, std::pair{"inte ett tal", "presetIndex"},
                                      std::pair{"0.7000000000000000001", "ccMapping"}, std::pair{"  1.2  ", ""},
                                      std::pair{"", "memory7"}}) {
        const MemoryBlock c = medSkala(grund, efter, String::fromUTF8(text));
        TvinneProcessor p;
        ladda(p, c);
        EXPECT_EQ(spara(p), c) << text;
        {
            auto e = oppna(p);
            EXPECT_EQ(spara(p), c) << text;
        }
        EXPECT_EQ(spara(p), c) << text;
        auto e = oppna(p);
        // Two sizes, so the last is a change whatever size it opened at.
        e->setSize(1290, 780);
        e->setSize(645, 390);
        const MemoryBlock efterResize = spara(p);
        EXPECT_EQ(attributnamn(efterResize), attributnamn(c)) << text;
        EXPECT_EQ(efterResize, medSkala(grund, efter, "0.5")) << text;
    }
}

TEST(Fonster, ARestoreTakesTheChunksScaleOrItsAbsence)
{
    TvinneProcessor p;
    const MemoryBlock utan = spara(p);
    auto e = oppna(p);
    e->setSize(1290, 780);
    ladda(p, utan);
    EXPECT_FALSE(p.lasSkala().has_value());
    EXPECT_EQ(spara(p), utan);

    // After a chunk without one, the first resize adds it behind the loaded properties.
    e->setSize(645, 390);
    const auto namn = attributnamn(spara(p));
    EXPECT_EQ(namn.back(), "skala");
    EXPECT_EQ(xml(spara(p))->getStringAttribute("skala"), "0.5");

    ladda(p, medSkala(utan, "memory0", "1.25"));
    EXPECT_EQ(p.lasSkala(), std::optional<float>(1.25f));
    e.reset();
    e = oppna(p);
    EXPECT_EQ(e->getBounds(), Rectangle<int>(0, 0, 1612, 975));
}

// Run under ThreadSanitizer too: the host's state thread saving and restoring while the user
// drags the window and opens and closes the editor.
TEST(Fonster, ResizingWhileTheStateThreadSavesAndRestoresIsNoRace)
{
    TvinneProcessor p;
    const MemoryBlock medEn = medSkala(spara(p), "presetIndex", "1.0");
    std::atomic<bool> klar{false};
    std::atomic<int> varv{0};
    std::thread tillstand([&] {
        while (!klar.load()) {
            const MemoryBlock b = spara(p);
            auto x = xml(b);
            // Whatever the editor did last, the scale saved is one of those it can set.
            const double s = x->getDoubleAttribute("skala", 1.0);
            EXPECT_TRUE(s >= 0.5 && s <= 1.5) << s;
            if (varv.fetch_add(1) % 8 == 0)
                ladda(p, medEn);
        }
    });
    const auto slut = Time::getMillisecondCounter() + 1500;
    int n = 0;
    while (Time::getMillisecondCounter() < slut || varv.load() < 50) {
        auto e = oppna(p);
        for (int b = 645; b <= 1935; b += 43)
            e->setSize(b, b * 780 / 1290);
        ++n;
        bild::pumpa(1);
    }
    klar = true;
    tillstand.join();
    EXPECT_GT(n, 0);
}

// The README's picture: the editor at scale 1.0 with the default patch while the sequence runs
// under a playing host. Written where TVINNE_PANELBILD says, e.g.
//   TVINNE_PANELBILD=$PWD/docs/panel.png build/tvinne_editor_tests --gtest_filter=Fonster.PictureOfThePanelRunning
TEST(Fonster, PictureOfThePanelRunning)
{
    const bild::EgetHem hem;
    // In English, as the README is.
    const bild::Sprak en(true);
    panelprov::Vardshuvud huvud;
    TvinneProcessor p;
    p.setPlayHead(&huvud);
    p.prepareToPlay(48000.0, 512);
    auto e = oppna(p);
    e->setSize(1290, 780);
    AudioBuffer<float> ljud(2, 512);
    // Three and a half beats: the motor runs and the panel has followed it on its timer.
    for (int i = 0; i < 330; ++i) {
        MidiBuffer midi;
        p.processBlock(ljud, midi);
        huvud.ppq += 512.0 * 2.0 / 48000.0;
        if (i % 8 == 0)
            bild::pumpa(2);
    }
    bild::pumpa(100);
    EXPECT_TRUE(p.uiRunning.load());
    const Image img = e->createComponentSnapshot(e->getLocalBounds(), true, 1.0f);
    EXPECT_EQ(img.getWidth(), 1290);
    EXPECT_EQ(img.getHeight(), 780);
    if (const char* ut = std::getenv("TVINNE_PANELBILD")) {
        File f(String::fromUTF8(ut));
        f.deleteFile();
        FileOutputStream s(f);
        ASSERT_TRUE(s.openedOk());
        EXPECT_TRUE(PNGImageFormat().writeImageToStream(img, s));
    }
    p.releaseResources();
}
