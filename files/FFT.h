#pragma once

#include <memory>

namespace KEL::dsp
{
    /**
        Double-precision complex Fourier transforms of 2^order points, taken from a registry of engines.

        Complex values are pairs of doubles (real, imaginary) packed without gaps. A forward transform
        is unscaled: X[k] = sum x[j] e^(-2 pi i j k / N); an inverse is scaled by 1 / N, so a forward
        transform followed by an inverse returns the input.

        Engines register themselves during static initialisation, before any thread starts, and an FFT
        takes its instance from the engine of highest priority that gives one. This build registers one
        engine, FFTFallback, which runs on FFTW3. An FFT object may be used from one thread at a time;
        separate objects run side by side.
    */
    class FFT
    {
    public:
        /** One implementation's transforms at one size. */
        class Instance
        {
        public:
            virtual ~Instance() = default;

            /** input and output hold N complex values each; they may be the same array. */
            virtual void perform (const double* input, double* output, bool inverse) const = 0;

            /**
                data holds 2N doubles: on entry N real samples, on return N complex values (X[0] and
                X[N/2] with imaginary part 0). With ignoreNegativeFrequencies only X[0..N/2] are defined.
            */
            virtual void performRealForward (double* data, bool ignoreNegativeFrequencies) const = 0;

            /**
                Reads X[0..N/2] from data (bins above N/2 taken as the conjugates of their mirrors, the
                imaginary parts of X[0] and X[N/2] ignored) and writes the N real samples into the first
                N doubles; the second N doubles are not part of the result.
            */
            virtual void performRealInverse (double* data) const = 0;
        };

        /** A source of instances; engines are static objects that live for the whole run. */
        class Engine
        {
        public:
            /** Registers the engine in the process-wide list, kept by descending priority. Static initialisation only. */
            explicit Engine (int priority);
            virtual ~Engine();

            /** A new instance for the order, owned by the caller, or none when the engine declines it. */
            virtual std::unique_ptr<Instance> createInstance (int order) const = 0;

            const int priority;
        };

        template <typename InstanceType>
        class EngineImpl : public Engine
        {
        public:
            EngineImpl()
                : Engine (InstanceType::priority) {}

            std::unique_ptr<Instance> createInstance (int order) const override
            {
                return std::make_unique<InstanceType> (order);
            }
        };

        /** The first instance that an engine gives, trying them by descending priority; none when none does. */
        static std::unique_ptr<Instance> createBestInstance (int order);

        /** Takes an instance of 2^order points (order 0..24) from the registered engines. */
        explicit FFT (int order);

        /** The complex transform; nothing when no engine gave an instance. */
        void perform (const double* input, double* output, bool inverse) const;

        void performRealForward (double* data, bool ignoreNegativeFrequencies) const;
        void performRealInverse (double* data) const;

        int getSize() const noexcept { return size; }
        bool hasInstance() const noexcept { return instance != nullptr; }
        const Instance* getInstance() const noexcept { return instance.get(); }

        /** The largest order any engine is asked for: 16 M points, far above what the system needs. */
        static constexpr int maxOrder = 24;

    private:
        std::unique_ptr<Instance> instance;
        int size = 0;
    };
} // namespace KEL::dsp
