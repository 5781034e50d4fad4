// The user bank: the factory programs with search and favourites, and whole settings saved
// to and loaded from patch files.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "editor/deeppanel.h"
#include "plugin/files/filer.h"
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
    const File konfig = tvinne::filer::konfigMapp();
    return konfig == File() ? File() : konfig.getChildFile("Quarnvik/TVINNE/Bank");
}

// The favourites file's lines as its bytes: a String would stop at a NUL and re-encode what is
// not UTF-8. hel is false when something is there that could not be read whole; such a file is
// never rewritten.
struct Favoriter {
    std::vector<std::string> rader;
    bool hel = true;

    bool har(const std::string& t) const { return std::find(rader.begin(), rader.end(), t) != rader.end(); }
};

Favoriter favoriter(const File& favFil)
{
    Favoriter fav;
    MemoryBlock data;
    const auto lasning = tvinne::filer::las(favFil, kStorstaFavoriter, data);
    fav.hel = lasning != tvinne::filer::Lasning::Vagrad;
    if (lasning != tvinne::filer::Lasning::Hel || data.getSize() == 0)
        return fav;
    // Split at CR LF, LF or a lone CR, as the framework splits lines: a text that ends in a
    // break has an empty last line, so joining them again gives the same bytes.
    const char* p = static_cast<const char*>(data.getData());
    const char* const slut = p + data.getSize();
    for (const char* start = p;; ++p) {
        if (p == slut) {
            fav.rader.emplace_back(start, p);
            break;
        }
        if (*p == '\n' || *p == '\r') {
            fav.rader.emplace_back(start, p);
            if (*p == '\r' && p + 1 != slut && p[1] == '\n')
                ++p;
            start = p + 1;
        }
    }
    return fav;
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

    File favFil() const { return dir == File() ? File() : dir.getChildFile("favorites.txt"); }

    void refillFactoryList()
    {
        const Favoriter fav = favoriter(favFil());
        factoryList->clear(dontSendNotification);
        const String q = searchBox->getText().toUpperCase();
        for (int i = 0; i < proc->getNumPrograms(); ++i) {
            const String namn = proc->getProgramName(i);
            if (q.isNotEmpty() && !namn.toUpperCase().contains(q))
                continue;
            if (favouritesToggle->getToggleState() && !fav.har(std::to_string(i)))
                continue;
            if (namn.isEmpty())
                continue;
            factoryList->addItem(namn, i + 1);
        }
        factoryList->setSelectedId(proc->currentProgram.load() + 1, dontSendNotification);
    }

    void favorit()
    {
        Favoriter fav = favoriter(favFil());
        const int p = proc->currentProgram.load();
        if (p < 0)
            return;
        if (fav.hel && dir != File()) {
            const std::string t = std::to_string(p);
            if (fav.har(t))
                fav.rader.erase(std::remove(fav.rader.begin(), fav.rader.end(), t), fav.rader.end());
            else
                fav.rader.push_back(t);
            std::string text;
            for (size_t i = 0; i < fav.rader.size(); ++i)
                text += (i > 0 ? "\r\n" : "") + fav.rader[i];
            dir.createDirectory();
            tvinne::filer::ersatt(favFil(), text.data(), text.size());
        }
        refillFactoryList();
    }

    void listUserFiles()
    {
        userList->clear();
        filer = tvinne::filer::listaFiler(dir, kFilandelse);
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
        File f;
        if (dir != File() && dir.createDirectory().wasOk()) {
            MemoryBlock data;
            proc->getStateInformation(data);
            f = tvinne::filer::sparaNy(dir, n, kFilandelse, data.getData(), data.getSize());
        }
        const bool ok = f != File();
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
        // A chosen patch that cannot be read whole, or that is no state of ours (an empty file
        // a power loss left, say), changes nothing and says so as a failed save does; a loaded
        // one clears the mark.
        MemoryBlock data;
        const bool laddad = tvinne::filer::lasFil(filer.getReference(id - 1), kStorstaPatch, data) &&
                            proc->lasTillstand(data.getData(), int(data.getSize()));
        bankStatus->setText(laddad ? String() : String("!"), dontSendNotification);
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
