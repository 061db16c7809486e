/*
 * Converts blocks of audio between two sample rates by filtering a ring of past input. setup()
 * picks the mode, designs the low-pass and primes the ring with zeros; it has to succeed once
 * before processSrc(), which appends a block and hands over to one of three converters. Each
 * converter works out how many outputs the stored input allows, computes them and drops the input
 * it no longer needs, so leftovers carry over to the next call. The ring keeps every sample twice,
 * one capacity apart, which lets a window be read straight across the wrap.
 */
#include "dsp/blocks/resampling/QMRSRC.h"

#include "dsp/blocks/equaliser/QMRKaiserWindow.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace
{
[[noreturn]] void fail (const char* text)
{
    throw std::runtime_error (text);
}

double sinc (double x)
{
    if (x == 0.0)
        return 1.0;
    return std::sin (M_PI * x) / (M_PI * x);
}

uint64_t ceilDiv (uint64_t a, uint64_t b)
{
    return (a + b - 1) / b;
}
} // namespace

int QMRSRC::setup (double srcRate, const uint32_t* maxSrc, double dstRate, uint32_t channels, uint32_t)
{
    numChannels = channels;
    if (mSetupSuccess)
        fail ("QMRSRC: can't call setup twice");
    // The negated comparison also rejects NaN.
    if (! (srcRate >= 8000.0))
        fail ("QMRSRC: source Sr is out of bounds");
    if (! (dstRate >= 8000.0))
        fail ("QMRSRC: dest Sr is out of bounds");

    // Rates are cut to whole hertz so that the integer remainder and gcd below are exact; 44100.5
    // and 44100 therefore count as equal.
    const uint64_t sr = (uint64_t) std::floor (srcRate);
    const uint64_t dr = (uint64_t) std::floor (dstRate);
    sourceRate = (double) sr;
    destRate = (double) dr;
    maxSourceLength = *maxSrc;

    sourceWork = QMRAudioBuffer<float> (numChannels);
    sourceWork.setSize (std::max (maxSourceLength, 1u));

    if (sr == dr)
    {
        mode = equalRates;
        ratio = 1.0;
        maxDestLength = maxSourceLength;
        destCapacity = maxDestLength;
        destWork = QMRAudioBuffer<float> (numChannels);
        destWork.setSize (std::max (destCapacity, 1u));
        mSetupSuccess = true;
        return 0;
    }

    mode = dr > sr ? up : down;
    // The larger rate is divided by the smaller, so ratio is at least 1 in both directions and
    // mode alone tells which way it applies.
    ratio = mode == up ? destRate / sourceRate : sourceRate / destRate;
    fractional = mode == up ? (dr % sr != 0) : (sr % dr != 0);
    if (fractional)
    {
        // For 44100 to 48000 the gcd is 300, which gives upFactor 160 and downFactor 147.
        const uint64_t g = std::gcd (sr, dr);
        upFactor = (uint32_t) (dr / g);
        downFactor = (uint32_t) (sr / g);
    }
    else
    {
        upFactor = mode == up ? (uint32_t) (dr / sr) : 1u;
        downFactor = mode == down ? (uint32_t) (sr / dr) : 1u;
    }

    // Design 8 (the only design): 100 dB stop band.
    attenuation = 100.0;
    // The 10 kHz pass edge lies beyond the lower Nyquist frequency below
    // about 20 kHz: it is held under the stop edge there.
    const double passEdge = std::min (10000.0 / (0.5 * std::min (sourceRate, destRate)), 0.9);
    const double stopEdge = 1.02;
    // Band edges are relative to the lower Nyquist frequency, while the filter runs at the higher
    // rate, or at upFactor times the source rate in the rational case. Dividing by R converts
    // between the two.
    const double R = fractional ? (double) std::max (upFactor, downFactor) : ratio;
    cutoff = (passEdge + stopEdge) / 2.0 / R;
    const double width = stopEdge / R - cutoff;
    const double raw = (attenuation - 7.95) / (14.357078426905355 * width);
    // Rounding the length to a multiple of the even number G, plus one, gives an odd filter with a
    // centre tap and a delay that is a whole number of output samples. With ratio 4, G is 8 and a
    // raw length of 100.3 becomes 105; half of 104 is 52, or 13 samples after decimation by 4.
    const double G = fractional ? 2.0 * downFactor : 2.0 * ratio;
    filterLength = (uint32_t) (G * std::ceil (raw / G)) + 1;
    kaiserBeta = 0.1102 * (attenuation - 8.7);

    std::vector<double> window (filterLength);
    kaiserWindow (window.data(), filterLength, kaiserBeta, false);
    std::vector<double> h (filterLength);
    double sum = 0.0;
    const int32_t centre = (int32_t) (filterLength / 2);
    for (uint32_t i = 0; i < filterLength; ++i)
    {
        const double t = (double) ((int32_t) i - centre);
        h[i] = cutoff * sinc (cutoff * t) * window[i];
        sum += h[i];
    }
    // Scaling the tap sum to the upsampling factor makes up for the zeros between input samples,
    // so a constant signal keeps its level; plain decimation needs a sum of 1.
    const double target = (double) (float) (fractional ? (double) upFactor : (mode == up ? ratio : 1.0));
    taps = QMRArray<float> (filterLength);
    for (uint32_t i = 0; i < filterLength; ++i)
        taps[i] = (float) (h[i] * target / sum);

    // A rational converter's output count varies from block to block, hence the margin. For 512
    // samples from 44100 to 48000, trunc(557.28) + 2 gives 559, and destCapacity adds 2 more.
    const uint32_t ceilRatio = (uint32_t) std::ceil (ratio);
    if (mode == up)
        maxDestLength = (fractional ? ceilRatio : 0u) + (uint32_t) std::trunc ((double) maxSourceLength * ratio);
    else
        maxDestLength = (uint32_t) std::ceil (((fractional ? ceilRatio : 0u) + maxSourceLength) / ratio);
    destCapacity = ceilRatio + maxDestLength;

    if (fractional)
        historyLength = filterLength / upFactor;
    else if (mode == up)
        historyLength = (uint32_t) ceilDiv (filterLength, integerFactor());
    else
        historyLength = filterLength;

    destWork = QMRAudioBuffer<float> (numChannels);
    destWork.setSize (std::max (destCapacity, 1u));
    // One slot beyond the usable capacity holds the zero guard of the down
    // converter's last window.
    mSourceCirc = std::make_unique<QMRCircularBuffer<float>> (numChannels, historyLength + maxSourceLength + 1, false);
    // With the history already full of zeros, the first block can produce output at once instead
    // of waiting for the filter to fill.
    mSourceCirc->writeValue (0.0f, historyLength);
    phaseTaps = QMRArray<float> (filterLength);

    if (mode == up && ! fractional)
    {
        correlator = std::make_unique<QMRFastCorrelator> (taps.data(), filterLength);
        stuffed = QMRArray<float> (filterLength + destCapacity - 1);
    }

    mSetupSuccess = true;
    return 0;
}

int QMRSRC::reset (double prefill)
{
    if (! mSetupSuccess)
        return 1;
    if (mode == equalRates)
        return 0;
    // Old samples stay in memory but become unreachable once stored is zero. The prefill must
    // follow, because the converters count on a full history.
    mSourceCirc->readIndex = mSourceCirc->writeIndex = mSourceCirc->lastWriteStart = mSourceCirc->stored = 0;
    mSourceCirc->writeValue ((float) prefill, historyLength);
    sourcePos = destPos = 0;
    return 0;
}

double QMRSRC::getLatency() const
{
    if (! mSetupSuccess || mode == equalRates)
        return 0.0;
    // Half the filter is its delay at the filter's own rate; each branch below converts that to
    // the output rate.
    const double half = (filterLength - 1) / 2.0;
    if (fractional)
        return std::round (half / downFactor);
    if (mode == up)
        return std::round (half);
    return std::round (half / ratio);
}

void QMRSRC::drop (uint32_t count) noexcept
{
    auto& ring = *mSourceCirc;
    count = std::min (count, ring.stored);
    ring.readIndex = (ring.readIndex + count) % ring.capacity;
    ring.stored -= count;
}

void QMRSRC::writeGuard() noexcept
{
    auto& ring = *mSourceCirc;
    // This is the slot just after the newest sample. It is written in both copies so that a window
    // crossing the wrap also reads zero.
    const uint32_t p = (ring.readIndex + ring.stored) % ring.capacity;
    for (auto& ch : ring.channelData)
    {
        ch[p] = 0.0f;
        ch[p + ring.capacity] = 0.0f;
    }
}

int QMRSRC::processSrc (const QMRAudioBuffer<float>& source, uint32_t sourceLength, QMRAudioBuffer<float>& dest,
                        uint32_t* destLength)
{
    if (! mSetupSuccess)
        fail ("QMRSRC: mSetupSuccess != true");
    if (sourceLength > maxSourceLength)
        fail ("QMRSRC: sourceLength is too big");

    *destLength = 0;
    if (mode == equalRates)
    {
        *destLength = sourceLength;
        // At equal rates, converting a buffer onto itself needs no copy.
        if (&source != &dest)
            dest.copyFrom (source, sourceLength);
        return 0;
    }

    sourceWork.copyFrom (source, sourceLength);
    auto& ring = *mSourceCirc;
    if (ring.stored + sourceLength > historyLength + maxSourceLength)
    {
        // Integer decimation has to keep the ring's extra slot free for writeGuard(), so it is
        // checked before the write; the other modes rely on the result of ring.write().
        if (mode == down && ! fractional)
            fail ("QMRSRC: processSrc(), mSourceCirc not enough free space");
    }
    if (! ring.write (sourceWork.channels.data(), 0, sourceLength))
        fail ("QMRSRC: processSrc(), mSourceCirc not enough free space");

    if (fractional)
        processRational (dest, destLength);
    else if (mode == up)
        processUp (dest, destLength);
    else
        processDown (dest, destLength);
    return 0;
}

void QMRSRC::processUp (QMRAudioBuffer<float>& dest, uint32_t* destLength)
{
    auto& ring = *mSourceCirc;
    const uint32_t c = integerFactor();
    const int64_t d = ((int64_t) ring.stored - (int64_t) historyLength) * c;
    if (d < 1)
        return;
    if ((uint64_t) d > destCapacity)
        fail ("QMRSRC: processSrc(), destLength too big");

    const uint32_t count = (uint32_t) d;
    // filterLength - 1 and count are both multiples of c, so the division is exact. With c = 4,
    // 105 taps and 10 new samples, count is 40 and needed is 144 / 4 = 36.
    const uint32_t needed = (filterLength + count - 1) / c;
    for (uint32_t ch = 0; ch < numChannels && ch < dest.numChannels; ++ch)
    {
        const float* in = ring.channelData[ch].data() + ring.readIndex;
        // Only multiples of c are written, so the slots between them must have been zero since
        // allocation.
        for (uint32_t i = 0; i < needed; ++i)
            stuffed[i * c] = in[i];
        correlator->process (stuffed.data(), dest.channels[ch], count);
    }
    drop (count / c);
    *destLength = count;
}

void QMRSRC::processDown (QMRAudioBuffer<float>& dest, uint32_t* destLength)
{
    auto& ring = *mSourceCirc;
    const uint32_t c = integerFactor();
    const int64_t d = ((int64_t) ring.stored - (int64_t) filterLength) / (int64_t) c;
    if ((int64_t) ring.stored - (int64_t) filterLength < 0 || d < 1)
        return;

    // The last window may reach one slot past the newest sample: keep it zero.
    writeGuard();
    const uint32_t count = (uint32_t) d;
    for (uint32_t ch = 0; ch < numChannels; ++ch)
    {
        // With 105 taps, c = 4 and 113 stored samples, count is 2 and the windows start at 5 and
        // 9. The second ends at index 113, one past the newest sample, which is the guard slot.
        const float* in = ring.channelData[ch].data() + ring.readIndex + c + 1;
        float* out = destWork.channels[ch];
        for (uint32_t k = 0; k < count; ++k)
        {
            const float* x = in + (size_t) k * c;
            float acc = 0.0f;
            for (uint32_t j = 0; j < filterLength; ++j)
                acc += x[j] * taps[j];
            out[k] = acc;
        }
    }
    drop (count * c);
    dest.copyFrom (destWork, count);
    *destLength = count;
}

void QMRSRC::processRational (QMRAudioBuffer<float>& dest, uint32_t* destLength)
{
    auto& ring = *mSourceCirc;
    const int64_t Lu = upFactor, Md = downFactor, K = filterLength;
    const int64_t fill = ring.stored;
    // On the upsampled grid output v starts at v * Md and spans K taps, while the input ends at Lu
    // * (sourcePos + fill). The rounded-up quotient counts the outputs whose span ends before
    // that.
    const int64_t numerator = Lu * fill + Lu * (int64_t) sourcePos - K - Md * (int64_t) destPos;
    if (numerator <= 0)
        return;
    const int64_t g = (numerator + Md - 1) / Md;
    if (g < 1)
        return;
    // Outputs beyond the capacity are not lost: their input stays in the ring for the next call.
    const uint32_t count = (uint32_t) std::min<int64_t> (g, destCapacity);

    for (uint32_t i = 0; i < count; ++i)
    {
        const int64_t v = (int64_t) destPos + i;
        // B is the first input at or after the output's position and C its distance there in grid
        // steps, which selects the phase. With Lu = 160 and Md = 147, output 1 gives B = 1 and C =
        // 13, and output 2 gives B = 2 and C = 26.
        const int64_t B = (v * Md + Lu - 1) / Lu;
        const int64_t C = Lu * B - v * Md;
        // Every tap of the phase: ceil((K - C) / Lu).
        const int64_t phaseCount = (K - C + Lu - 1) / Lu;
        for (int64_t k = 0; k < phaseCount; ++k)
            phaseTaps[(uint32_t) k] = taps[(uint32_t) (C + k * Lu)];
        const int64_t offset = B - (int64_t) sourcePos;
        for (uint32_t ch = 0; ch < numChannels; ++ch)
        {
            const float* x = ring.channelData[ch].data() + ring.readIndex + offset;
            float acc = 0.0f;
            for (int64_t k = 0; k < phaseCount; ++k)
                acc += x[k] * phaseTaps[(uint32_t) k];
            destWork.channels[ch][i] = acc;
        }
    }

    // Input before the first sample of the next output is finished with. sourcePos must move along
    // with the ring, since it is the absolute index of the oldest stored sample.
    const int64_t nextB = (Md * ((int64_t) destPos + count) + Lu - 1) / Lu;
    drop ((uint32_t) std::min<int64_t> (nextB - (int64_t) sourcePos, fill));
    sourcePos = (uint64_t) nextB;
    destPos += count;
    // Taking destRate outputs and sourceRate inputs off the counters leaves the phase unchanged,
    // because Md * destRate equals Lu * sourceRate.
    if (destPos > (uint64_t) destRate)
    {
        sourcePos %= (uint64_t) sourceRate;
        destPos %= (uint64_t) destRate;
    }
    dest.copyFrom (destWork, count);
    *destLength = count;
}
