#pragma once
// Drawing and probing for the editor tests: pictures at a scale, pixel probes with a tolerance,
// reviewed reference pictures, a home of its own per test, and child runs of this binary under
// another environment.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/sprak.h"
#include "tests/barn.h"

namespace juce {
// The framework's own step of the Linux message loop, for a test that waits on the loop.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace bild {

// Runs the message loop for a while on this thread.
inline void pumpa(int ms)
{
    const auto slut = juce::Time::getMillisecondCounter() + juce::uint32(ms);
    while (juce::Time::getMillisecondCounter() < slut)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

// A picture w × h (in panel pixels) drawn at a scale, on an opaque ground colour.
inline juce::Image rita(int w, int h, float skala, const std::function<void(juce::Graphics&)>& f,
                        juce::Colour bakgrund = juce::Colours::black)
{
    juce::Image img(juce::Image::ARGB, juce::jmax(1, int(std::ceil(float(w) * skala))),
                    juce::jmax(1, int(std::ceil(float(h) * skala))), true);
    juce::Graphics g(img);
    g.fillAll(bakgrund);
    g.addTransform(juce::AffineTransform::scale(skala));
    f(g);
    return img;
}

// A component as the framework draws it, at a scale.
inline juce::Image rita(juce::Component& c, float skala = 1.0f)
{
    return c.createComponentSnapshot(c.getLocalBounds(), true, skala);
}

// The pixel under the panel point (x, y) of a picture drawn at a scale.
inline juce::Colour px(const juce::Image& img, float x, float y, float skala = 1.0f)
{
    return img.getPixelAt(int(std::floor(x * skala)), int(std::floor(y * skala)));
}

inline int avstand(juce::Colour a, juce::Colour b)
{
    return juce::jmax(std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                      std::abs(a.getBlue() - b.getBlue()), std::abs(a.getAlpha() - b.getAlpha()));
}

inline ::testing::AssertionResult nara(juce::Colour fick, juce::Colour vantat, int tol = 3)
{
    if (avstand(fick, vantat) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << fick.toDisplayString(true) << ", expected "
                                         << vantat.toDisplayString(true) << " within " << tol;
}

// The framework's brighter and darker, written out: c → 255 − (255 − c)/(1 + k), c → c/(1 + k).
inline juce::Colour ljusare(juce::Colour c, float k)
{
    auto f = [k](juce::uint8 v) { return juce::uint8(255.0f - float(255 - v) / (1.0f + k)); };
    return juce::Colour(f(c.getRed()), f(c.getGreen()), f(c.getBlue()), c.getAlpha());
}
inline juce::Colour morkare(juce::Colour c, float k)
{
    auto f = [k](juce::uint8 v) { return juce::uint8(float(v) / (1.0f + k)); };
    return juce::Colour(f(c.getRed()), f(c.getGreen()), f(c.getBlue()), c.getAlpha());
}

// Linear mix of two colours, t from 0 (a) to 1 (b).
inline juce::Colour blanda(juce::Colour a, juce::Colour b, float t) { return a.interpolatedWith(b, t); }

// Number of pixels of a region that differ by more than tol.
inline int olika(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> r, int tol = 0)
{
    // Read through one view of each picture: a view per pixel would cost more than the test.
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly), db(b, juce::Image::BitmapData::readOnly);
    // Outside a picture it reads as transparent black, as a single pixel's reading does.
    const auto px = [](const juce::Image& i, const juce::Image::BitmapData& d, int x, int y) {
        return i.getBounds().contains(x, y) ? d.getPixelColour(x, y) : juce::Colour();
    };
    // A row stored alike in two pictures of one format is alike; only the others are converted.
    const bool sammaSlag = a.getFormat() == b.getFormat() && da.pixelStride == db.pixelStride;
    const auto inom = r.getIntersection(a.getBounds()).getIntersection(b.getBounds());
    int n = 0;
    for (int y = r.getY(); y < r.getBottom(); ++y) {
        if (sammaSlag && r.getX() >= inom.getX() && r.getRight() <= inom.getRight() && y >= inom.getY() &&
            y < inom.getBottom() && r.getWidth() > 0 &&
            std::memcmp(da.getPixelPointer(r.getX(), y), db.getPixelPointer(r.getX(), y),
                        size_t(da.pixelStride * r.getWidth())) == 0)
            continue;
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (avstand(px(a, da, x, y), px(b, db, x, y)) > tol)
                ++n;
    }
    return n;
}

// The box around the pixels of a region that differ between two pictures.
inline juce::Rectangle<int> skillnad(const juce::Image& a, const juce::Image& b, int tol = 8)
{
    juce::Rectangle<int> box;
    bool nagon = false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (avstand(a.getPixelAt(x, y), b.getPixelAt(x, y)) > tol) {
                const juce::Rectangle<int> p(x, y, 1, 1);
                box = nagon ? box.getUnion(p) : p;
                nagon = true;
            }
    return box;
}

// Compares a picture with its reviewed reference in tests/editor/ref: at most andel of the
// pixels may differ by more than tol in any channel (font rasterising moves edges a little
// between FreeType versions). The picture is always written to the build's folder of pictures
// for review; with
// TVINNE_NYA_REFERENSER set it replaces the reference instead.
inline ::testing::AssertionResult somReferensen(const juce::Image& img, const char* namn, int tol = 40,
                                                double andel = 0.004)
{
    const auto tmp = juce::File(TVINNE_BILDER).getChildFile(juce::String(namn) + ".png");
    tmp.getParentDirectory().createDirectory();
    tmp.deleteFile();
    {
        juce::FileOutputStream ut(tmp);
        juce::PNGImageFormat().writeImageToStream(img, ut);
    }
    const juce::File ref = juce::File(TVINNE_REFERENSER).getChildFile(juce::String(namn) + ".png");
    if (std::getenv("TVINNE_NYA_REFERENSER") != nullptr) {
        ref.deleteFile();
        tmp.copyFileTo(ref);
        return ::testing::AssertionSuccess();
    }
    const juce::Image fit = juce::ImageFileFormat::loadFrom(ref);
    if (!fit.isValid())
        return ::testing::AssertionFailure() << "no reference " << ref.getFullPathName();
    if (fit.getWidth() != img.getWidth() || fit.getHeight() != img.getHeight())
        return ::testing::AssertionFailure() << "size differs from " << ref.getFullPathName();
    const int n = olika(img, fit, img.getBounds(), tol);
    const double del = double(n) / double(img.getWidth() * img.getHeight());
    if (del <= andel)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << n << " pixels differ from " << ref.getFullPathName() << " (see "
                                         << tmp.getFullPathName() << ")";
}

// A fresh HOME for one test, under the TMPDIR the test run was given.
struct EgetHem {
    juce::File hem;
    std::string forra;
    EgetHem()
    {
        if (const char* h = std::getenv("HOME"))
            forra = h;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        hem = juce::File::getSpecialLocation(juce::File::tempDirectory)
                  .getChildFile(juce::String("hem-") + info->test_suite_name() + "-" + info->name());
        hem.deleteRecursively();
        hem.createDirectory();
        setenv("HOME", hem.getFullPathName().toRawUTF8(), 1);
    }
    ~EgetHem()
    {
        setenv("HOME", forra.c_str(), 1);
        hem.deleteRecursively();
    }
    juce::File installningar() const { return hem.getChildFile(".config/Quarnvik/ORMSLINGAN.settings"); }
};

// The language for one test; set directly, as a loaded setting would.
struct Sprak {
    explicit Sprak(bool engelska)
    {
        sprak::laddat() = true;
        sprak::lage() = engelska;
    }
    ~Sprak() { sprak::lage() = false; }
};

// A mouse event on a component at a point, as the framework would deliver it.
inline juce::MouseEvent mus(juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods, int klick = 1)
{
    const auto nu = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c,
                            &c, nu, p, nu, klick, false);
}

// Runs one test of this binary in a process of its own with some environment variables changed
// (an empty value removes the variable); gives its exit status.
inline int barn(const std::string& filter, const std::map<std::string, std::string>& miljo)
{
    return tvtest::korBarn(filter, miljo).status;
}

// True inside a child run; the tests that only make sense there skip otherwise.
inline bool iBarn() { return std::getenv("TVINNE_BARN") != nullptr; }

} // namespace bild
