// The processor freed on a thread of the host's while this thread is the framework's message
// thread: it waits for the message thread between two of its messages, and only for one that
// runs them.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/plugin/process/processorn.h"

namespace juce {
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

using Klocka = std::chrono::steady_clock;

double sekunder(Klocka::time_point fran) { return std::chrono::duration<double>(Klocka::now() - fran).count(); }

TEST(Lifetime, AProcessorFreedOnAnotherThreadWaitsOnlyForAMessageThreadThatRuns)
{
    {
        // This thread runs its messages: the other one is done at once.
        auto p = tvproc::ny();
        std::atomic<bool> klar{false};
        const auto start = Klocka::now();
        std::thread t([&] {
            p.reset();
            klar = true;
        });
        while (!klar)
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        t.join();
        EXPECT_LT(sekunder(start), 0.5);
    }
    {
        // This thread waits for the other one and runs no messages: after a second the other
        // one goes on without it, where waiting would never end.
        auto p = tvproc::ny();
        const auto start = Klocka::now();
        std::thread t([&] { p.reset(); });
        t.join();
        const double s = sekunder(start);
        EXPECT_GE(s, 0.9);
        EXPECT_LT(s, 3.0);
    }
    // The message left behind passes through when the loop runs again.
    const auto start = Klocka::now();
    while (juce::dispatchNextMessageOnSystemQueue(true)) {}
    EXPECT_LT(sekunder(start), 0.5);
}

} // namespace
