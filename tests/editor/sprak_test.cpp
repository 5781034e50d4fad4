// The language layer: translation rule, the settings file shared with the maker's other
// products, the default from the environment, and the switch button.

#include <clocale>
#include <locale.h>
#include <cstdio>
#include <set>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <sys/stat.h>

#include "editor/sprak.h"
#include "plugin/filer.h"
#include "tests/miljovakt.h"
#include "tests/editor/bild.h"
#include "tests/kommalocale.h"

using juce::String;

namespace {

String u(const char* s) { return String::fromUTF8(s); }

} // namespace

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
    EXPECT_EQ(sprak::trU(nullptr), String());
}

TEST(Sprak, SwedishOrNotLoadedLeavesEveryTextAsItIs)
{
    {
        const bild::Sprak sv(false);
        for (const auto& p : sprak::kOrdlista)
            EXPECT_EQ(sprak::trU(p.sv), u(p.sv));
    }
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
    for (const auto& p : sprak::kOrdlista)
        EXPECT_TRUE(nycklar.insert(p.sv).second) << p.sv;
    EXPECT_EQ(sprak::karta().size(), size_t(sprak::kOrdAntal));

    const bild::Sprak en(true);
    for (const auto& p : sprak::kOrdlista)
        EXPECT_EQ(sprak::trU(p.sv), u(p.en)) << p.sv;

    const auto* s = sprak::kOrdlista + sprak::kBerattelse;
    EXPECT_TRUE(u(s[0].sv).endsWith("Den hette "));
    EXPECT_TRUE(u(s[0].en).endsWith("It was called "));
    for (const char* t : {s[1].sv, s[1].en}) {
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
    EXPECT_EQ(u(sprak::kOrdlista[61].sv), u("Byggt i ett båtvarv."));
}

TEST(Sprak, EnvironmentLanguageIsTheFirstSetVariableCutAtItsSeparators)
{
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
        sprak::lage() = !f.engelska;
        sprak::laddaInstallning();
        EXPECT_EQ(sprak::lage(), f.engelska) << f.varde;
        EXPECT_TRUE(sprak::laddat());
    }

    // A second editor starts in the language the first one stored.
    sprak::sattEngelska(true);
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
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    for (const auto& [l, engelska] : {std::pair{"sv_SE.UTF-8", false}, std::pair{"en_GB.UTF-8", true}}) {
        setenv("LANG", l, 1);
        sprak::lage() = !engelska;
        sprak::laddaInstallning();
        EXPECT_EQ(sprak::lage(), engelska) << l;
    }
    EXPECT_FALSE(hem.hem.getChildFile(".config").exists());
    EXPECT_EQ(hem.hem.getNumberOfChildFiles(juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles), 0);

    hem.installningar().getParentDirectory().createDirectory();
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
    const std::string fore = std::setlocale(LC_ALL, nullptr);
    const bool vantat = std::string(std::getenv("TVINNE_VANTAT")) == "en";

    EXPECT_FALSE(sprak::laddat());
    EXPECT_EQ(sprak::lage(), vantat);
    EXPECT_EQ(sprak::trU("KLOCKA"), "KLOCKA");

    const bild::EgetHem hem;
    sprak::laddaInstallning();
    EXPECT_EQ(sprak::lage(), vantat);
    EXPECT_EQ(sprak::trU("KLOCKA"), vantat ? "CLOCK" : "KLOCKA");
    sprak::sattEngelska(!vantat);
    EXPECT_EQ(sprak::tr(String::fromUTF8("LÅST")), vantat ? String::fromUTF8("LÅST") : String("LOCKED"));

    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), fore);
    EXPECT_EQ(fore, "C");
    char buf[16];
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
    const bool finns = tvtest::kommaLocale(&varfor);
    const std::string komma = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    ASSERT_TRUE(finns) << varfor;
    const char* lp = std::getenv("LOCPATH");
    const std::map<std::string, std::string> fall[] = {
        {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "sv_SE.UTF-8"}, {"LC_NUMERIC", komma}, {"TVINNE_VANTAT", "sv"}},
        {{"LC_ALL", komma}, {"LC_MESSAGES", ""}, {"LANG", "sv_SE.UTF-8"}, {"TVINNE_VANTAT", "en"}},
        {{"LC_ALL", ""}, {"LC_MESSAGES", "sv_FI.UTF-8"}, {"LANG", komma}, {"TVINNE_VANTAT", "sv"}},
        {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", ""}, {"LC_NUMERIC", komma}, {"TVINNE_VANTAT", "en"}},
        {{"LC_ALL", "C"}, {"LC_MESSAGES", "sv_SE.UTF-8"}, {"LANG", "sv_SE.UTF-8"}, {"TVINNE_VANTAT", "en"}},
    };
    for (auto m : fall) {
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
        EXPECT_GT(iHalva(img, engelska, k.onColour), 20) << engelska;
        EXPECT_EQ(iHalva(img, !engelska, k.onColour), 0) << engelska;
        EXPECT_GT(iHalva(img, !engelska, k.offColour), 20) << engelska;
        EXPECT_TRUE(bild::nara(bild::px(img, 30.0f, 0.75f, s), k.frameColour, 2));
        const auto hov = bildAv(true);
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
    const tvtest::Miljo lcAll("LC_ALL", nullptr), lcMessages("LC_MESSAGES", nullptr), lang("LANG", "sv_SE.UTF-8");
    const auto fil = hem.installningar();
    fil.getParentDirectory().createDirectory();

    // Stored "en" in a file one byte over the bound.
    std::string stor = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"sprak\" val=\"en\"/>";
    const std::string slut = "</PROPERTIES>\n";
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
        struct stat st {};
        ASSERT_EQ(::lstat(fil.getFullPathName().toRawUTF8(), &st), 0);
        EXPECT_EQ(S_ISFIFO(st.st_mode), fifo);
        if (!fifo) {
            EXPECT_EQ(fil.loadFileAsString().toStdString(), stor);
        }
    }
    // One byte less is read.
    fil.deleteFile();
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
        const std::string ogiltig = std::string("/\xC0\x80") + std::string(600, 'A');
        const tvtest::Miljo miljo("HOME", ogiltig.c_str());
        sprak::lage() = true;
        sprak::laddaInstallning();
        EXPECT_EQ(sprak::lage(), sprak::standardEngelska());
        sprak::sattEngelska(true);
        EXPECT_TRUE(sprak::lage());
        sprak::sattEngelska(false);
        EXPECT_FALSE(sprak::lage());
    }
    EXPECT_FALSE(hem.hem.getChildFile(".config").exists());
}
