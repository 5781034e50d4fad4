#pragma once
// Child runs of a test program, for what a process decides once or what may take it down: one
// test by its filter, in the caller's environment with the keys given in place of the caller's
// (an empty value takes the key away) and TVINNE_BARN=1 besides, waited for, and killed when a
// limit is given and it has not ended by then.

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace tvtest {

struct Barn {
    int status = -1;    // the exit status; -1 for a signal, or when it could not start
    bool dodad = false; // killed for running out of time
    long maxKiB = 0;    // its peak resident memory
};

inline Barn korBarn(const std::string& filter, const std::map<std::string, std::string>& miljo, int sekunder = 0)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string s(*e);
        if (miljo.count(s.substr(0, s.find('='))) == 0 && s.rfind("TVINNE_BARN=", 0) != 0)
            env.push_back(s);
    }
    for (const auto& [k, v] : miljo)
        if (!v.empty())
            env.push_back(k + "=" + v);
    env.push_back("TVINNE_BARN=1");
    std::vector<char*> envp;
    for (auto& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    std::string self = "/proc/self/exe", flagga = "--gtest_filter=" + filter;
    char* argv[] = {self.data(), flagga.data(), nullptr};
    Barn b;
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return b;
    int st = 0;
    rusage ru{};
    if (sekunder <= 0) {
        wait4(pid, &st, 0, &ru);
    } else {
        const auto slut = std::chrono::steady_clock::now() + std::chrono::seconds(sekunder);
        while (wait4(pid, &st, WNOHANG, &ru) == 0) {
            if (std::chrono::steady_clock::now() > slut) {
                kill(pid, SIGKILL);
                wait4(pid, &st, 0, &ru);
                b.dodad = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    b.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    b.maxKiB = ru.ru_maxrss;
    return b;
}

} // namespace tvtest
