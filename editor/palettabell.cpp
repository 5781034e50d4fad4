// The colour table VrenLnF sets on itself, one row per framework colour id.

#include "editor/palett.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tvinne::palett {

using namespace juce;
namespace C = VrenColours;

// Including palett.h first gives the table external linkage, since a namespace-scope const array
// would otherwise be local to its file; it also puts the inline colours ahead of the table, so
// they are initialised before the rows copy them. The bound 23 stands in both places: an extra row
// fails to compile, while a missing one leaves a row with id 0. Surfaces filled with sodium take
// ground as their text colour.
const Farg kFarger[23] = {
    {ResizableWindow::backgroundColourId, C::ground},
    {TextButton::buttonColourId, C::raised},
    {TextButton::buttonOnColourId, C::sodium},
    {TextButton::textColourOffId, C::text},
    {TextButton::textColourOnId, C::ground},
    {ComboBox::backgroundColourId, C::raised},
    {ComboBox::textColourId, C::text},
    {ComboBox::outlineColourId, C::line2},
    {ComboBox::arrowColourId, C::sodium},
    {PopupMenu::backgroundColourId, C::panel},
    {PopupMenu::textColourId, C::text},
    {PopupMenu::highlightedBackgroundColourId, C::sodium},
    {PopupMenu::highlightedTextColourId, C::ground},
    {PopupMenu::headerTextColourId, C::muted},
    {Slider::rotarySliderFillColourId, C::sodium},
    {Slider::textBoxTextColourId, C::text},
    {Slider::textBoxBackgroundColourId, C::raised},
    {Slider::textBoxOutlineColourId, C::line2},
    {Label::textColourId, C::text},
    {ListBox::backgroundColourId, C::panel},
    {ScrollBar::thumbColourId, C::line2},
    {ToggleButton::textColourId, C::text},
    {ToggleButton::tickColourId, C::sodium},
};

} // namespace tvinne::palett
