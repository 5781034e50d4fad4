// The process-wide bank. Both arrays are function-local statics, so the language's one-time
// initialisation serialises concurrent first calls, retries a build that threw, and destroys
// the bank before the factory presets at exit.

#include <atomic>

#include "presets/bygg.h"

namespace tvinne {
namespace {

std::atomic<int> fabrikByggen{0};
std::atomic<int> bankByggen{0};

// Wrapped in constructors so the arrays are filled in their static storage, not in a
// temporary on the stack.
struct Fabrik {
    FabrikPresets e;
    Fabrik()
    {
        fabrikByggen.fetch_add(1, std::memory_order_relaxed);
        fyllFabrik(e);
    }
};

struct Bank {
    PresetBank e;
    explicit Bank(const FabrikPresets& p)
    {
        bankByggen.fetch_add(1, std::memory_order_relaxed);
        byggBank(e, p);
    }
};

} // namespace

const PresetBank& presets()
{
    static const Fabrik p;
    static const Bank bank(p.e);
    return bank.e;
}

std::string presetNamn(const Preset& p)
{
    std::string s = p.kategori != nullptr ? p.kategori : "";
    s += " · ";
    s += p.namn;
    return s;
}

std::string programNamn(int index)
{
    const PresetBank& bank = presets();
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(kBankAntal))
        return {};
    return presetNamn(bank[static_cast<size_t>(index)]);
}

namespace detail {
int antalFabrikByggen() noexcept { return fabrikByggen.load(std::memory_order_relaxed); }
int antalBankByggen() noexcept { return bankByggen.load(std::memory_order_relaxed); }
} // namespace detail

} // namespace tvinne
