// Fails any test in which a message loop runs inside a callback that another loop delivered.
//
// A nested loop re-enters the framework's dispatcher while it walks its own list of callbacks:
// closing a window from inside one has crashed the editor. The program builds without the
// framework's modal loops, so the remaining ways in are its loop step and its main loop; the test
// runners are linked with these two wrapped (-Wl,--wrap, tests/CMakeLists.txt), and every call from
// our code, the tests' own loop included, passes through here.

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

extern "C"
{
    // bool juce::dispatchNextMessageOnSystemQueue (bool)
    bool __real__ZN4juce32dispatchNextMessageOnSystemQueueEb (bool returnIfNoPendingMessages);
    bool __wrap__ZN4juce32dispatchNextMessageOnSystemQueueEb (bool returnIfNoPendingMessages);

    // void juce::MessageManager::runDispatchLoop()
    void __wrap__ZN4juce14MessageManager15runDispatchLoopEv (juce::MessageManager*);
}

namespace
{
int dispatchDepth = 0;

[[noreturn]] void failNestedLoop (const char* where)
{
    std::fprintf (stderr,
                  "\nNESTED MESSAGE LOOP: %s was entered from inside a callback that the message loop "
                  "delivered. Windows and boxes must be asynchronous, and no wait may run a loop on "
                  "the message thread.\n",
                  where);
    std::fflush (stderr);
    std::abort();
}
} // namespace

bool __wrap__ZN4juce32dispatchNextMessageOnSystemQueueEb (bool returnIfNoPendingMessages)
{
    if (dispatchDepth > 0)
        failNestedLoop ("the message loop's step");

    ++dispatchDepth;
    const auto dispatched = __real__ZN4juce32dispatchNextMessageOnSystemQueueEb (returnIfNoPendingMessages);
    --dispatchDepth;
    return dispatched;
}

void __wrap__ZN4juce14MessageManager15runDispatchLoopEv (juce::MessageManager*)
{
    // The test runners drive the loop themselves (MessageLoop.h): nothing in a test runs the
    // application's main loop, so any call to it is a loop inside a test's own.
    failNestedLoop ("the main message loop");
}
