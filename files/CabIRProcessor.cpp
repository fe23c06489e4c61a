/*
 * Sets up what the conversion of impulse responses works with, and manages the entries it is fed.
 * The constructor allocates the work buffers and computes the fade and resampling tables once, so
 * later calls only look them up. The resampling table alone is 2048 * 64 doubles, 1 MiB.
 */
#include "files/CabIRProcessor.h"

#include <cmath>

namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr double twoPi = 6.283185307179586;
    constexpr int twoBandBufferLength = 17408;
    constexpr int filteredLength = 32767;
} // namespace

CabIRProcessor::CabIRProcessor()
    : resampleTable ((size_t) (resamplePhases * resampleTaps)),
      workIn ((size_t) (2 * fftSize)),
      workSpectrum ((size_t) (2 * fftSize)),
      workCepstrum ((size_t) (2 * fftSize)),
      earlyPart ((size_t) fftSize),
      residual ((size_t) twoBandBufferLength),
      filtered ((size_t) filteredLength),
      aligned ((size_t) fftSize),
      decimated ((size_t) fftSize),
      lowpassTaps ((size_t) twoBandBufferLength)
{
    // Falls from 1 at i = 0 through 0.5 at i = 32 to just above 0 at i = 63.
    for (int i = 0; i < fadeLength; ++i)
        fadeWindow[(size_t) i] = 0.5 + 0.5 * std::cos (pi * i / (double) fadeLength);

    // Row p interpolates at the fractional position p / 2048: a 64-tap sinc under a Blackman window
    // (its outer coefficients the single-precision 0.42 and 0.08), cut off at 0.8 of Nyquist, each
    // row scaled to sum to 1.
    double c[resampleTaps];

    for (int p = 0; p < resamplePhases; ++p)
    {
        const double f = p * 0.00048828125;
        double sum = 0.0;

        for (int k = 0; k < resampleTaps; ++k)
        {
            const double t = k + f;
            const double w = 0.41999998688697815 - 0.5 * std::cos (twoPi * t * 0.015625) + 0.07999999821186066 * std::cos (12.566370614359172 * t * 0.015625);
            // The sinc is centred on t = 32. The tiny offset avoids 0 / 0 there: in row 0, tap 32
            // gives 1, while for other taps it is lost in rounding.
            const double x = (32.0 - t) * 0.8 + 1e-18;
            c[k] = std::sin (pi * x) / (pi * x) * w;
        }

        // Unscaled, a row sums to about 1 / 0.8 = 1.25, varying slightly with p; dividing by the
        // sum gives each fractional position the same gain for a constant signal.
        for (int k = 0; k < resampleTaps; ++k)
            sum += c[k];

        for (int k = 0; k < resampleTaps; ++k)
            resampleTable[(size_t) (p * resampleTaps + k)] = c[k] / sum;
    }
}

CabIRProcessor::~CabIRProcessor()
{
    clearEntries();
}

void CabIRProcessor::resetEntry (IrEntry& entry)
{
    // Kind 0 is none of the Kind values, so a reset entry counts as unread.
    entry.kind = 0;
    entry.ok = false;
    entry.errorCode = IrEntry::noError;
    entry.nameFromFile = entry.skipProcessing = entry.ownerFlag = entry.stereo = entry.fromDump = false;
    entry.sampleCount = entry.fileLength = entry.channels = 0;
    entry.channel = 1;
    entry.path = {};
    entry.name = {};
    entry.left.clear();
    entry.right.clear();
    entry.raw.reset();
}

void CabIRProcessor::describeIr (juce::MemoryBlock* target, const juce::String& name) const
{
    if (target != nullptr)
        IrImage::writeIrName (*target, name);
}
