// The floor's LV2 entry point, where the plug-in builds the framework's descriptor under another
// name behind an entry of its own (plugin.cmake): the floor hands out the framework's descriptor
// as it is, so that it stays the framework alone.

#include <lv2/core/lv2.h>

extern "C" const LV2_Descriptor* TVINNE_GOLV_RAMVERK(uint32_t index);

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) { return TVINNE_GOLV_RAMVERK(index); }
