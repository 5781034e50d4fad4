// The user bank: the factory programs with search and favourites, and whole settings saved
// to and loaded from patch files.

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/deeppanel.h"
#include "plugin/processor.h"

using namespace juce;

namespace {

constexpr const char* kFilandelse = ".tvinne";
// A patch file of this size or more is not a state of ours.
constexpr int64 kStorstaPatch = 3999999;
// Sixteen programs need a few dozen bytes; a larger favourites file is not ours.
constexpr int64 kStorstaFavoriter = 64 * 1024;
constexpr uint32 kTextfarg = 0xffe6c997;

File bankMapp()
{
    return File::getSpecialLocation(File::userApplicationDataDirectory).getChildFile("Quarnvik/TVINNE/Bank");
}

// The whole of f when it is a regular file of at most max bytes and all of it arrives.
// Opened without blocking, so that a FIFO or a device at the name cannot hold the message
// thread, and checked on the open descriptor, so that the file tested is the file read.
bool lasFil(const File& f, int64 max, MemoryBlock& ut)
{
    const int fd = ::open(f.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= max;
    if (ok) {
        ut.setSize(size_t(st.st_size), false);
        size_t fatt = 0;
        while (fatt < ut.getSize()) {
            const ssize_t n = ::read(fd, static_cast<char*>(ut.getData()) + fatt, ut.getSize() - fatt);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            fatt += size_t(n);
        }
        ok = fatt == ut.getSize();
    }
    ::close(fd);
    return ok;
}

// Writes data to a temporary file beside f and puts it in f's place only once all of it is
// written, so that a full disk leaves the old file (or none) rather than a cut one.
bool ersatt(const File& f, const void* data, size_t n)
{
    TemporaryFile tmp(f, TemporaryFile::useHiddenFile);
    {
        FileOutputStream ut(tmp.getFile(), 8192);
        if (!ut.openedOk() || !ut.write(data, n))
            return false;
        ut.flush();
        if (ut.getStatus().failed())
            return false;
    }
    return tmp.overwriteTargetFileWithTemporary();
}

StringArray favoriter(const File& favFil)
{
    StringArray rader;
    MemoryBlock data;
    if (lasFil(favFil, kStorstaFavoriter, data) && data.getSize() > 0)
        rader.addLines(String::createStringFromData(data.getData(), int(data.getSize())));
    return rader;
}

// What the page's actions share while the page lives.
struct Bank {
    TvinneProcessor* proc = nullptr;
    File dir;
    TextEditor* searchBox = nullptr;
    ToggleButton* favouritesToggle = nullptr;
    ComboBox* factoryList = nullptr;
    TextEditor* nameBox = nullptr;
    ComboBox* userList = nullptr;
    Label* bankStatus = nullptr;
    // The files behind userList's items, item id n at index n - 1.
    Array<File> filer;

    File favFil() const { return dir.getChildFile("favorites.txt"); }

    void refillFactoryList()
    {
        const StringArray fav = favoriter(favFil());
        factoryList->clear(dontSendNotification);
        const String q = searchBox->getText().toUpperCase();
        for (int i = 0; i < proc->getNumPrograms(); ++i) {
            const String namn = proc->getProgramName(i);
            if (q.isNotEmpty() && !namn.toUpperCase().contains(q))
                continue;
            if (favouritesToggle->getToggleState() && !fav.contains(String(i)))
                continue;
            if (namn.isEmpty())
                continue;
            factoryList->addItem(namn, i + 1);
        }
        factoryList->setSelectedId(proc->currentProgram.load() + 1, dontSendNotification);
    }

    void favorit()
    {
        StringArray rader = favoriter(favFil());
        const int p = proc->currentProgram.load();
        if (p < 0)
            return;
        const String t(p);
        if (rader.contains(t))
            rader.removeString(t);
        else
            rader.add(t);
        dir.createDirectory();
        const String text = rader.joinIntoString("\r\n");
        ersatt(favFil(), text.toRawUTF8(), text.getNumBytesAsUTF8());
        refillFactoryList();
    }

    void listUserFiles()
    {
        userList->clear();
        filer = dir.findChildFiles(File::findFiles, false, String("*") + kFilandelse);
        for (int n = 0; n < filer.size(); ++n)
            userList->addItem(filer.getReference(n).getFileNameWithoutExtension(), n + 1);
    }

    void sparaNy()
    {
        String n = File::createLegalFileName(nameBox->getText().trim());
        // A leading "~" would make the framework read the name as a path from a home folder.
        while (n.startsWithChar('~'))
            n = n.substring(1);
        if (n.isEmpty())
            return;
        dir.createDirectory();
        const File f = dir.getNonexistentChildFile(n, kFilandelse);
        bool ok = f.getParentDirectory() == dir && !f.exists();
        if (ok) {
            MemoryBlock data;
            proc->getStateInformation(data);
            ok = ersatt(f, data.getData(), data.getSize());
        }
        bankStatus->setText(ok ? f.getFileName() : String("!"), dontSendNotification);
        listUserFiles();
    }

    void lasIn()
    {
        // The listed file itself: a path rebuilt from the shown text misses a file named only
        // ".tvinne" and one whose name begins with "~".
        const int id = userList->getSelectedId();
        if (id < 1 || id > filer.size())
            return;
        MemoryBlock data;
        if (lasFil(filer.getReference(id - 1), kStorstaPatch, data))
            proc->setStateInformation(data.getData(), int(data.getSize()));
    }
};

template <typename T>
T* lagg(OwnedArray<Component>& comps, Component& agare, const char* id, Rectangle<int> r)
{
    auto* c = new T();
    comps.add(c);
    c->setComponentID(id);
    c->setBounds(r);
    agare.addAndMakeVisible(c);
    return c;
}

} // namespace

void DeepPanel::library()
{
    auto bank = std::make_shared<Bank>();
    bank->proc = processor;
    bank->dir = bankMapp();

    auto* sok = lagg<TextEditor>(comps, *this, "searchBox", {144, 114, 692, 34});
    sok->setTextToShowWhenEmpty(tr("Sök namn eller kategori", "Search name or category"), Colour(0xff808080));
    sok->onTextChange = [bank] { bank->refillFactoryList(); };
    bank->searchBox = sok;

    auto* fav = lagg<ToggleButton>(comps, *this, "favouritesToggle", {854, 114, 272, 34});
    fav->setButtonText(tr("Favoriter", "Favorites"));
    fav->onClick = [bank] { bank->refillFactoryList(); };
    bank->favouritesToggle = fav;

    auto* fabrik = lagg<ComboBox>(comps, *this, "factoryList", {144, 169, 692, 40});
    // Refilling changes the box without notification, so this hears only the user's choice.
    fabrik->onChange = [bank] {
        const int id = bank->factoryList->getSelectedId();
        if (id > 0)
            bank->proc->applyPreset(id - 1);
    };
    bank->factoryList = fabrik;
    bank->refillFactoryList();

    auto* favKnapp = lagg<TextButton>(comps, *this, "favouriteButton", {854, 169, 272, 40});
    favKnapp->setButtonText(tr("Favorit + / -", "Favorite + / -"));
    favKnapp->onClick = [bank] { bank->favorit(); };

    if (auto* rubrik = label({140, 290, 990, 40}, tr("EGEN BANK   /   hela instrumentets inställningar",
                                                     "USER BANK   /   complete instrument settings")))
        rubrik->setComponentID("bankCaption");

    bank->nameBox = lagg<TextEditor>(comps, *this, "nameBox", {144, 354, 692, 34});

    bank->userList = lagg<ComboBox>(comps, *this, "userList", {144, 409, 692, 34});
    bank->listUserFiles();

    auto* bankStatus = lagg<Label>(comps, *this, "bankStatus", {144, 464, 982, 32});
    bankStatus->setJustificationType(Justification::centred);
    bankStatus->setColour(Label::textColourId, Colour(kTextfarg));
    bank->bankStatus = bankStatus;

    auto* spara = lagg<TextButton>(comps, *this, "saveButton", {854, 354, 272, 34});
    spara->setButtonText(tr("Spara ny", "Save new"));
    spara->onClick = [bank] { bank->sparaNy(); };

    auto* las = lagg<TextButton>(comps, *this, "loadButton", {854, 409, 272, 34});
    las->setButtonText(tr("Läs in", "Load"));
    las->onClick = [bank] { bank->lasIn(); };
}
