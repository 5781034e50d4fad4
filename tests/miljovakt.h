#pragma once
// Two small guards the file tests share: an environment variable changed for one test and put
// back after it, and a watchdog that ends the run when a step blocks instead of returning.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace tvtest {

// null removes the variable.
class Miljo {
public:
    Miljo(const char* namn, const char* varde) : namn_(namn)
    {
        if (const char* v = std::getenv(namn))
            forra_ = v;
        if (varde != nullptr)
            ::setenv(namn, varde, 1);
        else
            ::unsetenv(namn);
    }
    ~Miljo()
    {
        if (forra_)
            ::setenv(namn_.c_str(), forra_->c_str(), 1);
        else
            ::unsetenv(namn_.c_str());
    }
    Miljo(const Miljo&) = delete;
    Miljo& operator=(const Miljo&) = delete;

private:
    std::string namn_;
    std::optional<std::string> forra_;
};

class Vakt {
public:
    explicit Vakt(const char* vad)
        : t_([this, vad] {
              for (int i = 0; i < 2000 && !klar_; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              if (!klar_) {
                  std::fprintf(stderr, "%s blocked instead of returning\n", vad);
                  std::_Exit(3);
              }
          })
    {
    }
    ~Vakt()
    {
        klar_ = true;
        t_.join();
    }
    Vakt(const Vakt&) = delete;
    Vakt& operator=(const Vakt&) = delete;

private:
    std::atomic<bool> klar_{false};
    std::thread t_;
};

} // namespace tvtest
