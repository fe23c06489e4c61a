#include "files/FFTFallback.h"

#include <fftw3.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace KEL::dsp
{
    namespace
    {
        /** FFTW's planner keeps global state: every plan is made and destroyed under this lock. */
        std::mutex& plannerLock()
        {
            static std::mutex lock;
            return lock;
        }
    } // namespace

    struct FFTFallback::Plans
    {
        fftw_plan forward = nullptr;
        fftw_plan inverse = nullptr;
    };

    FFTFallback::FFTFallback (int order)
        : plans (std::make_unique<Plans>()),
          size (1 << std::clamp (order, 0, FFT::maxOrder))
    {
        // Plans for arrays of any alignment and any place, so that one plan serves every caller's arrays;
        // FFTW_ESTIMATE plans without running trial transforms, and so without touching the arrays.
        const auto flags = FFTW_ESTIMATE | FFTW_UNALIGNED | FFTW_PRESERVE_INPUT;
        std::vector<fftw_complex> in ((size_t) size), out ((size_t) size);

        const std::lock_guard<std::mutex> lock (plannerLock());
        plans->forward = fftw_plan_dft_1d (size, in.data(), out.data(), FFTW_FORWARD, flags);
        plans->inverse = fftw_plan_dft_1d (size, in.data(), out.data(), FFTW_BACKWARD, flags);
    }

    FFTFallback::~FFTFallback()
    {
        const std::lock_guard<std::mutex> lock (plannerLock());

        if (plans->forward != nullptr)
            fftw_destroy_plan (plans->forward);

        if (plans->inverse != nullptr)
            fftw_destroy_plan (plans->inverse);
    }

    void FFTFallback::perform (const double* input, double* output, bool inverse) const
    {
        const auto n = (size_t) size;

        if (input == nullptr || output == nullptr)
            return;

        if (n == 1)
        {
            std::memmove (output, input, 2 * sizeof (double));
            return;
        }

        auto* plan = inverse ? plans->inverse : plans->forward;

        if (plan == nullptr)
            return;

        // The plans are out of place: a transform in place goes through a copy of the input.
        std::vector<double> copy;

        if (input == output)
        {
            copy.assign (input, input + 2 * n);
            input = copy.data();
        }

        // FFTW_PRESERVE_INPUT: the input is only read, whatever the signature says.
        fftw_execute_dft (plan, reinterpret_cast<fftw_complex*> (const_cast<double*> (input)), reinterpret_cast<fftw_complex*> (output));

        if (inverse)
        {
            const double scale = 1.0 / (double) n;

            for (size_t i = 0; i < 2 * n; ++i)
                output[i] *= scale;
        }
    }

    void FFTFallback::performRealForward (double* data, bool) const
    {
        const auto n = (size_t) size;

        if (data == nullptr || n == 1)
            return;

        std::vector<double> scratch (2 * n, 0.0);

        for (size_t j = 0; j < n; ++j)
            scratch[2 * j] = data[j];

        perform (scratch.data(), data, false);
    }

    void FFTFallback::performRealInverse (double* data) const
    {
        const auto n = (size_t) size;

        if (data == nullptr || n == 1)
            return;

        data[1] = 0.0;
        data[n + 1] = 0.0;

        for (size_t k = n / 2 + 1; k < n; ++k)
        {
            data[2 * k] = data[2 * (n - k)];
            data[2 * k + 1] = -data[2 * (n - k) + 1];
        }

        std::vector<double> scratch (2 * n);
        perform (data, scratch.data(), true);

        for (size_t j = 0; j < n; ++j)
        {
            data[j] = scratch[2 * j];
            data[n + j] = scratch[2 * j + 1];
        }
    }
} // namespace KEL::dsp
