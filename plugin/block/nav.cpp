// The song-section follower: opening or creating "nav.map", reading it on the reader thread,
// and following its writer block by block.

#include "plugin/block/nav.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/deepspec.h"
#include "plugin/files/filer.h"

namespace tvinne::nav {

juce::File standardFil()
{
    const juce::File konfig = tvinne::filer::konfigMapp();
    if (konfig == juce::File())
        return {};
    return konfig.getChildFile("Quarnvik").getChildFile("Nav").getChildFile("nav.map");
}

int64_t vaggklocka() noexcept
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace tvinne::nav

namespace {

using namespace tvinne::nav;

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

bool lasHela(int fd, void* buf, size_t n, off_t pos) noexcept
{
    return ::pread(fd, buf, n, pos) == ssize_t(n);
}

// The record a fresh file gets: the magic, version 1, the rest zero. Never opens anything that
// is there already, so nothing at the path can hold it.
bool skapa(const std::string& sokvag)
{
    const int fd = ::open(sokvag.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                          0644);
    if (fd < 0)
        return errno == EEXIST; // another instance or the writer was first
    uint8_t rec[kStorlek] = {};
    const uint32_t huvud[2] = {kMagic, 1};
    for (int i = 0; i < 8; ++i)
        rec[i] = uint8_t(huvud[i / 4] >> (8 * (i % 4)));
    bool ok = ::write(fd, rec, sizeof rec) == ssize_t(sizeof rec);
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(sokvag.c_str()); // a short file of ours would keep every later try idle
    return ok;
}

} // namespace

NavFoljare::~NavFoljare()
{
    {
        std::lock_guard<std::mutex> l(vantLas);
        sluta = true;
    }
    vakna.notify_all();
    if (lasare.joinable())
        lasare.join();
    if (navMap.load() >= 0)
        ::close(navMap.load());
}

void NavFoljare::openNavMap() { openNavMap(standardFil()); }

void NavFoljare::openNavMap(const juce::File& nyFil)
{
    {
        std::lock_guard<std::mutex> l(lasLas);
        if (lasare.joinable() || fil != juce::File())
            return;
        fil = nyFil;
        sokvag = fil.getFullPathName().toStdString();
    }
    las();
    try {
        lasare = std::thread([this] { kor(); });
    } catch (...) {
        // No thread to be had: the first reading stays, and goes stale like a silent writer.
    }
}

// Nothing here may wait on what is at the path: the host waits for the first opening (in
// prepareToPlay) and for the destructor, which waits for the reader. Only a regular file of the
// record's size is opened at all (an open of a FIFO waits for a writer, one of a device does
// what the device does on open), and that without blocking and checked again on the
// descriptor, in case another file took the name in between.
void NavFoljare::oppna()
{
    if (!fil.getParentDirectory().createDirectory().wasOk())
        return;
    struct stat fore {};
    if (::stat(sokvag.c_str(), &fore) != 0) {
        if (!skapa(sokvag))
            return;
    } else if (!S_ISREG(fore.st_mode) || fore.st_size != kStorlek) {
        return;
    }

    const int fd = ::open(sokvag.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    uint8_t rec[kStorlek];
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != kStorlek || !lasHela(fd, rec, sizeof rec, 0)
        || le32(rec) != kMagic) {
        ::close(fd);
        return;
    }
    enhet = uint64_t(st.st_dev);
    inod = uint64_t(st.st_ino);
    harHaft = true;
    navMap.store(fd);
}

bool NavFoljare::sammaFil() const
{
    struct stat st {};
    return ::stat(sokvag.c_str(), &st) == 0 && uint64_t(st.st_dev) == enhet
        && uint64_t(st.st_ino) == inod;
}

void NavFoljare::las()
{
    std::lock_guard<std::mutex> l(lasLas);
    if (fil == juce::File())
        return;
    int fd = navMap.load();
    if (fd >= 0 && !sammaFil()) {
        // Renamed over, or deleted: the old file has no writer any more.
        ::close(fd);
        navMap.store(-1);
    }
    if (navMap.load() < 0)
        oppna();
    fd = navMap.load();

    Lasning ut;
    ut.nr = ++pass;
    if (fd < 0) {
        ut.lage = harHaft ? Ofullstandig : IngenFil;
    } else {
        // A read inside the writer's update is tried again at once, a few times; one that
        // stays torn is handed over as it is, and the block keeps its last state.
        uint8_t rec[kStorlek];
        uint8_t sekvens[8];
        ut.lage = Ofullstandig;
        for (int forsok = 0; forsok < 4; ++forsok) {
            if (!lasHela(fd, rec, sizeof rec, 0) || !lasHela(fd, sekvens, sizeof sekvens, kSekvens)) {
                ut.lage = Ofullstandig;
                break;
            }
            ut.lage = Hel;
            std::memcpy(ut.ord, rec, sizeof rec);
            ut.s2 = le64(sekvens);
            if (le64(rec + kSekvens) == ut.s2)
                break;
        }
    }
    lamna(ut);
}

void NavFoljare::kor()
{
    pthread_setname_np(pthread_self(), "Tvinne nav");
    std::unique_lock<std::mutex> l(vantLas);
    while (!sluta) {
        vakna.wait_for(l, std::chrono::milliseconds(kPeriodMs), [this] { return sluta; });
        if (sluta)
            break;
        l.unlock();
        if (onskad.load(std::memory_order_relaxed))
            las();
        l.lock();
    }
}

// A sequence-counted copy without fences: each word is stored with release, so a block that
// loads (with acquire) a word of a newer reading also sees the odd count stored before it when
// it loads the count again.
void NavFoljare::lamna(const Lasning& l) noexcept
{
    const uint32_t s = lamnadSekvens.load(std::memory_order_relaxed);
    lamnadSekvens.store(s + 1, std::memory_order_relaxed);
    for (int i = 0; i < kOrd; ++i)
        lamnad[size_t(i)].store(l.ord[i], std::memory_order_release);
    lamnad[kOrd].store(l.s2, std::memory_order_release);
    lamnad[kOrd + 1].store(l.lage, std::memory_order_release);
    lamnad[kOrd + 2].store(l.nr, std::memory_order_release);
    lamnadSekvens.store(s + 2, std::memory_order_release);
}

bool NavFoljare::ta(Lasning& l) const noexcept
{
    const uint32_t s = lamnadSekvens.load(std::memory_order_acquire);
    if ((s & 1u) != 0)
        return false;
    for (int i = 0; i < kOrd; ++i)
        l.ord[i] = lamnad[size_t(i)].load(std::memory_order_acquire);
    l.s2 = lamnad[kOrd].load(std::memory_order_acquire);
    l.lage = lamnad[kOrd + 1].load(std::memory_order_acquire);
    l.nr = lamnad[kOrd + 2].load(std::memory_order_acquire);
    return lamnadSekvens.load(std::memory_order_relaxed) == s;
}

NavUt NavFoljare::followNav(bool navPa, const int32_t* deep, int samples, double sampleRate) noexcept
{
    if (onskad.load(std::memory_order_relaxed) != navPa)
        onskad.store(navPa, std::memory_order_relaxed);
    if (!navPa) {
        // Off, a reading counts only by its number, which marks the readings already passed.
        for (int forsok = 0; forsok < 4; ++forsok) {
            const uint32_t s = lamnadSekvens.load(std::memory_order_acquire);
            if ((s & 1u) != 0)
                continue;
            const uint64_t nr = lamnad[kOrd + 2].load(std::memory_order_acquire);
            if (lamnadSekvens.load(std::memory_order_relaxed) == s) {
                tagen.nr = nr;
                break;
            }
        }
        avPass = tagen.nr;
        return {};
    }
    // The reader stores a reading in well under a microsecond; should it be caught in the
    // middle every time, the block goes on with the last whole one.
    Lasning l;
    for (int forsok = 0; forsok < 4; ++forsok)
        if (ta(l)) {
            tagen = l;
            break;
        }
    if (tagen.lage == IngenFil || tagen.nr <= avPass)
        return {};
    const int64_t now = klocka();
    uint8_t rec[kStorlek];
    std::memcpy(rec, tagen.ord, sizeof rec);
    return steg(tagen.lage == Hel ? rec : nullptr, tagen.s2, now, deep, samples, sampleRate);
}

NavUt NavFoljare::steg(const uint8_t* rec, uint64_t s2, int64_t now, const int32_t* deep, int samples,
                       double sampleRate) noexcept
{
    const auto utfall = [deep](int sektion, float niva) {
        NavUt ut;
        ut.velocityScale = niva + 0.5f;
        ut.navMute = sektion == 1 || sektion == 4;
        ut.navBehaviour = deep[tvinne::djupnr::nav + sektion - 1];
        if (ut.navBehaviour != 0)
            ut.navMute = ut.navBehaviour == 6;
        return ut;
    };

    bool aktiv = false;
    int sektion = 0;
    float mal = 0.5f;
    if (rec != nullptr && le32(rec) == kMagic) {
        const auto t = int64_t(le64(rec + kStampel));
        if (t >= now - 499 && t <= now) {
            const int32_t sek = int32_t(le32(rec + kSektion));
            const float niva = f32(rec + kNiva);
            const bool giltig = le32(rec + kFalt40) != 0 && le32(rec + kFalt104) != 0 && sek >= 1 && sek <= 6
                && std::isfinite(niva) && std::isfinite(f32(rec + kVarde116));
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
    double k = double(samples) / sampleRate * 4.0;
    k = k > 0.0 ? (k < 1.0 ? k : 1.0) : 0.0;
    navLevel += (mal - navLevel) * float(k);
    if (!aktiv) {
        navLevel = 0.5f;
        return {};
    }
    return utfall(sektion, navLevel);
}
