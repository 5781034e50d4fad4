// The audio thread makes no system call, with the song-section follower on and its writer live.
//
// The thread that runs the blocks puts itself under a seccomp filter with a listener: the kernel
// stops it at each of its system calls and tells a supervising thread, which counts the call if
// the plug-in's run callback is inside and then lets it go ahead unchanged. The wall clock is
// not counted: it is read once a block, and without a vDSO clock it is a system call.
//
// Meanwhile the writer publishes every 5 ms, and the file is replaced under the follower twice,
// once by a new file renamed over it and once deleted and created again; each new file's
// level must reach the notes, so the follower follows it while nothing is counted.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "tests/plugin/spel.h"
#include "tests/plugin/unit/navskrivare.h"

namespace {

using tvtest::NavSkrivare;
using tvtest::Spelare;

std::atomic<bool> inne{false};
void vakt(bool in) { inne.store(in); }

int64_t vaggklocka()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool klockanrop(int nr) { return nr == SYS_clock_gettime || nr == SYS_gettimeofday || nr == SYS_time; }

// A listener that can let a call go ahead came with Linux 5.5.
bool karnanLaterAnropFortsatta()
{
    utsname u{};
    int major = 0, minor = 0;
    return ::uname(&u) == 0 && std::sscanf(u.release, "%d.%d", &major, &minor) == 2
        && (major > 5 || (major == 5 && minor >= 5));
}

// Runs fn on a thread of its own whose every system call is reported here; returns the numbers
// of those made while `inne` was set, or nothing when the kernel offers no such listener.
std::optional<std::vector<int>> raknaAnrop(const std::function<void()>& fn)
{
    if (!karnanLaterAnropFortsatta())
        return std::nullopt;
    std::atomic<int> lyssnare{-2}; // -2 not yet, -1 refused
    std::thread t([&] {
        sock_filter filter[] = {BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF)};
        sock_fprog prog{1, filter};
        int fd = -1;
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0)
            fd = int(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &prog));
        lyssnare.store(fd < 0 ? -1 : fd);
        if (fd >= 0)
            fn();
    });
    while (lyssnare.load() == -2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int fd = lyssnare.load();
    if (fd < 0) {
        t.join();
        return std::nullopt;
    }

    std::vector<int> raknade;
    for (int tyst = 0; tyst < 100;) { // 10 s without a call: the thread hangs elsewhere
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, 100);
        if (r == 0) {
            ++tyst;
            continue;
        }
        tyst = 0;
        if (r < 0 || (p.revents & POLLIN) == 0)
            break; // POLLHUP: the thread has ended
        seccomp_notif n{};
        if (::ioctl(fd, SECCOMP_IOCTL_NOTIF_RECV, &n) != 0)
            continue; // the call went away (a signal)
        if (inne.load() && !klockanrop(n.data.nr))
            raknade.push_back(n.data.nr);
        seccomp_notif_resp svar{};
        svar.id = n.id;
        svar.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        (void)::ioctl(fd, SECCOMP_IOCTL_NOTIF_SEND, &svar); // fails only for a call gone meanwhile
    }
    t.join();
    ::close(fd);
    return raknade;
}

// "17 x 250, 3 x 1": each call's number and how often it came.
std::string nummer(const std::vector<int>& v)
{
    std::map<int, int> antal;
    for (int nr : v)
        ++antal[nr];
    std::string s;
    for (const auto& [nr, n] : antal)
        s += (s.empty() ? "" : ", ") + std::to_string(nr) + " x " + std::to_string(n);
    return s;
}

// The writer of the moment, published every 5 ms with the wall clock.
struct Publicering {
    std::mutex m;
    std::unique_ptr<NavSkrivare> skrivare;
    float niva = 1.0f;
    std::atomic<bool> igang{true};
    std::thread t{[this] {
        while (igang.load()) {
            {
                std::lock_guard<std::mutex> l(m);
                if (skrivare && skrivare->ok()) {
                    NavSkrivare::Post p;
                    p.sektion = 3; // DROP: not muted, velocity scaled by the level
                    p.niva = niva;
                    p.stampel = vaggklocka();
                    skrivare->publicera(p);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }};
    ~Publicering()
    {
        igang.store(false);
        t.join();
    }
    void byt(std::unique_ptr<NavSkrivare> s, float n)
    {
        std::lock_guard<std::mutex> l(m);
        skrivare = std::move(s);
        niva = n;
    }
};

TEST(RealTime, TheBlocksMakeNoSystemCallWhileTheFollowerFollowsAReplacedFile)
{
    // The counter sees what it should: a call made while run is inside.
    const auto prov = raknaAnrop([] {
        inne.store(true);
        (void)::syscall(SYS_getppid);
        inne.store(false);
    });
    if (!prov)
        GTEST_SKIP() << "this kernel reports no system calls to a listener";
    ASSERT_EQ(prov->size(), 1u);
    ASSERT_EQ((*prov)[0], SYS_getppid);

    const std::string mapp = std::string(std::getenv("HOME")) + "/.config/Quarnvik/Nav";
    const std::string sokvag = mapp + "/nav.map";
    // Blocks of 250 ms: the smoothed level reaches its target in one.
    tvhost::Host h(tvtest::kUri, 48000.0, 12000);
    ASSERT_TRUE(h.ok()) << h.error();
    h.set("nav", 1.0f);
    Publicering pub;
    pub.byt(std::make_unique<NavSkrivare>(sokvag), 1.0f);

    // Replaced by a file renamed over it, then deleted and made again; each time the new
    // file's level is what the notes must show (level 1.0: 127, level 0.0: 45).
    enum class Byte { Ingen, Namnbyte, Nyskapad };
    struct Fas {
        Byte byte;
        float niva;
        int velocity;
    };
    const Fas faser[] = {{Byte::Ingen, 1.0f, 127}, {Byte::Namnbyte, 0.0f, 45}, {Byte::Nyskapad, 1.0f, 127}};
    int nadda = 0;

    const auto raknade = raknaAnrop([&] {
        Spelare s(h);
        h.aroundRun = &vakt;
        for (const Fas& f : faser) {
            if (f.byte == Byte::Namnbyte) {
                auto ny = std::make_unique<NavSkrivare>(sokvag + ".ny");
                ::rename((sokvag + ".ny").c_str(), sokvag.c_str());
                pub.byt(std::move(ny), f.niva);
            } else if (f.byte == Byte::Nyskapad) {
                pub.byt(nullptr, f.niva);
                ::unlink(sokvag.c_str());
                pub.byt(std::make_unique<NavSkrivare>(sokvag), f.niva);
            }
            // Played at about the host's pace, for at most 3 s of wall time.
            bool sag = false;
            for (int i = 0; i < 100 && !sag; ++i) {
                tvtest::Transportlage t;
                t.beat = double(s.klocka()) * 2.0 / 48000.0;
                for (const auto& u : s.spela(12000, 12000, t).midi)
                    sag = sag || (tvtest::arNotPa(u) && u.b[2] == f.velocity);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            if (!sag)
                break;
            ++nadda;
        }
        h.aroundRun = nullptr;
    });
    ASSERT_TRUE(raknade.has_value());
    EXPECT_EQ(nadda, 3) << "the follower did not follow the file as replaced";
    EXPECT_TRUE(raknade->empty()) << "system calls inside run: " << nummer(*raknade);
}

} // namespace
