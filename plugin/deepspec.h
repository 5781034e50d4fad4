#pragma once
// The deep settings' description lives in the core beside the engine that reads it.

#include "engine/deepspec.h"
