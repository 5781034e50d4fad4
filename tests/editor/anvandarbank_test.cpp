// The user bank page: the factory list with its search and favourites, the favourites file,
// and whole settings saved to and loaded from patch files, each test in a home of its own.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <climits>
#include <cstdlib>
#include <mutex>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "presets/preset.h"
#include "tests/editor/panelprov.h"
#include "tests/miljovakt.h"

using namespace juce;

// The calls that put a saved file on the disk, as this process makes them: while a test records,
// each fsync (with the path behind its descriptor) and each rename or link of a file into place,
// in order. Every call goes on to the C library, unless the test has it fail a flush, as a disk
// that reports an error would.
namespace {

struct Anrop {
    std::string vad, fran, till;
};

enum class Brist { ingen, fil, mapp };

std::mutex anropLas;
std::vector<Anrop>* anrop = nullptr;
Brist brist = Brist::ingen;

std::string fdSokvag(int fd)
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

template <typename F>
F cBiblioteket(const char* namn)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, namn));
}

} // namespace

extern "C" int fsync(int fd)
{
    static const auto riktig = cBiblioteket<int (*)(int)>("fsync");
    bool falla = false;
    {
        const std::lock_guard<std::mutex> las(anropLas);
        if (anrop != nullptr) {
            anrop->push_back({"fsync", fdSokvag(fd), ""});
            struct stat st {};
            const bool mapp = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
            falla = brist == (mapp ? Brist::mapp : Brist::fil);
        }
    }
    if (falla) {
        errno = EIO;
        return -1;
    }
    return riktig(fd);
}

extern "C" int renameat2(int a, const char* fran, int b, const char* till, unsigned int flaggor) noexcept
{
    static const auto riktig = cBiblioteket<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    {
        const std::lock_guard<std::mutex> las(anropLas);
        if (anrop != nullptr)
            anrop->push_back({"rename", fran, till});
    }
    return riktig(a, fran, b, till, flaggor);
}

extern "C" int link(const char* fran, const char* till) noexcept
{
    static const auto riktig = cBiblioteket<int (*)(const char*, const char*)>("link");
    {
        const std::lock_guard<std::mutex> las(anropLas);
        if (anrop != nullptr)
            anrop->push_back({"rename", fran, till});
    }
    return riktig(fran, till);
}

namespace {

// Records the calls above while it lives.
struct Inspelning {
    std::vector<Anrop> sett;
    explicit Inspelning(Brist b = Brist::ingen)
    {
        const std::lock_guard<std::mutex> las(anropLas);
        anrop = &sett;
        brist = b;
    }
    ~Inspelning()
    {
        const std::lock_guard<std::mutex> las(anropLas);
        anrop = nullptr;
        brist = Brist::ingen;
    }
    Inspelning(const Inspelning&) = delete;
    Inspelning& operator=(const Inspelning&) = delete;
};

// A path with its folder's links resolved, as the descriptor's path reads; the file itself
// need not exist any more.
std::string kanonisk(const std::string& p)
{
    const size_t snedstreck = p.rfind('/');
    char* mapp = ::realpath(p.substr(0, snedstreck).c_str(), nullptr);
    if (mapp == nullptr)
        return p;
    std::string ut = std::string(mapp) + p.substr(snedstreck);
    std::free(mapp);
    return ut;
}

using tvtest::Miljo;
using tvtest::Vakt;

// Runs the message loop until nothing is pending: clicks and text changes arrive through it.
void tom()
{
    // Ends when the queue is empty. The limit of 1000 stops a message that keeps posting itself
    // from holding the test here for ever.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++i) {
    }
}

// Takes the size along with the pointer, so zero bytes in a state do not cut the string short.
std::string bytes(const MemoryBlock& m) { return std::string(static_cast<const char*>(m.getData()), m.getSize()); }

// A file that is missing or cannot be read gives an empty string, not a failure of its own.
std::string bytes(const File& f)
{
    MemoryBlock m;
    f.loadFileAsData(m);
    return bytes(m);
}

// Makes the bank folder as well when it is missing. With an empty string JUCE's replaceWithData
// deletes the file, so that leaves just the folder. The ASSERT ends this helper only; the calling
// test goes on.
void skriv(const File& f, const std::string& s)
{
    f.getParentDirectory().createDirectory();
    ASSERT_TRUE(f.replaceWithData(s.data(), s.size()));
}

// A processor with its front panel showing the user bank, in a home, temporary folder and
// working folder of its own, with no XDG_CONFIG_HOME in the environment.
struct Bank {
    // Must be the first member: tmp below builds its path from this object's home folder, and
    // members are destroyed in reverse, so the environment is put back while prov still exists.
    panelprov::Prov prov;
    Miljo tmp;
    Miljo xdg{"XDG_CONFIG_HOME", nullptr};
    File arbete;
    // Read before the constructor body changes the working folder, so it holds the one to go back
    // to.
    File forraArbete = File::getCurrentWorkingDirectory();
    DeepPanel* d = nullptr;

    explicit Bank(bool engelska = false)
        : prov(engelska), tmp("TMPDIR", prov.hem.hem.getChildFile("tmp").getFullPathName().toRawUTF8())
    {
        prov.hem.hem.getChildFile("tmp").createDirectory();
        arbete = prov.hem.hem.getChildFile("arbete");
        arbete.createDirectory();
        arbete.setAsCurrentWorkingDirectory();
        // The panel is built last, when the environment and both folders are ready. The pointer is
        // borrowed from prov, which owns the panel.
        d = &prov.bygg().deepPanel;
    }
    // Runs before the members are destroyed, so the process has left the test's folder by then.
    ~Bank() { forraArbete.setAsCurrentWorkingDirectory(); }

    File dir() const { return prov.hem.hem.getChildFile(".config/Quarnvik/TVINNE/Bank"); }
    File favFil() const { return dir().getChildFile("favorites.txt"); }
    // A file in the bank by its exact name: the framework's child lookup would read a
    // leading "~" as a home folder.
    File barn(const char* namn) const { return File(dir().getFullPathName() + "/" + String::fromUTF8(namn)); }
    void visa() { d->show(7); }

    template <typename T>
    T& el(const char* id)
    {
        // Gives null both when no child has the id and when it is of another type, and the two end
        // the same way below.
        auto* c = dynamic_cast<T*>(d->findChildWithID(id));
        if (c == nullptr) {
            ADD_FAILURE() << "no " << id;
            // A reference has to be returned and there is none, so the exception ends the test
            // instead of letting it go on with a null.
            throw std::runtime_error(id);
        }
        return *c;
    }
    TextEditor& searchBox() { return el<TextEditor>("searchBox"); }
    ToggleButton& favouritesToggle() { return el<ToggleButton>("favouritesToggle"); }
    ComboBox& factoryList() { return el<ComboBox>("factoryList"); }
    TextEditor& nameBox() { return el<TextEditor>("nameBox"); }
    ComboBox& userList() { return el<ComboBox>("userList"); }
    Label& bankStatus() { return el<Label>("bankStatus"); }

    // triggerClick only posts a message. The handler runs inside tom, so its effects are there
    // when this returns.
    void klicka(const char* id)
    {
        el<Button>(id).triggerClick();
        tom();
    }
    // The true asks for a change message, which is what makes the page filter; tom then delivers
    // it.
    void sok(const String& q)
    {
        searchBox().setText(q, true);
        tom();
    }
    // Fills the name without a change message, as the save button reads the box when clicked.
    void spara(const String& namn)
    {
        nameBox().setText(namn, false);
        klicka("saveButton");
    }

    std::vector<int> ids(ComboBox& c)
    {
        std::vector<int> v;
        for (int i = 0; i < c.getNumItems(); ++i)
            v.push_back(c.getItemId(i));
        return v;
    }
    std::vector<String> texter(ComboBox& c)
    {
        std::vector<String> v;
        for (int i = 0; i < c.getNumItems(); ++i)
            v.push_back(c.getItemText(i));
        return v;
    }
    // Lists folders as well as files, so a temporary file or stray folder left behind makes a
    // comparison fail.
    std::set<String> filer(const File& mapp) const
    {
        std::set<String> s;
        for (const auto& f : mapp.findChildFiles(File::findFilesAndDirectories, false))
            s.insert(f.getFileName());
        return s;
    }
    std::string tillstand()
    {
        MemoryBlock m;
        prov.proc->getStateInformation(m);
        return bytes(m);
    }
};

// Both ends are included: fran(9, 16) gives the eight ids from 9 to 16. If a is above b the list
// is empty.
std::vector<int> fran(int a, int b)
{
    std::vector<int> v;
    for (int i = a; i <= b; ++i)
        v.push_back(i);
    return v;
}

} // namespace

TEST(Anvandarbank, PageElementsStandInTheirOrderAndPlaceInBothLanguages)
{
    struct Element {
        const char* id;
        Rectangle<int> bounds;
        const char* sv;
        const char* en;
    };
    // The rows stand in the order in which the page must create its components, since the loop
    // below pairs them by index.
    const Element element[] = {
        {"searchBox", {144, 114, 692, 34}, "Sök namn eller kategori", "Search name or category"},
        {"favouritesToggle", {854, 114, 272, 34}, "Favoriter", "Favorites"},
        {"factoryList", {144, 169, 692, 40}, "", ""},
        {"favouriteButton", {854, 169, 272, 40}, "Favorit + / -", "Favorite + / -"},
        {"bankCaption", {144, 294, 982, 32}, "EGEN BANK   /   hela instrumentets inställningar",
         "USER BANK   /   complete instrument settings"},
        {"nameBox", {144, 354, 692, 34}, "", ""},
        {"userList", {144, 409, 692, 34}, "", ""},
        {"bankStatus", {144, 464, 982, 32}, "", ""},
        {"saveButton", {854, 354, 272, 34}, "Spara ny", "Save new"},
        {"loadButton", {854, 409, 272, 34}, "Läs in", "Load"},
    };
    for (const bool engelska : {false, true}) {
        Bank b(engelska);
        // Another page comes first, so anything it leaves behind, such as attachments or a lit
        // tab, shows up in the checks on page 7.
        b.d->show(3);
        b.visa();
        EXPECT_EQ(b.d->page, 7);
        EXPECT_EQ(b.d->status, nullptr);
        for (const auto& t : b.d->tabs)
            EXPECT_FALSE(t.getToggleState()) << "the bank has no tab";
        EXPECT_TRUE(b.d->sliderAttachments.isEmpty() && b.d->buttonAttachments.isEmpty() &&
                    b.d->comboAttachments.isEmpty());

        // An ASSERT, because the loop indexes comps by the table's size and must not run past a
        // shorter list.
        ASSERT_EQ(b.d->comps.size(), int(std::size(element))) << engelska;
        for (size_t i = 0; i < std::size(element); ++i) {
            const auto& e = element[i];
            Component* c = b.d->comps[int(i)];
            EXPECT_EQ(c->getComponentID(), e.id) << i;
            EXPECT_EQ(c->getBounds(), e.bounds) << e.id;
            EXPECT_TRUE(c->isVisible() && c->getParentComponent() == b.d) << e.id;
            const String text = String::fromUTF8(engelska ? e.en : e.sv);
            // The toggle is a Button too and is checked here. A ComboBox fits none of the
            // branches, so the empty texts of the two lists are placeholders in the table and not
            // expectations.
            if (auto* knapp = dynamic_cast<Button*>(c))
                EXPECT_EQ(knapp->getButtonText(), text) << e.id;
            else if (auto* rad = dynamic_cast<TextEditor*>(c))
                EXPECT_EQ(rad->getTextToShowWhenEmpty(), text) << e.id;
            else if (auto* etikett = dynamic_cast<Label*>(c))
                EXPECT_EQ(etikett->getText(), text) << e.id;
        }
        EXPECT_FALSE(b.favouritesToggle().getToggleState());
        EXPECT_TRUE(b.favouritesToggle().getClickingTogglesState());
        EXPECT_TRUE(b.searchBox().getText().isEmpty() && b.nameBox().getText().isEmpty());
        EXPECT_FALSE(b.searchBox().isMultiLine() || b.nameBox().isMultiLine());
        EXPECT_EQ(b.bankStatus().getJustificationType(), Justification::centred);
        EXPECT_EQ(b.bankStatus().findColour(Label::textColourId), Colour(0xffe6c997));
        // Item ids are the program number plus one, because a ComboBox uses id 0 for "nothing
        // selected".
        EXPECT_EQ(b.ids(b.factoryList()), fran(1, 16));
        EXPECT_EQ(b.userList().getNumItems(), 0);
        EXPECT_FALSE(b.dir().exists()) << "building the page creates no folder";
    }
}

TEST(Anvandarbank, TheEmptySearchBoxShowsItsHintInGrey)
{
    Bank b;
    b.visa();
    const Image img = bild::rita(b.searchBox());
    // Counts pixels close to mid grey, which the hint's letters give. The distance of 6 allows for
    // small differences in drawing.
    int gra = 0;
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            gra += bild::avstand(img.getPixelAt(x, y), Colour(0xff808080)) <= 6;
    EXPECT_GT(gra, 20);
    b.sok("x");
    const Image med = bild::rita(b.searchBox());
    int kvar = 0;
    for (int y = 0; y < med.getHeight(); ++y)
        for (int x = 0; x < med.getWidth(); ++x)
            kvar += bild::avstand(med.getPixelAt(x, y), Colour(0xff808080)) <= 6;
    // Some grey may remain from the smoothed edges of other drawing, so the count has to fall
    // below a quarter, not to zero.
    EXPECT_LT(kvar, gra / 4) << "the hint goes once there is text";
}

TEST(Anvandarbank, FactoryListFollowsSearchFavouritesAndTheCurrentProgram)
{
    // With the three bytes "3\r\n" in front this makes exactly 65536, the largest favourites file
    // that is read. One more x in the last case goes over.
    const std::string stor(65536 - 3, 'x');
    struct Fall {
        const char* sok;
        std::optional<std::string> favoriter; // none: no bank folder at all
        bool endastFavoriter;
        int program; // current program
        std::vector<int> ids;
        int vald; // selected id, 0 none
    };
    // The file holds program numbers and the list shows ids, so "3\r\n5" gives items 4 and 6. The
    // search covers the whole shown name, which lets "TeChNo · s" match across the separator, and
    // case is ignored.
    const Fall fall[] = {
        {"", std::nullopt, false, -1, fran(1, 16), 0},
        {"", std::nullopt, false, 6, fran(1, 16), 7},
        {"", "3\r\n5", true, -1, {4, 6}, 0},
        {"", "3\r\n5", false, 5, fran(1, 16), 6},
        {"", std::nullopt, true, 2, {}, 0}, // no folder: no favourites
        {"minimal", std::nullopt, false, 2, fran(1, 8), 3},
        {"techno", std::nullopt, false, 2, fran(9, 16), 0}, // current program filtered out
        {"TeChNo · s", std::nullopt, false, -1, {13, 14}, 0},
        {"stålpressen", std::nullopt, false, -1, {13}, 0},
        {"RULLANDE", std::nullopt, false, -1, {9}, 0},
        {" · ", std::nullopt, false, -1, fran(1, 16), 0},
        {"xyz", std::nullopt, false, -1, {}, 0},
        {"techno", "3\r\n9\r\n15", true, 9, {10, 16}, 10},
        {"", "3\n5\r7\r\n12", true, -1, {4, 6, 8, 13}, 0}, // LF, a lone CR and CR LF
        {"", " 3\r\n05\r\n+7\r\n9 \r\n-1\r\n16", true, -1, {}, 0},
        {"", "3\r\n" + stor, true, -1, {4}, 0},       // 64 KiB is read
        {"", "3\r\n" + stor + "x", true, -1, {}, 0}, // larger is not
    };
    // A new Bank for each case, so no file, search text or selection carries over to the next.
    for (const auto& f : fall) {
        Bank b;
        if (f.favoriter)
            skriv(b.favFil(), *f.favoriter);
        // Set before the page is shown, so the first filling of the list already has a current
        // program to select.
        b.prov.proc->currentProgram = f.program;
        b.visa();
        b.sok(String::fromUTF8(f.sok));
        if (f.endastFavoriter)
            b.klicka("favouritesToggle");
        const auto* msg = f.sok;
        EXPECT_EQ(b.favouritesToggle().getToggleState(), f.endastFavoriter) << msg;
        EXPECT_EQ(b.ids(b.factoryList()), f.ids) << msg << " " << f.favoriter.value_or("-").substr(0, 40);
        EXPECT_EQ(b.factoryList().getSelectedId(), f.vald) << msg;
        if (f.vald == 0)
            EXPECT_TRUE(b.factoryList().getText().isEmpty()) << msg;
        for (int i = 0; i < b.factoryList().getNumItems(); ++i)
            EXPECT_EQ(b.factoryList().getItemText(i), b.prov.proc->getProgramName(b.factoryList().getItemId(i) - 1));
        EXPECT_EQ(b.prov.proc->currentProgram.load(), f.program) << "filtering applies nothing";
        EXPECT_EQ(b.dir().exists(), f.favoriter.has_value()) << "filtering creates no folder";
    }
}

TEST(Anvandarbank, AFavouritesFifoDoesNotBlockThePage)
{
    Bank b;
    b.dir().createDirectory();
    ASSERT_EQ(::mkfifo(b.favFil().getFullPathName().toRawUTF8(), 0600), 0);
    const Vakt vakt("a FIFO for favourites");
    b.visa();
    b.klicka("favouritesToggle");
    EXPECT_TRUE(b.ids(b.factoryList()).empty());
    b.prov.proc->currentProgram = 4;
    b.klicka("favouriteButton");
    // What was not read whole is never rewritten: the FIFO stays, and no favourite shows.
    struct stat st {};
    ASSERT_EQ(::lstat(b.favFil().getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(b.ids(b.factoryList()).empty());
}

TEST(Anvandarbank, ChoosingAProgramInTheListAppliesIt)
{
    Bank b;
    b.visa();
    const auto& p = tvinne::presets()[11];
    // The synchronous notification runs the handler inside this call, so the values can be checked
    // on the next line. Id 12 is program 11.
    b.factoryList().setSelectedId(12, sendNotificationSync);
    EXPECT_EQ(b.prov.proc->currentProgram.load(), 11);
    EXPECT_EQ(int(b.prov.varde("mode")), p.mode);
    EXPECT_EQ(int(b.prov.varde("vaxelB")), p.vaxelB);
    EXPECT_EQ(int(b.prov.varde("langdB")), p.langdB);
    EXPECT_FLOAT_EQ(b.prov.varde("duty"), p.duty);
    // A refill sets the list without applying anything.
    b.prov.satt("duty", 0.9f);
    b.sok("TECHNO");
    // Switching the filter on empties the list, as there are no favourites, and switching it off
    // fills it again. The selection must come back without the program being applied.
    b.klicka("favouritesToggle");
    b.klicka("favouritesToggle");
    EXPECT_EQ(b.factoryList().getSelectedId(), 12);
    // Program 11 has duty 0.5, so the 0.9 set by hand survives only if no refill applied it.
    EXPECT_NEAR(b.prov.varde("duty"), 0.9f, 1e-6);
}

TEST(Anvandarbank, FavouriteButtonMarksTheCurrentProgramInTheFile)
{
    struct Steg {
        int program;  // current program; -1 none
        // Differs from the current program's id in several cases, to show that the button goes by
        // the current program and not by the highlighted line.
        int markerad; // the list's highlighted item id, chosen without applying
        std::optional<std::string> fore;
        std::optional<std::string> efter; // none: no file, no folder
    };
    // A press takes out a program that is in the file, with all its duplicates, and appends it
    // when it is not. Other lines keep their order and the result is joined with CR LF: "1\n2\r3"
    // without 2 becomes "1\r\n3".
    const Steg steg[] = {
        {3, 8, "3\r\n3\r\n5", "5"},
        {3, 1, "5", "5\r\n3"},
        {5, 6, "5\r\n3", "3"},
        {12, 0, std::nullopt, "12"}, // creates the folder
        {0, 0, "", "0"},
        {-1, 3, std::nullopt, std::nullopt},
        {-1, 3, "7\r\n1", "7\r\n1"},
        {2, 0, "1\n2\r3", "1\r\n3"},
        {2, 0, "1\r\n\r\n3\r\n", "1\r\n\r\n3\r\n\r\n2"}, // empty lines stay lines
    };
    for (const auto& s : steg) {
        Bank b;
        if (s.fore)
            skriv(b.favFil(), *s.fore);
        b.prov.proc->currentProgram = s.program;
        b.visa();
        // With the filter on, the list mirrors the file, so the last check can tell whether it was
        // refilled after the press.
        b.klicka("favouritesToggle");
        b.factoryList().setSelectedId(s.markerad, dontSendNotification);
        b.klicka("favouriteButton");
        const auto msg = s.fore.value_or("-");
        if (s.efter) {
            EXPECT_EQ(bytes(b.favFil()), *s.efter) << msg;
            EXPECT_EQ(b.filer(b.dir()), std::set<String>{"favorites.txt"}) << "no temporary file is left";
        } else {
            EXPECT_FALSE(b.dir().exists()) << msg;
        }
        // The list was refilled from the file: only the favourites show.
        StringArray rader;
        rader.addLines(String(s.efter.value_or("")));
        std::vector<int> vantat;
        // Works out the expected ids from the file's lines by exact text, so an empty line matches
        // no program.
        for (int i = 0; i < 16; ++i)
            if (rader.contains(String(i)))
                vantat.push_back(i + 1);
        EXPECT_EQ(b.ids(b.factoryList()), vantat) << msg;
        EXPECT_EQ(b.prov.proc->currentProgram.load(), s.program);
    }
}

TEST(Anvandarbank, SavingCleansTheNameKeepsItInTheBankAndNeverOverwrites)
{
    const String a200 = String::repeatedString("a", 200);
    struct Fall {
        const char* namn;
        const char* fil; // null: nothing written, status unchanged
    };
    // The cases share one bank and build on each other: "a/b:c" and "abc" clean to the same name,
    // so the second save gets (2) and the third (3). A name already ending in (3) is counted on to
    // (4).
    const Fall fall[] = {
        {"a/b:c", "abc.tvinne"},
        {"a/b:c", "abc(2).tvinne"},
        {"abc", "abc(3).tvinne"},
        {"  Mitt ljud\t ", "Mitt ljud.tvinne"},
        {"Källarvalv", "Källarvalv.tvinne"},
        {"   ", nullptr},
        {"\"#@,;:<>*^|?\\/", nullptr},
        {"~x", "x.tvinne"},
        {"~~/~y", "y.tvinne"},
        {"~", nullptr},
        {"~/", nullptr},
        {"..", "...tvinne"},
        {"x(3)", "x(3).tvinne"},
        {"x(3)", "x(4).tvinne"},
        {".", "..tvinne"},
    };
    Bank b;
    b.visa();
    std::set<String> vantat;
    String status;
    for (const auto& f : fall) {
        // Taken before the save, because the saved file must hold the state as it was at that
        // moment.
        const std::string fore = b.tillstand();
        b.spara(String::fromUTF8(f.namn));
        if (f.fil != nullptr) {
            const String fil = String::fromUTF8(f.fil);
            vantat.insert(fil);
            status = fil;
            // Compared inside EXPECT_TRUE so that a failure does not print the whole binary state.
            EXPECT_TRUE(bytes(b.dir().getChildFile(fil)) == fore) << f.namn;
        }
        EXPECT_EQ(b.filer(b.dir()), vantat) << f.namn;
        EXPECT_EQ(b.bankStatus().getText(), status) << f.namn;
        // The working folder must stay empty, which shows that no name was taken as a path
        // relative to it.
        EXPECT_TRUE(b.filer(b.arbete).empty()) << f.namn;
        // The list is read again after every save, and a save leaves the name box as it was.
        EXPECT_EQ(b.userList().getNumItems(), int(vantat.size())) << f.namn;
        EXPECT_EQ(b.nameBox().getText(), String::fromUTF8(f.namn));
    }
    // Searches the whole home, so a file that escaped the bank through its name is found wherever
    // it landed there.
    for (const auto& f : b.prov.hem.hem.findChildFiles(File::findFiles, true, "*tvinne*"))
        EXPECT_EQ(f.getParentDirectory(), b.dir()) << f.getFullPathName();

    // The framework's legal-name rule cuts a long name to 128 characters, keeping a short
    // last extension.
    const std::pair<String, String> langa[] = {
        {a200, String::repeatedString("a", 128) + ".tvinne"},
        {String::repeatedString("b", 150) + ".mid", String::repeatedString("b", 124) + ".mid.tvinne"},
        {String::repeatedString("c", 150) + ".abcdefghijkl", String::repeatedString("c", 128) + ".tvinne"},
    };
    for (const auto& [namn, fil] : langa) {
        b.spara(namn);
        EXPECT_TRUE(b.dir().getChildFile(fil).existsAsFile()) << fil;
        EXPECT_EQ(b.bankStatus().getText(), fil);
    }
}

// A new patch is on the disk before it has its name, and its name after: a power loss leaves
// the old folder or the whole new file, never an empty one under the new name. A flush that
// fails is a failed save, and leaves nothing in the bank.
TEST(Anvandarbank, ASavedPatchReachesTheDiskBeforeItHasItsNameAndTheNameAfter)
{
    Bank b;
    b.visa();
    std::vector<Anrop> sett;
    {
        Inspelning spela;
        b.spara("ljud");
        sett = spela.sett;
    }
    ASSERT_EQ(b.bankStatus().getText(), "ljud.tvinne");
    const std::string fil = kanonisk(b.dir().getChildFile("ljud.tvinne").getFullPathName().toStdString());
    const std::string bank = fil.substr(0, fil.rfind('/'));
    const auto namnet = std::find_if(sett.begin(), sett.end(),
                                     [&](const Anrop& a) { return a.vad == "rename" && kanonisk(a.till) == fil; });
    ASSERT_NE(namnet, sett.end());
    const std::string tmp = kanonisk(namnet->fran);
    EXPECT_EQ(tmp.substr(0, tmp.rfind('/')), bank) << "written beside it";
    EXPECT_TRUE(std::any_of(sett.begin(), namnet, [&](const Anrop& a) { return a.vad == "fsync" && a.fran == tmp; }))
        << "the file flushed before it takes the name";
    EXPECT_TRUE(std::any_of(namnet + 1, sett.end(), [&](const Anrop& a) { return a.vad == "fsync" && a.fran == bank; }))
        << "the folder flushed after";

    for (const Brist br : {Brist::fil, Brist::mapp}) {
        SCOPED_TRACE(br == Brist::fil ? "the file's flush fails" : "the folder's flush fails");
        const std::set<String> fore = b.filer(b.dir());
        {
            Inspelning spela(br);
            b.spara("ljud");
        }
        EXPECT_EQ(b.bankStatus().getText(), "!");
        EXPECT_EQ(b.filer(b.dir()), fore) << "nothing left in the bank, no temporary file either";
        EXPECT_EQ(b.userList().getNumItems(), 1);
    }
}

TEST(Anvandarbank, ASaveThatCannotBeWrittenShowsTheMark)
{
    Bank b;
    // The bank folder's place is taken by a file, which no permission lets a folder replace.
    skriv(b.dir(), "x");
    b.visa();
    b.spara("ljud");
    // The mark stands for any failed write; the file in the folder's place must be untouched.
    EXPECT_EQ(b.bankStatus().getText(), "!");
    EXPECT_EQ(bytes(b.dir()), "x");
    EXPECT_EQ(b.userList().getNumItems(), 0);
    b.spara("~~~");
    EXPECT_EQ(b.bankStatus().getText(), "!") << "an empty name leaves the status";
}

TEST(Anvandarbank, ASavedPatchIsTheStateAndLoadsIntoAFreshInstanceWhole)
{
    Bank b;
    auto& proc = *b.prov.proc;
    // The seed is fixed, so a failure comes back with the same values on the next run.
    Random r(20261226);
    for (auto* p : proc.getParameters())
        p->setValueNotifyingHost(r.nextFloat());
    proc.applyPreset(9);
    // Changes about half the parameters again after the preset, so the state matches neither the
    // preset nor plain random values, and a load that merely applied program 9 would be caught.
    for (auto* p : proc.getParameters())
        if (r.nextBool())
            p->setValueNotifyingHost(r.nextFloat());
    proc.storeSlot(2, 7);
    proc.ccMap[17] = 140;
    b.visa();
    b.spara("hela");
    const File fil = b.dir().getChildFile("hela.tvinne");
    const std::string sparat = bytes(fil);
    EXPECT_TRUE(sparat == b.tillstand()) << "the file is the state, byte for byte";
    ASSERT_GT(sparat.size(), 9u);
    EXPECT_EQ(sparat.substr(0, 4), "VC2!");

    // Each parameter in its own units, as the state carries it and the audio thread reads it.
    auto varden = [](TvinneProcessor& t) {
        std::vector<std::pair<String, float>> v;
        for (auto* p : t.getParameters()) {
            // The cast to a reference throws if a parameter has no id, instead of leaving it out
            // of the comparison.
            const String id = dynamic_cast<AudioProcessorParameterWithID&>(*p).paramID;
            v.emplace_back(id, t.apvts.getRawParameterValue(id)->load());
        }
        return v;
    };
    const auto fore = varden(proc);
    // The loop further down goes over exactly 320 entries, so the count is settled first.
    ASSERT_EQ(fore.size(), 320u);

    // A fresh instance with its own panel, in the same home.
    auto ny = std::make_unique<TvinneProcessor>();
    auto nyPanel = std::make_unique<TvinnePanel>(*ny);
    auto& d = nyPanel->deepPanel;
    d.show(7);
    auto* lista = dynamic_cast<ComboBox*>(d.findChildWithID("userList"));
    ASSERT_NE(lista, nullptr);
    ASSERT_EQ(lista->getNumItems(), 1);
    EXPECT_EQ(lista->getItemText(0), "hela");
    // Only marks the patch. Loading it is left to the button, which is what the test is about.
    lista->setSelectedId(1, dontSendNotification);
    dynamic_cast<Button*>(d.findChildWithID("loadButton"))->triggerClick();
    tom();
    const auto nya = varden(*ny);
    int olika = 0;
    for (size_t i = 0; i < 320; ++i)
        if (nya[i] != fore[i]) {
            // Counts the differences while reporting each by name, so one run shows the full list
            // of parameters that did not survive.
            ++olika;
            ADD_FAILURE() << nya[i].first << " " << nya[i].second << " != " << fore[i].first << " " << fore[i].second;
        }
    EXPECT_EQ(olika, 0);
    EXPECT_EQ(ny->currentProgram.load(), 9);
    EXPECT_EQ(ny->ccMap[17].load(), 140);
    MemoryBlock igen;
    ny->getStateInformation(igen);
    // Loading and saving again must give the same bytes, which also covers what the checks above
    // do not name, such as the stored slot.
    EXPECT_TRUE(bytes(igen) == sparat) << "saved again, the same bytes";
    // The panel refers to the processor, so it has to go first.
    nyPanel.reset();
    ny.reset();
}

TEST(Anvandarbank, LoadReadsOnlyTheListedRegularFileWithinTheSizeLimit)
{
    enum Vad { Fil, Mapp, Fifo, Lank };
    struct Fall {
        const char* namn; // the file in the bank
        Vad vad;
        size_t storlek; // the state padded to this size, 0 as it is
        int val;        // the chosen item id; 0 none
        bool laddas;
        const char* lista; // the item's text, or null when nothing is listed
    };
    const Fall fall[] = {
        {"ljud.tvinne", Fil, 0, 1, true, "ljud"},
        {"ljud.tvinne", Fil, 0, 0, false, "ljud"},
        {".tvinne", Fil, 0, 0, false, ".tvinne"}, // nothing chosen loads nothing
        {".tvinne", Fil, 0, 1, true, ".tvinne"},
        {"~x.tvinne", Fil, 0, 1, true, "~x"},
        {"a.b.tvinne", Fil, 0, 1, true, "a.b"},
        {"exakt.tvinne", Fil, 3999999, 1, true, "exakt"},
        {"over.tvinne", Fil, 4000000, 1, false, "over"},
        {"mapp.tvinne", Mapp, 0, 1, false, nullptr},
        {"ror.tvinne", Fifo, 0, 1, false, "ror"},
        {"noll.tvinne", Lank, 0, 1, false, "noll"},
        {"kort.tvinne", Fil, 8, 1, false, "kort"},
        {"ljud.txt", Fil, 0, 1, false, nullptr},
    };
    for (const auto& f : fall) {
        Bank b;
        auto& proc = *b.prov.proc;
        // The patch holds mode 4 and program 7; the instance then goes back to mode 1.
        proc.currentProgram = 7;
        b.prov.satt("mode", 4.0f);
        std::string patch = b.tillstand();
        proc.currentProgram = -1;
        b.prov.satt("mode", 1.0f);
        if (f.storlek > 0)
            patch.resize(f.storlek, '\0');

        const File fil = b.barn(f.namn);
        b.dir().createDirectory();
        switch (f.vad) {
        case Fil:
            skriv(fil, patch);
            break;
        case Mapp:
            fil.createDirectory();
            skriv(fil.getChildFile("i.tvinne"), patch);
            break;
        case Fifo:
            ASSERT_EQ(::mkfifo(fil.getFullPathName().toRawUTF8(), 0600), 0);
            break;
        case Lank:
            ASSERT_TRUE(File("/dev/zero").createSymbolicLink(fil, true));
            break;
        }
        b.visa();
        if (f.lista != nullptr)
            EXPECT_EQ(b.texter(b.userList()), std::vector<String>{String(f.lista)}) << f.namn;
        else
            EXPECT_EQ(b.userList().getNumItems(), 0) << f.namn;
        b.userList().setSelectedId(f.val, dontSendNotification);
        {
            const Vakt vakt("loading");
            b.klicka("loadButton");
        }
        EXPECT_EQ(int(b.prov.varde("mode")), f.laddas ? 4 : 1) << f.namn;
        EXPECT_EQ(proc.currentProgram.load(), f.laddas ? 7 : -1) << f.namn;
        // A chosen file that does not load is shown as a failed save is; nothing chosen, or a
        // load that worked, says nothing.
        EXPECT_EQ(b.bankStatus().getText(), String(f.laddas || f.val == 0 || f.lista == nullptr ? "" : "!")) << f.namn;
    }
}

// A patch file that is empty, as a power loss can leave one, or that holds no state of ours
// is shown as a failure and changes nothing; a good one loaded after it clears the mark.
TEST(Anvandarbank, APatchThatIsEmptyOrDoesNotParseShowsTheMarkAndChangesNothing)
{
    Bank b;
    auto& proc = *b.prov.proc;
    proc.currentProgram = 7;
    b.prov.satt("mode", 4.0f);
    const std::string patch = b.tillstand();
    proc.currentProgram = -1;
    b.prov.satt("mode", 1.0f);
    const std::string fore = b.tillstand();
    const std::string kapad = patch.substr(0, patch.size() / 2);
    const std::pair<const char*, std::string> daliga[] = {
        {"empty", ""},
        {"a zero byte", std::string(1, '\0')},
        {"zeros where the state was", std::string(patch.size(), '\0')},
        {"text", "hello"},
        {"the state cut in half", kapad},
        {"a root of another tag", patch.substr(0, 8) + "<TVINNEX/>" + std::string(1, '\0')},
    };
    b.dir().createDirectory();
    for (const auto& [namn, innehall] : daliga) {
        SCOPED_TRACE(namn);
        // Written as bytes: the framework's writer deletes a file it is given nothing for.
        std::FILE* fil = std::fopen(b.barn("skadad.tvinne").getFullPathName().toRawUTF8(), "wb");
        ASSERT_NE(fil, nullptr);
        ASSERT_EQ(std::fwrite(innehall.data(), 1, innehall.size(), fil), innehall.size());
        ASSERT_EQ(std::fclose(fil), 0);
        b.visa();
        ASSERT_EQ(b.userList().getNumItems(), 1);
        b.userList().setSelectedId(1, dontSendNotification);
        b.klicka("loadButton");
        EXPECT_EQ(b.bankStatus().getText(), "!");
        EXPECT_EQ(int(b.prov.varde("mode")), 1);
        EXPECT_TRUE(b.tillstand() == fore);
        EXPECT_EQ(b.barn("skadad.tvinne").getSize(), int64(innehall.size())) << "the file is left as it is";
    }
    skriv(b.barn("skadad.tvinne"), patch);
    b.klicka("loadButton");
    EXPECT_EQ(b.bankStatus().getText(), "");
    EXPECT_EQ(int(b.prov.varde("mode")), 4);
    EXPECT_EQ(proc.currentProgram.load(), 7);
}

// A patch file with 80,000 properties on its root, as an archive or another program may leave
// one: the load and the next save take well under a second each, and the properties survive.
TEST(Anvandarbank, APatchWithEightyThousandRootPropertiesLoadsAndSavesQuickly)
{
#if defined(__SANITIZE_ADDRESS__)
    constexpr double kGrans = 1.5;
#else
    constexpr double kGrans = 0.5;
#endif
    Bank b;
    auto& proc = *b.prov.proc;
    b.prov.satt("mode", 4.0f);
    std::string patch = b.tillstand();
    b.prov.satt("mode", 1.0f);
    std::string extra;
    for (int i = 0; i < 80000; ++i)
        extra += " p" + std::to_string(i * 7919 % 80000) + "=\"" + std::to_string(i) + "\"";
    patch.insert(patch.find("<TVINNE") + 7, extra);
    const auto n = uint32_t(patch.size() - 9);
    for (int i = 0; i < 4; ++i)
        patch[size_t(4 + i)] = char(uint8_t(n >> (8 * i)));
    skriv(b.barn("stor.tvinne"), patch);
    b.visa();
    b.userList().setSelectedId(1, dontSendNotification);
    const auto t0 = std::chrono::steady_clock::now();
    {
        const Vakt vakt("loading");
        b.klicka("loadButton");
    }
    const auto t1 = std::chrono::steady_clock::now();
    const std::string sparad = b.tillstand();
    const auto t2 = std::chrono::steady_clock::now();
    EXPECT_EQ(int(b.prov.varde("mode")), 4);
    EXPECT_LT(std::chrono::duration<double>(t1 - t0).count(), kGrans);
    EXPECT_LT(std::chrono::duration<double>(t2 - t1).count(), kGrans);
    EXPECT_TRUE(sparad == patch) << sparad.substr(0, 200);
    EXPECT_EQ(proc.currentProgram.load(), -1);
}

TEST(Anvandarbank, ALoadAfterTheFileWentChangesNothing)
{
    Bank b;
    b.prov.satt("mode", 4.0f);
    b.visa();
    b.spara("borta");
    b.prov.satt("mode", 2.0f);
    ASSERT_EQ(b.userList().getNumItems(), 1);
    b.userList().setSelectedId(1, dontSendNotification);
    b.dir().getChildFile("borta.tvinne").deleteFile();
    b.klicka("loadButton");
    EXPECT_EQ(int(b.prov.varde("mode")), 2);
    EXPECT_EQ(b.bankStatus().getText(), "!");
    // Another file at the name is read as it is now.
    skriv(b.dir().getChildFile("borta.tvinne"), "VC2!nonsense");
    b.klicka("loadButton");
    EXPECT_EQ(int(b.prov.varde("mode")), 2);
    EXPECT_EQ(b.bankStatus().getText(), "!");
}

TEST(Anvandarbank, TheBankLivesWhereTheFrameworkPutsTheConfigurationFolder)
{
    // The first round uses the default .config folder, the second a folder named in
    // user-dirs.dirs.
    for (const bool annan : {false, true}) {
        Bank b;
        // The environment variable itself is not what the framework reads.
        const Miljo xdg("XDG_CONFIG_HOME", b.prov.hem.hem.getChildFile("miljo").getFullPathName().toRawUTF8());
        const File hem = b.prov.hem.hem;
        if (annan) {
            hem.getChildFile("annan").createDirectory();
            // This is the file JUCE looks in for the folder on Linux. It is written before the
            // page is shown and $HOME stands for the test's own home.
            skriv(hem.getChildFile(".config/user-dirs.dirs"), "XDG_CONFIG_HOME=\"$HOME/annan\"\n");
        }
        b.visa();
        b.prov.proc->currentProgram = 1;
        // Uses both ways of writing to the bank, the favourites file here and a patch next, as
        // both must land in the same folder.
        b.klicka("favouriteButton");
        b.spara("var");
        const File dir = hem.getChildFile(annan ? "annan/Quarnvik/TVINNE/Bank" : ".config/Quarnvik/TVINNE/Bank");
        EXPECT_EQ(bytes(dir.getChildFile("favorites.txt")), "1") << annan;
        EXPECT_TRUE(dir.getChildFile("var.tvinne").existsAsFile()) << annan;
        // The folder named by the environment variable must not appear at all, not even empty.
        EXPECT_FALSE(hem.getChildFile("miljo").exists());
        // Beside the song-section file's folder.
        EXPECT_EQ(dir.getParentDirectory().getParentDirectory(),
                  tvinne::nav::standardFil().getParentDirectory().getParentDirectory());
    }
}

TEST(Anvandarbank, AFavouritesFileNotReadWholeIsNeverRewrittenAndLinesStayBytes)
{
    // Bytes a String would cut (a NUL) or re-encode (invalid sequences) stay as they were.
    static const char kRader[] = "3\r\nab\0cd\r\n\xFF\xC0\x80\r\n5";
    const std::string bytesRader(kRader, sizeof kRader - 1);
    struct Fall {
        const char* vad;
        std::string fore;
        std::string efter; // the same bytes: not rewritten
        std::vector<int> listade;
    };
    const std::string stor = "3\r\n" + std::string(64 * 1024, '#');
    const Fall fall[] = {
        {"bytes kept", bytesRader, bytesRader + "\r\n7", {4, 6, 8}},
        {"at the bound", "7\r\n" + std::string(64 * 1024 - 3, '#'), std::string(64 * 1024 - 3, '#'), {}},
        {"over the bound", stor, stor, {}},
    };
    for (const auto& f : fall) {
        Bank b;
        skriv(b.favFil(), f.fore);
        b.prov.proc->currentProgram = 7;
        b.visa();
        b.klicka("favouritesToggle");
        b.klicka("favouriteButton");
        EXPECT_TRUE(bytes(b.favFil()) == f.efter) << f.vad;
        EXPECT_EQ(b.ids(b.factoryList()), f.listade) << f.vad;
    }
    // Not readable: left as it is.
    if (::geteuid() != 0) {
        Bank b;
        skriv(b.favFil(), "3");
        ::chmod(b.favFil().getFullPathName().toRawUTF8(), 0200);
        b.prov.proc->currentProgram = 7;
        b.visa();
        b.klicka("favouriteButton");
        ::chmod(b.favFil().getFullPathName().toRawUTF8(), 0644);
        EXPECT_EQ(bytes(b.favFil()), "3");
    }
}

TEST(Anvandarbank, TheListSkipsNamesThatAreNotUtf8AndKeepsTheFileSystemsOrder)
{
    Bank b;
    b.dir().createDirectory();
    const std::string bas = b.dir().getFullPathName().toStdString() + "/";
    // C0 80 is an overlong NUL: the framework's iterator overflowed the heap building its String.
    const std::string overlang = std::string("\xC0\x80") + std::string(240, 'A') + ".tvinne";
    for (const std::string& namn : {overlang, std::string("a.tvinne"), std::string(".dold.tvinne"),
                                    std::string("B.TVINNE"), std::string("\xFF\xFE.tvinne"), std::string("z.tvinne")}) {
        FILE* f = std::fopen((bas + namn).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    ASSERT_EQ(::mkfifo((bas + "ror.tvinne").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("borta", (bas + "dinglar.tvinne").c_str()), 0);
    ASSERT_TRUE(b.barn("mapp.tvinne").createDirectory());

    std::vector<String> vantat;
    DIR* dir = ::opendir(bas.c_str());
    ASSERT_NE(dir, nullptr);
    const std::set<std::string> listas = {"a.tvinne", ".dold.tvinne", "z.tvinne", "ror.tvinne", "dinglar.tvinne"};
    while (const dirent* e = ::readdir(dir))
        if (listas.count(e->d_name) != 0)
            vantat.push_back(File(String::fromUTF8(e->d_name)).getFileNameWithoutExtension());
    ::closedir(dir);

    b.visa();
    EXPECT_EQ(b.texter(b.userList()), vantat);
    // A save lists the folder again, and the new file is where the file system puts it.
    b.spara("ny");
    EXPECT_EQ(b.bankStatus().getText(), "ny.tvinne");
    EXPECT_EQ(b.userList().getNumItems(), int(vantat.size()) + 1);
    // The framework's own folder walk, in the home's removal, would trip over them.
    for (const std::string& namn : {overlang, std::string("\xFF\xFE.tvinne")})
        ::unlink((bas + namn).c_str());
}

TEST(Anvandarbank, AHomeThatIsNotUtf8GivesNoBankAndTouchesNothing)
{
    Bank b;
    const std::string hem = std::string("/\xC0\x80") + std::string(600, 'A');
    const Miljo miljo("HOME", hem.c_str());
    b.visa();
    EXPECT_EQ(b.factoryList().getNumItems(), 16);
    EXPECT_EQ(b.userList().getNumItems(), 0);
    b.prov.proc->currentProgram = 2;
    b.klicka("favouriteButton");
    b.klicka("favouritesToggle");
    EXPECT_TRUE(b.ids(b.factoryList()).empty());
    b.spara("ljud");
    EXPECT_EQ(b.bankStatus().getText(), "!");
    EXPECT_TRUE(b.filer(b.arbete).empty());
    EXPECT_FALSE(b.dir().exists());
}

TEST(Anvandarbank, AUserDirsFileThatBlocksOrNeverEndsCountsAsMissing)
{
    for (const bool fifo : {true, false}) {
        Bank b;
        const File fil = b.prov.hem.hem.getChildFile(".config/user-dirs.dirs");
        fil.getParentDirectory().createDirectory();
        const int gjort = fifo ? ::mkfifo(fil.getFullPathName().toRawUTF8(), 0600)
                               : ::symlink("/dev/zero", fil.getFullPathName().toRawUTF8());
        ASSERT_EQ(gjort, 0);
        const Vakt vakt("the user-dirs file");
        b.visa();
        b.spara("ljud");
        EXPECT_TRUE(b.dir().getChildFile("ljud.tvinne").existsAsFile()) << fifo;
        EXPECT_EQ(b.texter(b.userList()), std::vector<String>{"ljud"});
    }
}
