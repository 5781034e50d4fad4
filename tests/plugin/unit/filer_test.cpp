// The file layer: names from outside that are not UTF-8, files that block or never end, the
// configuration folder held against the framework's own lookup, the bank folder's listing and
// the save that never replaces a file, tried by several processes at once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <juce_core/juce_core.h>

#include "plugin/files/filer.h"
#include "plugin/block/nav.h"
#include "tests/miljovakt.h"

using namespace juce;
namespace filer = tvinne::filer;

namespace {

using tvtest::Miljo;
using tvtest::Vakt;

// A fresh folder of the test's own under the process's temporary folder.
File egenMapp(const char* vad)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const File f = File::getSpecialLocation(File::tempDirectory)
                       .getChildFile(String(vad) + "-" + info->test_suite_name() + "-" + info->name());
    f.deleteRecursively();
    f.createDirectory();
    return f;
}

// A home of the test's own.
struct Hem {
    File hem = egenMapp("hem");
    Miljo miljo{"HOME", hem.getFullPathName().toRawUTF8()};
    ~Hem() { hem.deleteRecursively(); }
};

void skriv(const File& f, const std::string& s)
{
    f.getParentDirectory().createDirectory();
    // The framework's replace removes the file for no data.
    ASSERT_TRUE(s.empty() ? f.deleteFile() && f.create().wasOk() : f.replaceWithData(s.data(), s.size()));
}

std::string bytes(const File& f)
{
    MemoryBlock m;
    f.loadFileAsData(m);
    return std::string(static_cast<const char*>(m.getData()), m.getSize());
}

// "/" + C0 80 (an overlong NUL) + a long tail: the framework sizes its String by a decode that
// stops at C0 80 and then copies every byte.
std::string overlang(int svans, const char* slut = "")
{
    return std::string("/\xC0\x80") + std::string(size_t(svans), 'A') + slut;
}

} // namespace

TEST(Filer, OnlyStrictUtf8NamesBecomeStrings)
{
    const std::pair<std::string, bool> fall[] = {
        {"", true},
        {"/home/anna", true},
        {"Källarvalv", true},
        {"\xF0\x9F\x8E\xB9", true},
        {"\xC0\x80", false},
        {"\xC1\xBF", false},
        {"\xE0\x80\xAF", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xFF", false},
        {"a\xC3", false},
        {"\xC3(", false},
        {overlang(600), false},
    };
    for (const auto& [text, giltig] : fall) {
        const auto s = filer::namn(text.c_str());
        ASSERT_EQ(s.has_value(), giltig) << text;
        if (giltig) {
            EXPECT_EQ(s->toStdString(), text);
        }
    }
    EXPECT_FALSE(filer::namn(nullptr));
}

TEST(Filer, TheBoundedReaderTakesOnlyRegularFilesWithinTheBoundWithoutBlocking)
{
    const File d = egenMapp("las");
    const std::string innehall(1000, 'x');
    skriv(d.getChildFile("fil"), innehall);
    ASSERT_TRUE(d.getChildFile("tom").create());
    d.getChildFile("mapp").createDirectory();
    ASSERT_EQ(::mkfifo(d.getChildFile("fifo").getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE(File("/dev/zero").createSymbolicLink(d.getChildFile("noll"), false));
    ASSERT_TRUE(d.getChildFile("borta").createSymbolicLink(d.getChildFile("dinglar"), false));
    ASSERT_TRUE(d.getChildFile("fil").createSymbolicLink(d.getChildFile("lank"), false));

    struct Fall {
        const char* namn;
        int64 max;
        filer::Lasning vantat;
        const char* data;
    } const fall[] = {
        {"fil", 1000, filer::Lasning::Hel, innehall.c_str()},
        {"fil", 999, filer::Lasning::Vagrad, nullptr},
        {"lank", 1000, filer::Lasning::Hel, innehall.c_str()},
        {"tom", 0, filer::Lasning::Hel, ""},
        {"mapp", 1 << 20, filer::Lasning::Vagrad, nullptr},
        {"fifo", 1 << 20, filer::Lasning::Vagrad, nullptr},
        {"noll", 1 << 20, filer::Lasning::Vagrad, nullptr},
        {"saknas", 1 << 20, filer::Lasning::Saknas, nullptr},
        {"dinglar", 1 << 20, filer::Lasning::Saknas, nullptr},
        {"fil/under", 1 << 20, filer::Lasning::Saknas, nullptr},
    };
    for (const auto& f : fall) {
        const Vakt vakt(f.namn);
        MemoryBlock m;
        EXPECT_EQ(filer::las(d.getChildFile(f.namn), f.max, m), f.vantat) << f.namn;
        if (f.data != nullptr) {
            EXPECT_EQ(std::string(static_cast<const char*>(m.getData()), m.getSize()), f.data) << f.namn;
        }
    }
    if (::geteuid() != 0) {
        const File las = d.getChildFile("fil");
        ::chmod(las.getFullPathName().toRawUTF8(), 0);
        MemoryBlock m;
        EXPECT_EQ(filer::las(las, 1 << 20, m), filer::Lasning::Vagrad) << "there, but not readable";
        ::chmod(las.getFullPathName().toRawUTF8(), 0644);
    }
    d.deleteRecursively();
}

// The framework's lookup and ours on ordinary user-dirs files; the environment's
// XDG_CONFIG_HOME plays no part in either.
TEST(Filer, TheConfigurationFolderIsTheFrameworksOnOrdinaryFiles)
{
    const Hem h;
    const Miljo xdg("XDG_CONFIG_HOME", "/miljo");
    const File hem = h.hem;
    hem.getChildFile("annan").createDirectory();
    hem.getChildFile("med mellanslag").createDirectory();
    hem.getChildFile("andra").createDirectory();
    struct Fall {
        const char* text; // null: no file
        const char* vantat; // below the home
    } const fall[] = {
        {nullptr, ".config"},
        {"", ".config"},
        {"# only a comment\nXDG_MUSIC_DIR=\"$HOME/annan\"\n", ".config"},
        {"XDG_CONFIG_HOME=\"$HOME/annan\"\n", "annan"},
        {"XDG_CONFIG_HOME=\"$HOME/saknas\"\n", ".config"},
        {"   XDG_CONFIG_HOME = \"$HOME/med mellanslag\"  \r\nXDG_MUSIC_DIR=x", "med mellanslag"},
        {"XDG_CONFIG_HOME=\"$HOME/saknas\"\rXDG_CONFIG_HOME=\"$HOME/andra\"", "andra"},
        {"XDG_CONFIG_HOME='$HOME/annan'", "annan"},
        {"XDG_CONFIG_HOMEWARD=\"$HOME/annan\"\n", "annan"},
        {"\xEF\xBB\xBFXDG_CONFIG_HOME=\"$HOME/andra\"\n", "andra"},
        {"# XDG_CONFIG_HOME=\"$HOME/annan\"\n", ".config"},
        {"XDG_CONFIG_HOME=$HOME/annan", "annan"},
        {"XDG_CONFIG_HOME=\"$HOME/annan\"\0XDG_CONFIG_HOME=\"$HOME/andra\"", "annan"},
    };
    const File fil = hem.getChildFile(".config/user-dirs.dirs");
    // A home written with a trailing slash is the same home to both.
    const std::string hemSokvag = hem.getFullPathName().toStdString();
    for (const std::string& hemText : {hemSokvag, hemSokvag + "/"}) {
        const Miljo hemMiljo("HOME", hemText.c_str());
        for (const auto& f : fall) {
            const std::string msg = hemText + " | " + (f.text ? f.text : "(none)");
            fil.deleteFile();
            if (f.text != nullptr)
                skriv(fil, f.text);
            const File ramverkets = File::getSpecialLocation(File::userApplicationDataDirectory);
            EXPECT_EQ(filer::konfigMapp().getFullPathName(), ramverkets.getFullPathName()) << msg;
            EXPECT_EQ(ramverkets, hem.getChildFile(f.vantat)) << msg;
        }
    }
    // An absolute path outside the home, as the framework takes it.
    const File ute = egenMapp("ute");
    skriv(fil, "XDG_CONFIG_HOME=\"" + ute.getFullPathName().toStdString() + "\"\n");
    EXPECT_EQ(filer::konfigMapp(), File::getSpecialLocation(File::userApplicationDataDirectory));
    EXPECT_EQ(filer::konfigMapp(), ute);
    ute.deleteRecursively();

    // With HOME unset both take the password entry's folder.
    const Miljo utan("HOME", nullptr);
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && filer::namn(pw->pw_dir)) {
        EXPECT_EQ(filer::hemMapp(), File(String::fromUTF8(pw->pw_dir)));
    }
}

TEST(Filer, AUserDirsFileThatBlocksOrNeverEndsCountsAsMissing)
{
    const Hem h;
    const File fil = h.hem.getChildFile(".config/user-dirs.dirs");
    fil.getParentDirectory().createDirectory();
    h.hem.getChildFile("annan").createDirectory();
    const File standard = h.hem.getChildFile(".config");

    ASSERT_EQ(::mkfifo(fil.getFullPathName().toRawUTF8(), 0644), 0);
    {
        const Vakt vakt("a FIFO at user-dirs.dirs");
        EXPECT_EQ(filer::konfigMapp(), standard);
        EXPECT_EQ(tvinne::nav::standardFil(), standard.getChildFile("Quarnvik/Nav/nav.map"));
    }
    fil.deleteFile();
    ASSERT_TRUE(File("/dev/zero").createSymbolicLink(fil, false));
    {
        const Vakt vakt("/dev/zero at user-dirs.dirs");
        EXPECT_EQ(filer::konfigMapp(), standard);
    }
    fil.deleteFile();
    // Over the bound, even with the key on its first line.
    std::string gross = "XDG_CONFIG_HOME=\"$HOME/annan\"\n";
    gross.resize(size_t(filer::kStorstaInstallning) + 1, '#');
    skriv(fil, gross);
    EXPECT_EQ(filer::konfigMapp(), standard);
    gross.resize(size_t(filer::kStorstaInstallning));
    skriv(fil, gross);
    EXPECT_EQ(filer::konfigMapp(), h.hem.getChildFile("annan")) << "at the bound it is read";
}

TEST(Filer, AHomeThatIsNotUtf8GivesNoFolderAtAll)
{
    for (const std::string& hem : {overlang(600), overlang(16), std::string("/hem/\xFF"), std::string()}) {
        const Miljo miljo("HOME", hem.c_str());
        EXPECT_EQ(filer::hemMapp(), File());
        EXPECT_EQ(filer::konfigMapp(), File());
        EXPECT_EQ(tvinne::nav::standardFil(), File());
    }
}

TEST(Filer, TheBankListingKeepsItsSelectionAndSkipsNamesThatAreNotUtf8)
{
    const File d = egenMapp("lista");
    const std::string bas = d.getFullPathName().toStdString() + "/";
    for (const char* namn : {"a.tvinne", ".tvinne", ".dold.tvinne", "~hem.tvinne", "b.TVINNE", "c.tvinne.bak", "d.txt",
                             "e f.tvinne", "Källarvalv.tvinne"})
        skriv(File(String::fromUTF8((bas + namn).c_str())), "x");
    // A name no String can be built from without overflowing, and one merely invalid.
    for (const std::string& namn : {overlang(240, ".tvinne").substr(1), std::string("\xFF.tvinne")}) {
        FILE* f = std::fopen((bas + namn).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    ASSERT_EQ(::mkfifo((bas + "ror.tvinne").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("borta", (bas + "dinglar.tvinne").c_str()), 0);
    ASSERT_EQ(::symlink("a.tvinne", (bas + "lank.tvinne").c_str()), 0);
    ASSERT_TRUE(d.getChildFile("mapp.tvinne").createDirectory());
    ASSERT_EQ(::symlink("mapp.tvinne", (bas + "mapplank.tvinne").c_str()), 0);

    // What the file system gives, in its order, less the folders and the invalid names.
    std::vector<std::string> vantat;
    DIR* dir = ::opendir(bas.c_str());
    ASSERT_NE(dir, nullptr);
    const std::set<std::string> bort = {"b.TVINNE", "c.tvinne.bak", "d.txt", "mapp.tvinne", "mapplank.tvinne",
                                        overlang(240, ".tvinne").substr(1), "\xFF.tvinne", ".", ".."};
    while (const dirent* e = ::readdir(dir))
        if (bort.count(e->d_name) == 0)
            vantat.push_back(bas + e->d_name);
    ::closedir(dir);
    ASSERT_EQ(vantat.size(), 9u);

    std::vector<std::string> lista;
    for (const auto& f : filer::listaFiler(d, ".tvinne"))
        lista.push_back(f.getFullPathName().toStdString());
    EXPECT_EQ(lista, vantat);
    EXPECT_TRUE(filer::listaFiler(d.getChildFile("saknas"), ".tvinne").isEmpty());
    EXPECT_TRUE(filer::listaFiler(File(), ".tvinne").isEmpty());
    // The framework's own folder walk would trip over them.
    for (const std::string& namn : {overlang(240, ".tvinne").substr(1), std::string("\xFF.tvinne")})
        ::unlink((bas + namn).c_str());
    d.deleteRecursively();
}

TEST(Filer, ASaveTakesTheFrameworksNextNameAndNeverReplacesAnything)
{
    const File d = egenMapp("spara");
    const std::string data = "VC2!data";
    struct Fall {
        const char* prefix;
        const char* vantat;
    } const fall[] = {
        {"ljud", "ljud.tvinne"},    {"ljud", "ljud(2).tvinne"}, {"ljud", "ljud(3).tvinne"},
        {"x(7)", "x(7).tvinne"},    {"x(7)", "x(8).tvinne"},    {"y(a)", "y(a).tvinne"},
        {"y(a)", "y(a)(2).tvinne"}, {"..", "...tvinne"},        {"dinglar", "dinglar(2).tvinne"},
        {"lank", "lank(2).tvinne"},
    };
    ASSERT_EQ(::symlink("borta", d.getChildFile("dinglar.tvinne").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ(::symlink("ljud.tvinne", d.getChildFile("lank.tvinne").getFullPathName().toRawUTF8()), 0);
    for (const auto& f : fall) {
        const File ramverkets = d.getNonexistentChildFile(f.prefix, ".tvinne");
        const File fil = filer::sparaNy(d, f.prefix, ".tvinne", data.data(), data.size());
        EXPECT_EQ(fil.getFileName(), String(f.vantat)) << f.prefix;
        if (String(f.prefix) != "dinglar") {
            EXPECT_EQ(fil, ramverkets) << f.prefix;
        }
        EXPECT_EQ(bytes(fil), data);
    }
    EXPECT_FALSE(d.getChildFile("borta").exists()) << "the link was left alone, not written through";
    EXPECT_EQ(bytes(d.getChildFile("ljud.tvinne")), data);
    // Nothing but the files saved and the two links.
    EXPECT_EQ(d.getNumberOfChildFiles(File::findFilesAndDirectories), int(std::size(fall)) + 2);

    // A folder that cannot take a file leaves nothing behind and says so.
    const File ingen = d.getChildFile("ljud.tvinne");
    EXPECT_EQ(filer::sparaNy(ingen, "z", ".tvinne", data.data(), data.size()), File());
    d.deleteRecursively();
}

// Several hosts save a patch of the same name at once: each save gets a file of its own, whole,
// and a listing meanwhile never shows a temporary file or a cut one.
TEST(Filer, SavesFromSeveralProcessesNeverReplaceOneAnother)
{
    const File d = egenMapp("samtidigt");
    constexpr int kProcesser = 3, kVarje = 200;
    // Each save's content names its process and its number, long enough to be written in parts.
    auto innehall = [](int p, int i) { return std::string(5000, char('a' + p)) + std::to_string(i); };

    std::vector<pid_t> barn;
    for (int p = 0; p < kProcesser; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int ok = 0;
            for (int i = 0; i < kVarje; ++i) {
                const std::string s = innehall(p, i);
                ok += filer::sparaNy(d, "same", ".tvinne", s.data(), s.size()) != File() ? 1 : 0;
            }
            std::_Exit(ok == kVarje ? 0 : 1);
        }
        barn.push_back(pid);
    }
    std::set<std::string> mojliga;
    for (int p = 0; p < kProcesser; ++p)
        for (int i = 0; i < kVarje; ++i)
            mojliga.insert(innehall(p, i));

    // Listed while they save: everything listed is a whole patch of one of them.
    int listade = 0;
    std::map<pid_t, int> status;
    while (status.size() < barn.size()) {
        for (const pid_t pid : barn) {
            int st = 0;
            if (status.count(pid) == 0 && ::waitpid(pid, &st, WNOHANG) == pid)
                status[pid] = st;
        }
        for (const auto& f : filer::listaFiler(d, ".tvinne")) {
            ++listade;
            EXPECT_EQ(mojliga.count(bytes(f)), 1u) << f.getFileName();
        }
    }
    for (const auto& [pid, st] : status)
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << pid;
    EXPECT_GT(listade, 0);

    std::set<std::string> funna;
    std::set<String> namn;
    for (const auto& f : d.findChildFiles(File::findFilesAndDirectories, false)) {
        namn.insert(f.getFileName());
        funna.insert(bytes(f));
    }
    EXPECT_EQ(funna, mojliga);
    std::set<String> vantat{"same.tvinne"};
    for (int n = 2; n <= kProcesser * kVarje; ++n)
        vantat.insert("same(" + String(n) + ").tvinne");
    EXPECT_EQ(namn, vantat);
    d.deleteRecursively();
}
