// Every fuzzer's inputs run through here (the link wraps libFuzzer's call of the target's entry
// point): each input may spend at most so much processor time, counted by the process's profiling
// timer, which runs only while the process runs. An input that costs out of proportion, or loops
// for ever, ends the run as a crash, which libFuzzer keeps as an artifact; a busy machine slows an
// input down but cannot make it spend more processor time. (libFuzzer's own -timeout counts wall
// time: scripts/test gives it a wide one, which only a hang that sleeps reaches.)

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/time.h>
#include <unistd.h>

extern "C" int __real_LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
    /** The processor time one input may spend; OSTRA_FUZZ_CPU_LIMIT_MS sets another (for a check of the limit itself). */
    constexpr long defaultLimitMs = 10000;

    long limitMs()
    {
        static const long limit = []
        {
            if (const auto* text = std::getenv ("OSTRA_FUZZ_CPU_LIMIT_MS"))
            {
                char* end = nullptr;
                errno = 0;
                const auto value = std::strtol (text, &end, 10);

                if (errno == 0 && end != text && *end == 0 && value > 0)
                    return value;
            }

            return defaultLimitMs;
        }();

        return limit;
    }

    void onLimitReached (int)
    {
        static const char message[] = "\n==ProcessorTimeLimit== an input spent more processor time than it may\n";
        [[maybe_unused]] const auto written = write (STDERR_FILENO, message, sizeof (message) - 1);
        std::abort(); // libFuzzer's handler keeps the input
    }

    void setTimer (long milliseconds)
    {
        itimerval timer{};
        timer.it_value.tv_sec = milliseconds / 1000;
        timer.it_value.tv_usec = (milliseconds % 1000) * 1000;
        setitimer (ITIMER_PROF, &timer, nullptr);
    }
} // namespace

extern "C" int __wrap_LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool installed = []
    {
        struct sigaction action = {};
        action.sa_handler = onLimitReached;
        sigemptyset (&action.sa_mask);
        return sigaction (SIGPROF, &action, nullptr) == 0;
    }();

    if (installed)
        setTimer (limitMs());

    const auto result = __real_LLVMFuzzerTestOneInput (data, size);

    if (installed)
        setTimer (0);

    return result;
}
