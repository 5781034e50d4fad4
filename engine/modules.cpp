// The modulation pass of a row-A trigger. For now only what every trigger does whatever the
// patch: the outputs start from 0 and the Noise input takes its draw, so the generator already
// runs in its final order. The LFOs, the other inputs and the six modules come here.

#include "engine/expansion.h"

namespace tvinne {

void Expansion::moduler(const Motor&, const Panel&) noexcept
{
    for (float& v : modOut) v = 0.0f;
    const float noise = draw();
    (void) noise;
}

} // namespace tvinne
