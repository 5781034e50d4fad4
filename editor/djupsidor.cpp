// The deep settings pages 0..6, cell by cell: the grids of like settings as one table, the
// memory page's buttons, the NAV switch and the fixed captions.

#include "editor/deeppanel.h"
#include "editor/sprak.h"

#include "plugin/deepspec.h"
#include "plugin/processor.h"

using namespace juce;

namespace {

// Deep settings whose value names the panel shows in Swedish of its own while Swedish is on;
// the same number of items, in the same order, as the description's English list.
namespace dn = tvinne::djupnr;
constexpr int kRiktning = dn::riktning, kSkala = dn::skala, kAckord = dn::ackordA, kSpelaIn = dn::spelaIn;
constexpr int kNavForsta = dn::nav, kNavSista = dn::nav + dn::kSektioner - 1;
constexpr int kModulForsta = dn::moduler, kModulSista = dn::moduler + dn::kModuler * dn::kModulFalt - 1;
constexpr int kModulFalt = dn::kModulFalt;

constexpr const char* kSvRiktning = "Framåt|Bakåt|Pendel|Slump|Vandring";
constexpr const char* kSvSkala = "Kromatisk|Moll|Dur|Pentatonisk|Frygisk|Dorisk|Harm. moll|Hirajoshi|Hijaz|Helton|Egen";
constexpr const char* kSvAckord = "Av|Kvint|Moll|Dur|Moll 7|Dur maj7|Sus 4";
constexpr const char* kSvSpelaIn = "Av|A|B|C";
constexpr const char* kSvNav = "Klassisk|Spela|Gles|Bygg|Studs|Halvfart|Tyst";
constexpr const char* kSvModulIn = "AV|A|B|C|A+B|LFO 1|LFO 2|Brus|Gate|Udda|Ramp";
constexpr const char* kSvModulTyp =
    "Dämpare|Mixer|Invertera|Glid|Jämför|OCH|ELLER|XOR|S+H|Växel|Kvantisera|Dela|Multiplicera|Chans|Slump";
constexpr const char* kSvModulUt = "AV|Ton|Anslag|Chans|Studs|Klocka|Pulsbredd|CC A|CC B";

// The Swedish list of a setting, or null where the description's list serves both languages.
const char* svenskLista(int index)
{
    switch (index) {
    case kRiktning: return kSvRiktning;
    case kSkala: return kSvSkala;
    case kAckord: return kSvAckord;
    case kSpelaIn: return kSvSpelaIn;
    default: break;
    }
    if (index >= kNavForsta && index <= kNavSista)
        return kSvNav;
    if (index >= kModulForsta && index <= kModulSista) {
        switch ((index - kModulForsta) % kModulFalt) {
        case 0:
        case 1: return kSvModulIn;
        case 2: return kSvModulTyp;
        case 3: return kSvModulUt;
        default: break;
        }
    }
    return nullptr;
}

// The language test of every caption the page builds.
bool engelska() { return sprak::laddat() && sprak::lage(); }

// What stands before a setting's name in a grid cell, from the member k of the grid.
enum class Prefix { Ingen, Steg, Grad, Utgang, Avsnitt, Slot };

// The song sections in the follower's order 1..6, each followed by two blanks on the page.
constexpr const char* kAvsnitt[6][2] = {
    {"INTRO", "INTRO"}, {"UPPBYGGNAD", "BUILD"}, {"DROP", "DROP"},
    {"BREAK", "BREAK"}, {"LYFT", "LIFT"},        {"OUTRO", "OUTRO"},
};

String prefix(Prefix p, int k, int kolumner)
{
    switch (p) {
    case Prefix::Ingen: return {};
    case Prefix::Steg: return String(k % kolumner + 1) + " ";
    case Prefix::Grad: return String(k % kolumner) + " ";
    case Prefix::Utgang: return String::charToString("ABCM"[k % kolumner]) + " ";
    case Prefix::Avsnitt: return DeepPanel::tr(kAvsnitt[k][0], kAvsnitt[k][1]) + "  ";
    case Prefix::Slot: return String(k + 1) + " ";
    }
    return {};
}

// A run of like settings laid out in a grid: member k (0..antal-1) is setting forsta + k in
// the cell (x + dx·(k mod kolumner), y + dy·(k div kolumner), w, h).
struct Rutnat {
    int sida;
    int forsta, antal, kolumner;
    int x, y, dx, dy, w, h;
    Prefix prefix;
};

// In creation order within each page.
constexpr Rutnat kRutnat[] = {
    // Page 0: chance, ratchet, every N, lock and channel, a row each, a column per step.
    {0, dn::chans, 60, 12, 21, 62, 104, 128, 104, 128, Prefix::Steg},
    // Page 1: run and mechanics, then skin and wood completing the third row.
    {1, dn::riktning, 16, 6, 21, 62, 208, 186, 208, 186, Prefix::Ingen},
    {1, dn::panel, 2, 2, 853, 434, 208, 186, 208, 186, Prefix::Ingen},
    // Page 2: a row per module (in 1, in 2, type, output, depth), then the two LFOs.
    {2, dn::moduler, 30, 5, 21, 62, 208, 108, 208, 108, Prefix::Ingen},
    {2, dn::lfo1Steg, 2, 1, 1061, 62, 0, 156, 208, 156, Prefix::Ingen},
    // Page 3: scale, tonic, chord, held notes, microtuning; the custom degrees and their cents.
    {3, dn::skala, 5, 5, 21, 62, 249, 0, 249, 154, Prefix::Ingen},
    {3, dn::egen, 24, 12, 21, 260, 104, 164, 104, 164, Prefix::Grad},
    // Page 4: memory, target, morph, chain, bars, variation; the chain slots go with their buttons.
    {4, dn::minne, 6, 6, 21, 62, 208, 0, 208, 156, Prefix::Ingen},
    // Page 5: a column per output; clock and recording; grid, note length and A notes only.
    {5, dn::utKanal, 16, 4, 21, 62, 208, 120, 208, 120, Prefix::Utgang},
    {5, dn::klockaIn, 3, 1, 853, 62, 0, 120, 208, 120, Prefix::Ingen},
    {5, dn::dawRutnat, 3, 1, 1061, 62, 0, 120, 208, 120, Prefix::Ingen},
    // Page 6: the behaviour of each song section.
    {6, dn::nav, 6, 3, 21, 220, 416, 155, 416, 155, Prefix::Avsnitt},
};

// The memory page's chain slots, one per memory, each with its store and recall buttons.
constexpr int kMinnen = dn::kKedjePlatser, kKedjaForsta = dn::kedjePlats;
constexpr int kSidaMinne = 4, kSidaMidi = 5, kSidaNav = 6;

template <typename C>
C* lagg(DeepPanel& d, std::unique_ptr<C> c, Rectangle<int> r)
{
    auto* p = c.get();
    d.comps.add(c.release());
    d.addAndMakeVisible(p);
    p->setBounds(r);
    return p;
}

} // namespace

Label* DeepPanel::label(Rectangle<int> cell, const String& text)
{
    auto* l = lagg(*this, std::make_unique<Label>(),
                   {cell.getX() + 4, cell.getY() + 4, jmax(0, cell.getWidth() - 8), jmax(0, cell.getHeight() - 8)});
    l->setText(text, dontSendNotification);
    l->setJustificationType(Justification::centred);
    l->setColour(Label::textColourId, Colour(0xffe6c997));
    return l;
}

void DeepPanel::control(int index, Rectangle<int> cell, const String& prefix)
{
    const tvinne::SpecRow rad = tvinne::spec(index);
    const String id = "tv2_" + String(index);
    const bool en = engelska();
    const char* namn = en ? rad.en : rad.sv;

    const int x = cell.getX(), y = cell.getY(), w = cell.getWidth(), h = cell.getHeight();
    const int hL = jmin(h, 28);
    label({x, y, w, hL}, prefix + (namn == nullptr ? String() : String::fromUTF8(namn)));

    auto* param = processor->apvts.getParameter(id);
    // The control sits centred in the space under the caption; C++ division truncates as wanted.
    const int mittY = y + hL + (h - hL - 38) / 2 + 4;

    if (rad.items != nullptr) {
        auto* box = lagg(*this, std::make_unique<ComboBox>(), {x + 4, mittY, jmax(0, w - 8), 30});
        const char* sv = en ? nullptr : svenskLista(index);
        box->addItemList(StringArray::fromTokens(String::fromUTF8(sv != nullptr ? sv : rad.items), "|", ""), 1);
        if (param != nullptr)
            comboAttachments.add(new ComboBoxParameterAttachment(*param, *box));
        else
            comboAttachments.add(nullptr);
    } else if (rad.min == 0 && rad.max == 1) {
        auto* b = lagg(*this, std::make_unique<TextButton>(tr("PÅ", "ON")), {x + (w - 82) / 2 + 4, mittY, 74, 30});
        b->setClickingTogglesState(true);
        if (param != nullptr)
            buttonAttachments.add(new ButtonParameterAttachment(*param, *b));
        else
            buttonAttachments.add(nullptr);
    } else {
        auto* s = lagg(*this, std::make_unique<Slider>(), {x + 4, y + hL + 4, jmax(0, w - 8), jmax(0, h - hL - 8)});
        s->setSliderStyle(Slider::RotaryHorizontalVerticalDrag);
        s->setTextBoxStyle(Slider::TextBoxBelow, false, 72, 18);
        s->setColour(Slider::rotarySliderFillColourId, Colour(0xffebb765));
        if (param != nullptr)
            sliderAttachments.add(new SliderParameterAttachment(*param, *s));
        else
            sliderAttachments.add(nullptr);
    }
}

void DeepPanel::byggSida(int p)
{
    if (p == kSidaNav) {
        auto* nav = lagg(*this, std::make_unique<TextButton>("NAV  /  NAV1"), {394, 114, 502, 44});
        nav->setClickingTogglesState(true);
        if (auto* param = processor->apvts.getParameter("nav"))
            buttonAttachments.add(new ButtonParameterAttachment(*param, *nav));
        else
            buttonAttachments.add(nullptr);
    }

    for (const auto& g : kRutnat) {
        if (g.sida != p)
            continue;
        for (int k = 0; k < g.antal; ++k) {
            const Rectangle<int> cell(g.x + g.dx * (k % g.kolumner), g.y + g.dy * (k / g.kolumner), g.w, g.h);
            control(g.forsta + k, cell, prefix(g.prefix, k, g.kolumner));
        }
    }

    if (p == kSidaMinne) {
        for (int f = 0; f < kMinnen; ++f) {
            const String bokstav = String::charToString(juce_wchar('A' + f));
            control(kKedjaForsta + f, {21 + 156 * f, 235, 156, 105}, prefix(Prefix::Slot, f, kMinnen));

            auto* spara =
                lagg(*this, std::make_unique<TextButton>(tr("Spara ", "Store ") + bokstav), {25 + 156 * f, 389, 148, 44});
            spara->onClick = [this, f] {
                // A reset step r plays the steps before it; none (or the first) plays all twelve.
                const int r = int(processor->rawParams[tvinne::param::raw::reset]->load());
                const int langd = r <= 1 ? 12 : r - 1;
                if (f > 7 || langd > 12)
                    return;
                processor->storeSlot(f, langd);
            };

            auto* hamta = lagg(*this, std::make_unique<TextButton>(bokstav + " > PANEL"), {25 + 156 * f, 441, 148, 44});
            hamta->onClick = [this, f] { processor->recallSlot(f); };
        }
        status = label({20, 540, 1250, 45}, {});
    } else if (p == kSidaMidi) {
        label({845, 435, 414, 68}, tr("Rutnät kräver SYNK + FÖLJ DAW", "Grid requires SYNC + FOLLOW DAW"));
        midiRad();
    } else if (p == kSidaNav) {
        label({50, 575, 1190, 46}, tr("NAV1 saknar projekt-ID och tonart. Välj tonart under SKALA.",
                                      "NAV1 has no project ID or key. Set the tonic under SCALE."));
    }
}
