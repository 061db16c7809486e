/*
 * Cuts the audio into chunks of at most controlBlockSize samples and takes them through parameter
 * update, ramps, delay writes, modulated delay reads and mix. The float entry converts to double
 * and hands over to process64, which sets up the random drift once per call and then runs
 * processChunk. There applyParameters turns changed settings and random draws into ramp targets,
 * and modulate turns ramps into phases, phases into delays and delays into wet audio. New rate
 * settings pass from pendingLfo through nextLfo to currentLfo under a crossfade. Ramps must
 * advance before their blocks are read, and oscillator phases carry over between chunks.
 */
#include "dsp/chain/wow/QMR0381DSP.h"

#include "dsp/chain/wow/QMR0381Parameters.h"
#include "dsp/vector/vQMR_clones.h"
#include "platform/ipp/ipps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace
{
using P = QMR0381Parameters;

// Parameter indices that applyParameters polls. If none has changed and no random period has
// elapsed it returns early, so a parameter handled there but missing here would not be picked up
// by its own change.
constexpr unsigned watched[] = { 16, 2, 6, 9, 25, 7, 18, 8, 1, 4, 3, 5, 17, 21 };

// Smallest power of two not below v, with 1 for 0 and 1; v must not exceed 2^31. At 48000 Hz the 5
// ms control block of 240 samples becomes 256.
uint32_t nextPowerOfTwo (uint32_t v)
{
    uint32_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// Fractional part by floor, so negative phases wrap upwards: -0.25 gives 0.75.
double wrap (double p)
{
    return p - std::floor (p);
}
// wrap (q) for a phase plus a step below 1, with the same bits: q itself
// or q - 1 in the common cases.
double wrapStep (double q)
{
    // Zero is left to wrap, which turns -0.0 into +0.0; NaN fails both range tests and goes there
    // too.
    if (q < 1.0 && q > 0.0)
        return q;
    if (q >= 1.0 && q < 2.0)
        return q - 1.0;
    return wrap (q);
}
// Adding a whole number to a wrapped phase changes nothing, so callers use this to skip offsets of
// 0 or 1.
bool isWhole (double v)
{
    return v == std::floor (v);
}

// The rate comes in per second and is stored per sample. The current value and the target are left
// alone, so a ramp can be reconfigured while it runs.
void configure (QMREasingFloat<double>& e, double range, double ratePerSecond, double fs)
{
    e.range = range;
    e.rate = ratePerSecond / fs;
}

void limits (QMREasingFloat<double>& e, double lo, double hi)
{
    e.lowerLimit = lo;
    e.upperLimit = hi;
}

// std::clamp (v, 0.0, 1.0) by value (NaN stays NaN), which is vectorised.
inline double clampUnit (double v) noexcept
{
    const double a = v < 0.0 ? 0.0 : v;
    return 1.0 < a ? 1.0 : a;
}

// One argument bundle gives all kernels the same signature, as the function table needs. The
// arrays hold at least m samples; cosine is read only by kernels with the cosine part, hz only by
// free-rate ones and tempoRate only by tempo ones.
struct WaveInputs
{
    const double* phase;
    const double* shape;
    const double* cosine;
    const double* amount;
    const double* multiplier;
    const double* hz;
    double tempoRate;
    double scale;
    double* out;
};

// The wave of wrapped phases (0 <= x <= 1, or NaN) with the waves of weight
// 0 left out, branch-free so that it is vectorised: in that range
// std::round (x) is x >= 0.5 and floor (x + 0.5) is x + 0.5 >= 1, exactly.
template <bool par, bool cos, bool tri, bool tempo>
void waveKernel (const WaveInputs& in, unsigned m)
{
    const double* p = in.phase;
    const double* h = in.shape;
    const double* cosine = in.cosine;
    const double* a = in.amount;
    const double* mul = in.multiplier;
    const double* hz = in.hz;
    double* out = in.out;
    for (unsigned i = 0; i < m; ++i)
    {
        const double x = p[i];
        double wave = 0.0;
        // The three weights sum to 1 for shapes from 0 to 1: shape 0 is all parabola, 0.5 all
        // cosine and 1 all triangle, while 0.25 gives 0.5 parabola and 0.5 cosine.
        if constexpr (par)
        {
            const double w1 = clampUnit (1.0 - 2.0 * h[i]);
            // t is the distance to the nearest whole phase, 0 to 0.5. Two parabolas meet at t =
            // 0.25, where both give 0.5; for x = 0.3, u is 0.2 and the wave 1 - 8 * 0.04 = 0.68.
            const double t = std::abs (x - (x >= 0.5 ? 1.0 : 0.0));
            const double u = 0.5 - t;
            // Both sides first: a select, not a branch.
            const double rising = 8.0 * t * t;
            const double falling = 1.0 - 8.0 * u * u;
            wave += w1 * (t <= 0.25 ? rising : falling);
        }
        if constexpr (cos)
        {
            const double w2 = 1.0 - std::abs (1.0 - 2.0 * h[i]);
            wave += w2 * (0.5 - 0.5 * cosine[i]);
        }
        if constexpr (tri)
        {
            const double w3 = clampUnit (2.0 * h[i] - 1.0);
            // Twice the distance to the nearest whole phase: 0 at phase 0 and 1 at phase 0.5, in
            // step with the other two waves, so that blending them does not shift the cycle.
            wave += w3 * std::abs (2.0 * (x - (x + 0.5 >= 1.0 ? 1.0 : 0.0)));
        }
        // Dividing by the rate makes slow oscillation swing further, which keeps the pitch
        // deviation the same at any speed. The rate must not be 0; the speed limits and the tempo
        // clamp keep it at about 0.1 or more.
        const double rate = tempo ? in.tempoRate : hz[i];
        out[i] = wave * a[i] * in.scale * mul[i] / rate;
    }
}

// The same kernel in AVX2 and in AVX-512 lanes: the same operations on
// each sample, so the same bits.
template <bool par, bool cos, bool tri, bool tempo>
__attribute__ ((target ("avx2"), flatten)) void waveKernel4 (const WaveInputs& in, unsigned m)
{
    // flatten inlines the generic kernel here, so its loop is compiled for this function's
    // instruction set; a plain call would run the baseline code.
    waveKernel<par, cos, tri, tempo> (in, m);
}
template <bool par, bool cos, bool tri, bool tempo>
__attribute__ ((target ("avx512f"), flatten)) void waveKernel8 (const WaveInputs& in, unsigned m)
{
    waveKernel<par, cos, tri, tempo> (in, m);
}

using WaveKernel = void (*) (const WaveInputs&, unsigned);

// The bits of k become the template flags, and the three expansions of 16 follow one another by
// lane width. computeWave builds its index in the same order, so both must change together.
template <size_t... k>
constexpr std::array<WaveKernel, 3 * sizeof...(k)> makeWaveKernels (std::index_sequence<k...>)
{
    return { &waveKernel<(k & 8) != 0, (k & 4) != 0, (k & 2) != 0, (k & 1) != 0>...,
             &waveKernel4<(k & 8) != 0, (k & 4) != 0, (k & 2) != 0, (k & 1) != 0>...,
             &waveKernel8<(k & 8) != 0, (k & 4) != 0, (k & 2) != 0, (k & 1) != 0>... };
}

// Indexed by 16 lanes + 8 par + 4 cos + 2 tri + tempo, lanes 0, 1, 2 for
// two, four and eight (the wet delay's choice).
constexpr auto waveKernels = makeWaveKernels (std::make_index_sequence<16>());
} // namespace

float QMR0381DSP::noteValue (int index) noexcept
{
    static constexpr float notes[16] = { 1.0f,    0.75f,     2.0f / 3.0f,  0.5f,    0.375f,   1.0f / 3.0f,
                                         0.25f,   0.1875f,   1.0f / 6.0f,  0.125f,  0.09375f, 1.0f / 12.0f,
                                         0.0625f, 0.046875f, 1.0f / 24.0f, 0.03125f };
    // Callers treat 0 as no note: applyParameters then uses a rate of 20 instead of dividing by
    // it, and computePhases does not lock to the host.
    return (index >= 0 && index < 16) ? notes[index] : 0.0f;
}

// Adds a fixed half second to the deepest wow and flutter swings at the slowest rate, 0.1 Hz. The
// factor 2 is the upper limit of flutterAmount, and 18 its rate ratio. At 48000 Hz with multiplier
// index 0 this is 24000 plus about 6812 plus 129 samples. Raising a depth or limit elsewhere
// without this bound would let reads pass the end of the wet delay.
uint32_t QMR0381DSP::maximumModulationDelay (double fs, unsigned maxAmountMultiplier) noexcept
{
    const double tenth = static_cast<double> (0.1f);
    const double most = std::ldexp (1.0, static_cast<int> (std::min (maxAmountMultiplier, 8u)));
    const double wow = std::abs (1.0 - std::pow (2.0, wowSemitones / 12.0));
    const double flutter = std::abs (1.0 - std::pow (2.0, flutterSemitones / 12.0));
    return static_cast<uint32_t> (std::ceil (fs * 0.5) + std::ceil (wow * fs * 0.5 * most / (1.0 * tenth))
                                  + std::ceil (most * 2.0 * flutter * fs * 0.5 / (18.0 * tenth)));
}

// Time is rounded to whole seconds first, so starts near the same second get the same seed: 2.4 s
// at 48000 Hz with seed 5.7 gives 96000 + 5 = 96005.
int32_t QMR0381DSP::reseedValue (double timeInSeconds, double fs, float seed) noexcept
{
    // Accumulated in 64 bits and wrapped to 32, with no out-of-range conversion.
    const double t = std::fmod (std::round (timeInSeconds) * fs, 4294967296.0 - 10000.0);
    // A NaN or infinite time counts as 0, since converting it to an integer is undefined.
    const double safeT = std::isfinite (t) ? std::trunc (t) : 0.0;
    const auto a = static_cast<int64_t> (safeT); // |t| < 2^32
    const auto b = static_cast<int64_t> (std::trunc (seed));
    const auto wrapped = static_cast<uint32_t> (static_cast<uint64_t> (a + b) & 0xffffffffu);
    // The upper half of the unsigned range maps to negative values by subtraction, for example
    // 0xffffffff to -1, so the final cast stays in range.
    return static_cast<int32_t> (wrapped >= 0x80000000u ? static_cast<int64_t> (wrapped) - 4294967296LL
                                                        : static_cast<int64_t> (wrapped));
}

// Members initialise in the header's order: controlBlockSize feeds controlParams, which feeds the
// ramps and buffer widths, so those declarations must not be reordered. The phase and delay
// buffers get at least two channels because modulate takes channel 1's pointer even in mono.
QMR0381DSP::QMR0381DSP (const HostConfig& config, unsigned k, unsigned maxAmountMultiplier)
    : QMRAbstractDSP (config, k, P::ranges.data(), P::numParameters, 0, 10, &P::snapToLegalValue, &P::convertTo0to1),
      controlBlockSize (nextPowerOfTwo (static_cast<uint32_t> (std::round (processSampleRate * 0.005)))),
      controlParams (static_cast<uint32_t> (std::max (numOutputs, 1)), controlBlockSize, processSampleRate, resetter),
      work (static_cast<uint32_t> (std::max (numOutputs, 1))),
      floatConversion (static_cast<uint32_t> (std::max ({ numInputs, numOutputs, 1 }))),
      stereo (numOutputs > 1),
      speedRange (std::log (20.0) - std::log (0.1)),
      wowDeviation (std::abs (1.0 - std::pow (2.0, wowSemitones / 12.0))),
      flutterDeviation (std::abs (1.0 - std::pow (2.0, flutterSemitones / 12.0))),
      speed (controlParams),
      stereoPhase (controlParams),
      phaseOffset (controlParams),
      wowAmount (controlParams),
      flutterAmount (controlParams),
      mix (controlParams),
      multiplier (controlParams),
      shape (controlParams),
      switchFade (controlParams),
      wetCurrent (controlParams.numChannels),
      wetNext (controlParams.numChannels),
      delayTotal (std::max (controlParams.numChannels, 2u)),
      delayWow (std::max (controlParams.numChannels, 2u)),
      phase (std::max (controlParams.numChannels, 2u)),
      raisedCosine (1),
      triangle (1),
      scratch (2),
      randomPeriod (static_cast<float> (processSampleRate))
{
    numChannels = controlParams.numChannels;
    const double fs = processSampleRate;
    work.setSize (controlBlockSize);
    // Taken after setSize, so that process64 can put work's own pointers back after it has aimed
    // them at a caller's block.
    workStorage = work.channels;
    floatConversion.setSize (std::max (processBlockSize, 1u));
    for (auto* b : { &wetCurrent, &wetNext, &delayTotal, &delayWow, &phase, &raisedCosine, &triangle, &scratch })
        b->setSize (controlBlockSize);

    // Speed ramps in the logarithm of Hz, so targets and limits are logarithms, while its block is
    // read as plain Hz after the exponential.
    speed.addUnaryOp (QMREasingFloat<double>::exponential);
    configure (speed, std::log (200.0), std::log (200.0), fs);
    limits (speed, std::log (0.1), std::log (20.0));
    configure (stereoPhase, 1.0, 2.0, fs);
    limits (stereoPhase, 0.0, 1.0);
    configure (phaseOffset, 1.0, 2.0, fs);
    limits (phaseOffset, 0.0, 1.0);
    configure (wowAmount, 1.0, 2.0, fs);
    limits (wowAmount, 0.0, 1.0);
    configure (flutterAmount, 1.0, 2.0, fs);
    limits (flutterAmount, 0.0, 2.0);
    configure (mix, 1.0, 6.666666666666667, fs);
    configure (multiplier, 256.0, 256.0, fs);
    configure (shape, 1.0, 1.0, fs);
    limits (shape, 0.0, 1.0);
    configure (switchFade, 1.0, 13.333333333333334, fs);
    limits (switchFade, 0.0, 1.0);
    // The first targets are taken at once.
    for (auto* e : { &speed, &stereoPhase, &phaseOffset, &wowAmount, &flutterAmount, &mix, &multiplier, &shape })
        e->reset();

    // The same cap sizes the wet delay and limits the multiplier in applyParameters, which keeps
    // the modulation within the allocated length.
    maxMultiplierIndex = std::min (maxAmountMultiplier, 8u);
    const uint32_t maxDelay = maximumModulationDelay (fs, maxMultiplierIndex);
    const int type = k < 2 ? 4 : 2;
    wetDelay.setup (type, numChannels, controlBlockSize, maxDelay, std::max (k, 1u));
    lookAhead = wetDelay.getLookAhead();
    // Pads the latency to a multiple of the oversampling factor, so that it is a whole number of
    // samples at the base rate: k = 4 and a look-ahead of 6 give a padding of 2, 8 in total. The k
    // < 2 case also avoids dividing by 0.
    alignment = k < 2 ? 0 : k * ((lookAhead + k - 1) / k) - lookAhead;
    setOwnLatency (static_cast<int32_t> (lookAhead + alignment));
    dryDelay.allocate (numChannels, controlBlockSize, lookAhead + alignment);
}

QMR0381DSP::~QMR0381DSP() = default;

void QMR0381DSP::reset()
{
    wetDelay.clear();
    QMRAbstractDSP::reset();
}

// Restarting the random process is only flagged here; configureRandom does it at the next
// process64 call, with the period and time valid then. The oscillator settings and a running
// switch are kept.
void QMR0381DSP::onReset()
{
    reseedPending = true;
    wowPhase = wowPhaseNext = flutterPhase = flutterPhaseNext = 0.0;
}

void QMR0381DSP::process (const QMRAudioBuffer<float>& in, QMRAudioBuffer<float>& out, const QMRAudioBuffer<float>*,
                          unsigned n, bool)
{
    // Frames beyond the conversion buffer are not processed. Input and output are the same buffer
    // below, which lets process64 take its in-place path.
    n = std::min (n, floatConversion.channelStride);
    floatConversion.copyFrom (in, n);
    process64 (floatConversion, floatConversion, nullptr, n, false);
    out.copyFrom (floatConversion, n);
}

// Runs once per process64 call, ahead of the chunks. The reseed comes last because it starts the
// counter from the period computed above it.
void QMR0381DSP::configureRandom()
{
    const double fs = processSampleRate;
    if (changed (P::randomAmount))
        randomAmount = value (P::randomAmount) * 0.01f;
    if (changed (P::randomSmoothing))
        randomGlide = value (P::randomSmoothing) * 0.01f;
    if (changed (P::randomMode))
    {
        // Modes 1 to 5 drift speed, amount, shape, stereo phase and phase offset in that order,
        // and 6 drifts speed and amount together. Mode 0 turns the drift off.
        const int mode = static_cast<int> (value (P::randomMode));
        randomOn = mode != 0;
        std::fill (std::begin (targetOn), std::end (targetOn), false);
        targetOn[speedTarget] = mode == 1 || mode == 6;
        targetOn[amountTarget] = mode == 2 || mode == 6;
        targetOn[shapeTarget] = mode == 3;
        targetOn[stereoTarget] = mode == 4;
        targetOn[offsetTarget] = mode == 5;
    }
    if (changed (P::randomSpeed))
    {
        randomRate = value (P::randomSpeed);
        // Samples between draws: a rate of 2 at 48000 Hz gives 24000.
        randomPeriod = static_cast<float> (fs / randomRate);
    }
    if (reseedPending)
    {
        // With randomActive off the first glides take no time, and a counter that starts at a full
        // period makes the first chunk draw at once. Playback thus begins on a random value
        // instead of sliding to it.
        randomActive = false;
        randomCounter = static_cast<uint32_t> (std::ceil (randomPeriod));
        std::fill (std::begin (targetDone), std::end (targetDone), false);
        // A seed of 0 leaves the generator running on, so its drift does not repeat from one reset
        // to the next as it does with a fixed seed and start time.
        if (value (P::randomSeed) != 0.0f)
            random.setSeed (reseedValue (timeInSeconds, fs, value (P::randomSeed)));
        reseedPending = false;
    }
}

void QMR0381DSP::process64 (const QMRAudioBuffer<double>& in, QMRAudioBuffer<double>& out,
                            const QMRAudioBuffer<double>*, unsigned n, bool)
{
    configureRandom();
    const double fs = processSampleRate;
    for (unsigned o = 0; o < n;)
    {
        const unsigned m = std::min (controlBlockSize, n - o);
        // Song position at the chunk's start. At 120 bpm and 48000 Hz, an offset of 256 samples
        // adds about 0.0107 quarter notes; while stopped, the chunks share one position.
        const double ppq = ppqPosition + (playing.value ? o / fs * bpm / 60.0 : 0.0);

        // In place: the chunk is processed where it lies.
        const bool inPlace = &in == &out && numChannels == work.numChannels && in.numChannels >= numChannels;
        if (inPlace)
        {
            // processChunk reads and writes through work, so aiming its pointers at the chunk
            // saves both copies. They must be restored afterwards, or a later call that copies
            // would write into this caller's memory.
            for (uint32_t c = 0; c < numChannels; ++c)
                work.channels[c] = out.channels[c] + o;
            processChunk (m, ppq);
            for (uint32_t c = 0; c < numChannels; ++c)
                work.channels[c] = workStorage[c];
        }
        else
        {
            for (uint32_t c = 0; c < numChannels; ++c)
            {
                // A mono input feeds all channels. With more inputs, channels beyond them are
                // silent: two inputs into four channels leave the last two at zero.
                const uint32_t src = in.numChannels == 1 ? 0 : std::min (c, in.numChannels - 1);
                if (in.numChannels == 0)
                    std::fill (work.channels[c], work.channels[c] + m, 0.0);
                else if (in.numChannels == 1 || c < in.numChannels)
                    std::memmove (work.channels[c], in.channels[src] + o, m * sizeof (double));
                else
                    std::fill (work.channels[c], work.channels[c] + m, 0.0);
            }

            processChunk (m, ppq);

            for (uint32_t c = 0; c < std::min (numChannels, out.numChannels); ++c)
                std::memmove (out.channels[c] + o, work.channels[c], m * sizeof (double));
        }

        // Same test as in applyParameters, made after the chunk has drawn, so the targets are
        // re-armed only once this period's draws are done. The remainder keeps the excess: a
        // counter of 24064 with a period of 24000 goes on from 64, so late chunks add no drift.
        // The minimum of 1 avoids a modulo by zero.
        if (randomPeriod <= static_cast<float> (randomCounter))
        {
            std::fill (std::begin (targetDone), std::end (targetDone), false);
            const auto period = static_cast<uint32_t> (std::max (1.0f, std::trunc (randomPeriod)));
            randomCounter %= period;
        }
        randomActive = true;
        randomCounter += m;

        QMRAbstractDSP::endBlock();
        o += m;
    }
}

// Spreads a draw evenly around the normalised setting, by half of randomAmount to either side:
// setting 0.5 with amount 0.4 gives 0.3 to 0.7. Values past the ends are clamped. A call advances
// the generator, so the order of draws affects what a given seed produces.
double QMR0381DSP::drawRandom (unsigned parameter)
{
    const double u = static_cast<double> (random.nextInt (0u, 0xffffffffu));
    const double norm = toNormalisedFunction (parameter, value (parameter));
    return std::clamp (norm + (u * (1.0 / 4294967296.0) - 0.5) * randomAmount, 0.0, 1.0);
}

// Sets the step so that the distance is covered in the given time: 0.5 in 0.25 s at 48000 Hz is
// 0.5 / 12000 per sample. A zero time or distance gives an infinite rate, an immediate jump. It
// overwrites range and rate, so the branches without drift must call configure again.
void QMR0381DSP::glide (QMREasingFloat<double>& e, double target, double seconds)
{
    const double range = std::abs (target - e.current);
    e.range = range;
    e.rate = (seconds > 0.0 && range > 0.0) ? range / (seconds * processSampleRate)
                                            : std::numeric_limits<double>::infinity();
    e.setTarget (target);
}

void QMR0381DSP::applyParameters()
{
    const double fs = processSampleRate;
    const bool elapsed = randomPeriod <= static_cast<float> (randomCounter);
    bool any = elapsed;
    for (unsigned i : watched)
        any = any || changed (i);
    if (! any)
        return;

    const bool modeChanged = changed (P::randomMode);
    // The glide takes the smoothing fraction of a random period: 1 moves for the whole period, 0
    // jumps.
    const double tg = randomActive ? (randomPeriod / fs) * randomGlide : 0.0;
    // due means that this chunk must draw a new value; randomFor only that the target is under
    // random control, so a user's change glides instead of using the fixed ramp.
    auto due = [&] (Target t) { return randomOn && targetOn[t] && ! targetDone[t] && elapsed; };
    auto randomFor = [&] (Target t) { return randomOn && targetOn[t]; };

    if (changed (P::rateMode))
    {
        // Only the pending copy changes here. processChunk crossfades to it, because swapping the
        // running oscillator's settings would make the delay jump.
        pendingLfo.rateMode = std::trunc (value (P::rateMode));
        switchRequested = true;
    }

    if (changed (P::freeSpeed) || modeChanged || due (speedTarget))
    {
        // The normalised draw maps linearly to 0.1 to 20 Hz before the logarithm, so 0.5 becomes
        // 10.05 Hz.
        if (due (speedTarget))
            glide (speed, std::log (0.1 + 19.9 * drawRandom (P::freeSpeed)), tg);
        else if (randomFor (speedTarget))
        {
            glide (speed, std::log (static_cast<double> (value (P::freeSpeed))), tg);
            // A setting changed by hand holds through the next elapsed period: due stays false
            // until process64 clears the flag after that chunk.
            targetDone[speedTarget] = true;
        }
        else
        {
            configure (speed, speedRange, speedRange, fs);
            speed.setTarget (std::log (static_cast<double> (value (P::freeSpeed))));
        }
    }

    // Note and tempo edits need a crossfade only if a running oscillator follows the tempo.
    // Otherwise they wait in pendingLfo for the next change of mode.
    const bool tempoMode = currentLfo.rateMode == 1.0f || nextLfo.rateMode == 1.0f;
    if (changed (P::noteValue) || changed (P::tempo))
    {
        const float note = noteValue (static_cast<int> (value (P::noteValue)));
        pendingLfo.noteFraction = note;
        pendingLfo.tempo = value (P::tempo);
        // A whole note is four beats, or 240 / tempo seconds, so a quarter note at 120 gives 120 /
        // (0.25 * 240) = 2 Hz.
        pendingLfo.tempoRate = note > 0.0f ? std::clamp (value (P::tempo) / (note * 240.0f), 0.1f, 20.0f) : 20.0f;
        if (tempoMode)
            switchRequested = true;
    }
    if (changed (P::tempoSync))
    {
        // Locking can move the phase to another place, so it goes through a crossfade. Unlocking
        // acts at once on all three copies, since the phase just runs on from its stored value.
        if (value (P::tempoSync) != 0.0f)
        {
            pendingLfo.lockToHost = 1.0f;
            if (tempoMode)
                switchRequested = true;
        }
        else
            pendingLfo.lockToHost = nextLfo.lockToHost = currentLfo.lockToHost = 0.0f;
    }

    if (changed (P::amountMultiplier))
    {
        // The setting is an exponent: 3 gives a factor of 8. Negative or fractional settings give
        // 0, which makes the modulation vanish.
        const float am = std::min (value (P::amountMultiplier), static_cast<float> (maxMultiplierIndex));
        multiplier.setTarget (
            (am >= 0.0f && am <= 8.0f && am == std::trunc (am)) ? std::ldexp (1.0, static_cast<int> (am)) : 0.0);
    }

    if (changed (P::amount) || changed (P::flutterAmount) || modeChanged || due (amountTarget))
    {
        // Flutter follows the main amount: amount 80 with flutter 100 gives targets 0.8 and 1.6.
        // One draw serves both, so drift keeps their ratio.
        const double f = value (P::flutterAmount) / 50.0;
        if (due (amountTarget) || randomFor (amountTarget))
        {
            const double a = due (amountTarget) ? 100.0 * drawRandom (P::amount) : value (P::amount);
            if (! due (amountTarget))
                targetDone[amountTarget] = true;
            glide (wowAmount, a / 100.0, tg);
            glide (flutterAmount, a / 100.0 * f, tg);
        }
        else
        {
            const double a = value (P::amount);
            configure (wowAmount, 1.0, 2.0, fs);
            configure (flutterAmount, 1.0, 2.0, fs);
            wowAmount.setTarget (a / 100.0);
            flutterAmount.setTarget (a / 100.0 * f);
        }
    }

    // Shared handling of shape, stereo phase and offset, with the same three cases as speed.
    // randomScale brings a draw of 0 to 1 into the parameter's units before toTarget: 0.25 * 360
    // is 90 degrees, which becomes 0.75.
    auto update = [&] (unsigned parameter, Target t, QMREasingFloat<double>& e, double ratePerSecond, auto toTarget,
                       double randomScale) {
        if (! (changed (parameter) || modeChanged || due (t)))
            return;
        if (due (t))
            glide (e, toTarget (randomScale * drawRandom (parameter)), tg);
        else if (randomFor (t))
        {
            glide (e, toTarget (value (parameter)), tg);
            targetDone[t] = true;
        }
        else
        {
            configure (e, 1.0, ratePerSecond, fs);
            e.setTarget (toTarget (value (parameter)));
        }
    };
    update (
        P::shape, shapeTarget, shape, 1.0, [] (double s) { return s / 100.0; }, 100.0);
    // Since phases wrap, 1 - degrees / 360 is a lag: 90 degrees gives 0.75, a quarter cycle
    // behind. Zero degrees gives 1, a whole number, which channelsApart treats as no offset.
    if (stereo)
        update (
            P::stereoPhase, stereoTarget, stereoPhase, 2.0, [] (double sp) { return 1.0 - sp / 360.0; }, 360.0);
    update (
        P::phaseOffset, offsetTarget, phaseOffset, 2.0, [] (double po) { return 1.0 - po / 360.0; }, 360.0);

    if (changed (P::wet))
        mix.setTarget (value (P::wet) / 100.0);
}

// Fills the phases of one oscillator for the chunk. mult is 1 for wow and 18 for flutter, so at 2
// Hz and 48000 Hz the steps are 1/24000 and 18/24000 of a cycle.
vQMR_CLONES void QMR0381DSP::computePhases (double* out0, double* out1, double& stored, double mult,
                                            const LfoSettings& r, unsigned m, double ppq)
{
    const double fs = processSampleRate;
    double* inc = scratch.channels[0];
    if (r.rateMode != 0.0f)
        std::fill (inc, inc + m, mult * r.tempoRate / fs);
    else
    {
        const double* hz = speed.block.data();
        for (unsigned i = 0; i < m; ++i)
            inc[i] = mult * hz[i] / fs;
    }

    // A note fraction of 0 must not lock, as the position below is divided by it.
    const bool locked = r.rateMode != 0.0f && r.lockToHost != 0.0f && playing.value && r.noteFraction > 0.0f;
    double p = stored;
    unsigned from = 0;
    if (m > 0 && locked)
    {
        // Pins the chunk's first sample to the song position; the rest advance by inc. A quarter
        // note has one cycle per beat, so wow at position 2.5 starts at phase 0.5.
        p = wrap (ppq * mult / (r.noteFraction * 4.0));
        out0[from++] = p;
    }
    for (unsigned i = from; i < m; ++i)
    {
        p = wrapStep (p + inc[i]);
        out0[i] = p;
    }
    // Stored before the phase offset is added; otherwise the offset would pile up with every
    // chunk.
    if (m > 0)
        stored = out0[m - 1];

    if (phaseOffset.isRamping() || ! isWhole (phaseOffset.output))
    {
        const double* po = phaseOffset.block.data();
        for (unsigned i = 0; i < m; ++i)
            out0[i] = wrap (out0[i] + po[i]);
    }
    if (channelsApart())
    {
        const double* sp = stereoPhase.block.data();
        // Built on out0 after its phase offset, so that offset shifts both channels and the stereo
        // phase only their distance.
        for (unsigned i = 0; i < m; ++i)
            out1[i] = wrap (out0[i] + sp[i]);
    }
}

// modulate and computePhases both ask this within a chunk and must get the same answer, or channel
// 1 would be read without having been written. It holds because the ramps advance only before
// modulate runs.
bool QMR0381DSP::channelsApart() const noexcept
{
    return stereo && (stereoPhase.isRamping() || ! isWhole (stereoPhase.output));
}

void QMR0381DSP::computeWave (const double* p, double* out, double deviation, double mult,
                              const QMREasingFloat<double>& amountValue, const LfoSettings& r, unsigned m)
{
    const double fs = processSampleRate;
    // Makes deviation the pitch change itself. A triangle rises 2 per cycle and the phase moves
    // mult * rate / fs per sample, so after the division by rate the delay changes by exactly
    // deviation samples per sample, at full amount and multiplier 1. Wow at 1 Hz and 48000 Hz
    // peaks at about 681 samples.
    const double scale = deviation * fs / 2.0 / mult;
    const double* h = shape.block.data();
    const double* a = amountValue.block.data();
    const double* mul = multiplier.block.data();
    const double* hz = speed.block.data();
    const bool tempo = r.rateMode != 0.0f;
    // With a steady shape, waves of weight 0 are skipped.
    const bool shapeMoves = shape.isRamping();
    const double hc = shape.output;
    // A steady shape of 0.25 needs parabola and cosine, 0.5 the cosine alone. While the shape
    // moves, its weights vary by sample, so all three are computed.
    const bool usePar = shapeMoves || hc < 0.5;
    const bool useCos = shapeMoves || (hc > 0.0 && hc < 1.0);
    const bool useTri = shapeMoves || hc > 0.5;
    double* cosine = raisedCosine.channels[0];
    if (useCos)
    {
        // The angle is written into the buffer first and replaced by its cosine in place, a whole
        // block at a time. The kernel turns it into the raised form.
        for (unsigned i = 0; i < m; ++i)
            cosine[i] = 2.0 * M_PI * p[i];
        ippsCos_64f_A53 (cosine, cosine, static_cast<int> (m));
    }
    const WaveInputs w { p, h, cosine, a, mul, hz, static_cast<double> (r.tempoRate), scale, out };
    const auto lanes = static_cast<unsigned> (wetDelay.getLanes());
    // For example, lanes 1, a steady shape of 0.25 and tempo mode give 16 + 8 + 4 + 1 = 29.
    waveKernels[16 * lanes + (usePar ? 8 : 0) + (useCos ? 4 : 0) + (useTri ? 2 : 0) + (tempo ? 1 : 0)](w, m);
}

// Advances one wow and flutter pair and reads the wet delay at the sum of their delays. The phases
// passed by reference move on, so the current and the next pair can run side by side on the same
// ramps.
void QMR0381DSP::modulate (const LfoSettings& r, double& wow, double& flutter, QMRAudioBuffer<double>& wet, unsigned m,
                           double ppq)
{
    double* ph0 = phase.channels[0];
    double* ph1 = phase.channels[1];
    // Without a stereo phase both channels read at channel 0's delays.
    const unsigned phased = channelsApart() ? 2u : 1u;

    computePhases (ph0, ph1, wow, 1.0, r, m, ppq);
    for (unsigned c = 0; c < phased; ++c)
        computeWave (phase.channels[c], delayWow.channels[c], wowDeviation, 1.0, wowAmount, r, m);

    // Reuses the phase buffers, so the wow waves must be finished before this call.
    computePhases (ph0, ph1, flutter, flutterRateMultiplier, r, m, ppq);
    for (unsigned c = 0; c < phased; ++c)
    {
        double* total = delayTotal.channels[c];
        computeWave (phase.channels[c], total, flutterDeviation, flutterRateMultiplier, flutterAmount, r, m);
        const double* w = delayWow.channels[c];
        for (unsigned i = 0; i < m; ++i)
            total[i] += w[i];
    }
    if (phased == 1)
        wetDelay.read (delayTotal.channels[0], wet.channels.data(), numChannels, m);
    else
        // Channels beyond the first two follow the first channel.
        for (uint32_t c = 0; c < numChannels; ++c)
            wetDelay.read (c, delayTotal.channels[std::min (c, 1u)], wet.channels[c], m);
}

void QMR0381DSP::processChunk (unsigned m, double ppq)
{
    applyParameters();

    // A request made during a fade stays set and starts its own fade afterwards. nextLfo then
    // takes the latest pending settings, and the new pair starts from the current phases.
    if (switchRequested && ! switching)
    {
        switching = true;
        switchRequested = false;
        switchFade.jumpTo (0.0);
        switchFade.setTarget (1.0);
        wowPhaseNext = wowPhase;
        flutterPhaseNext = flutterPhase;
        nextLfo = pendingLfo;
    }

    // modulate and the mix read these blocks, so they advance after applyParameters has set the
    // targets. switchFade is absent because it moves only while switching.
    for (auto* e : { &multiplier, &speed, &stereoPhase, &phaseOffset, &wowAmount, &flutterAmount, &mix, &shape })
        e->processBlock (m);

    // The input must be stored before the reads below overwrite work. The wet delay then receives
    // the block already delayed by the alignment.
    dryDelay.write (work, m);
    if (alignment > 0)
        dryDelay.read (alignment, work, m);
    wetDelay.write (work, m);
    // A fully wet mix replaces every channel of the dry block.
    const bool dryUnused = ! mix.isRamping() && mix.output == 1.0 && work.numChannels <= numChannels;
    // If the read is skipped, work still holds input, which the copy at the end replaces.
    if (! dryUnused)
        dryDelay.read (lookAhead, work, m);

    if (! switching)
        modulate (currentLfo, wowPhase, flutterPhase, wetCurrent, m, ppq);
    else
    {
        switchFade.processBlock (m);
        // Both pairs read the same wet delay and the audio is blended, not the delay times, so a
        // change of rate does not sweep the pitch.
        modulate (currentLfo, wowPhase, flutterPhase, wetCurrent, m, ppq);
        modulate (nextLfo, wowPhaseNext, flutterPhaseNext, wetNext, m, ppq);
        const double* g = switchFade.block.data();
        for (uint32_t c = 0; c < numChannels; ++c)
        {
            double* a = wetCurrent.channels[c];
            const double* b = wetNext.channels[c];
            for (unsigned i = 0; i < m; ++i)
                a[i] += g[i] * (b[i] - a[i]);
        }
        // The new pair takes over only when the fade is exactly complete, after both have run this
        // chunk, so the phases handed on are already up to date.
        if (switchFade.output == 1.0 && ! switchFade.isRamping())
        {
            switching = false;
            currentLfo = nextLfo;
            wowPhase = wowPhaseNext;
            flutterPhase = flutterPhaseNext;
        }
    }

    // Equal-power mix of wet and dry (exact at 0 and 1).
    const bool constant = ! mix.isRamping();
    const double* w = mix.block.data();
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        double* dry = work.channels[c];
        const double* wet = wetCurrent.channels[c];
        // The ends are handled apart because the computed cosine of pi / 2 is not exactly 0 and
        // would leak a trace of dry signal.
        if (constant && mix.output == 1.0)
            std::memcpy (dry, wet, m * sizeof (double));
        else if (constant && mix.output == 0.0)
            continue;
        else
            for (unsigned i = 0; i < m; ++i)
            {
                // Squared gains sum to 1: a mix of 0.5 gives about 0.707 for both wet and dry.
                const double angle = (constant ? mix.output : w[i]) * M_PI / 2.0;
                dry[i] = wet[i] * std::sin (angle) + dry[i] * std::cos (angle);
            }
    }
}
