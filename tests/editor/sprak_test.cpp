// The language layer: translation rule, the settings file shared with the maker's other
// products, the default from the environment, and the switch button.

#include <clocale>
#include <locale.h>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <sys/stat.h>

#include "editor/sprak.h"
#include "plugin/files/filer.h"
#include "tests/miljovakt.h"
#include "tests/editor/bild.h"
#include "tests/kommalocale.h"

using juce::String;

namespace {

// The plain String constructor for const char* takes ASCII only, so literals holding Å, Ä, Ö or
// the middle dot have to come through fromUTF8.
String u(const char* s) { return String::fromUTF8(s); }

} // namespace

// The rows pin the lookup order. The dotted "A + B I SERIE" is a key only with its leading spaces
// and dot, so the bare text stays Swedish. " SLUMP " is found by its trimmed form, and the
// surrounding whitespace is put back around the result. Matching is case-sensitive and takes the
// whole text: "slump" and "SLUMP ALLT" come back unchanged, as does a text that is blank or empty.
TEST(Sprak, TranslatesExactHitsFirstThenTheTrimmedText)
{
    const bild::Sprak en(true);
    struct {
        const char* in;
        const char* ut;
    } const fall[] = {
        {"  ·  A + B I SERIE", "  ·  A + B IN SERIES"},
        {" SLUMP ", " RANDOM "},
        {"SLUMP", "RANDOM"},
        {"\tKANAL\n", "\tCHANNEL\n"},
        {"slump", "slump"},
        {"   ", "   "},
        {"", ""},
        {"SLUMP ALLT", "SLUMP ALLT"},
        {"A + B I SERIE", "A + B I SERIE"},
        {"LÅST", "LOCKED"},
        {"  LÅST", "  LOCKED"},
        {"Klicka för att stänga", "Click to close"},
        {"OKÄND TEXT", "OKÄND TEXT"},
    };
    for (const auto& f : fall)
        EXPECT_EQ(sprak::tr(u(f.in)), u(f.ut)) << f.in;
    EXPECT_EQ(sprak::trU("KLOCKA IN"), "CLOCK IN");
    // A null pointer is accepted and gives an empty String.
    EXPECT_EQ(sprak::trU(nullptr), String());
}

TEST(Sprak, SwedishOrNotLoadedLeavesEveryTextAsItIs)
{
    {
        const bild::Sprak sv(false);
        for (const auto& p : sprak::kOrdlista)
            EXPECT_EQ(sprak::trU(p.sv), u(p.sv));
    }
    // The language is set to English while the loaded flag is off, so the flag alone must hold
    // translation back. "KLOCKA" has an English entry, so an untranslated result proves something.
    const bool forra = sprak::laddat();
    sprak::laddat() = false;
    sprak::lage() = true;
    EXPECT_EQ(sprak::trU("KLOCKA"), "KLOCKA");
    sprak::laddat() = forra;
    sprak::lage() = false;
}

TEST(Sprak, WordListHasUniqueKeysAndTheStoryInItsShape)
{
    std::set<std::string> nycklar;
    // insert() returns false in second for a key already present, so a duplicate is reported by
    // its text. The size check below catches the same thing from the other side: a repeated key
    // would make the map smaller than the list.
    for (const auto& p : sprak::kOrdlista)
        EXPECT_TRUE(nycklar.insert(p.sv).second) << p.sv;
    EXPECT_EQ(sprak::karta().size(), size_t(sprak::kOrdAntal));

    const bild::Sprak en(true);
    for (const auto& p : sprak::kOrdlista)
        EXPECT_EQ(sprak::trU(p.sv), u(p.en)) << p.sv;

    // The story is four consecutive entries starting at kBerattelse: the opening, the middle with
    // its paragraphs, the names, and the ending. They are reached by offset, so they must stay
    // adjacent and in this order.
    const auto* s = sprak::kOrdlista + sprak::kBerattelse;
    EXPECT_TRUE(u(s[0].sv).endsWith("Den hette "));
    EXPECT_TRUE(u(s[0].en).endsWith("It was called "));
    for (const char* t : {s[1].sv, s[1].en}) {
        // The middle piece continues a sentence, hence the leading full stop and blank line.
        // Taking three characters from the front and two from the back leaves the text between;
        // split at newlines, with the empty strings of blank lines dropped, it must give exactly
        // two paragraphs in both languages.
        const String mitt = u(t);
        EXPECT_TRUE(mitt.startsWith(".\n\n")) << t;
        EXPECT_TRUE(mitt.endsWith("\n\n")) << t;
        juce::StringArray stycken;
        stycken.addTokens(mitt.substring(3).dropLastCharacters(2), "\n", "");
        stycken.removeEmptyStrings();
        EXPECT_EQ(stycken.size(), 2) << t;
        EXPECT_FALSE(mitt.substring(3).dropLastCharacters(2).contains("\n\n\n")) << t;
    }
    EXPECT_EQ(u(s[2].sv), "SPRALM, VRENSKA och TJOLM");
    EXPECT_EQ(u(s[2].en), "SPRALM, VRENSKA and TJOLM");
    EXPECT_TRUE(u(s[3].sv).startsWith(" ") && u(s[3].sv).endsWith("."));
    EXPECT_TRUE(u(s[3].en).startsWith(" ") && u(s[3].en).endsWith("."));
    // This pins an entry by its absolute index. Adding or removing an entry ahead of it in the
    // list shifts the index and breaks this check.
    EXPECT_EQ(u(sprak::kOrdlista[61].sv), u("Byggt i ett båtvarv."));
}

TEST(Sprak, EnvironmentLanguageIsTheFirstSetVariableCutAtItsSeparators)
{
    // The first non-empty variable in the order LC_ALL, LC_MESSAGES, LANG decides, even when it
    // names no language. In the fourth row LC_ALL is empty, LC_MESSAGES gives "sv" and LANG's
    // "en_US.UTF-8" is not used; in the sixth, "C" in LC_ALL gives an empty code, and so English,
    // despite two Swedish values after it. "svenska" has no separator to cut at and still counts
    // as Swedish.
    struct {
        const char *lcAll, *lcMessages, *lang, *kod;
        bool engelska;
    } const fall[] = {
        {"", "", "sv_SE.UTF-8", "sv", false},
        {"", "", "sv", "sv", false},
        {"", "", "SV_se", "SV", false},
        {"", "sv_FI@euro", "en_US.UTF-8", "sv", false},
        {"en_GB.UTF-8", "sv_SE", "sv_SE", "en", true},
        {"C", "sv_SE", "sv_SE", "", true},
        {"", "POSIX", "sv_SE", "", true},
        {"", "", "sv\xC0\x80_SE", "", true}, // not UTF-8: no language
        {"\xFF", "sv_SE", "sv_SE", "", true},
        {"", "", "", "", true},
        {"", "", "C.UTF-8", "", true},
        {"", "", "de_DE.UTF-8", "de", true},
        {"", "", "svenska", "svenska", false},
        {"", "", "nb_NO", "nb", true},
    };
    const char* namn[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // The old values are copied, since setenv may invalidate the pointer getenv returned. Whether
    // each variable existed is kept apart from its text, because an unset variable and an empty
    // one are restored differently.
    std::string forra[3];
    bool fanns[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(namn[i]);
        fanns[i] = v != nullptr;
        forra[i] = v ? v : "";
    }
    for (const auto& f : fall) {
        const char* v[] = {f.lcAll, f.lcMessages, f.lang};
        for (int i = 0; i < 3; ++i)
            setenv(namn[i], v[i], 1);
        EXPECT_EQ(sprak::miljoSprak(), String(f.kod)) << f.lcAll << "|" << f.lcMessages << "|" << f.lang;
        EXPECT_EQ(sprak::standardEngelska(), f.engelska) << f.lcAll << "|" << f.lcMessages << "|" << f.lang;
    }
    for (int i = 0; i < 3; ++i)
        fanns[i] ? (void)setenv(namn[i], forra[i].c_str(), 1) : (void)unsetenv(namn[i]);
}

TEST(Sprak, SettingTheLanguageWritesTheSharedFileAtOnceKeepingOtherKeys)
{
    const bild::EgetHem hem;
    const bild::Sprak sv(false);
    {
        // A second PropertiesFile plays another product: its keys are on disk before the language
        // is first stored, so the switch has to read and merge, not just write its own key.
        juce::PropertiesFile annan(sprak::installningar());
        annan.setValue("druv.tema", "natt");
        annan.setValue("volym", 7);
        ASSERT_TRUE(annan.saveIfNeeded());
    }
    const auto fil = hem.installningar();
    ASSERT_TRUE(fil.existsAsFile()) << fil.getFullPathName();

    sprak::sattEngelska(true);
    EXPECT_TRUE(sprak::laddat());
    EXPECT_TRUE(sprak::lage());
    {
        // The file is parsed as plain XML straight after the switch, with no save call between, so
        // a value held only in memory would not pass.
        const auto xml = juce::parseXML(fil);
        ASSERT_NE(xml, nullptr);
        std::map<std::string, std::string> varden;
        for (auto* e : xml->getChildIterator())
            varden[e->getStringAttribute("name").toStdString()] = e->getStringAttribute("val").toStdString();
        EXPECT_EQ(varden["sprak"], "en");
        EXPECT_EQ(varden["druv.tema"], "natt");
        EXPECT_EQ(varden["volym"], "7");
    }

    sprak::sattEngelska(false);
    EXPECT_FALSE(sprak::lage());
    juce::PropertiesFile las(sprak::installningar());
    EXPECT_EQ(las.getValue("sprak"), "sv");
    EXPECT_EQ(las.getValue("druv.tema"), "natt");
}

TEST(Sprak, LoadingTakesTheStoredValueCaseSensitively)
{
    const bild::EgetHem hem;
    const bild::Sprak sv(false);
    const char* lang = std::getenv("LANG");
    // The text is copied because setenv below may invalidate what lang points to. After that lang
    // is only tested for null, to choose between restoring and unsetting.
    const std::string forra = lang ? lang : "";
    setenv("LANG", "sv_SE.UTF-8", 1);
    struct {
        const char* varde;
        bool engelska;
    } const fall[] = {{"en", true}, {"sv", false}, {"EN", false}, {"english", false}, {"", false}};
    for (const auto& f : fall) {
        {
            juce::PropertiesFile fil(sprak::installningar());
            fil.setValue("sprak", f.varde);
            fil.saveIfNeeded();
        }
        // Starting from the opposite value means that a load which leaves the language alone fails
        // in each row.
        sprak::lage() = !f.engelska;
        sprak::laddaInstallning();
        EXPECT_EQ(sprak::lage(), f.engelska) << f.varde;
        EXPECT_TRUE(sprak::laddat());
    }

    // A second editor starts in the language the first one stored.
    sprak::sattEngelska(true);
    // Only the value in memory goes back to Swedish, while the file still says "en". LANG is
    // Swedish too, so English after the load can only have come from the file.
    sprak::lage() = false;
    sprak::laddaInstallning();
    EXPECT_TRUE(sprak::lage());
    lang ? (void)setenv("LANG", forra.c_str(), 1) : (void)unsetenv("LANG");
}

TEST(Sprak, MissingOrBrokenFileGivesTheEnvironmentDefaultAndCreatesNothing)
{
    const bild::EgetHem hem;
    const bild::Sprak sv(false);
    const char* lang = std::getenv("LANG");
    const std::string forra = lang ? lang : "";
    // Both variables take precedence over LANG, so they must be gone for the LANG values in the
    // loop to decide.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    for (const auto& [l, engelska] : {std::pair{"sv_SE.UTF-8", false}, std::pair{"en_GB.UTF-8", true}}) {
        setenv("LANG", l, 1);
        sprak::lage() = !engelska;
        sprak::laddaInstallning();
        EXPECT_EQ(sprak::lage(), engelska) << l;
    }
    EXPECT_FALSE(hem.hem.getChildFile(".config").exists());
    // This count leaves out hidden entries, which is why .config has its own check above.
    EXPECT_EQ(hem.hem.getNumberOfChildFiles(juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles), 0);

    hem.installningar().getParentDirectory().createDirectory();
    // The text is no XML, so the load falls back to LANG and turns the preset English into
    // Swedish. The file must keep its exact content even though nothing in it could be used.
    hem.installningar().replaceWithText("inte xml \x01");
    setenv("LANG", "sv_SE.UTF-8", 1);
    sprak::lage() = true;
    sprak::laddaInstallning();
    EXPECT_FALSE(sprak::lage());
    EXPECT_EQ(hem.installningar().loadFileAsString(), "inte xml \x01");
    lang ? (void)setenv("LANG", forra.c_str(), 1) : (void)unsetenv("LANG");
}

// In a process of its own: the first use takes the environment's language, nothing is
// translated before a setting is loaded, and no locale is switched on the way.
TEST(SprakBarn, FirstUse)
{
    if (!bild::iBarn())
        GTEST_SKIP() << "runs as a child of SprakStart";
    // The decimal-comma locale must be there, or a locale call could not show. The C library
    // keeps the search path of a LOCPATH locale for good: not a leak of ours.
#ifdef __SANITIZE_ADDRESS__
    __lsan_disable();
#endif
    const locale_t komma = newlocale(LC_ALL_MASK, std::getenv("TVINNE_KOMMA"), locale_t(0));
#ifdef __SANITIZE_ADDRESS__
    __lsan_enable();
#endif
    ASSERT_NE(komma, locale_t(0)) << std::getenv("TVINNE_KOMMA");
    freelocale(komma);
    // Called with nullptr, setlocale only reports the current locale. The name is copied, since a
    // later setlocale call may overwrite the string it returned.
    const std::string fore = std::setlocale(LC_ALL, nullptr);
    const bool vantat = std::string(std::getenv("TVINNE_VANTAT")) == "en";

    // The language already follows the environment before anything is loaded, but texts stay
    // Swedish until then, even when that language is English.
    EXPECT_FALSE(sprak::laddat());
    EXPECT_EQ(sprak::lage(), vantat);
    EXPECT_EQ(sprak::trU("KLOCKA"), "KLOCKA");

    // The home holds no settings file yet, so this load has no stored value and must arrive at the
    // same language as before.
    const bild::EgetHem hem;
    sprak::laddaInstallning();
    EXPECT_EQ(sprak::lage(), vantat);
    EXPECT_EQ(sprak::trU("KLOCKA"), vantat ? "CLOCK" : "KLOCKA");
    sprak::sattEngelska(!vantat);
    // The language is now the opposite of the expected first one: where the environment gave
    // English, the text stays Swedish, and the other way round.
    EXPECT_EQ(sprak::tr(String::fromUTF8("LÅST")), vantat ? String::fromUTF8("LÅST") : String("LOCKED"));

    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), fore);
    EXPECT_EQ(fore, "C");
    char buf[16];
    // printf takes its decimal separator from LC_NUMERIC, so a comma locale made current on the
    // way would print "0,5" here.
    std::snprintf(buf, sizeof buf, "%.1f", 0.5);
    EXPECT_STREQ(buf, "0.5");
}

TEST(SprakStart, FirstLanguageComesFromTheEnvironmentWithoutTouchingTheLocale)
{
    if (bild::iBarn())
        GTEST_SKIP();
    // A decimal-comma locale that a locale call would make stick; found or compiled, then this
    // process goes back to "C".
    std::string varfor;
    // The locale's name is read from the process right after this call, so it has to be fetched
    // before the reset to "C". The assertion comes after the reset, so a failure does not leave
    // later tests running with a decimal comma.
    const bool finns = tvtest::kommaLocale(&varfor);
    const std::string komma = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    ASSERT_TRUE(finns) << varfor;
    const char* lp = std::getenv("LOCPATH");
    // Each row puts the comma locale into some variable that setlocale(LC_ALL, "") would pick up,
    // except the last, where "C" in LC_ALL outranks two Swedish values. In the first row the
    // language comes from LANG and the comma from LC_NUMERIC; in the second LC_ALL carries the
    // comma locale's name, which is not Swedish, so English is expected.
    const std::map<std::string, std::string> fall[] = {
        {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "sv_SE.UTF-8"}, {"LC_NUMERIC", komma}, {"TVINNE_VANTAT", "sv"}},
        {{"LC_ALL", komma}, {"LC_MESSAGES", ""}, {"LANG", "sv_SE.UTF-8"}, {"TVINNE_VANTAT", "en"}},
        {{"LC_ALL", ""}, {"LC_MESSAGES", "sv_FI.UTF-8"}, {"LANG", komma}, {"TVINNE_VANTAT", "sv"}},
        {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", ""}, {"LC_NUMERIC", komma}, {"TVINNE_VANTAT", "en"}},
        {{"LC_ALL", "C"}, {"LC_MESSAGES", "sv_SE.UTF-8"}, {"LANG", "sv_SE.UTF-8"}, {"TVINNE_VANTAT", "en"}},
    };
    for (auto m : fall) {
        // The C library looks for locales under LOCPATH, so the child needs the same path to load
        // the locale named in TVINNE_KOMMA.
        m["LOCPATH"] = lp != nullptr ? lp : "";
        m["TVINNE_KOMMA"] = komma;
        EXPECT_EQ(bild::barn("SprakBarn.FirstUse", m), 0) << m.at("LANG") << " / " << m.at("TVINNE_VANTAT");
    }
}

TEST(SprakKnapp, ActiveLanguageAndHoverOutlineInOnColour)
{
    sprak::Knapp k("SV | EN");
    k.setComponentID("k");
    k.setSize(60, 20);
    const float s = 4.0f;
    auto bildAv = [&](bool hover) {
        return bild::rita(60, 20, s, [&](juce::Graphics& g) { k.paintButton(g, hover, false); });
    };
    // Share of the half's ink that is nearer one colour than the other.
    auto iHalva = [&](const juce::Image& img, bool hoger, juce::Colour c) {
        // Counts pixels within a colour distance of 30. Eight pixels are left out at the outer
        // edge and at the middle, which keeps the frame's sides and the separator out of the
        // count: at 240 pixels wide, the left half covers 8 to 111 and the right 128 to 231.
        int n = 0;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = hoger ? img.getWidth() / 2 + 8 : 8; x < (hoger ? img.getWidth() - 8 : img.getWidth() / 2 - 8); ++x)
                if (bild::avstand(img.getPixelAt(x, y), c) < 30)
                    ++n;
        return n;
    };
    for (bool engelska : {false, true}) {
        const bild::Sprak sp(engelska);
        const auto img = bildAv(false);
        // Swedish stands on the left and English on the right, so the language flag doubles as the
        // choice of half. The active half must hold the on colour, and the other half none of it.
        EXPECT_GT(iHalva(img, engelska, k.onColour), 20) << engelska;
        EXPECT_EQ(iHalva(img, !engelska, k.onColour), 0) << engelska;
        EXPECT_GT(iHalva(img, !engelska, k.offColour), 20) << engelska;
        EXPECT_TRUE(bild::nara(bild::px(img, 30.0f, 0.75f, s), k.frameColour, 2));
        const auto hov = bildAv(true);
        // Under the pointer the outline is the on colour at 70 percent opacity. The expected value
        // is that colour laid over the black the picture starts from.
        EXPECT_TRUE(bild::nara(bild::px(hov, 30.0f, 0.75f, s),
                               juce::Colours::black.overlaidWith(k.onColour.withAlpha(0.7f)), 2));
        EXPECT_EQ(bild::olika(bildAv(false), bildAv(false), img.getBounds()), 0);
    }
    // Pressed draws the same.
    const auto upp = bild::rita(60, 20, s, [&](juce::Graphics& g) { k.paintButton(g, false, false); });
    const auto ner = bild::rita(60, 20, s, [&](juce::Graphics& g) { k.paintButton(g, false, true); });
    EXPECT_EQ(bild::olika(upp, ner, upp.getBounds()), 0);
    // Sizes without room draw nothing negative.
    for (int h : {0, 1})
        bild::rita(2, 2, 1.0f, [&](juce::Graphics& g) {
            k.setSize(h, h);
            k.paintButton(g, true, true);
        });
}

// The settings file is opened by the framework only when it is missing or a regular file within
// the bound: a FIFO there held the editor's opening for ever.
TEST(Sprak, ASettingsFileThatBlocksOrIsTooLargeIsReadAsMissingAndNeverWritten)
{
    const bild::EgetHem hem;
    const bild::Sprak sv(false);
    // The environment says Swedish and the stored value says English, so the language after a load
    // tells whether the file was read. LC_ALL and LC_MESSAGES would outrank LANG and are cleared.
    const tvtest::Miljo lcAll("LC_ALL", nullptr), lcMessages("LC_MESSAGES", nullptr), lang("LANG", "sv_SE.UTF-8");
    const auto fil = hem.installningar();
    fil.getParentDirectory().createDirectory();

    // Stored "en" in a file one byte over the bound.
    std::string stor = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"sprak\" val=\"en\"/>";
    const std::string slut = "</PROPERTIES>\n";
    // With a head of h bytes and a tail of t, the padding is bound - h - t + 1 spaces, which makes
    // the whole file bound + 1. The spaces stand between elements, so the document is still
    // well-formed and only its size can cause the refusal.
    stor += std::string(size_t(tvinne::filer::kStorstaInstallning) - stor.size() - slut.size() + 1, ' ') + slut;
    for (const bool fifo : {true, false}) {
        fil.deleteFile();
        ASSERT_TRUE(fifo ? ::mkfifo(fil.getFullPathName().toRawUTF8(), 0600) == 0
                         : fil.replaceWithData(stor.data(), stor.size()));
        const tvtest::Vakt vakt("the settings file");
        sprak::lage() = true;
        sprak::laddaInstallning();
        EXPECT_FALSE(sprak::lage()) << fifo;
        sprak::sattEngelska(true);
        EXPECT_TRUE(sprak::lage()) << "the switch holds for the session";
        sprak::sattEngelska(false);
        EXPECT_FALSE(sprak::lage());
        // lstat looks at the entry without opening it; opening the FIFO to read would block. Only
        // the regular file is read back and compared.
        struct stat st {};
        ASSERT_EQ(::lstat(fil.getFullPathName().toRawUTF8(), &st), 0);
        EXPECT_EQ(S_ISFIFO(st.st_mode), fifo);
        if (!fifo) {
            EXPECT_EQ(fil.loadFileAsString().toStdString(), stor);
        }
    }
    // One byte less is read.
    fil.deleteFile();
    // Removes the last padding space, just ahead of the closing tag, so the file is exactly as
    // large as the bound. The bound itself is therefore still accepted.
    stor.erase(stor.size() - slut.size() - 1, 1);
    ASSERT_TRUE(fil.replaceWithData(stor.data(), stor.size()));
    sprak::lage() = false;
    sprak::laddaInstallning();
    EXPECT_TRUE(sprak::lage());
}

// A file the framework cannot parse holds other products' keys: the switch leaves it alone.
TEST(Sprak, ASwitchWritesNothingToAFileThatDidNotParse)
{
    const bild::EgetHem hem;
    const bild::Sprak sv(false);
    const auto fil = hem.installningar();
    fil.getParentDirectory().createDirectory();
    // An attribute whose quote is never closed, a control character where a space belongs, and
    // text that is no XML at all. The first two visibly carry another product's key, which a file
    // rebuilt from an empty set of values would lose.
    const std::string fall[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"druv.tema\" val=\"natt/></PROPERTIES>\n",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE\x01name=\"druv.tema\" val=\"natt\"/></PROPERTIES>\n",
        "inte xml \x01",
    };
    for (const auto& text : fall) {
        ASSERT_TRUE(fil.replaceWithData(text.data(), text.size()));
        sprak::sattEngelska(true);
        EXPECT_TRUE(sprak::lage());
        sprak::sattEngelska(false);
        EXPECT_FALSE(sprak::lage());
        EXPECT_EQ(fil.loadFileAsString().toStdString(), text);
    }
    // A file that parses is still written, keeping its keys.
    {
        juce::PropertiesFile annan(fil, sprak::installningar());
        fil.deleteFile();
        annan.setValue("druv.tema", "natt");
        ASSERT_TRUE(annan.saveIfNeeded());
    }
    sprak::sattEngelska(true);
    juce::PropertiesFile las(fil, sprak::installningar());
    EXPECT_EQ(las.getValue("sprak"), "en");
    EXPECT_EQ(las.getValue("druv.tema"), "natt");
}

TEST(Sprak, AHomeThatIsNotUtf8GivesNoSettingsFileButTheSwitchHolds)
{
    const bild::EgetHem hem;
    const bild::Sprak sv(false);
    {
        // C0 80 is an overlong encoding and so never valid UTF-8.
        const std::string ogiltig = std::string("/\xC0\x80") + std::string(600, 'A');
        const tvtest::Miljo miljo("HOME", ogiltig.c_str());
        sprak::lage() = true;
        sprak::laddaInstallning();
        // The language variables are not set in this test, so the result is compared with whatever
        // default they give and not with a fixed language.
        EXPECT_EQ(sprak::lage(), sprak::standardEngelska());
        sprak::sattEngelska(true);
        EXPECT_TRUE(sprak::lage());
        sprak::sattEngelska(false);
        EXPECT_FALSE(sprak::lage());
    }
    // With HOME restored, the earlier home must still be empty of settings: neither switch may
    // have been stored there instead.
    EXPECT_FALSE(hem.hem.getChildFile(".config").exists());
}

namespace {

// Files the framework's own loader would parse into a crash, a hang or a flood, or would take
// though they are no plain XML: each says "en" in its own way.
struct Avvisad {
    const char* namn;
    // A function and not a ready string, so a text is built only in the child that runs its case.
    // It gets the home directory because one case has to create a FIFO there and name it in the
    // text.
    std::function<std::string(const juce::File& hem)> text;
};

const std::string kHuvud = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
const std::string kSprakEn = "<VALUE name=\"sprak\" val=\"en\"/>";

std::string binar(const char* magi, bool komprimerad)
{
    juce::MemoryOutputStream ut;
    ut.write(magi, 4);
    juce::MemoryOutputStream poster;
    poster.writeInt(1);
    poster.writeString("sprak");
    poster.writeString("en");
    if (komprimerad) {
        // z lives only in this block: its destructor finishes the compressed stream, which must
        // happen before ut is read below. The four leading bytes are already written,
        // uncompressed.
        juce::GZIPCompressorOutputStream z(ut, 9);
        z.write(poster.getData(), poster.getDataSize());
    } else {
        ut.write(poster.getData(), poster.getDataSize());
    }
    return std::string(static_cast<const char*>(ut.getData()), ut.getDataSize());
}

// Builds a document exactly djup levels deep. PROPERTIES and VALUE are the first two and the loops
// add djup - 2 more, so 33 gives 31 nested elements. 32 is the deepest that is read, as
// KeysKeptAsRead checks.
std::string nastlad(int djup)
{
    std::string s = kHuvud + "<PROPERTIES>" + kSprakEn + "<VALUE name=\"t\">";
    for (int i = 2; i < djup; ++i)
        s += "<a>";
    for (int i = 2; i < djup; ++i)
        s += "</a>";
    return s + "</VALUE></PROPERTIES>\r\n";
}

// The root, its end, the language's element and its two attributes: five parts besides the
// n empty elements.
std::string delar(int n)
{
    std::string s = kHuvud + "<PROPERTIES>" + kSprakEn;
    // For 16385 this writes 16380 empty elements, one part past the bound; 16384 is still read.
    for (int i = 0; i < n - 5; ++i)
        s += "<a/>";
    return s + "</PROPERTIES>\r\n";
}

// The child picks its case by index through TVINNE_FALL. The environment there is Swedish, so a
// loader that accepted the "en" in a text would show it by switching to English.
const Avvisad kAvvisade[] = {
    {"330000 elements left open",
     [](const juce::File&) {
         std::string s = kHuvud + "<PROPERTIES>" + kSprakEn;
         // About 990000 bytes, which stays under the size bound: KeysKeptAsRead asserts that a
         // longer text with as many elements fits. It is the structure that must be refused here,
         // not the size.
         for (int i = 0; i < 330000; ++i)
             s += "<a>";
         return s;
     }},
    {"a DTD outside the file, a FIFO",
     [](const juce::File& hem) {
         const std::string ror = hem.getChildFile("ror").getFullPathName().toStdString();
         EXPECT_EQ(::mkfifo(ror.c_str(), 0600), 0);
         return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE PROPERTIES SYSTEM \"" + ror
             + "\">\n<PROPERTIES><VALUE name=\"sprak\" val=\"&e;\"/></PROPERTIES>\n";
     }},
    {"a DTD of its own",
     [](const juce::File&) {
         // The value is "en" only once the entity is expanded, so a reader that honours the DTD
         // would end up in English.
         return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE PROPERTIES [<!ENTITY e \"en\">]>\n"
                            "<PROPERTIES><VALUE name=\"sprak\" val=\"&e;\"/></PROPERTIES>\n");
     }},
    {"the compressed form", [](const juce::File&) { return binar("CPRP", true); }},
    {"the binary form", [](const juce::File&) { return binar("PROP", false); }},
    {"33 levels", [](const juce::File&) { return nastlad(33); }},
    {"16385 parts", [](const juce::File&) { return delar(16385); }},
    {"a text of 20000 entities, which the parser copies whole at each",
     [](const juce::File&) {
         // The file is only some 100000 bytes, well within the size bound, but copying the text at
         // each of 20000 entities adds up to the order of a thousand million characters.
         std::string s = kHuvud + "<PROPERTIES>" + kSprakEn + "<VALUE name=\"x\" val=\"";
         for (int i = 0; i < 20000; ++i)
             s += "&amp;";
         return s + "\"/></PROPERTIES>\r\n";
     }},
    {"a NUL after the document",
     [](const juce::File&) { return kHuvud + "<PROPERTIES>" + kSprakEn + "</PROPERTIES>\r\n" + std::string(1, '\0'); }},
};

// The word struct is needed because the function stat hides the type of the same name. The result
// starts zeroed and, as lstat does not follow links, describes the entry itself.
struct stat lstatAv(const juce::File& f)
{
    struct stat st {};
    ::lstat(f.getFullPathName().toRawUTF8(), &st);
    return st;
}

} // namespace

// In a process of its own, since the framework's reader crashed or hung on some of them: the
// file is read as one that did not parse, and the switch leaves it as it was.
TEST(SprakBarn, ARefusedSettingsFile)
{
    const char* fall = std::getenv("TVINNE_FALL");
    if (!bild::iBarn() || fall == nullptr)
        GTEST_SKIP() << "runs as a child of Sprak.ASettingsFileThatFailsTheCheckIsReadAsUnparsedAndNeverWritten";
    const Avvisad& a = kAvvisade[std::atoi(fall)];
    const bild::EgetHem hem;
    const auto fil = hem.installningar();
    ASSERT_TRUE(fil.getParentDirectory().createDirectory());
    const std::string text = a.text(hem.hem);
    ASSERT_TRUE(fil.replaceWithData(text.data(), text.size()));
    const struct stat fore = lstatAv(fil);

    const tvtest::Vakt vakt(a.namn);
    sprak::lage() = true;
    sprak::laddaInstallning();
    EXPECT_FALSE(sprak::lage()) << a.namn << ": the environment's Swedish";
    sprak::sattEngelska(true);
    EXPECT_TRUE(sprak::lage());
    sprak::sattEngelska(false);
    EXPECT_FALSE(sprak::lage());
    juce::MemoryBlock efter;
    ASSERT_TRUE(fil.loadFileAsData(efter));
    // Compared as bytes with an explicit length, since one case ends in a NUL that a C string
    // comparison would not see.
    EXPECT_EQ(std::string(static_cast<const char*>(efter.getData()), efter.getSize()), text) << a.namn;
    // The same inode shows that the file was not swapped for a new one of equal content, and the
    // count of one that no temporary file was left beside it.
    EXPECT_EQ(lstatAv(fil).st_ino, fore.st_ino) << a.namn;
    EXPECT_EQ(fil.getParentDirectory().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1) << a.namn;
}

TEST(Sprak, ASettingsFileThatFailsTheCheckIsReadAsUnparsedAndNeverWritten)
{
    if (bild::iBarn())
        GTEST_SKIP();
    // Each case gets its own process, so a crash in one fails that case and the rest still run.
    for (size_t i = 0; i < std::size(kAvvisade); ++i)
        EXPECT_EQ(bild::barn("SprakBarn.ARefusedSettingsFile",
                             {{"TVINNE_FALL", std::to_string(i)}, {"LC_ALL", ""}, {"LC_MESSAGES", ""},
                              {"LANG", "sv_SE.UTF-8"}}),
                  0)
            << kAvvisade[i].namn;
}

namespace {

std::string bytesAv(const juce::File& f)
{
    juce::MemoryBlock m;
    f.loadFileAsData(m);
    return std::string(static_cast<const char*>(m.getData()), m.getSize());
}

// As an attribute's text in the file.
std::string attribut(const std::string& s)
{
    // Works character by character, so the ampersands it adds are not escaped again: <a>&e;
    // becomes &lt;a>&amp;e;. A bare > is allowed in an attribute and stays.
    std::string ut;
    for (const char c : s)
        ut += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '"' ? "&quot;" : std::string(1, c);
    return ut;
}

} // namespace

TEST(SprakBarn, KeysKeptAsRead)
{
    if (!bild::iBarn())
        GTEST_SKIP() << "runs as a child of Sprak.TheSwitchWritesAFileThatPassedInTheFrameworksFormWithEveryKeyAsRead";
    const bild::EgetHem hem;
    const auto fil = hem.installningar();

    // A file the framework wrote: the switch writes what the framework would.
    const auto ramverket = [](const juce::File& f, const char* sprak) {
        // The parameter sprak does not get in the way of the namespace here, because a name in
        // front of :: is looked up only among namespaces and types.
        juce::PropertiesFile p(f, sprak::installningar());
        p.setValue("druv.tema", "natt");
        p.setValue("volym", 7);
        juce::XmlElement enhet("DEVICESETUP");
        enhet.setAttribute("deviceType", "ALSA");
        enhet.setAttribute("audioOutputDeviceName", juce::String::fromUTF8("hw:0,0 Källa"));
        p.setValue("enhet", &enhet);
        p.setValue("sprak", sprak);
        p.setValue("text", "a < b & \"c\" 'd' > e\r\nf");
        return p.saveIfNeeded();
    };
    ASSERT_TRUE(ramverket(fil, "sv"));
    const auto jamfor = hem.hem.getChildFile("jamfor.settings");
    // The expected bytes come from the framework itself, given the same keys but with "en" stored,
    // so they follow its own layout and escaping.
    ASSERT_TRUE(ramverket(jamfor, "en"));
    const ino_t forst = lstatAv(fil).st_ino;
    sprak::sattEngelska(true);
    EXPECT_EQ(bytesAv(fil), bytesAv(jamfor));
    EXPECT_NE(lstatAv(fil).st_ino, forst) << "put in place whole, not written where it stood";
    EXPECT_EQ(fil.getParentDirectory().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
    sprak::lage() = false;
    sprak::laddaInstallning();
    EXPECT_TRUE(sprak::lage());
    // The value it already holds is not written again.
    const ino_t andra = lstatAv(fil).st_ino;
    // A write puts a new file in place, as the changed inode above showed, so an unchanged inode
    // means nothing was written.
    sprak::sattEngelska(true);
    EXPECT_EQ(lstatAv(fil).st_ino, andra);

    // Texts the framework's save would have run through its parser: 330000 levels (written
    // without entities, as the parser takes them too), which overflowed the stack there, and a
    // DTD naming a FIFO. A key twice, a tree, a key without a name (which the framework drops)
    // and an empty one. Written back as the framework writes texts, a text each.
    std::string djup;
    for (int i = 0; i < 330000; ++i)
        djup += "<a>";
    const std::string ror = hem.hem.getChildFile("ror").getFullPathName().toStdString();
    ASSERT_EQ(::mkfifo(ror.c_str(), 0600), 0);
    const std::string lur = "<!DOCTYPE a SYSTEM \"" + ror + "\"><a>&e;</a>";
    const std::string text = kHuvud + "<PROPERTIES>\r\n  <VALUE name=\"djup\" val=\"" + djup
        + "\"/>\r\n  <VALUE name=\"lur\" val=\"" + attribut(lur)
        + "\"/>\r\n  <VALUE name=\"dubbel\" val=\"1\"/>\r\n  <VALUE name=\"sprak\" val=\"sv\"/>\r\n"
          "  <VALUE name=\"dubbel\" val=\"2\"/>\r\n  <VALUE name=\"tr\xC3\xA4" "d\"><T a=\"1\"><U>x</U></T></VALUE>\r\n"
          "  <VALUE name=\"\" val=\"ingen\"/>\r\n  <VALUE name=\"tom\" val=\"\"/>\r\n</PROPERTIES>\r\n";
    // Keeps the size bound out of the picture: if the text were too large, the switch would write
    // nothing and the comparison below would fail for the wrong reason.
    ASSERT_LT(text.size(), size_t(tvinne::filer::kStorstaInstallning));
    ASSERT_TRUE(fil.replaceWithData(text.data(), text.size()));
    {
        const tvtest::Vakt vakt("the switch over texts the framework's parser would have taken");
        sprak::sattEngelska(true);
    }
    // The expected result, built by hand. A repeated key keeps its first place but takes its last
    // value, so "dubbel" stands before "sprak" with 2. The entry without a name is gone, while the
    // one with an empty value remains.
    juce::XmlElement vantat("PROPERTIES");
    const auto post = [&](const juce::String& namn, const std::string* varde) {
        auto* e = vantat.createNewChildElement("VALUE");
        e->setAttribute("name", namn);
        if (varde != nullptr)
            e->setAttribute("val", juce::String::fromUTF8(varde->c_str()));
        return e;
    };
    const std::string tva = "2", en = "en", tom;
    post("djup", &djup);
    post("lur", &lur);
    post("dubbel", &tva);
    post("sprak", &en);
    // A stored tree is a child element and has no val attribute, hence the nullptr. release()
    // hands the parsed element over to its new parent, which then owns it.
    post(juce::String::fromUTF8("träd"), nullptr)->addChildElement(juce::parseXML("<T a=\"1\"><U>x</U></T>").release());
    post("tom", &tom);
    // Compared inside EXPECT_TRUE, so a mismatch does not print two texts of about a million
    // characters.
    EXPECT_TRUE(bytesAv(fil) == vantat.toString().toStdString()) << "the framework's form, each text as a text";

    // At the bounds a file is read.
    for (const std::string& t : {nastlad(32), delar(16384)}) {
        ASSERT_TRUE(fil.replaceWithData(t.data(), t.size()));
        // The stored value in both files is "en" and the environment is Swedish, so English after
        // the load means the file was accepted.
        sprak::lage() = false;
        sprak::laddaInstallning();
        EXPECT_TRUE(sprak::lage()) << t.substr(0, 200);
    }
}

TEST(Sprak, TheSwitchWritesAFileThatPassedInTheFrameworksFormWithEveryKeyAsRead)
{
    if (bild::iBarn())
        GTEST_SKIP();
    EXPECT_EQ(bild::barn("SprakBarn.KeysKeptAsRead", {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "sv_SE.UTF-8"}}),
              0);
}
