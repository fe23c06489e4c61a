/*
 * Keeps the process-wide list of engines and passes each call on an FFT to the one instance it
 * took from that list when it was built. Engines enter the list in their constructor and leave it
 * in their destructor. When no engine gave an instance, the transform calls return without
 * touching the arrays.
 */
#include "files/FFT.h"

#include "files/FFTFallback.h"

#include <algorithm>
#include <vector>

namespace KEL::dsp
{
    namespace
    {
        /** The registered engines, highest priority first. Filled during static initialisation, read afterwards. */
        std::vector<FFT::Engine*>& engineList()
        {
            // Built on the first call, so an engine in another source file can register before
            // this file's statics are set up.
            static std::vector<FFT::Engine*> engines;
            return engines;
        }

        // The portable engine is always registered. Other platforms may add engines of their own here.
        const FFT::EngineImpl<FFTFallback> fallbackEngine;
    } // namespace

    FFT::Engine::Engine (int enginePriority)
        : priority (enginePriority)
    {
        auto& engines = engineList();
        engines.push_back (this);
        // Stable, so engines of equal priority stay in the order in which they registered.
        std::stable_sort (engines.begin(), engines.end(), [] (const Engine* a, const Engine* b)
                          { return a->priority > b->priority; });
    }

    FFT::Engine::~Engine()
    {
        auto& engines = engineList();
        engines.erase (std::remove (engines.begin(), engines.end(), this), engines.end());
    }

    std::unique_ptr<FFT::Instance> FFT::createBestInstance (int order)
    {
        if (order < 0 || order > maxOrder)
            return nullptr;

        for (const auto* engine : engineList())
            if (auto instance = engine->createInstance (order))
                return instance;

        return nullptr;
    }

    // The size follows from the order alone (order 10 gives 1024, an order out of range 0), so it
    // does not tell whether an instance exists.
    FFT::FFT (int order)
        : instance (createBestInstance (order)),
          size (order >= 0 && order <= maxOrder ? 1 << order : 0)
    {
    }

    void FFT::perform (const double* input, double* output, bool inverse) const
    {
        if (instance != nullptr)
            instance->perform (input, output, inverse);
    }

    void FFT::performRealForward (double* data, bool ignoreNegativeFrequencies) const
    {
        if (instance != nullptr)
            instance->performRealForward (data, ignoreNegativeFrequencies);
    }

    void FFT::performRealInverse (double* data) const
    {
        if (instance != nullptr)
            instance->performRealInverse (data);
    }
} // namespace KEL::dsp
