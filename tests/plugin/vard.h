#pragma once
// The fixture of every plug-in test: the built bundle in the lilv host, one call.

#include <map>
#include <memory>
#include <string>

#include "tests/host/lv2host.h"

namespace tvtest {

inline const std::string kUri = TVINNE_URI;

inline std::unique_ptr<tvhost::Host> vard(double rate = 48000.0, uint32_t block = 512)
{
    return std::make_unique<tvhost::Host>(kUri, rate, block);
}

// Every parameter's value in its own units, as the plug-in saves it.
inline std::map<std::string, double> varden(tvhost::Host& h) { return tvhost::chunkParams(h.stateChunk()); }

// The parameter changes the plug-in reported in one block, last value per identifier.
inline std::map<std::string, float> andringar(const tvhost::Block& b)
{
    std::map<std::string, float> m;
    for (const auto& p : b.params)
        m[p.id] = p.value;
    return m;
}

} // namespace tvtest
