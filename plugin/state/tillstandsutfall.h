#pragma once
// What the last state restore or host program change on this thread did with what it was
// given. The framework's entry points return nothing and its LV2 wrapper tells the host it
// loaded whatever it handed on; the LV2 entry reads this right after the framework's restore,
// on the same thread, so a restore on another thread at the same time cannot answer for it.
// Plain C++: the entry point sees no framework type.

namespace tvinne::tillstand {

enum class Utfall {
    inget,  // nothing restored since the entry cleared it
    taget,  // the state or program was taken
    vagrat, // refused: nothing changed
};

Utfall& senasteUtfall() noexcept;

} // namespace tvinne::tillstand
