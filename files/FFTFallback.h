#pragma once

#include "files/FFT.h"

#include <vector>

namespace KEL::dsp
{
    /**
        The portable engine: complex transforms on FFTW3 in double precision, with this system's scaling
        (forward unscaled, inverse 1 / N) and the real transforms built on the complex one.

        Plans are made once per instance (FFTW's planner is not thread-safe, so planning and destroying
        plans take one process-wide lock) for unaligned arrays that are not the planning arrays, which
        FFTW then runs from any thread on any arrays of the size.
    */
    class FFTFallback : public FFT::Instance
    {
    public:
        static constexpr int priority = -1;

        explicit FFTFallback (int order);
        ~FFTFallback() override;

        void perform (const double* input, double* output, bool inverse) const override;
        void performRealForward (double* data, bool ignoreNegativeFrequencies) const override;
        void performRealInverse (double* data) const override;

    private:
        struct Plans;
        std::unique_ptr<Plans> plans;
        int size = 1;
    };
} // namespace KEL::dsp
