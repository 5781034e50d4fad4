#include "editor/panel.h"

#include "plugin/processor.h"

TvinnePanel::TvinnePanel(TvinneProcessor& processor) : proc(processor)
{
    setSize(kBredd, kHojd);
}

TvinnePanel::~TvinnePanel() = default;
