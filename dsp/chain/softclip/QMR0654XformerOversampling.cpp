/*
 * Turns a detector block into gains which, multiplied by the detector samples, give a saturation
 * curve of two arctangent terms. process advances the fader once per block and then goes channel
 * by channel. While the fader is switching, curveGain runs for the current and the coming state
 * and the two gain blocks are crossfaded; otherwise it writes straight to the output. Scratch
 * arrays, fader and cached constants all change during process, so one object must not run on two
 * threads at once, nor may other code use the arrays meanwhile.
 */
#include "dsp/chain/softclip/QMR0654XformerOversampling.h"

#include "dsp/vector/vQMR_clones.h"
#include "dsp/vector/vQMR_simd.h"
#include "dsp/vector/vQMR_vectorFunctions.h"
#include "platform/ipp/ipps.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoOverPi = 0.6366197723675814;
constexpr double minimumMagnitude = 1.0000000000000012e-6;
} // namespace

const std::array<QMR0654XFadeData, 4>& QMR0654XFadeData::modes() noexcept
{
    static const std::array<QMR0654XFadeData, 4> table = { {
        { 0.0, 0.492806305374837, -40.925359407467, 1.04560663916219, 17.2903386771492, -24.7946343825958,
          -0.53534951716967, 17.1862254341222 },
        { 0.0, 0.0961129962542968, -39.4430009943976, 0.214786657988575, 6.95153122224828, -16.8505152732372,
          0.618159481213841, 7.05437766071027 },
        { 0.0, 0.0375466550255375, -94.9046933782854, 0.0251006448997711, 1.39712214267701, -2.90469337828544, 0.3,
          1.55604790306794 },
        { 0.0, 0.130253794369755, -21.3893608135252, 0.0040661764495977, 2.57714496743909, -8.3197292956629,
          0.137733259431958, 2.14570729038529 },
    } };
    return table;
}

QMR0654XformerOversampling::QMR0654XformerOversampling (const QMRAudioParams& params, bool os, QMRArray<double>& a,
                                                        QMRArray<double>& b)
    : QMRAudioBaseM (params),
      oversampled (false),
      factor (1),
      stateFader (std::max (blockSize, 1u), sampleRate > 0.0 ? sampleRate : 44100.0),
      gainBlock (numChannels),
      newGainBlock (numChannels),
      scratchA (a),
      scratchB (b)
{
    (void) os;
    // process takes the equal-power crossfade for 1 and the plain one for any other value.
    stateFader.curve = 0;
    stateFader.setFadeTime (100.0);
    if (numChannels > 0)
    {
        gainBlock.setSize (std::max (blockSize, 1u));
        newGainBlock.setSize (std::max (blockSize, 1u));
    }
}

QMR0654XformerOversampling::~QMR0654XformerOversampling() = default;

// The gain blocks need no clearing, as process fills them before it reads them. The cached term
// constants stay valid too, since they depend only on their level, gain and offset.
void QMR0654XformerOversampling::reset()
{
    stateFader.fade.snapPending = true;
}

// One sample of the curve. With k = level x 2 / pi, k x atan (t / k) has slope 1 at zero and
// levels off at the level, because atan tends to pi / 2. For level 1, offset 0, 0 dB and drive 1,
// x = 1 gives 0.6366 x atan (1.5708) = 0.639 from one term. Subtracting the value at the offset
// makes zero in give zero out. The levels must not be 0, as k is a divisor.
double QMR0654XformerOversampling::transfer (const QMR0654XFadeData& s, double x) noexcept
{
    if (s.bypass == 1.0)
        return x;
    const double t = s.drive * x;
    double y = 0.0;
    const double levels[2] = { s.level1, s.level2 };
    const double gains[2] = { s.gain1Db, s.gain2Db };
    const double offsets[2] = { s.offset1, s.offset2 };
    for (int i = 0; i < 2; ++i)
    {
        const double k = levels[i] * twoOverPi;
        y += std::pow (10.0, gains[i] / 20.0) * (k * std::atan ((t + offsets[i]) / k) - k * std::atan (offsets[i] / k));
    }
    return y;
}

// Computes transfer (x) / x for a whole block. x is read completely into the scratch before out is
// written, so the two may be the same block. n must fit both scratch arrays, which process
// ensures.
vQMR_CLONES void QMR0654XformerOversampling::curveGain (const QMR0654XFadeData& s, const double* x, double* out,
                                                        unsigned n)
{
    if (s.bypass == 1.0)
    {
        vQMR_simd->fillDouble (out, 1.0, n);
        return;
    }
    // The magnitude floor avoids 0 / 0 at silence and yields the curve's slope near zero. It also
    // keeps digits in the difference taken below, where two nearly equal numbers would otherwise
    // cancel.
    double* t = scratchA.data();
    double* sat = scratchB.data();
    // Sign with copysign semantics, so that an exact zero becomes +1e-6, not 0.
    for (unsigned i = 0; i < n; ++i)
    {
        const double v = x[i] * s.drive;
        t[i] = std::copysign (std::max (std::abs (v), minimumMagnitude), v);
    }
    const double levels[2] = { s.level1, s.level2 };
    const double gains[2] = { s.gain1Db, s.gain2Db };
    const double offsets[2] = { s.offset1, s.offset2 };
    for (int term = 0; term < 2; ++term)
    {
        const TermConstants& tc = termConstants (term, levels[term], gains[term], offsets[term]);
        const double k = tc.k;
        const double o = offsets[term];
        const double restPoint = tc.restPoint;
        // The division below is by t = drive x x, so the drive is multiplied back in to give a
        // gain per unit of x. With drive 2 and x = 0.25, t is 0.5 and y / 0.5 x 2 equals y / 0.25.
        const double scale = s.drive * tc.gain;
        for (unsigned i = 0; i < n; ++i)
            sat[i] = (t[i] + o) / k;
        ippsAtan_64f_A53 (sat, sat, static_cast<int> (n));
        for (unsigned i = 0; i < n; ++i)
            sat[i] = k * sat[i] - restPoint;
        vQMR_simd->divideDouble (sat, t, sat, n);
        // The first term overwrites out and the second adds to it, so out needs no clearing but
        // the terms must run in this order.
        if (term == 0)
            vQMR_simd->multiplyScalarDouble (sat, scale, out, n);
        else
            vQMR_simd->scalarMultiplyAddDouble (sat, scale, out, out, n);
    }
}

// Each term has two slots, enough for both states of a crossfade, so the atan and pow are not
// repeated for every channel and block. A miss fills the term's two slots in turn. Use the
// returned reference before the next call for the same term, which may overwrite it.
const QMR0654XformerOversampling::TermConstants& QMR0654XformerOversampling::termConstants (int term, double level,
                                                                                            double gainDb,
                                                                                            double offset) noexcept
{
    for (int j = 0; j < 2; ++j)
    {
        const TermConstants& c = terms[static_cast<size_t> (2 * term + j)];
        // 0.0 and -0.0 compare equal, yet their rest points differ in sign, hence the extra sign
        // test.
        if (c.level == level && c.gainDb == gainDb && c.offset == offset
            && std::signbit (c.offset) == std::signbit (offset))
            return c;
    }
    int& next = nextTerm[static_cast<size_t> (term)];
    TermConstants& c = terms[static_cast<size_t> (2 * term + next)];
    next = 1 - next;
    c.level = level;
    c.gainDb = gainDb;
    c.offset = offset;
    c.k = level * twoOverPi;
    c.restPoint = c.k * std::atan (offset / c.k);
    c.gain = std::pow (10.0, gainDb / 20.0);
    return c;
}

void QMR0654XformerOversampling::process (const QMRAudioBuffer<double>& detector, QMRAudioBuffer<double>& gain,
                                          unsigned n)
{
    n = std::min ({ n, std::max (blockSize, 1u), scratchA.size(), scratchB.size() });
    if (n == 0)
        return;
    // Outside the channel loop, so that all channels share the same stretch of the fade.
    stateFader.advance (n);
    const uint32_t channels = std::min ({ numChannels, detector.numChannels, gain.numChannels });
    for (uint32_t c = 0; c < channels; ++c)
    {
        if (stateFader.switching)
        {
            curveGain (stateFader.current, detector.channels[c], gainBlock.channels[c], n);
            curveGain (stateFader.fadingTo, detector.channels[c], newGainBlock.channels[c], n);
            if (stateFader.curve == 1)
                stateFader.fade.crossfadeEqualPower (stateFader.scratch.data(), newGainBlock.channels[c],
                                                     gainBlock.channels[c], gain.channels[c], n);
            else
                stateFader.fade.crossfade (newGainBlock.channels[c], gainBlock.channels[c], gain.channels[c], n);
        }
        else
            curveGain (stateFader.current, detector.channels[c], gain.channels[c], n);
    }
}
