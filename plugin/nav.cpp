// The song-section follower: opening or creating "nav.map", and following its writer block
// by block.

#include "plugin/nav.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tvinne::nav {

juce::File standardFil()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Quarnvik")
        .getChildFile("Nav")
        .getChildFile("nav.map");
}

int64_t vaggklocka() noexcept
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace tvinne::nav

namespace {

using namespace tvinne::nav;

// Assembles the value from the highest byte down, so the result depends neither on the host's byte
// order nor on the alignment of p.
uint64_t le64(const uint8_t* p) noexcept
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

uint32_t le32(const uint8_t* p) noexcept
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float f32(const uint8_t* p) noexcept
{
    const uint32_t u = le32(p);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// True only when all n bytes arrived: an error (-1) and a short read both give false. pread takes
// its own position, so repeated reads of one descriptor need no seek.
bool lasHela(int fd, void* buf, size_t n, off_t pos) noexcept
{
    return ::pread(fd, buf, n, pos) == ssize_t(n);
}

// The record a fresh file gets: the magic, version 1, the rest zero.
bool skapa(const std::string& sokvag)
{
    const int fd = ::open(sokvag.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == EEXIST; // another instance or the writer was first
    uint8_t rec[kStorlek] = {};
    const uint32_t huvud[2] = {kMagic, 1};
    // i / 4 picks the word and i % 4 its byte, lowest first: i = 5 takes bits 8 to 15 of the
    // version.
    for (int i = 0; i < 8; ++i)
        rec[i] = uint8_t(huvud[i / 4] >> (8 * (i % 4)));
    bool ok = ::write(fd, rec, sizeof rec) == ssize_t(sizeof rec);
    // close stands first in the condition so that it runs even after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(sokvag.c_str()); // a short file of ours would keep every later try idle
    return ok;
}

} // namespace

NavFoljare::~NavFoljare()
{
    if (navMap >= 0)
        ::close(navMap);
}

void NavFoljare::openNavMap() { openNavMap(standardFil()); }

void NavFoljare::openNavMap(const juce::File& fil)
{
    if (navMap >= 0)
        return;
    if (!fil.getParentDirectory().createDirectory().wasOk())
        return;
    const std::string sokvag = fil.getFullPathName().toStdString();
    if (!fil.exists() && !skapa(sokvag))
        return;

    const int fd = ::open(sokvag.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    uint8_t rec[kStorlek];
    // The checks look at the opened descriptor, not the path, so they hold for the very file that
    // is kept.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != kStorlek || !lasHela(fd, rec, sizeof rec, 0)
        || le32(rec) != kMagic) {
        ::close(fd);
        return;
    }
    navMap = fd;
}

NavUt NavFoljare::followNav(bool navPa, const int32_t* deep, int samples, double sampleRate) noexcept
{
    if (!navPa || navMap < 0)
        return {};
    const int64_t now = klocka();
    uint8_t rec[kStorlek];
    uint8_t sekvens[8];
    // The order matters: the sequence is fetched again after the whole record, so steg can see
    // that a writer moved it in between.
    const bool hel = lasHela(navMap, rec, sizeof rec, 0) && lasHela(navMap, sekvens, sizeof sekvens, kSekvens);
    return steg(hel ? rec : nullptr, le64(sekvens), now, deep, samples, sampleRate);
}

NavUt NavFoljare::steg(const uint8_t* rec, uint64_t s2, int64_t now, const int32_t* deep, int samples,
                       double sampleRate) noexcept
{
    // The level 0..1 becomes a scale of 0.5..1.5, and sections 1..6 land on deep[142]..deep[147].
    const auto utfall = [deep](int sektion, float niva) {
        NavUt ut;
        ut.velocityScale = niva + 0.5f;
        ut.navMute = sektion == 1 || sektion == 4;
        ut.navBehaviour = deep[141 + sektion];
        // A non-zero behaviour overrides the section's own mute: section 4 with behaviour 2
        // sounds, section 2 with behaviour 6 is muted.
        if (ut.navBehaviour != 0)
            ut.navMute = ut.navBehaviour == 6;
        return ut;
    };

    bool aktiv = false;
    int sektion = 0;
    float mal = 0.5f;
    if (rec != nullptr && le32(rec) == kMagic) {
        const auto t = int64_t(le64(rec + kStampel));
        // With now at 10000, stamps 9501 to 10000 count as live; an older one, or one ahead of the
        // clock, leaves the follower inactive.
        if (t >= now - 499 && t <= now) {
            const int32_t sek = int32_t(le32(rec + kSektion));
            const float niva = f32(rec + kNiva);
            const bool giltig = le32(rec + kFalt40) != 0 && le32(rec + kFalt104) != 0 && sek >= 1 && sek <= 6
                && std::isfinite(niva) && std::isfinite(f32(rec + kVarde116));
            // Tested before giltig is used, since fields from a half-made update could otherwise
            // drop or switch the section.
            if (le64(rec + kSekvens) != s2) {
                // The writer was inside an update: this block keeps the last one.
                if (navActive)
                    return utfall(navSection, navLevel);
                return {};
            }
            if (giltig) {
                aktiv = true;
                sektion = sek;
                mal = niva < 0.0f ? 0.0f : (niva > 1.0f ? 1.0f : niva);
            }
        }
    }

    navSection = sektion;
    navActive = aktiv;
    // The share of the remaining distance covered in this block: 480 samples at 48000 give 0.04,
    // so a level of 0.5 aiming at 1.0 moves to 0.52. Blocks of a quarter second or more arrive at
    // once.
    double k = double(samples) / sampleRate * 4.0;
    // A NaN fails the first comparison and becomes 0, so it never reaches navLevel.
    k = k > 0.0 ? (k < 1.0 ? k : 1.0) : 0.0;
    navLevel += (mal - navLevel) * float(k);
    // Back to the neutral level at once, so the next live record glides from 0.5 and not from an
    // old level.
    if (!aktiv) {
        navLevel = 0.5f;
        return {};
    }
    return utfall(sektion, navLevel);
}
