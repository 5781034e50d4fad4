#pragma once
// The saved state's tree to and from its XML in time linear in its size. The framework's own
// conversions walk the element's attribute list from its start for every attribute, so a state
// or patch file with many attributes on one element stalls the host's thread for minutes.

#include <cstddef>
#include <memory>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>

namespace tvinne::tillstand {

// A document the framework's parser was handed only after xmlGodkand passed it (nesting to
// maxDjup, at most maxDelar parts): rot is null when the check refused it or it did not parse.
// Its names were pooled first in sorted order: the framework's string pool keeps every name in
// one sorted array and inserts a new one in its place, moving all that follow, so names met in
// the document's order would cost time quadratic in their number. namn holds them while the
// document's names are in use.
struct KontrolleratXml {
    std::vector<juce::Identifier> namn;
    std::unique_ptr<juce::XmlElement> rot;
};

KontrolleratXml lasKontrollerat(const juce::String& text, int maxDjup, size_t maxDelar);

// The tree of type typ that the element gives, as the framework's tree reader makes it: the
// attributes become properties ("base64:" ones binary values, under the name that follows),
// the child elements child trees. The element has passed xmlGodkand, so no two of its
// properties share a name and no Base64 text makes the decoder size a block it cannot fill.
juce::ValueTree tradFranXml(const juce::XmlElement& rot, const juce::Identifier& typ);

// The chunk the framework's tree-to-XML and XML-to-chunk writers make of the tree, byte for
// byte: "VC2!", the text's length, the declaration and the tree on one line, a 0 byte. The
// tree's property names are unique, as in every tree a restore or a save makes.
void skrivChunk(const juce::ValueTree& trad, juce::MemoryBlock& dest);

} // namespace tvinne::tillstand
