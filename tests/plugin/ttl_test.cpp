// The description files the framework wrote beside the library, read with the LV2 tools:
// lv2ls and lv2info see the plug-in, serdi parses every file, and the parameters, presets and
// ports are the ones the plug-in declares.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/deepspec.h"
#include "presets/preset.h"
#include "tests/plugin/vard.h"

namespace {

// Checks the built LV2 bundle from outside, by running command-line tools through the shell and
// comparing what they print with expected values. kor runs a tool, trippler has serdi turn a
// Turtle file into N-Triples and splits each line with term, and beskriv indexes the statements so
// that a test can walk from subject to predicate to object. Where exact bytes or spelling matter,
// las reads the file itself. The tests share nothing but constants and run the tools afresh, so
// they do not depend on each other's order.
const std::string kBundle = TVINNE_BUNDLE;
// The namespaces end in '#', so adding a local name gives the full IRI. N-Triples has no prefixes,
// so lookups need that full form.
const std::string kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const std::string kRdfs = "http://www.w3.org/2000/01/rdf-schema#";
const std::string kLv2 = "http://lv2plug.in/ns/lv2core#";

struct Utdata {
    // The raw wait status from pclose, not an exit code: 0 means a normal exit with code 0, and -1
    // is also what remains when popen fails.
    int status;
    std::string text;
};

// Joins stderr to stdout so that a tool's error message ends up in the text a failing check
// prints. The command goes through a shell, so callers must quote paths themselves.
Utdata kor(const std::string& cmd)
{
    Utdata u{-1, {}};
    FILE* f = popen((cmd + " 2>&1").c_str(), "r");
    if (f == nullptr)
        return u;
    std::array<char, 4096> buf;
    size_t n;
    // Reads to end of file before pclose, so the child is never left blocked on a full pipe or cut
    // off while writing. Appending by count keeps any zero bytes.
    while ((n = fread(buf.data(), 1, buf.size(), f)) > 0)
        u.text.append(buf.data(), n);
    u.status = pclose(f);
    return u;
}

std::string las(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk for the UTF-8 checks. A file that cannot be
    // opened gives an empty string, so the searches in it fail rather than throw.
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// One N-Triples statement; literals keep their lexical form (UTF-8) and datatype.
struct Trippel {
    // IRIs are stored without angle brackets, blank nodes with their "_:" prefix, and literals
    // unescaped and without quotes.
    std::string s, p, o;
    bool literal = false;
};

// Appends one code point as one to four bytes. U+00C5 takes the second branch: C5 >> 6 is 3,
// giving C3, and C5 & 3F is 5, giving 85.
void utf8(std::string& ut, uint32_t c)
{
    if (c < 0x80) {
        ut += char(c);
    } else if (c < 0x800) {
        ut += char(0xC0 | (c >> 6));
        ut += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        ut += char(0xE0 | (c >> 12));
        ut += char(0x80 | ((c >> 6) & 0x3F));
        ut += char(0x80 | (c & 0x3F));
    } else {
        ut += char(0xF0 | (c >> 18));
        ut += char(0x80 | ((c >> 12) & 0x3F));
        ut += char(0x80 | ((c >> 6) & 0x3F));
        ut += char(0x80 | (c & 0x3F));
    }
}

// Reads the term at i and leaves i just past it, so successive calls on one line yield subject,
// predicate and object. It expects a well-formed N-Triples line, as serdi prints on success.
std::string term(const std::string& line, size_t& i, bool& literal)
{
    while (i < line.size() && line[i] == ' ')
        ++i;
    literal = false;
    std::string t;
    if (line[i] == '<') {
        const size_t e = line.find('>', i);
        // The length leaves out both brackets: for "<ab>" at i = 0, e is 3 and two characters are
        // taken.
        t = line.substr(i + 1, e - i - 1);
        i = e + 1;
    } else if (line[i] == '"') {
        literal = true;
        ++i;
        // Stops only at the closing quote, because an escaped quote is consumed together with its
        // backslash below.
        while (line[i] != '"') {
            if (line[i] == '\\') {
                const char c = line[++i];
                if (c == 'u' || c == 'U') {
                    const int len = c == 'u' ? 4 : 8;
                    utf8(t, uint32_t(std::stoul(line.substr(i + 1, size_t(len)), nullptr, 16)));
                    i += size_t(len);
                } else {
                    t += c == 'n' ? '\n' : c == 't' ? '\t' : c;
                }
                ++i;
            } else {
                t += line[i++];
            }
        }
        ++i;
        // The datatype is stepped over and not kept, so "0.5" with a decimal type comes back as
        // plain 0.5.
        if (line.compare(i, 2, "^^") == 0) {
            const size_t e = line.find('>', i);
            i = e + 1;
        }
    } else {
        // A blank node label runs to the next space. There is one even after an object, since the
        // closing dot is set apart by a space.
        const size_t e = line.find(' ', i);
        t = line.substr(i, e - i);
        i = e;
    }
    return t;
}

// Returns the statements in the order serdi prints them, which the parameter and scale point
// checks rely on. The path is put in single quotes for the shell, so it must not contain one.
std::vector<Trippel> trippler(const std::string& ttl)
{
    const Utdata u = kor(std::string(TVINNE_SERDI) + " -i turtle -o ntriples '" + ttl + "'");
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
    // void. Parsing goes on with whatever text came back.
    EXPECT_EQ(u.status, 0) << u.text;
    std::vector<Trippel> ut;
    std::istringstream in(u.text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        size_t i = 0;
        Trippel t;
        // Receives the literal flag for subject and predicate, where it is of no interest; only
        // the object's is stored.
        bool lit;
        t.s = term(line, i, lit);
        t.p = term(line, i, lit);
        t.o = term(line, i, t.literal);
        ut.push_back(std::move(t));
    }
    return ut;
}

// The expected parameter set, written out from the plug-in's documented layout.
enum Slag { F, B, C, I };
struct Param {
    std::string id, namn;
    Slag slag;
    double min, max, def;
    std::vector<std::string> items;
};

// Builds 12 * 8 = 96 step parameters, 43 global ones and 181 numbered rows, 320 in all. The order
// is part of the expectation, because the test compares entry by entry.
std::vector<Param> vantadeParametrar()
{
    std::vector<Param> v;
    for (int n = 1; n <= 12; ++n) {
        const std::string s = std::to_string(n);
        v.push_back({"a" + s, "A " + s, F, 0, 1, 0.5, {}});
        v.push_back({"b" + s, "B " + s, F, 0, 1, 0.5, {}});
        v.push_back({"c" + s, "C " + s, F, 0, 1, 0.7, {}});
        v.push_back({"t" + s, "TRIG " + s, B, 0, 1, 0, {}});
        v.push_back({"slap" + s, "SLAP " + s, F, 0, 1, 0, {}});
        v.push_back({"on" + s, "STEG " + s + " PA", B, 0, 1, 1, {}});
        v.push_back({"tid" + s, "TID " + s, F, 0, 1, 0.5, {}});
        v.push_back({"k" + s, "KABEL " + s, C, 0, 2, 0, {"-", "STEP IN", "START/STOP IN"}});
    }
    // Nine items, hence the maximum of 8 for both gear parameters. The escape \x85 ends at the S,
    // which is not a hex digit, and C3 85 is the UTF-8 form of U+00C5.
    const std::vector<std::string> vaxel{"L\xC3\x85ST", "1:1", "3:4", "2:3", "1:2", "5:4", "4:3", "3:2", "2:1"};
    const std::vector<std::string> dest{"Av", "Ton", "CC", "Pitchbend", "Velocity"};
    const std::vector<Param> globala{
        {"mode", "MODE", C, 0, 5, 1,
         {"a 3x12 STEGAT", "b 3x12 KONTINUERLIGT", "c 3x12 EN GANG", "d 1x24 STEGAT", "e 1x24 KONTINUERLIGT",
          "f 1x24 EN GANG"}},
        {"reset", "RESET", C, 0, 12, 0, {"-", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
        {"speed", "SPEED", F, 0, 1, 0.7, {}},
        {"synk", "SYNK", B, 0, 1, 1, {}},
        {"lin", "LINEAR IN", F, 0, 5, 0, {}},
        {"x2", "x2-VOLT", F, 0, 5, 0, {}},
        {"d2", "/2-VOLT", F, 0, 5, 0, {}},
        {"ctill", "C OUT TILL", C, 0, 3, 0, {"-", "LIN IN", "x2-VOLT", "/2-VOLT"}},
        {"duty", "DUTY", F, 0, 1, 0.5, {}},
        {"portA", "PORT-A", F, 0, 1, 0, {}},
        {"portB", "PORT-B", F, 0, 1, 0, {}},
        {"range5", "RANGE 5V", B, 0, 1, 0, {}},
        {"vard", "FOLJ DAW", B, 0, 1, 1, {}},
        {"midisteg", "MIDI STEG", B, 0, 1, 0, {}},
        {"slapPa", "SLAP PA", B, 0, 1, 0, {}},
        {"vaxelB", "VAXEL B", C, 0, 8, 0, vaxel},
        {"vaxelC", "VAXEL C", C, 0, 8, 0, vaxel},
        {"langdB", "LANGD B", I, 1, 12, 12, {}},
        {"langdC", "LANGD C", I, 1, 12, 12, {}},
        {"nav", "NAV", B, 0, 1, 0, {}},
        {"tidPa", "TID PA", B, 0, 1, 0, {}},
        {"tidLas", "LAS TAKT", B, 0, 1, 1, {}},
        {"kryp", "KRYP", F, 0, 1, 0, {}},
        {"kall", "KALLSTART", F, 0, 1, 0, {}},
        {"destA", "A UT", C, 0, 4, 1, dest},
        {"ccA", "A CC", I, 0, 127, 1, {}},
        {"destB", "B UT", C, 0, 4, 2, dest},
        {"ccB", "B CC", I, 0, 127, 74, {}},
        {"destC", "C UT", C, 0, 4, 4, dest},
        {"ccC", "C CC", I, 0, 127, 71, {}},
        {"destAB", "AB UT", C, 0, 4, 0, dest},
        {"ccAB", "AB CC", I, 0, 127, 16, {}},
        {"grund", "GRUNDTON", I, 24, 96, 48, {}},
        {"kanal", "MIDI-KANAL", I, 1, 16, 1, {}},
        {"trignot", "TRIG-TON", I, 0, 115, 36, {}},
        {"trigkanal", "TRIG-KANAL", I, 1, 16, 10, {}},
        {"clockSource", "CLOCK SOURCE", C, 0, 3, 0, {"C", "A", "B", "A+B"}},
        {"keyboard", "KEY TRANSPOSE", B, 0, 1, 0, {}},
        {"multi", "MULTIPLE TRIG", B, 0, 1, 0, {}},
        {"pulseNote", "MULTIPLE TRIG NOTE", I, 0, 127, 60, {}},
        {"gateC", "C DUTY", B, 0, 1, 0, {}},
        {"fine", "A+B FINE", B, 0, 1, 0, {}},
        {"clockDepth", "CLOCK DEPTH", F, 0, 1, 1, {}},
    };
    v.insert(v.end(), globala.begin(), globala.end());
    // These rows come from tvinne::spec rather than being written out, so for them the test
    // compares the description with that table. The number goes into both the identifier and the
    // label, as in tv2_0.
    for (int i = 0; i <= 180; ++i) {
        const tvinne::SpecRow r = tvinne::spec(i);
        v.push_back({"tv2_" + std::to_string(i), std::string(r.en) + " " + std::to_string(i), I, double(r.min),
                     double(r.max), double(r.def), {}});
    }
    return v;
}

struct Beskrivning {
    // Kept apart from the map, which sorts its keys: there "a10" would come before "a2" and the
    // document order would be lost.
    std::vector<std::string> ordning; // parameter identifiers in document order
    std::map<std::string, std::map<std::string, std::vector<Trippel>>> av; // subject -> predicate -> objects
};

Beskrivning beskriv(const std::vector<Trippel>& tr)
{
    Beskrivning b;
    for (const Trippel& t : tr) {
        // A predicate may occur several times for one subject, so the objects are gathered in a
        // list, in statement order.
        b.av[t.s][t.p].push_back(t);
        if (t.p == kRdf + "type" && t.o == kLv2 + "Parameter")
            b.ordning.push_back(t.s);
    }
    return b;
}

// Splitting into lines lets the tests compare whole lines instead of substrings. A final newline
// adds no empty entry.
std::vector<std::string> rader(const std::string& text)
{
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string rad; std::getline(in, rad);)
        v.push_back(rad);
    return v;
}

// Other plug-ins of the machine may be listed beside it, and another copy of TVINNE may be
// installed: the one the tools see is this build's.
TEST(Description, Lv2lsListsThePluginOnceAndLv2infoFindsItInThisBuild)
{
    const Utdata ls = kor(TVINNE_LV2LS);
    EXPECT_EQ(ls.status, 0);
    const auto lista = rader(ls.text);
    // Counting equal lines means that a longer URI that merely contains this one is not taken for
    // it.
    EXPECT_EQ(std::count(lista.begin(), lista.end(), tvtest::kUri), 1) << ls.text;

    const Utdata info = kor(std::string(TVINNE_LV2INFO) + " " + tvtest::kUri);
    ASSERT_EQ(info.status, 0) << info.text;
    const auto r = rader(info.text);
    // Must match lv2info's line exactly, tab and padding included. kBundle therefore has to be an
    // absolute path without a final slash, which is added here.
    const std::string bundle = "\tBundle:            file://" + kBundle + "/";
    EXPECT_EQ(std::count(r.begin(), r.end(), bundle), 1) << info.text.substr(0, 800);
}

TEST(Description, Lv2infoShowsAnInstrumentWithAudioOutAndAtomMidiPorts)
{
    const Utdata u = kor(std::string(TVINNE_LV2INFO) + " " + tvtest::kUri);
    ASSERT_EQ(u.status, 0) << u.text;
    const std::string& t = u.text;
    EXPECT_NE(t.find("Name:              TVINNE"), std::string::npos);
    EXPECT_NE(t.find("Class:             Instrument Plugin"), std::string::npos) << t.substr(0, 400);
    EXPECT_NE(t.find("Author:            quarnvik"), std::string::npos);
    EXPECT_NE(t.find("Author Homepage:   https://quarnvik.se\n"), std::string::npos);
    EXPECT_EQ(t.find("Author Email"), std::string::npos) << "the maker has no mailbox";
    EXPECT_NE(t.find("http://lv2plug.in/ns/extensions/ui#X11UI"), std::string::npos);
    // The newline ends the symbol, so "in" is not satisfied by a longer symbol that begins the
    // same way.
    for (const char* symbol : {"audio_out_1", "audio_out_2", "in", "out"})
        EXPECT_NE(t.find(std::string("Symbol:      ") + symbol + "\n"), std::string::npos) << symbol;
    // Looks for a port whose class list has InputPort with AudioPort on the next line, in
    // lv2info's own indentation. The test passes when no such pair is printed.
    EXPECT_EQ(t.find("InputPort\n\t\t             http://lv2plug.in/ns/lv2core#AudioPort"), std::string::npos)
        << "no audio input";
    for (int i = 0; i < 16; ++i)
        EXPECT_NE(t.find(" " + tvinne::programNamn(i) + "\n"), std::string::npos) << i;
}

TEST(Description, EveryFileParses)
{
    for (const char* f : {"manifest.ttl", "dsp.ttl", "ui.ttl"}) {
        const Utdata u = kor(std::string(TVINNE_SERDI) + " -i turtle -o ntriples '" + kBundle + "/" + f + "'");
        EXPECT_EQ(u.status, 0) << f << ": " << u.text;
        // An empty file is valid Turtle and would pass the status check, so some statements are
        // demanded as well.
        EXPECT_FALSE(u.text.empty()) << f;
    }
}

TEST(Description, TheUiIsAnX11UiInTheSameLibrary)
{
    const auto b = beskriv(trippler(kBundle + "/manifest.ttl"));
    // at() throws when a subject or predicate is missing, and GoogleTest reports that as a failure
    // of the test.
    const auto& ui = b.av.at(tvtest::kUri + ":UI");
    EXPECT_EQ(ui.at(kRdf + "type").at(0).o, "http://lv2plug.in/ns/extensions/ui#X11UI");
    const auto uiTtl = beskriv(trippler(kBundle + "/ui.ttl"));
    EXPECT_TRUE(uiTtl.av.count(tvtest::kUri + ":UI"));
}

TEST(Description, PluginIdentityAndVersion)
{
    const auto b = beskriv(trippler(kBundle + "/dsp.ttl"));
    const auto& p = b.av.at(tvtest::kUri);
    // The plug-in may have several types, so the wanted one is searched for instead of expected
    // first.
    std::vector<std::string> typer;
    for (const auto& t : p.at(kRdf + "type"))
        typer.push_back(t.o);
    EXPECT_NE(std::find(typer.begin(), typer.end(), kLv2 + "InstrumentPlugin"), typer.end());
    EXPECT_EQ(p.at("http://usefulinc.com/ns/doap#name").at(0).o, "TVINNE");
    EXPECT_EQ(p.at(kLv2 + "minorVersion").at(0).o, "1");
    EXPECT_EQ(p.at(kLv2 + "microVersion").at(0).o, "0");
    EXPECT_NE(tvtest::kUri.find("/lv2/TviD"), std::string::npos);
    // "/lv2/TviD" is 9 characters long, so this ties it to the end of the URI, where the line
    // above accepts it anywhere.
    EXPECT_EQ(tvtest::kUri.substr(tvtest::kUri.size() - 9), "/lv2/TviD");
    // Read as raw text because the prefixed spelling doap:revision is gone once serdi has expanded
    // it.
    const std::string dsp = las(kBundle + "/dsp.ttl");
    EXPECT_NE(dsp.find("doap:revision \"2.1.0\""), std::string::npos);

    // The maker by name and home page; no mailbox, which hosts would show as a file path.
    const auto& maker = b.av.at(p.at("http://usefulinc.com/ns/doap#maintainer").at(0).o);
    EXPECT_EQ(maker.at("http://xmlns.com/foaf/0.1/name").at(0).o, "quarnvik");
    EXPECT_EQ(maker.at("http://xmlns.com/foaf/0.1/homepage").at(0).o, "https://quarnvik.se");
    for (const char* f : {"manifest.ttl", "dsp.ttl", "ui.ttl"})
        for (const Trippel& t : trippler(kBundle + "/" + f))
            EXPECT_NE(t.p, "http://xmlns.com/foaf/0.1/mbox") << f << " " << t.s << " " << t.o;
}

TEST(Description, OneStereoOutputAndAtomPortsThatCarryMidiBothWaysAndHostTime)
{
    const auto b = beskriv(trippler(kBundle + "/dsp.ttl"));
    std::map<std::string, std::vector<std::string>> supports; // by port symbol
    int audio = 0;
    for (const auto& port : b.av.at(tvtest::kUri).at(kLv2 + "port")) {
        const auto& p = b.av.at(port.o);
        const std::string symbol = p.at(kLv2 + "symbol").at(0).o;
        // Adds one for each AudioPort type, so two mono ports make the stereo output, and an audio
        // input would raise the sum above 2.
        for (const auto& t : p.at(kRdf + "type"))
            audio += t.o == kLv2 + "AudioPort";
        // Not every port need have this predicate, and at() would throw without the check.
        if (p.count("http://lv2plug.in/ns/ext/atom#supports"))
            for (const auto& t : p.at("http://lv2plug.in/ns/ext/atom#supports"))
                supports[symbol].push_back(t.o);
    }
    EXPECT_EQ(audio, 2);
    // Two lookups: the plug-in's mainOutput names a group node, and that node, as a subject,
    // carries the group's name.
    const auto& utgang = b.av.at(b.av.at(tvtest::kUri).at("http://lv2plug.in/ns/ext/port-groups#mainOutput").at(0).o);
    EXPECT_EQ(utgang.at(kLv2 + "name").at(0).o, "Output");
    EXPECT_FALSE(b.av.at(tvtest::kUri).count("http://lv2plug.in/ns/ext/port-groups#mainInput"));
    const auto har = [&](const std::string& sym, const std::string& what) {
        // Indexing adds an empty list for a symbol that was not found, so the answer is then false
        // instead of an exception.
        const auto& v = supports[sym];
        return std::find(v.begin(), v.end(), what) != v.end();
    };
    EXPECT_TRUE(har("in", "http://lv2plug.in/ns/ext/midi#MidiEvent"));
    EXPECT_TRUE(har("in", "http://lv2plug.in/ns/ext/time#Position"));
    EXPECT_TRUE(har("out", "http://lv2plug.in/ns/ext/midi#MidiEvent"));
}

TEST(Description, TheParametersInCreationOrderWithTheirLabelsRangesDefaultsAndItems)
{
    const auto want = vantadeParametrar();
    // Both sizes are fatal checks because the loop indexes the two lists with the same i.
    ASSERT_EQ(want.size(), 320u);
    const auto b = beskriv(trippler(kBundle + "/dsp.ttl"));
    ASSERT_EQ(b.ordning.size(), 320u);

    const std::string prefix = tvtest::kUri + ":";
    const auto tal = [](const Trippel& t) { return std::stod(t.o); };
    for (size_t i = 0; i < want.size(); ++i) {
        const Param& w = want[i];
        SCOPED_TRACE("index " + std::to_string(i) + " " + w.id);
        // Fatal, since one missing or extra parameter shifts everything after it and would bury
        // the cause in follow-on failures.
        ASSERT_EQ(b.ordning[i], prefix + w.id);
        const auto& p = b.av.at(b.ordning[i]);
        EXPECT_EQ(p.at(kRdfs + "label").at(0).o, w.namn);
        // The numbers are decimal text in the file, so values such as 0.7 are compared with a
        // tolerance rather than exactly.
        EXPECT_NEAR(tal(p.at(kLv2 + "minimum").at(0)), w.min, 1e-6);
        EXPECT_NEAR(tal(p.at(kLv2 + "maximum").at(0)), w.max, 1e-6);
        EXPECT_NEAR(tal(p.at(kLv2 + "default").at(0)), w.def, 1e-6);

        std::vector<std::string> props;
        if (p.count(kLv2 + "portProperty"))
            for (const auto& t : p.at(kLv2 + "portProperty"))
                props.push_back(t.o);
        const bool toggled = std::find(props.begin(), props.end(), kLv2 + "toggled") != props.end();
        const bool enumeration = std::find(props.begin(), props.end(), kLv2 + "enumeration") != props.end();
        EXPECT_EQ(toggled, w.slag == B);
        // Switches and choices list their values; numbers, whole or not, do not.
        const bool listad = w.slag == B || w.slag == C;
        EXPECT_EQ(enumeration, listad);

        if (listad) {
            // The points in the order written: each item under its own number, the value a
            // host sets to choose it (the range above is in item numbers too).
            std::vector<std::string> etiketter, varden;
            // Without any scale points both lists stay empty, and the comparisons below report it.
            if (p.count(kLv2 + "scalePoint"))
                for (const auto& sp : p.at(kLv2 + "scalePoint")) {
                    const auto& bn = b.av.at(sp.o);
                    // Exactly one value and one label per node keeps the two lists in step, entry
                    // by entry.
                    ASSERT_EQ(bn.at(kRdf + "value").size(), 1u);
                    ASSERT_EQ(bn.at(kRdfs + "label").size(), 1u);
                    varden.push_back(bn.at(kRdf + "value").at(0).o);
                    etiketter.push_back(bn.at(kRdfs + "label").at(0).o);
                }
            const std::vector<std::string> vantade =
                w.slag == B ? std::vector<std::string>{"Off", "On"} : w.items;
            EXPECT_EQ(etiketter, vantade);
            std::vector<std::string> nummer;
            for (size_t k = 0; k < vantade.size(); ++k)
                nummer.push_back(std::to_string(k));
            // Compared as text, so the values must be written 0, 1, 2 and not 0.0 or 1.0.
            EXPECT_EQ(varden, nummer);
            // Ties the range to the list: KABEL has three items and a maximum of 2, a switch has
            // Off and On and a maximum of 1.
            EXPECT_EQ(w.max, double(vantade.size() - 1));
        }
    }
    // The first gear item keeps its letter in the file itself.
    EXPECT_NE(las(kBundle + "/dsp.ttl").find("rdfs:label \"L\xC3\x85ST\""), std::string::npos);
}

TEST(Description, SixteenPresetsNamedByCategoryAndNameAsUtf8)
{
    // The manifest is used both raw, for the exact bytes, and parsed, for the relations between
    // nodes.
    const std::string manifest = las(kBundle + "/manifest.ttl");
    const auto b = beskriv(trippler(kBundle + "/manifest.ttl"));
    int antal = 0;
    for (const auto& [s, av] : b.av)
        if (av.count(kRdf + "type") && av.at(kRdf + "type").at(0).o == "http://lv2plug.in/ns/ext/presets#Preset")
            ++antal;
    EXPECT_EQ(antal, 16);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // Preset names count from 1 but programs from 0: i = 0 is :preset1, whose state must hold
        // Program "0".
        const auto& p = b.av.at(tvtest::kUri + ":preset" + std::to_string(i + 1));
        EXPECT_EQ(p.at(kLv2 + "appliesTo").at(0).o, tvtest::kUri);
        EXPECT_EQ(p.at(kRdfs + "label").at(0).o, tvinne::programNamn(i));
        // The preset points to a separate state node, which is looked up as a subject of its own.
        const auto& state = b.av.at(p.at("http://lv2plug.in/ns/ext/state#state").at(0).o);
        EXPECT_EQ(state.at(tvtest::kUri + ":Program").at(0).o, std::to_string(i));
        // byte for byte in the file, the middle dot as C2 B7
        EXPECT_NE(manifest.find("rdfs:label \"" + tvinne::programNamn(i) + "\""), std::string::npos);
    }
    // Spells out one label in full, so the check does not rest on programNamn alone, which
    // supplies the expected names in the loop.
    EXPECT_NE(manifest.find("\"MINIMAL \xC2\xB7 Tjolmig spralm\""), std::string::npos);
}

} // namespace
