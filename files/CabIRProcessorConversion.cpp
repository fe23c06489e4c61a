/*
 * Turns a parsed impulse response into a finished image of header and sample words. convertIr
 * drives the work on its own copy of one channel: fade, scaling to unit energy, optional trimming
 * or minimum-phase rebuild, the two-band split for the ZenRes format, then buildImage. An entry
 * whose message was kept undecoded goes through convertSysExPassThrough instead. The image and
 * cipher key are members shared with the parsing code, and the work buffers are reused between
 * calls, so each conversion overwrites the previous image and calls must not overlap.
 */
#include "comm/SysExTransfers.h"
#include "files/CabIRProcessor.h"

#include <cmath>
#include <cstring>

namespace
{
    constexpr int normalLength = 8192;
    constexpr int zenResHead = 1024;
    constexpr int zenResLowBandSamples = 1016;
    constexpr int zenResCipherBlocks = 1020;
    constexpr int lowpassLength = 1025;
    constexpr int lowpassCentre = 512;
    constexpr int earlyLength = 960;
    constexpr int decimation = 8;

    /** The modified Bessel function of the first kind, order 0, by its power series (well past 1e-12 here). */
    double besselI0 (double x)
    {
        double sum = 1.0, term = 1.0;
        const double quarterSquare = x * x / 4.0;

        // Each term is the one before times (x * x / 4) / k²: x = 2 gives 1 + 1 + 0.25 + 0.0278
        // and so on. The loop ends once a term is too small to change a double sum.
        for (int k = 1; k < 200 && term > 1e-17 * sum; ++k)
        {
            term *= quarterSquare / ((double) k * (double) k);
            sum += term;
        }

        return sum;
    }

    /** The two-band split's low-pass: a Kaiser-windowed sinc (beta 13) of 1025 taps cut at 7/120 of the rate, unity gain. */
    const std::vector<double>& lowpassFilter()
    {
        // Built on the first call and kept, so later splits only copy the taps.
        static const std::vector<double> taps = []
        {
            constexpr double pi = 3.141592653589793;
            // The cut as a fraction of half the sample rate. 7/120 is about 0.0583 of the rate,
            // just under the 1/16 = 0.0625 that survives keeping one sample in eight, so little
            // folds back in the decimation.
            const double c = 7.0 / 60.0;
            std::vector<double> g ((size_t) lowpassLength);
            double sum = 0.0;
            const double i0Beta = besselI0 (13.0);

            for (int n = 0; n < lowpassLength; ++n)
            {
                const double m = n - lowpassCentre;
                const double x = c * m;
                const double sinc = x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x);
                const double ratio = m / (double) lowpassCentre;
                // At both ends ratio is -1 or 1 and the window falls to 1 / i0Beta; jmax keeps
                // rounding from handing sqrt a negative number.
                g[(size_t) n] = c * sinc * besselI0 (13.0 * std::sqrt (juce::jmax (0.0, 1.0 - ratio * ratio))) / i0Beta;
                sum += g[(size_t) n];
            }

            // Dividing by the sum makes the taps add up to 1, which gives the unity gain at zero
            // frequency.
            for (auto& v : g)
                v /= sum;

            return g;
        }();

        return taps;
    }

    // Index of the largest magnitude among the first length values, which x must hold. The strict
    // comparison keeps the earliest of equal peaks, and an all-zero signal gives 0.
    size_t peakIndex (const std::vector<double>& x, size_t length)
    {
        size_t p = 0;

        for (size_t i = 1; i < length; ++i)
            if (std::abs (x[i]) > std::abs (x[p]))
                p = i;

        return p;
    }
} // namespace

// Reassembles the image from the raw message that parseIrSysEx stored, with no change to level,
// name or format. The size test stands before the byte tests so that nothing is read past a short
// message. On failure nothing is appended to out.
bool CabIRProcessor::convertSysExPassThrough (const IrEntry& entry, juce::MemoryBlock& out)
{
    const auto* bytes = static_cast<const uint8_t*> (entry.raw.getData());

    if (entry.errorCode != IrEntry::zenResPassThrough || entry.raw.getSize() < 6 || bytes[0] != 0xF0 || bytes[1] != 0x00 || bytes[2] != 0x01 || bytes[3] != 0x74)
        return false;

    bool assembled = false;

    if (bytes[5] == SysExCodec::functionCabHeader || bytes[5] == SysExCodec::functionLargeCabHeader)
        assembled = IrMessages::parseIrFile (bytes, entry.raw.getSize(), image);
    else if (bytes[5] == SysExCodec::functionIrDumpHeader)
        assembled = IrMessages::parseIrDump (bytes, entry.raw.getSize(), image, cipherKey);

    if (! assembled)
        return false;

    out.append (image.getData(), image.getSize());
    return true;
}

// Returns a copy, so the same entry can be converted again with another mode or format. The result
// is padded with zeros to at least the length the later steps index; a longer source keeps its
// extra samples.
std::vector<double> CabIRProcessor::workingSignal (const IrEntry& entry, int format) const
{
    const auto& source = entry.channel == 1 ? entry.left : entry.right;
    const size_t length = format == formatDeepRes ? (size_t) IrImage::deepResWords : (size_t) fftSize;
    auto x = source;

    if (x.size() < length)
        x.resize (length, 0.0);

    return x;
}

// Returns false, with out untouched, for a null entry, an unknown format or a signal without
// usable energy. Success appends to out, so a caller wanting just this image passes an empty
// block. The order matters: level is set before trimming, and the split needs the faded
// 8192-sample signal.
bool CabIRProcessor::convertIr (const IrEntry* entry, int mode, int format, juce::MemoryBlock& out)
{
    if (entry == nullptr || format < formatNormal || format > formatDeepRes)
        return false;

    if (! entry->ok)
        return convertSysExPassThrough (*entry, out);

    const auto name = entry->name.isEmpty() ? juce::String ("EMPTY") : entry->name;
    auto x = workingSignal (*entry, format);

    if (entry->kind == IrEntry::kindWav && format != formatDeepRes)
    {
        // The cut at 8192 samples gets a fade; a file shorter than the fade is faded over what it has.
        const int k = juce::jlimit (0, normalLength, entry->fileLength);

        // A 3000-sample file gives k = 3000: the fade ends there and everything after it is
        // cleared. A 20000-sample file gives k = 8192.
        for (int i = 0; i < fadeLength; ++i)
            if (k - fadeLength + i >= 0)
                x[(size_t) (k - fadeLength + i)] *= fadeWindow[(size_t) i];

        std::fill (x.begin() + k, x.begin() + fftSize, 0.0);
    }

    if (entry->kind == IrEntry::kindIrFile || entry->kind == IrEntry::kindWav)
    {
        const size_t n = format == formatDeepRes ? (size_t) IrImage::deepResWords : (size_t) normalLength;
        double energy = 0.0;

        for (size_t i = 0; i < n; ++i)
            energy += x[i] * x[i];

        // Silence has no level to set, and a cabinet of it is no impulse response.
        if (! (energy > 0.0) || ! std::isfinite (energy))
            return false;

        // Scales the squares to a sum of 1: an energy of 4 gives a factor of 0.5. SysEx entries
        // keep the level they came with.
        const double scale = 1.0 / std::sqrt (energy);

        for (size_t i = 0; i < n; ++i)
            x[i] *= scale;
    }

    // A ".ir" file can opt out through its own flag, and SysEx data is not trimmed or rebuilt at
    // all.
    const bool processed = entry->kind == IrEntry::kindWav || (entry->kind == IrEntry::kindIrFile && ! entry->skipProcessing);

    if (processed && mode == modeAutoTrim)
        applyAutoTrim (x, format == formatDeepRes ? (size_t) IrImage::deepResWords : (size_t) fftSize);
    else if (processed && mode == modeMinPhase && format != formatDeepRes)
        applyMinPhase (x);

    if (format == formatZenRes)
    {
        for (int i = 0; i < fadeLength; ++i)
            x[(size_t) (normalLength - fadeLength + i)] *= fadeWindow[(size_t) i];

        std::fill (x.begin() + normalLength, x.begin() + fftSize, 0.0);
        applyTwoBandSplit (x);
    }

    buildImage (x, name, format);
    out.append (image.getData(), image.getSize());
    return true;
}

void CabIRProcessor::applyAutoTrim (std::vector<double>& x, size_t length) const
{
    const auto p = peakIndex (x, (size_t) fftSize);

    if (p < 2)
        return;

    const double threshold = 0.01 * std::abs (x[p]);
    // A first sample above the threshold sets best to 0, which no later gap can beat, so idx stays
    // 0 and nothing is trimmed.
    double best = std::abs (x[0]) <= threshold ? threshold - std::abs (x[0]) : 0.0;
    size_t idx = 0;

    for (size_t i = 1; i < p; ++i)
    {
        const double a = std::abs (x[i]);

        if (a <= threshold && threshold - a < best)
        {
            best = threshold - a;
            idx = i;
        }
    }

    if (idx == 0)
        return;

    // Source and destination overlap, hence memmove; the freed tail is then cleared so old samples
    // do not repeat.
    std::memmove (x.data(), x.data() + idx, (length - idx) * sizeof (double));
    std::fill (x.begin() + (std::ptrdiff_t) (length - idx), x.begin() + (std::ptrdiff_t) length, 0.0);
}

// Replaces the first fftSize samples by a minimum-phase signal with the same magnitude spectrum,
// through the real cepstrum. The buffers hold interleaved complex values, real part at 2k and
// imaginary part at 2k + 1. A spectrum with no finite, positive power leaves x as it was.
void CabIRProcessor::applyMinPhase (std::vector<double>& x)
{
    const auto n = (size_t) fftSize;
    std::fill (workIn.begin(), workIn.end(), 0.0);
    std::fill (workSpectrum.begin(), workSpectrum.end(), 0.0);
    std::fill (workCepstrum.begin(), workCepstrum.end(), 0.0);

    const auto p = peakIndex (x, n);
    size_t onset = p;

    for (size_t i = 0; i < p; ++i)
    {
        if (std::abs (x[i]) > 0.001 * std::abs (x[p]))
        {
            onset = i;
            break;
        }
    }

    // Copying starts two samples before the onset, and at most 1023 samples are dropped: onset 500
    // starts at 498, onset 0 at 0, onset 5000 at 1023.
    const size_t s = juce::jlimit ((size_t) 2, (size_t) 1025, onset);

    for (size_t j = 0; j + s - 2 < n; ++j)
        workIn[2 * j] = x[s - 2 + j];

    fft.perform (workIn.data(), workSpectrum.data(), false);

    // log10 of an empty bin is -inf and would turn the whole cepstrum into NaN: bins are held 300 dB
    // below the strongest one instead.
    double strongest = 0.0;

    for (size_t k = 0; k < n; ++k)
        strongest = juce::jmax (strongest, workSpectrum[2 * k] * workSpectrum[2 * k] + workSpectrum[2 * k + 1] * workSpectrum[2 * k + 1]);

    if (! (strongest > 0.0) || ! std::isfinite (strongest))
        return;

    const double floor = strongest * 1e-30;

    for (size_t k = 0; k < n; ++k)
    {
        const double power = workSpectrum[2 * k] * workSpectrum[2 * k] + workSpectrum[2 * k + 1] * workSpectrum[2 * k + 1];
        workIn[2 * k] = 10.0 * std::log10 (juce::jmax (power, floor));
        workIn[2 * k + 1] = 0.0;
    }

    for (size_t k = 0; k < n; ++k)
    {
        // Turns decibels into the natural log of the magnitude, as the exp below needs: a power of
        // 100 is 20 dB and becomes about 2.3026, the log of 10.
        workSpectrum[2 * k] = workIn[2 * k] * 0.11512779184895233;
        workSpectrum[2 * k + 1] = 0.0;
    }

    fft.perform (workSpectrum.data(), workCepstrum.data(), true);

    // Folds the second half of the cepstrum onto the first: bins 1 to n/2 - 1 are doubled, those
    // above n/2 cleared, and bins 0 and n/2 kept. The next transform then yields log magnitude as
    // its real part and the matching minimum phase as its imaginary part.
    for (size_t k = 1; k < n / 2; ++k)
        workCepstrum[2 * k] *= 2.0;

    for (size_t k = n / 2 + 1; k < n; ++k)
        workCepstrum[2 * k] = 0.0;

    fft.perform (workCepstrum.data(), workSpectrum.data(), false);

    for (size_t k = 0; k < n; ++k)
    {
        const double magnitude = std::exp (workSpectrum[2 * k]);
        const double phase = workSpectrum[2 * k + 1];
        workSpectrum[2 * k] = magnitude * std::cos (phase);
        workSpectrum[2 * k + 1] = magnitude * std::sin (phase);
    }

    fft.perform (workSpectrum.data(), workCepstrum.data(), true);

    for (size_t i = 0; i < n; ++i)
        x[i] = workCepstrum[2 * i];
}

// Leaves x as 1024 samples at full rate followed by 1016 low-passed samples at one eighth of the
// rate, with zeros after them up to fftSize. The low band is computed from residual before x is
// overwritten.
void CabIRProcessor::applyTwoBandSplit (std::vector<double>& x)
{
    const auto& h = lowpassFilter();
    std::fill (lowpassTaps.begin(), lowpassTaps.end(), 0.0);
    std::copy (h.begin(), h.end(), lowpassTaps.begin());

    std::fill (earlyPart.begin(), earlyPart.end(), 0.0);
    std::copy (x.begin(), x.begin() + earlyLength, earlyPart.begin());

    for (int i = 0; i < fadeLength; ++i)
        earlyPart[(size_t) (earlyLength + i)] = x[(size_t) (earlyLength + i)] * fadeWindow[(size_t) i];

    std::fill (residual.begin(), residual.end(), 0.0);

    for (size_t i = 0; i < (size_t) fftSize; ++i)
        residual[i] = x[i] - earlyPart[i];

    // Only the outputs that the decimation keeps are computed, over the filter's non-zero taps:
    // decimated[k] = aligned[8k] = filtered[8k + 512], the linear convolution of residual and h.
    std::fill (decimated.begin(), decimated.end(), 0.0);

    for (int k = decimation; k < decimation + zenResLowBandSamples; ++k)
    {
        // Adding the centre tap's index cancels the filter's delay of 512 samples. k runs from 8
        // to 1023, so this index runs from 576 to 8696, and residual and filtered must reach that
        // far.
        const int outputIndex = decimation * k + lowpassCentre;
        double sum = 0.0;

        for (int tap = 0; tap < lowpassLength && tap <= outputIndex; ++tap)
            sum += residual[(size_t) (outputIndex - tap)] * lowpassTaps[(size_t) tap];

        filtered[(size_t) outputIndex] = sum;
        aligned[(size_t) (decimation * k)] = sum;
        decimated[(size_t) k] = sum;
    }

    std::fill (x.begin() + zenResHead, x.begin() + fftSize, 0.0);

    // decimated[8] lands at x[1024] and decimated[1023] at x[2039].
    for (int i = 0; i < zenResLowBandSamples; ++i)
        x[(size_t) (zenResHead + i)] = decimated[(size_t) (decimation + i)];
}

// Fills the shared image with the name, the type byte and the samples as 32-bit float bit
// patterns. Where x is shorter than the image, the remaining words are zero.
void CabIRProcessor::buildImage (const std::vector<double>& x, const juce::String& name, int format)
{
    const auto words = format == formatDeepRes ? (size_t) IrImage::deepResWords : (size_t) IrImage::standardWords;
    const uint8_t type = format == formatNormal ? IrImage::typeNormal : format == formatZenRes ? IrImage::typeZenRes
                                                                                               : IrImage::typeDeepRes;

    image.setSize (words * 4, true);
    image.fillWith (0);
    auto* bytes = static_cast<uint8_t*> (image.getData());
    IrImage::writeIrName (bytes, name);
    bytes[IrImage::typeByteIndex] = type;

    for (size_t i = IrImage::headerWords; i < words; ++i)
    {
        const auto sample = i - IrImage::headerWords < x.size() ? (float) x[i - IrImage::headerWords] : 0.0f;
        uint32_t word;
        std::memcpy (&word, &sample, sizeof (word));
        IrImage::writeWord (bytes, i, word);
    }

    // Must come after all sample words are written, since it works on them in place. The header
    // stays readable; the blocks start at the first sample word.
    if (format == formatZenRes)
        IrCipher::encipher (image, IrImage::headerWords, zenResCipherBlocks, cipherKey);
}
