// Child runs of the test binary, for what a process decides once: the first language, and
// whether the process locale is left alone.

#include "tests/editor/bild.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

int bild::barn(const std::string& filter, const std::map<std::string, std::string>& miljo)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string s(*e);
        const auto eq = s.find('=');
        if (miljo.count(s.substr(0, eq)) == 0 && s.rfind("TVINNE_BARN=", 0) != 0)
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
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
