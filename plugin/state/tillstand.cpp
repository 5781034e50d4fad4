// The saved state: the parameter tree as XML behind the framework's "VC2!" header, with the
// current program, the eight memories and the MIDI-learn map as properties of its root.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/deepspec.h"
#include "plugin/processor.h"
#include "plugin/state/tillstandstext.h"
#include "plugin/state/tillstandsutfall.h"
#include "plugin/state/tillstandsxml.h"
#include "presets/preset.h"

namespace {

using namespace tvinne;

// Our own documents nest two deep (the root and its PARAM children).
constexpr int kMaxDjup = 32;
// A patch file of 4 MB holds fewer parts than this, whatever they are. The bound is there for
// attributes with entities, which the parser copies over again at every entity: a few hundred
// thousand in one attribute would hold the host's thread for a second and more.
constexpr size_t kMaxDelar = size_t(1) << 20;

juce::Identifier minneId(int m) { return juce::Identifier("memory" + juce::String(m)); }

const juce::Identifier kPresetIndex("presetIndex");
const juce::Identifier kCcMapping("ccMapping");
const juce::Identifier kId("id");
const juce::Identifier kValue("value");
const juce::Identifier kSkala("skala");

std::string text(const juce::var& v) { return v.toString().toStdString(); }

} // namespace

void TvinneProcessor::getStateInformation(juce::MemoryBlock& dest)
{
    // No restore or recall can land between the tree and the memories.
    const std::lock_guard<std::mutex> vakt(uppdatering);
    juce::ValueTree kopia = apvts.copyState();
    // First, so that a scale the tree lacks lands where it would have, had the editor set it
    // on the tree itself: after the loaded properties, before those this save adds.
    const skala::Skala sk = editorSkala.las();
    if (sk.kalla == skala::Kalla::fonster)
        kopia.setProperty(kSkala, double(sk.varde), nullptr);
    kopia.setProperty(kPresetIndex, currentProgram.load(), nullptr);
    for (int m = 0; m < kMemories; ++m) {
        float v[kSlotValues];
        int32_t length = 0;
        const std::string s = performance.memory[m].read(v, length) ? tillstand::minneText(v, length) : "0";
        kopia.setProperty(minneId(m), juce::String::fromUTF8(s.c_str()), nullptr);
    }
    int32_t cc[tillstand::kCcFalt];
    for (int c = 0; c < tillstand::kCcFalt; ++c)
        cc[c] = ccMap[size_t(c)].load();
    kopia.setProperty(kCcMapping, juce::String::fromUTF8(tillstand::ccText(cc).c_str()), nullptr);

    if (kopia.isValid())
        tillstand::skrivChunk(kopia, dest);
}

tvinne::tillstand::Utfall& tvinne::tillstand::senasteUtfall() noexcept
{
    thread_local Utfall u = Utfall::inget;
    return u;
}

void TvinneProcessor::setStateInformation(const void* data, int sizeInBytes) { lasTillstand(data, sizeInBytes); }

bool TvinneProcessor::lasTillstand(const void* data, int sizeInBytes)
{
    const bool taget = taTillstand(data, sizeInBytes);
    tillstand::senasteUtfall() = taget ? tillstand::Utfall::taget : tillstand::Utfall::vagrat;
    return taget;
}

bool TvinneProcessor::taTillstand(const void* data, int sizeInBytes)
{
    // Everything that can refuse the chunk runs before the first change.
    if (data == nullptr || sizeInBytes <= 8)
        return false;
    const auto* b = static_cast<const uint8_t*>(data);
    if (std::memcmp(b, "VC2!", 4) != 0)
        return false;
    const auto n = int32_t(uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24);
    if (n <= 0)
        return false;
    const juce::String dokument =
        juce::String::fromUTF8(reinterpret_cast<const char*>(b + 8), std::min(n, sizeInBytes - 8));
    // The framework's parser reads past the end of text that is not UTF-8, loops on an
    // instruction before text, recurses once per level and expands what a DTD defines: a
    // damaged or hostile chunk could take the host down with any of them. The names stay
    // pooled until the tree holds them.
    const tillstand::KontrolleratXml dok = tillstand::lasKontrollerat(dokument, kMaxDjup, kMaxDelar);
    const std::unique_ptr<juce::XmlElement>& xml = dok.rot;
    const juce::Identifier typ = apvts.state.getType();
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase(typ.toString()))
        return false;

    juce::ValueTree ny = tillstand::tradFranXml(*xml, typ);

    float minne[kMemories][kSlotValues];
    int32_t langd[kMemories];
    for (int m = 0; m < kMemories; ++m)
        tillstand::lasMinne(text(ny.getProperty(minneId(m))), minne[m], langd[m]);
    int32_t cc[tillstand::kCcFalt];
    tillstand::lasCc(text(ny.getProperty(kCcMapping)), param::kAntal - 1, cc);
    // Numbers from the file are limited while still wide: narrowed beyond its range, a
    // number is undefined. The program reads as the framework reads an integer, which takes
    // no "+".
    const auto heltal = [](const std::string& t) {
        const size_t i = t.find_first_not_of(" \t\n\v\f\r");
        return i != std::string::npos && t[i] == '+' ? 0 : tillstand::lasBrettHeltal(t.data(), t.data() + t.size());
    };
    const auto decimal = [](const std::string& t) { return tillstand::lasDecimal(t.data(), t.data() + t.size()); };
    const int program =
        ny.hasProperty(kPresetIndex) ? int(std::clamp<int64_t>(heltal(text(ny.getProperty(kPresetIndex))), -1, kProgramAntal - 1)) : -1;
    // The chunk's scale stays in the tree as its text, for the next save; the editor reads it
    // as a number here, on this thread, and opens at its smallest size below 0.5 and at its
    // largest above 1.5, so anything past 0 and 2 opens as they do.
    skala::Skala sk;
    if (ny.hasProperty(kSkala)) {
        const double s = decimal(text(ny.getProperty(kSkala)));
        sk = {skala::Kalla::tillstand, std::isnan(s) ? 0.0f : float(std::clamp(s, 0.0, 2.0))};
    }

    const auto standard = [](const juce::RangedAudioParameter& p) {
        return double(p.convertFrom0to1(p.getDefaultValue()));
    };
    // By parameter index: the chunk gives the parameter a value.
    std::vector<bool> givet(size_t(getParameters().size()), false);
    // The framework attaches each parameter to the last child that names it, of any tag, and
    // that child's value plays; one before it would be saved beside it for ever, stale. Per
    // child, the parameter it names (-1 for none), and per parameter its last child.
    std::vector<int> barnetsParameter;
    barnetsParameter.reserve(size_t(ny.getNumChildren()));
    std::vector<int> sista(givet.size(), -1);
    bool harDeep = false;
    for (auto barn : ny) {
        const juce::String id = barn.getProperty(kId).toString();
        harDeep = harDeep || id == "tv2_0";
        // The value as a number read here: the framework's reader overflows on a long
        // exponent, and a "nan" would reach the audio thread as the parameter's value.
        // Anything that is not a finite number, or no value at all, loads as the default.
        auto* p = apvts.getParameter(id);
        barnetsParameter.push_back(p != nullptr ? p->getParameterIndex() : -1);
        if (p == nullptr)
            continue;
        // A finite one is limited to the parameter's range, as the framework would limit it
        // after narrowing it to a float.
        const double v = barn.hasProperty(kValue) ? decimal(text(barn.getProperty(kValue))) : NAN;
        const auto& r = p->getNormalisableRange();
        barn.setProperty(kValue, std::isfinite(v) ? std::clamp(v, double(r.start), double(r.end)) : standard(*p), nullptr);
        givet[size_t(p->getParameterIndex())] = true;
        sista[size_t(p->getParameterIndex())] = int(barnetsParameter.size()) - 1;
    }
    // Without deep setting 0 the defaults appended below come last and play, so the chunk's
    // own deep settings go as well.
    const auto overflodigt = [&](int i) {
        const int q = barnetsParameter[size_t(i)];
        return q >= 0 && (sista[size_t(q)] != i || (!harDeep && q >= param::kDeepForsta));
    };
    const int antalBarn = ny.getNumChildren();
    bool stryk = false;
    for (int i = 0; i < antalBarn && !stryk; ++i)
        stryk = overflodigt(i);
    // Emptied from the end and filled again in order: each step costs the same however many
    // children the chunk holds.
    if (stryk) {
        std::vector<juce::ValueTree> kvar;
        kvar.reserve(size_t(antalBarn));
        for (int i = 0; i < antalBarn; ++i)
            if (!overflodigt(i))
                kvar.push_back(ny.getChild(i));
        ny.removeAllChildren(nullptr);
        for (const auto& barn : kvar)
            ny.appendChild(barn, nullptr);
    }
    if (!harDeep)
        for (int u = 0; u < param::kDeepAntal; ++u) {
            const juce::String id = "tv2_" + juce::String(u);
            juce::ValueTree p("PARAM");
            p.setProperty(kId, id, nullptr);
            p.setProperty(kValue, int(spec(u).def), nullptr);
            ny.appendChild(p, nullptr);
            if (auto* q = apvts.getParameter(id))
                givet[size_t(q->getParameterIndex())] = true;
        }
    // A parameter the chunk lacks loads at its default, as the framework gives it, but with
    // the value in the tree: the framework leaves the child it makes empty when the parameter
    // already holds its default, and the next save would write it without a value.
    for (auto* q : getParameters()) {
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(q);
        if (p == nullptr || givet[size_t(p->getParameterIndex())])
            continue;
        juce::ValueTree barn("PARAM");
        barn.setProperty(kId, p->paramID, nullptr);
        barn.setProperty(kValue, standard(*p), nullptr);
        ny.appendChild(barn, nullptr);
    }

    const std::lock_guard<std::mutex> vakt(uppdatering);
    stateGeneration.fetch_add(1);
    currentProgram.exchange(program);
    for (int m = 0; m < kMemories; ++m)
        performance.memory[m].write(minne[m], langd[m]);
    for (int c = 0; c < tillstand::kCcFalt; ++c)
        ccMap[size_t(c)].exchange(cc[c]);
    apvts.replaceState(ny);
    editorSkala.satt(sk);
    resyncRequested.exchange(true);
    stateGeneration.fetch_add(1);
    return true;
}

std::optional<float> TvinneProcessor::lasSkala() const
{
    const skala::Skala s = editorSkala.las();
    if (s.kalla == skala::Kalla::ingen)
        return std::nullopt;
    return s.varde;
}

void TvinneProcessor::sparaSkala(float s) { editorSkala.satt({skala::Kalla::fonster, s}); }
