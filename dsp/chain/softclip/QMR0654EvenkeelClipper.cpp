#include "dsp/chain/softclip/QMR0654EvenkeelClipper.h"

#include "dsp/blocks/filters/QMRBiquadCoefficients.h"
#include "dsp/vector/vQMR_clones.h"
#include "dsp/vector/vQMR_simd.h"
#include "dsp/vector/vQMR_vectorFunctions.h"
#include "platform/ipp/IppVectorMath.h"
#include "platform/ipp/ipps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr double envelopeFloor = 1.0000000000000012e-6;
constexpr double envelopeScale = 0.42169650342858245;
constexpr double brickwallDrive = 1.0996766410009446;
constexpr double brickwallKnee = 0.7071060696603892;
constexpr double brickwallSlope = 3.4142052682365223;
constexpr double brickwallOffset = 2.4142052682365223;
constexpr double brickwallA3 = -0.09354064833772147;
constexpr double brickwallA2 = -0.006135992663223178;
constexpr double brickwallOut = 0.9093582265144623;

using Easing = QMREasingFloat<double>;

uint32_t clampFactor (unsigned f) noexcept
{
    return f < 2 ? 1u : f;
}

uint32_t kernelLengthFor (double fs, uint32_t f) noexcept
{
    const double twoF = 2.0 * f;
    return static_cast<uint32_t> (twoF * std::ceil (fs * 0.008 / twoF)) + 1u;
}

void multiplyBy (const Easing& e, double* data, unsigned n)
{
    if (e.isRamping())
        vQMR_simd->multiplyInPlaceDouble (e.block.data(), data, n);
    else if (e.output != 1.0)
        vQMR_simd->multiplyScalarDouble (data, e.output, data, n);
}

constexpr double kneePower = 0.98;

// Where the soft knee at knee start b bends, for e = |x| / ceiling: the base
// of its power (0 outside the knee, where the power is not used).
inline double kneeBase (double e, double b) noexcept
{
    return e > b && e < 1.0 ? (e - b) / (1.0 - b) : 0.0;
}

// The soft knee at drive d with knee start b, for e = |x| / ceiling, with
// a = kneeBase (e, b) raised to kneePower.
inline double kneeGain (double e, double d, double b, double a) noexcept
{
    if (e <= b)
        return 1.0;
    if (e < 1.0)
    {
        const double a2 = a * a;
        return (d + (4.0 - 3.0 * d - b) * a2 + (2.0 * d + b - 3.0) * a2 * a) / d;
    }
    return 1.0 / (d * e);
}
} // namespace

QMR0654EvenkeelClipper::QMR0654EvenkeelClipper (const QMRAudioParams& params, unsigned f)
    : QMRAudioBaseM (params),
      factor (clampFactor (f)),
      ceiling (factor == 1 ? 0.9988493699365049 : 0.9942600739529566),
      kernelLength (kernelLengthFor (params.sampleRate > 0.0 ? params.sampleRate : 44100.0, factor)),
      lookAhead ((kernelLength - 1) / 2),
      totalGain (numChannels),
      brickwallGain (numChannels),
      slowGain (numChannels),
      scratch (numChannels),
      envelope (numChannels),
      linkMaximum (numChannels),
      linkRatio (numChannels),
      delayedDetector (numChannels),
      delayedGain (numChannels),
      stateFader (std::max (blockSize, 1u), sampleRate > 0.0 ? sampleRate : 44100.0),
      detectorCopy (numChannels),
      hilbert (numChannels, std::max (blockSize, 1u), kernelLength, 2.7),
      releaseState (numChannels, 0.0),
      envelopeSmoother (numChannels, std::max (blockSize, 1u), sampleRate > 0.0 ? sampleRate : 44100.0),
      drive (params),
      preGain (params),
      makeUp1 (params),
      makeUp2 (params),
      exponent (params),
      exponentAmount (params),
      oversampled (factor > 1),
      totalLatency (lookAhead),
      kneeInput (std::max (blockSize, 1u)),
      kneeBases (std::max (blockSize, 1u))
{
    const uint32_t bs = std::max (blockSize, 1u);
    for (auto* b :
         { &totalGain, &brickwallGain, &slowGain, &scratch, &envelope, &linkMaximum, &linkRatio, &detectorCopy })
        if (numChannels > 0)
            b->setSize (bs);

    stateFader.curve = 0;
    stateFader.setFadeTime (100.0);

    detectorDelay.allocate (numChannels, bs, lookAhead);
    gainDelay.allocate (numChannels, bs, totalLatency);

    envelopeSmoother.addFilter (4.0, 0.0, 0.0, 1.0, butterworthLowPass);

    drive.jumpTo (1.0);
    preGain.jumpTo (1.0);
    makeUp1.jumpTo (1.0);
    makeUp1.addBinaryOp (Easing::power, &exponent);
    makeUp2.range = 12.0;
    makeUp2.rate = 80.0 / (sampleRate > 0.0 ? sampleRate : 44100.0);
    makeUp2.addUnaryOp (Easing::dbToGain);
    makeUp2.addBinaryOp (Easing::power, &exponentAmount);
    QMR0654EvenkeelClipper::reset();
}

QMR0654EvenkeelClipper::~QMR0654EvenkeelClipper() = default;

void QMR0654EvenkeelClipper::reset()
{
    envelopeSmoother.reset();
    std::fill (releaseState.begin(), releaseState.end(), 0.0);
    hilbert.reset();
    detectorDelay.clear();
    gainDelay.fill (1.0);
}

double QMR0654EvenkeelClipper::setDrive (double x, bool matchLevel)
{
    const double p = std::pow (x, 2.78);
    const double db = p * 5.0 + 1.0;
    const double d = std::pow (10.0, db / 20.0);
    drive.setTarget (d);
    if (matchLevel)
    {
        const double pre = std::pow (10.0, -(1.0 - x) / 20.0);
        preGain.setTarget (pre);
        makeUp1.setTarget (pre * d);
    }
    else
    {
        preGain.setTarget (std::pow (10.0, -db / 20.0));
        makeUp1.setTarget (1.0);
    }
    releaseTime = (500.0 - 450.0 * p) / 1000.0;
    return releaseTime;
}

void QMR0654EvenkeelClipper::setReleaseCurve (double x)
{
    const double g = 2.0 * x - 1.0;
    releaseMultiplier = g >= 0.0 ? 39.0 * g * g * g + 1.0
                                 : (std::pow (2.0, 4.0 * g) - 0.06249999999999993) * 1.0666666666666664;
}

void QMR0654EvenkeelClipper::updateState()
{
    const double x = enabled ? amount : 0.0;
    const bool b = brickwall && enabled && x != 1.0;
    stateFader.requestState ({ x, b });
    exponent.setTarget (x);
    exponentAmount.setTarget (amount);
}

void QMR0654EvenkeelClipper::setLinkGroupA (std::vector<int> channels)
{
    groupA = std::unordered_set<int> (channels.begin(), channels.end());
    if (! groupA.empty())
        groupAMaximum = QMRArray<double> (std::max (blockSize, 1u));
}

void QMR0654EvenkeelClipper::setLinkGroupB (std::vector<int> channels)
{
    groupB = std::unordered_set<int> (channels.begin(), channels.end());
    if (! groupB.empty())
        groupBMaximum = QMRArray<double> (std::max (blockSize, 1u));
}

double QMR0654EvenkeelClipper::kneeStart (double d) noexcept
{
    const double db = std::max (0.0, 20.0 * std::log10 (d));
    return std::max (0.9432 - std::pow (db, 1.296) * 0.3028, 0.10000000000000007);
}

namespace
{
// The release's scales of ln (s / v) in one, and its floor on that scale:
// the drop in decibels (20 / ln 10 times ln, libm's log costing a fraction
// of its log10), the rate scale and the exponent per unit of rate.
struct ReleaseScales
{
    double lnToExponent;
    double leastExponent;

    ReleaseScales (double rateScale, double rateToExponent) noexcept
        : lnToExponent (8.685889638065035 * rateScale * rateToExponent),
          leastExponent (0.01 * rateToExponent)
    {
    }
};

// ln x inline for the release's chain of dependent steps: no call, so no
// registers saved around one. x = 2^e m, m in [1, 2), lies in one of 64
// intervals [c, c + 1/64) with c = 1 + i/64; ln x = e ln 2 + ln c + ln (1 + f),
// f = (m - c) / c in [0, 1/64) (m - c exact), the last by its series to f^9,
// whose remainder is under 6e-18 of it. Within 1.1e-16 of std::log in
// relative terms from 1.0001 up (in absolute terms below); zero,
// subnormals, negatives, infinities and NaN go to std::log.
struct LnTable
{
    double c[64], inverseC[64], lnC[64];

    LnTable() noexcept
    {
        for (int i = 0; i < 64; ++i)
        {
            c[i] = 1.0 + i / 64.0;
            inverseC[i] = 1.0 / c[i];
            lnC[i] = std::log (c[i]);
        }
    }
};
const LnTable lnTable;

__attribute__ ((always_inline)) inline double lnOf (double x) noexcept
{
    uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    // Positive normal numbers only.
    if (bits - 0x0010000000000000u >= 0x7fe0000000000000u)
        return std::log (x);
    const auto e = static_cast<double> (static_cast<int> (bits >> 52) - 1023);
    const auto i = static_cast<unsigned> ((bits >> 46) & 63u);
    const uint64_t mantissa = (bits & 0x000fffffffffffffu) | 0x3ff0000000000000u;
    double m;
    std::memcpy (&m, &mantissa, sizeof m);
    const double f = (m - lnTable.c[i]) * lnTable.inverseC[i];
    // ln (1 + f) = f - f^2/2 + f^3/3 - ... - f^8/8 + f^9/9, by powers of f^2.
    const double f2 = f * f;
    const double f4 = f2 * f2;
    const double p1 = -0.5 + f * (1.0 / 3.0);
    const double p2 = -0.25 + f * 0.2;
    const double p3 = -1.0 / 6.0 + f * (1.0 / 7.0);
    const double p4 = -0.125 + f * (1.0 / 9.0);
    const double series = f + f2 * ((p1 + f2 * p2) + f4 * (p3 + f2 * p4));
    // ln 2 in two parts, the first with 11 zero bits below, so e times it is exact.
    constexpr double ln2High = 0x1.62e42fefa3800p-1;
    constexpr double ln2Low = 0x1.ef35793c76730p-45;
    return (e * ln2High + lnTable.lnC[i]) + (e * ln2Low + series);
}

// Two multiplies fewer on the release's chain of dependent steps than the
// drop, the rate and its exponent in turn.
__attribute__ ((always_inline)) inline double releaseExponentOf (double ratio, const ReleaseScales& scales) noexcept
{
    return std::max (lnOf (ratio) * scales.lnToExponent, scales.leastExponent);
}
} // namespace

double QMR0654EvenkeelClipper::releaseLn (double x) noexcept
{
    return lnOf (x);
}

double QMR0654EvenkeelClipper::releaseExponent (double ratio, double rateScale, double rateToExponent) noexcept
{
    return releaseExponentOf (ratio, ReleaseScales (rateScale, rateToExponent));
}

vQMR_CLONES void QMR0654EvenkeelClipper::steadyGain (const double* x, double* g, unsigned m, double d, double b)
{
    // The same gains as the ramping form, in passes the compiler vectorises
    // where a block lies wholly inside, below or above the knee.
    double* const e = kneeInput.data();
    double* const base = kneeBases.data();
    const double span = 1.0 - b;
    for (unsigned i = 0; i < m; ++i)
        e[i] = std::abs (x[i]) / ceiling;
    double count = 0.0; // a double, so the count vectorises
    for (unsigned i = 0; i < m; ++i)
        count += e[i] > b && e[i] < 1.0 ? 1.0 : 0.0;
    const auto inside = static_cast<unsigned> (count);
    if (inside == 0)
    {
        for (unsigned i = 0; i < m; ++i)
            g[i] = 1.0 / (d * e[i]);
        for (unsigned i = 0; i < m; ++i)
            g[i] = e[i] <= b ? 1.0 : g[i];
        return;
    }
    const double c1 = 4.0 - 3.0 * d - b;
    const double c2 = 2.0 * d + b - 3.0;
    if (inside == m)
    {
        for (unsigned i = 0; i < m; ++i)
            g[i] = (e[i] - b) / span;
        kneePowerOf (g, g, m);
        for (unsigned i = 0; i < m; ++i)
        {
            const double a = g[i];
            const double a2 = a * a;
            g[i] = (d + c1 * a2 + c2 * a2 * a) / d;
        }
        return;
    }
    // Mixed: the power of every sample (of 1 outside the knee, where it is
    // not used), in passes of one operation or one choice each, so that no
    // pass depends on where the knee samples lie.
    for (unsigned i = 0; i < m; ++i)
        base[i] = (e[i] - b) / span;
    for (unsigned i = 0; i < m; ++i)
        base[i] = (e[i] > b) & (e[i] < 1.0) ? base[i] : 1.0;
    kneePowerOf (base, base, m);
    for (unsigned i = 0; i < m; ++i)
    {
        const double a = base[i];
        const double a2 = a * a;
        base[i] = (d + c1 * a2 + c2 * a2 * a) / d;
    }
    for (unsigned i = 0; i < m; ++i)
        g[i] = 1.0 / (d * e[i]);
    for (unsigned i = 0; i < m; ++i)
        g[i] = e[i] < 1.0 ? base[i] : g[i];
    for (unsigned i = 0; i < m; ++i)
        g[i] = e[i] <= b ? 1.0 : g[i];
}

namespace
{
__attribute__ ((always_inline)) inline double decayOf (double x) noexcept
{
    // The release's usual exponents are small: there exp (-x) is its Taylor
    // series to x^10, whose remainder is under 3e-18, summed in pairs of
    // terms by powers of x^2: a short chain of dependent steps, as the
    // release takes one per sample.
    if (! (x < 0.125))
        return std::exp (-x);
    const double y = -x;
    const double y2 = y * y;
    const double y4 = y2 * y2;
    const double y8 = y4 * y4;
    const double a1 = 0.5 + y * (1.0 / 6.0);
    const double a2 = 1.0 / 24.0 + y * (1.0 / 120.0);
    const double a3 = 1.0 / 720.0 + y * (1.0 / 5040.0);
    const double a4 = 1.0 / 40320.0 + y * (1.0 / 362880.0);
    const double b1 = a2 + y2 * a3;
    const double b2 = a4 + y2 * (1.0 / 3628800.0);
    // The terms after 1 first, so that 1 is added once, at the end.
    return 1.0 + (((y + y2 * a1) + y4 * b1) + y8 * b2);
}
} // namespace

double QMR0654EvenkeelClipper::decay (double x) noexcept
{
    return decayOf (x);
}

void QMR0654EvenkeelClipper::computeGain (const QMRAudioBuffer<double>& source, QMRAudioBuffer<double>& out, unsigned m,
                                          unsigned n)
{
    // While the drive ramps: only samples inside the knee use its power,
    // their bases are packed to the front of out, raised together, and
    // spread back from the end (a packed index never passes its sample's
    // index).
    const auto shape = [&] (const double* x, double* g, auto kneeAt, auto gainAt) {
        unsigned k = 0;
        for (unsigned i = 0; i < m; ++i)
        {
            const double e = std::abs (x[i]) / ceiling;
            if (e > kneeAt (i) && e < 1.0)
                g[k++] = kneeBase (e, kneeAt (i));
        }
        if (k > 0)
            kneePowerOf (g, g, k);
        for (unsigned i = m; i-- > 0;)
        {
            const double e = std::abs (x[i]) / ceiling;
            const double a = e > kneeAt (i) && e < 1.0 ? g[--k] : 0.0;
            g[i] = gainAt (i, e, a);
        }
    };
    if (! drive.isRamping())
    {
        const double d = drive.output;
        if (d != kneeDrive)
        {
            kneeDrive = d;
            kneeAtDrive = kneeStart (d);
        }
        const double b = kneeAtDrive;
        for (uint32_t c = 0; c < numChannels; ++c)
            steadyGain (source.channels[c], out.channels[c], m, d, b);
        return;
    }
    const double d0 = drive.block[0];
    const double d1 = drive.block[std::max (n, 1u) - 1];
    const double b0 = kneeStart (d0);
    const double b1 = kneeStart (d1);
    const auto at = [m] (unsigned i) { return m > 1 ? static_cast<double> (i) / static_cast<double> (m - 1) : 0.0; };
    for (uint32_t c = 0; c < numChannels; ++c)
        shape (
            source.channels[c], out.channels[c], [&] (unsigned i) { return b0 + (b1 - b0) * at (i); },
            [&] (unsigned i, double e, double a) {
                const double t = at (i);
                return kneeGain (e, d0 + (d1 - d0) * t, b0 + (b1 - b0) * t, a);
            });
}

void QMR0654EvenkeelClipper::computeBrickwall (const QMRAudioBuffer<double>& audio, const QMRAudioBuffer<double>& gain,
                                               unsigned n)
{
    const double scale = 1.0 / (ceiling * brickwallDrive);
    const uint32_t channels = std::min ({ numChannels, audio.numChannels, gain.numChannels });
    for (uint32_t c = 0; c < channels; ++c)
    {
        double* s = scratch.channels[c];
        double* out = brickwallGain.channels[c];
        vQMR_simd->multiplyDouble (audio.channels[c], gain.channels[c], s, n);
        for (unsigned i = 0; i < n; ++i)
        {
            const double v = std::abs (s[i]) * scale;
            if (v <= brickwallKnee)
                out[i] = 1.0;
            else if (v < 1.0)
            {
                const double a = std::pow (v * brickwallSlope - brickwallOffset, 0.98);
                out[i] = ((brickwallA2 + brickwallA3 * a) * a * a + brickwallDrive) * brickwallOut;
            }
            else
                out[i] = brickwallOut / v;
        }
    }
    for (uint32_t c = channels; c < numChannels; ++c)
        vQMR_simd->fillDouble (brickwallGain.channels[c], 1.0, n);
}

vQMR_CLONES void QMR0654EvenkeelClipper::link (unsigned n)
{
    switch (linkMode)
    {
        case LinkMode::ratio: linkByRatio (n); break;
        case LinkMode::maximum: linkByMaximum (n); break;
        case LinkMode::independent: break;
    }
}

vQMR_CLONES void QMR0654EvenkeelClipper::linkByMaximum (unsigned n)
{
    double* others = linkMaximum.channels[0];
    if (groupA.empty() && groupB.empty())
    {
        shareLoudest (others, n);
        return;
    }
    findGroupMaxima (others, n);
    blendGroupMaxima (others, n);
    pullTowardsMaximum (others, n);
}

vQMR_CLONES void QMR0654EvenkeelClipper::shareLoudest (double* loudest, unsigned n)
{
    std::memcpy (loudest, envelope.channels[0], n * sizeof (double));
    for (uint32_t c = 1; c < numChannels; ++c)
        vQMR_simd->maxDouble (envelope.channels[c], loudest, loudest, n);
    for (uint32_t c = 0; c < numChannels; ++c)
        std::memcpy (envelope.channels[c], loudest, n * sizeof (double));
}

// Group A is tested before group B.
vQMR_CLONES void QMR0654EvenkeelClipper::findGroupMaxima (double* others, unsigned n)
{
    vQMR_simd->clearDouble (others, n);
    if (! groupA.empty())
        vQMR_simd->clearDouble (groupAMaximum.data(), n);
    if (! groupB.empty())
        vQMR_simd->clearDouble (groupBMaximum.data(), n);
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        double* target = inGroupA (c) ? groupAMaximum.data() : inGroupB (c) ? groupBMaximum.data() : others;
        vQMR_simd->maxDouble (envelope.channels[c], target, target, n);
    }
}

// Each group's maximum blended with the ungrouped one, then others the larger of the groups'.
vQMR_CLONES void QMR0654EvenkeelClipper::blendGroupMaxima (double* others, unsigned n)
{
    const bool hasA = ! groupA.empty();
    const bool hasB = ! groupB.empty();
    const auto blend = [&] (double* groupMax, double w) {
        for (unsigned i = 0; i < n; ++i)
            groupMax[i] = std::max (w * groupMax[i] + (1.0 - w) * others[i], others[i]);
    };
    if (hasA)
        blend (groupAMaximum.data(), groupAWeight);
    if (hasB)
        blend (groupBMaximum.data(), groupBWeight);
    if (hasA && hasB)
        vQMR_simd->maxDouble (groupAMaximum.data(), groupBMaximum.data(), others, n);
    else
        std::memcpy (others, hasA ? groupAMaximum.data() : groupBMaximum.data(), n * sizeof (double));
}

// A grouped channel moves towards the maximum by its group's weight; the others take it.
vQMR_CLONES void QMR0654EvenkeelClipper::pullTowardsMaximum (const double* others, unsigned n)
{
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        double* e = envelope.channels[c];
        if (inGroupA (c) || inGroupB (c))
        {
            const double w = inGroupA (c) ? groupAWeight : groupBWeight;
            for (unsigned i = 0; i < n; ++i)
                e[i] = std::max (w * others[i] + (1.0 - w) * e[i], e[i]);
        }
        else
            std::memcpy (e, others, n * sizeof (double));
    }
}

// Ratio link: quiet channels are raised towards the loudest, fully from 12 dB down.
vQMR_CLONES void QMR0654EvenkeelClipper::linkByRatio (unsigned n)
{
    double* loudest = linkMaximum.channels[0];
    findWeightedLoudest (loudest, n);
    if (numChannels == 2 && groupA.empty() && groupB.empty())
    {
        linkPair (loudest, n);
        return;
    }
    for (uint32_t c = 0; c < numChannels; ++c)
        raiseByRatio (c, loudest, n);
}

// The maximum over the channels of the envelopes, each grouped one scaled by its group's
// weight (group B is tested first).
vQMR_CLONES void QMR0654EvenkeelClipper::findWeightedLoudest (double* loudest, unsigned n)
{
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        const double w = inGroupB (c) ? groupBWeight : inGroupA (c) ? groupAWeight : 1.0;
        const double* weighted = envelope.channels[c];
        if (w != 1.0)
        {
            double* scaled = c == 0 ? loudest : linkRatio.channels[c];
            vQMR_simd->multiplyScalarDouble (envelope.channels[c], w, scaled, n);
            weighted = scaled;
        }
        if (c == 0)
        {
            if (weighted != loudest)
                std::memcpy (loudest, weighted, n * sizeof (double));
        }
        else
            vQMR_simd->maxDouble (weighted, loudest, loudest, n);
    }
}

vQMR_CLONES void QMR0654EvenkeelClipper::raiseByRatio (uint32_t c, const double* loudest, unsigned n)
{
    const bool b = inGroupB (c);
    const bool a = inGroupA (c);
    const double w = b ? groupBWeight : groupAWeight;
    double* e = envelope.channels[c];
    // The ratios that move a channel, packed into its weighted envelope
    // (no longer needed), through the vector log and exp, and spread back
    // from the end (a packed index never passes its sample's index).
    double* q = linkRatio.channels[c];
    const auto ratio = [&] (unsigned i) {
        const double r = loudest[i] / e[i];
        return a || b ? std::max (r, 1.0) : r;
    };
    unsigned k = 0;
    for (unsigned i = 0; i < n; ++i)
    {
        // The loudest channel has r = 1 exactly and stays as it is.
        const double r = ratio (i);
        if (r != 1.0)
            q[k++] = r;
    }
    if (k == 0)
        return;
    ippsLn_64f (q, q, static_cast<int> (k));
    for (unsigned j = 0; j < k; ++j)
    {
        const double l = q[j] * 0.7213475204444817;
        q[j] = l * l * 1.3862943611198906;
    }
    ippsExp_64f (q, q, static_cast<int> (k));
    for (unsigned i = n; i-- > 0;)
    {
        double r = ratio (i);
        if (r == 1.0)
            continue;
        r = std::min (q[--k], r);
        if (a || b)
            r = std::pow (r, w);
        e[i] *= r;
    }
}

vQMR_CLONES void QMR0654EvenkeelClipper::linkPair (const double* loudest, unsigned n)
{
    // The ratio link of two channels without groups: at every sample the
    // louder one has a ratio of exactly 1 and stays, so one ratio a sample
    // goes through the vector log and exp, in whole-block passes.
    double* e0 = envelope.channels[0];
    double* e1 = envelope.channels[1];
    double* r0 = linkRatio.channels[0];
    double* r1 = linkRatio.channels[1];
    double* q = scratch.channels[0];
    for (unsigned i = 0; i < n; ++i)
        r0[i] = loudest[i] / e0[i];
    for (unsigned i = 0; i < n; ++i)
        r1[i] = loudest[i] / e1[i];
    for (unsigned i = 0; i < n; ++i)
        q[i] = r0[i] != 1.0 ? r0[i] : r1[i];
    ippsLn_64f (q, q, static_cast<int> (n));
    for (unsigned i = 0; i < n; ++i)
    {
        const double l = q[i] * 0.7213475204444817;
        q[i] = l * l * 1.3862943611198906;
    }
    ippsExp_64f (q, q, static_cast<int> (n));
    for (unsigned i = 0; i < n; ++i)
        e0[i] *= r0[i] != 1.0 ? std::min (q[i], r0[i]) : 1.0;
    for (unsigned i = 0; i < n; ++i)
        e1[i] *= r1[i] != 1.0 ? std::min (q[i], r1[i]) : 1.0;
}

vQMR_CLONES void QMR0654EvenkeelClipper::release (unsigned n)
{
    const double fs = sampleRate > 0.0 ? sampleRate : 44100.0;
    const double rateScale = 1.0 / (5.0 * fs / 48000.0);
    const double timeScale = releaseTime * releaseMultiplier * fs;
    // Even the slowest rate (0.01) gives a coefficient that underflows to 0:
    // the envelope is taken as it is.
    const bool instant = -4.605170185988091 * 0.01 / timeScale < -746.0;
    // The coefficient's exponent 4.605 rate / timeScale, and the ratio s / v
    // through 1 / v taken ahead in a vector pass: no division on the chain
    // of dependent steps.
    const double rateToExponent = 4.605170185988091 / timeScale;
    const ReleaseScales scales (rateScale, rateToExponent);
    const auto follow = [&] (double& s, double v, double inverse) {
        // v == s gives s = v on either branch; taking it here keeps 0/0 out.
        if (v >= s || instant)
            s = v;
        else
        {
            const double k = decayOf (releaseExponentOf (s * inverse, scales));
            s = v + k * (s - v);
        }
        return s;
    };
    // 1 / v into linkRatio, free after the link.
    for (uint32_t c = 0; c < numChannels; ++c)
        vQMR_simd->reciprocalDouble (envelope.channels[c], linkRatio.channels[c], n);
    // Two channels' followers side by side: two independent chains of
    // dependent steps, which the processor overlaps.
    uint32_t c = 0;
    for (; c + 1 < numChannels; c += 2)
    {
        double s0 = releaseState[c];
        double s1 = releaseState[c + 1];
        double* e0 = envelope.channels[c];
        double* e1 = envelope.channels[c + 1];
        const double* r0 = linkRatio.channels[c];
        const double* r1 = linkRatio.channels[c + 1];
        for (unsigned i = 0; i < n; ++i)
        {
            e0[i] = follow (s0, e0[i], r0[i]);
            e1[i] = follow (s1, e1[i], r1[i]);
        }
        releaseState[c] = s0;
        releaseState[c + 1] = s1;
    }
    for (; c < numChannels; ++c)
    {
        double s = releaseState[c];
        double* e = envelope.channels[c];
        const double* r = linkRatio.channels[c];
        for (unsigned i = 0; i < n; ++i)
            e[i] = follow (s, e[i], r[i]);
        releaseState[c] = s;
    }
}

void QMR0654EvenkeelClipper::raisePositive (const double* x, const double* y, double* out, unsigned n) noexcept
{
    IppVectorMath::expOfScaledLog (x, y, 1.0, out, static_cast<int> (n));
}

void QMR0654EvenkeelClipper::kneePowerOf (const double* x, double* out, unsigned n) noexcept
{
    IppVectorMath::expOfScaledLog (x, nullptr, kneePower, out, static_cast<int> (n));
}

void QMR0654EvenkeelClipper::raise (const double* in, double x, double* out, unsigned n) const
{
    if (x == 1.0)
    {
        if (in != out)
            std::memcpy (out, in, n * sizeof (double));
    }
    else if (x == 0.0)
        vQMR_simd->fillDouble (out, 1.0, n);
    else
        for (unsigned i = 0; i < n; ++i)
            out[i] = std::pow (in[i], x);
}

vQMR_CLONES void QMR0654EvenkeelClipper::process (const QMRAudioBuffer<double>& detector,
                                                  const QMRAudioBuffer<double>& audio, QMRAudioBuffer<double>& gain,
                                                  unsigned n)
{
    n = std::min (n, std::max (blockSize, 1u));
    if (n == 0 || numChannels == 0)
        return;

    // 1.-2. Controls.
    drive.processBlock (n);
    preGain.processBlock (n);
    stateFader.advance (n);
    exponent.processBlock (n);
    exponentAmount.processBlock (n);
    makeUp1.processBlock (n);
    makeUp2.processBlock (n);

    // 3. Pre-gained detector, its delayed copy and its Hilbert transform.
    const uint32_t detChannels = std::min (numChannels, detector.numChannels);
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        if (c < detChannels)
        {
            if (preGain.isRamping())
                vQMR_simd->multiplyDouble (detector.channels[c], preGain.block.data(), detectorCopy.channels[c], n);
            else
                vQMR_simd->multiplyScalarDouble (detector.channels[c], preGain.output, detectorCopy.channels[c], n);
        }
        else
            vQMR_simd->clearDouble (detectorCopy.channels[c], n);
    }
    detectorDelay.write (detectorCopy, n);
    detectorDelay.view (lookAhead, delayedDetector);
    hilbert.process (detectorCopy, envelope, n);

    // 4. Envelope, shaped by a level-dependent power.
    const bool driveRamps = drive.isRamping();
    const double d = drive.output;
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        const double* re = delayedDetector.channels[c];
        double* e = envelope.channels[c];
        double* v = scratch.channels[c];
        double* q = linkRatio.channels[c];
        // One operation a pass, so that each pass vectorises.
        for (unsigned i = 0; i < n; ++i)
            v[i] = std::max (std::sqrt (re[i] * re[i] + e[i] * e[i]), envelopeFloor);
        for (unsigned i = 0; i < n; ++i)
            q[i] = envelopeScale / v[i];
        if (driveRamps)
            for (unsigned i = 0; i < n; ++i)
                q[i] /= drive.block[i];
        else if (d != 1.0)
            for (unsigned i = 0; i < n; ++i)
                q[i] /= d;
        for (unsigned i = 0; i < n; ++i)
            q[i] = std::sqrt (std::sqrt (q[i]));
        raisePositive (v, q, e, n);
    }

    // 5.-7. Linking, release and smoothing.
    link (n);
    release (n);
    envelopeSmoother.process (envelope, n);

    // 8.-9. Slow gain, then the fast gain on the slowly clipped detector.
    computeGain (envelope, slowGain, n, n);
    for (uint32_t c = 0; c < numChannels; ++c)
        vQMR_simd->multiplyDouble (delayedDetector.channels[c], slowGain.channels[c], detectorCopy.channels[c], n);
    computeGain (detectorCopy, totalGain, n, n);
    for (uint32_t c = 0; c < numChannels; ++c)
        vQMR_simd->multiplyInPlaceDouble (slowGain.channels[c], totalGain.channels[c], n);

    // 10. The caller's gain block, lined up with the delayed audio (ones
    // delayed are ones).
    if (! unityGainIn)
    {
        gainDelay.write (gain, n);
        gainDelay.view (totalLatency, delayedGain);
    }

    // 11. Amount.
    const State& now = stateFader.current;
    const bool fading = stateFader.switching;
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        double* g = totalGain.channels[c];
        if (! fading)
            raise (g, now.first, g, n);
        else
        {
            double* old = scratch.channels[c];
            raise (g, now.first, old, n);
            raise (g, stateFader.fadingTo.first, g, n);
            if (stateFader.curve == 1)
                stateFader.fade.crossfadeEqualPower (stateFader.scratch.data(), g, old, g, n);
            else
                stateFader.fade.crossfade (g, old, g, n);
        }
    }

    // 12. Into the gain block with the make-ups.
    const uint32_t gainChannels = std::min (numChannels, gain.numChannels);
    for (uint32_t c = 0; c < gainChannels; ++c)
    {
        if (unityGainIn)
            std::memcpy (gain.channels[c], totalGain.channels[c], n * sizeof (double));
        else
            vQMR_simd->multiplyDouble (totalGain.channels[c], delayedGain.channels[c], gain.channels[c], n);
        multiplyBy (makeUp1, gain.channels[c], n);
        multiplyBy (makeUp2, gain.channels[c], n);
    }

    // 13. Brickwall knee.
    const bool bNow = now.second;
    const bool bNext = fading ? stateFader.fadingTo.second : bNow;
    if (bNow || bNext)
    {
        computeBrickwall (audio, gain, n);
        for (uint32_t c = 0; c < gainChannels; ++c)
        {
            double* bw = brickwallGain.channels[c];
            if (fading && bNow != bNext)
            {
                double* ones = scratch.channels[c];
                vQMR_simd->fillDouble (ones, 1.0, n);
                if (bNext)
                    stateFader.fade.crossfade (bw, ones, bw, n);
                else
                    stateFader.fade.crossfade (ones, bw, bw, n);
            }
            vQMR_simd->multiplyInPlaceDouble (bw, gain.channels[c], n);
        }
    }
}
