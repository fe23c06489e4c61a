#include <cstdlib>

// Whatever a benchmark starts of the editor stays on this machine: the online services' address
// points at a closed port of the loopback address unless the run names another (a benchmark that
// measures an online window sets its own local server there while it runs).
namespace
{
    const bool offline = [] { return ::setenv ("OSTRA_ONLINE_SERVICE_ADDRESS", "http://127.0.0.1:9/", 0) == 0; }();
} // namespace
