// The state's own XML writer held against the framework's tree-to-XML and XML-to-chunk writers
// on the trees a save makes and on properties of every kind and character, and its reader
// against the framework's tree reader.

#include <gtest/gtest.h>

#include <random>

#include "plugin/state/tillstandsxml.h"
#include "tests/plugin/process/processorn.h"

namespace {

using juce::MemoryBlock;
using juce::ValueTree;

MemoryBlock ramverkets(const ValueTree& t)
{
    MemoryBlock b;
    TvinneProcessor::copyXmlToBinary(*t.createXml(), b);
    return b;
}

MemoryBlock egna(const ValueTree& t)
{
    MemoryBlock b;
    // Left longer than the chunk, as the host's block may be: the writer overwrites it whole.
    b.setSize(1 << 20, true);
    tvinne::tillstand::skrivChunk(t, b);
    return b;
}

// Every character up to U+02FF, some beyond and the one past the 16-bit range, each in a
// text of its own and all in one.
juce::String allaTecken(juce::juce_wchar fran, juce::juce_wchar till)
{
    juce::String s;
    for (juce::juce_wchar c = fran; c <= till; ++c)
        s += juce::String::charToString(c);
    return s;
}

TEST(TillstandsXml, TheOwnWriterWritesTheFrameworksBytes)
{
    std::vector<std::pair<std::string, ValueTree>> fall;

    auto p = tvproc::ny();
    fall.emplace_back("a fresh state", p->apvts.copyState());
    // The tree a save writes: the loaded one with our properties, parameters off their defaults.
    for (int s = 0; s < 12; ++s)
        tvproc::satt(*p, tvproc::steg("a", s), 0.05f + 0.07f * float(s));
    tvproc::satt(*p, "speed", 0.3f);
    tvproc::satt(*p, tvproc::deep(15), 7.0f);
    ValueTree sparad = p->apvts.copyState();
    sparad.setProperty("skala", 1.375, nullptr);
    sparad.setProperty("presetIndex", 7, nullptr);
    for (int m = 0; m < 8; ++m)
        sparad.setProperty("memory" + juce::String(m), m == 2 ? "4,0.50000000,0.69999999" : "0", nullptr);
    sparad.setProperty("ccMapping", "-1,5,319", nullptr);
    fall.emplace_back("a saved state", sparad);

    ValueTree udda("TVINNE");
    udda.setProperty("text", allaTecken(1, 0x2FF), nullptr);
    udda.setProperty("bortom", allaTecken(0xFFF0, 0x10010) + allaTecken(0x1F3B5, 0x1F3B9), nullptr);
    for (const juce::juce_wchar c : std::initializer_list<juce::juce_wchar>{'&', '"', '<', '>', '\'', '\n', '\r', '\t', ' ', 0x7F, 0xF6, 0x2603})
        udda.setProperty("c" + juce::String(int(c)), "x" + juce::String::charToString(c) + "y", nullptr);
    udda.setProperty("tom", "", nullptr);
    udda.setProperty("heltal", -2147483647 - 1, nullptr);
    udda.setProperty("brett", juce::int64(-9223372036854775807LL), nullptr);
    udda.setProperty("sant", true, nullptr);
    udda.setProperty("falskt", false, nullptr);
    for (const double d : {0.0, -0.0, 0.1, 1.0 / 3.0, 1e-300, 5e-324, 1.7976931348623157e308, -123456.789, 100.0})
        udda.setProperty("d" + juce::String(udda.getNumProperties()), d, nullptr);
    udda.setProperty("odefinierat", juce::var(), nullptr);
    const uint8_t bytes[] = {0, 1, 2, 0xFF, 0x80, 0x7F, 'a'};
    for (size_t n = 0; n <= sizeof bytes; ++n)
        udda.setProperty("b" + juce::String(int(n)), juce::var(juce::MemoryBlock(bytes, n)), nullptr);
    // Children, empty ones and nested ones, under names of their own.
    ValueTree barn("PARAM");
    barn.setProperty("id", "speed", nullptr);
    barn.setProperty("value", 0.25, nullptr);
    udda.appendChild(barn, nullptr);
    udda.appendChild(ValueTree("tom"), nullptr);
    ValueTree djup("a");
    djup.appendChild(ValueTree("b").setProperty("q", "&", nullptr), nullptr);
    djup.appendChild(ValueTree("c"), nullptr);
    udda.appendChild(djup, nullptr);
    fall.emplace_back("properties of every kind", udda);

    fall.emplace_back("no properties, no children", ValueTree("TVINNE"));
    ValueTree barnBara("TVINNE");
    barnBara.appendChild(ValueTree("PARAM"), nullptr);
    fall.emplace_back("children only", barnBara);

    std::mt19937 r(20261230);
    ValueTree slump("X");
    for (int i = 0; i < 300; ++i) {
        juce::String s;
        for (int k = int(r() % 12); k > 0; --k) {
            const auto c = juce::juce_wchar(1 + r() % (r() % 4 == 0 ? 0x10FFFE : 0x7F));
            if (c < 0xD800 || c > 0xDFFF)
                s += juce::String::charToString(c);
        }
        slump.setProperty("r" + juce::String(i), s, nullptr);
    }
    fall.emplace_back("random texts", slump);

    for (const auto& [namn, t] : fall) {
        SCOPED_TRACE(namn);
        const MemoryBlock a = ramverkets(t), b = egna(t);
        EXPECT_EQ(a.getSize(), b.getSize());
        EXPECT_TRUE(a == b) << a.toString().substring(0, 300) << "\n" << b.toString().substring(0, 300);
    }

    // Through the processor's own save.
    auto q = tvproc::ny();
    tvproc::satt(*q, "speed", 0.3f);
    MemoryBlock hela;
    q->getStateInformation(hela);
    q->setStateInformation(hela.getData(), int(hela.getSize()));
    ValueTree trad = q->apvts.copyState();
    trad.setProperty("presetIndex", -1, nullptr); // in place: the tree holds the loaded ones
    EXPECT_TRUE(ramverkets(trad) == hela);
    EXPECT_TRUE(tvproc::tillstand(*q) == hela);
}

// The reader gives the framework's tree: properties in order, "base64:" ones binary, text
// children dropped, a root tag in another case read as our type.
TEST(TillstandsXml, TheReaderGivesTheFrameworksTree)
{
    const char* texter[] = {
        "<TVINNE a=\"1\" base64:b=\"3.zAAA\" base64:c=\"ingen punkt\" d=\"x&amp;y\"><PARAM id=\"s\" value=\"0.5\"/>"
        "text<x><y q=\"1\"/></x></TVINNE>",
        "<tvinne a=\"1\"><PARAM id=\"s\"/></tvinne>",
        "<TVINNE/>",
    };
    for (const char* text : texter) {
        SCOPED_TRACE(text);
        const auto xml = juce::parseXML(juce::String::fromUTF8(text));
        ASSERT_NE(xml, nullptr);
        const ValueTree egen = tvinne::tillstand::tradFranXml(*xml, "TVINNE");
        const ValueTree ramverk = ValueTree::fromXml(*xml);
        EXPECT_EQ(egen.getType().toString(), "TVINNE");
        ValueTree somVar("TVINNE");
        somVar.copyPropertiesAndChildrenFrom(ramverk, nullptr);
        EXPECT_TRUE(egen.isEquivalentTo(somVar));
        EXPECT_TRUE(ramverkets(egen) == egna(egen));
    }
    const auto xml = juce::parseXML(juce::String::fromUTF8(texter[0]));
    const ValueTree t = tvinne::tillstand::tradFranXml(*xml, "TVINNE");
    ASSERT_NE(t.getProperty("b").getBinaryData(), nullptr);
    EXPECT_EQ(t.getProperty("b").getBinaryData()->getSize(), 3u);
    EXPECT_EQ(t.getProperty("base64:c").toString(), "ingen punkt");
    EXPECT_EQ(t.getPropertyName(3).toString(), "d");
    EXPECT_EQ(t.getNumChildren(), 2);
}

} // namespace
