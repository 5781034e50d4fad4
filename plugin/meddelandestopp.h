#pragma once
// Parks the framework's message thread between two of its messages, for as long as the object
// lives. While it is parked none of the message thread's timers or listeners can be inside
// anything of ours, so what they read may be taken apart. The framework's own timer stops
// without waiting for a callback that is running, and its message-manager lock can only be
// waited for without end.

#include <juce_events/juce_events.h>

class Meddelandestopp {
public:
    // Returns once the message thread is parked; at once on the message thread itself (nothing
    // of it can run meanwhile) and without a message manager. A message thread that does not
    // come within maxMs runs no messages at all: then nothing is parked, and nothing of it
    // runs either.
    explicit Meddelandestopp(int maxMs)
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        if (mm == nullptr || mm->isThisTheMessageThread() || mm->currentThreadHasLockedMessageManager())
            return;
        juce::ReferenceCountedObjectPtr<Halt> h(new Halt());
        if (!h->post())
            return;
        halt = h;
        halt->framme.wait(maxMs);
    }

    // Lets the message thread go on; a halt that never arrived passes straight through when it
    // does.
    ~Meddelandestopp()
    {
        if (halt != nullptr)
            halt->slapp.signal();
    }

    Meddelandestopp(const Meddelandestopp&) = delete;
    Meddelandestopp& operator=(const Meddelandestopp&) = delete;

private:
    struct Halt : juce::MessageManager::MessageBase {
        juce::WaitableEvent framme;
        juce::WaitableEvent slapp;
        void messageCallback() override
        {
            framme.signal();
            slapp.wait();
        }
    };
    juce::ReferenceCountedObjectPtr<Halt> halt;
};
