#include "core/MessageThreadClock.h"

#if JUCE_LINUX
 #include <poll.h>
 #include <sys/timerfd.h>
 #include <unistd.h>
#endif

/** Tells a callback the message loop still holds (it may run once after unregistering) whether its clock lives. */
struct MessageThreadClock::Token
{
    MessageThreadClock* clock = nullptr;
};

MessageThreadClock::MessageThreadClock (std::function<void()> onTick)
    : callback (std::move (onTick)),
      token (std::make_shared<Token>())
{
    token->clock = this;
}

MessageThreadClock::~MessageThreadClock()
{
    token->clock = nullptr;
    stop();
}

void MessageThreadClock::start (int periodMs)
{
    JUCE_ASSERT_MESSAGE_THREAD

    stop();
    periodMs = juce::jmax (1, periodMs);
    running = true;

    if (! startDescriptor (periodMs))
        startTimer (periodMs);
}

void MessageThreadClock::stop()
{
    running = false;
    stopTimer();
    stopDescriptor();
}

void MessageThreadClock::timerCallback()
{
    tick();
}

void MessageThreadClock::tick()
{
    if (! running || ! callback)
        return;

    if (inTick)
        return;

    // The callback may delete this clock (as a juce::Timer may be deleted in its callback): what
    // the tick needs afterwards is held outside it.
    const auto heldToken = token;
    const auto call = callback;
    inTick = true;
    call();

    if (heldToken->clock == this)
        inTick = false;
}

#if JUCE_LINUX
bool MessageThreadClock::startDescriptor (int periodMs)
{
    const int fd = ::timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);

    if (fd < 0)
        return false;

    itimerspec spec {};
    spec.it_interval.tv_sec = periodMs / 1000;
    spec.it_interval.tv_nsec = (long) (periodMs % 1000) * 1000000L;
    spec.it_value = spec.it_interval;

    if (::timerfd_settime (fd, 0, &spec, nullptr) != 0)
    {
        ::close (fd);
        return false;
    }

    descriptor = fd;

    // The loop may call a callback it collected just before it was unregistered: the token says
    // whether the clock (and its descriptor) still exists.
    juce::LinuxEventLoop::registerFdCallback (fd, [heldToken = token] (int readyFd)
                                              {
                                                  auto* clock = heldToken->clock;

                                                  if (clock == nullptr || clock->descriptor != readyFd)
                                                      return;

                                                  // Reading takes the count of expirations and quiets the descriptor until the next.
                                                  uint64_t expirations = 0;

                                                  if (::read (readyFd, &expirations, sizeof (expirations)) != (ssize_t) sizeof (expirations))
                                                      return;

                                                  clock->tick();
                                              });
    return true;
}

bool MessageThreadClock::isTickWaiting() const
{
    if (descriptor < 0)
        return false;

    pollfd entry{ descriptor, POLLIN, 0 };
    return ::poll (&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

void MessageThreadClock::stopDescriptor()
{
    if (descriptor < 0)
        return;

    juce::LinuxEventLoop::unregisterFdCallback (descriptor);
    ::close (descriptor);
    descriptor = -1;
}
#else
bool MessageThreadClock::startDescriptor (int)
{
    return false;
}

bool MessageThreadClock::isTickWaiting() const
{
    return false;
}

void MessageThreadClock::stopDescriptor()
{
}
#endif
