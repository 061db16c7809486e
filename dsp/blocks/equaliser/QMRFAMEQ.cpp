#include "dsp/blocks/equaliser/QMRFAMEQ.h"

#include "dsp/blocks/equaliser/QMRKaiserWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Curves whose largest value stays below this are designed without clipping.
constexpr double scaledLargest = 250.0;
} // namespace

template <typename T, typename U>
QMRFAMEQ<T, U>::QMRFAMEQ() = default;

template <typename T, typename U>
QMRFAMEQ<T, U>::~QMRFAMEQ() = default;

template <typename T, typename U>
void QMRFAMEQ<T, U>::prepare (uint32_t block, double rate, uint32_t channels, uint32_t size, bool, double windowParam)
{
    blockSize = block;
    numChannels = channels;
    fftSize = size;
    numBins = size / 2;
    flatOnly = false;
    newWeights = QMRArray<T> (block);
    oldWeights = QMRArray<T> (block);

    crossfade = std::make_unique<QMREasingFloat<T>> (block, rate);
    crossfade->range = (T) 1;
    crossfade->rate = (T) (13.333333333333334 / rate);
    crossfade->lowerLimit = (T) 0;
    crossfade->upperLimit = (T) 1;

    engineA = std::make_unique<QMRPartitionedConvolver<T>> (channels, size, block);
    engineB = std::make_unique<QMRPartitionedConvolver<T>> (channels, size, block);
    kernel = std::make_unique<typename QMRFIRFilter<T>::Kernel> (size);
    kernel->setIdentity();

    scratch = std::make_unique<QMRAudioBuffer<T>> (channels);
    scratch->setSize (block);
    conversionBuffer = QMRAudioBuffer<T> (channels);
    conversionBuffer.setSize (block);
    timeKernel = QMRArray<double> (size);
    window = QMRArray<double> (size);
    taps = QMRArray<T> (size);
    curve = QMRArray<double> (numBins);

    kaiserWindow (window.data(), size, windowParam * 61440.0 / size, true);
    designer = std::make_unique<QMRFIRDesigner> (size, false, true);

    sampleRate = rate;
    designSpreadSamples = std::max (1u, size / 8);
    stage = JobStage::none;
    loadNext = 0;
    idleLoaded = false;
    kernelReady = true;
    engineAActive = true;
    firstBlock = true;
    designPending = false;
    fading = false;
    kernelIsIdentity = true;
    pendingSource = nullptr;
    lazyEngine = nullptr;
    lazyLoaded = 0;
    curveHeld = true;
    keptShape = lastShape = {};
    keptLargest = 0.0;
    lastDescribed = false;
    earlyPending = false;
    earlyEngine = nullptr;
    designOwed = false;
    jobReplacesActive = false;
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::prepareFlat (uint32_t block, double rate, uint32_t channels, uint32_t size)
{
    engineA.reset();
    engineB.reset();
    kernel.reset();
    designer.reset();
    crossfade.reset();
    scratch.reset();
    for (auto* a : { &timeKernel, &curve, &window })
        *a = QMRArray<double>();
    taps = newWeights = oldWeights = QMRArray<T>();
    conversionBuffer = QMRAudioBuffer<T> (0);
    stage = JobStage::none;
    designPending = kernelReady = fading = idleLoaded = false;
    blockSize = block;
    numChannels = channels;
    fftSize = size;
    numBins = size / 2;
    sampleRate = rate;
    flatOnly = true;
    kernelIsIdentity = true;
    pendingSource = nullptr;
    lazyEngine = nullptr;
    lazyLoaded = 0;
    earlyPending = false;
    earlyEngine = nullptr;
    designOwed = false;
    jobReplacesActive = false;
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::setSmoothingTime (double ms)
{
    if (crossfade == nullptr)
        return;
    crossfade->range = (T) 1;
    if (ms == 0.0)
        crossfade->rate = std::numeric_limits<T>::infinity();
    else
        crossfade->rate = (T) (1000.0 / ((double) (T) ms * sampleRate));
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::getBinFrequencies (U* out) const
{
    for (uint32_t k = 0; k < numBins; ++k)
        out[k] = (U) (k * sampleRate / fftSize);
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::setMagnitudes (const U* dB)
{
    if (flatOnly)
        return;
    pendingSource = nullptr;
    // Before any audio, the curve designed last (in preparation) needs no
    // second design: its kernel is in place or waits, ready, in the idle engine.
    if (firstBlock && stage == JobStage::none && ! designPending && curveHeld
        && std::memcmp (dB, curve.data(), numBins * sizeof (double)) == 0)
        return;
    std::copy (dB, dB + numBins, curve.begin());
    curveHeld = true;
    lastDescribed = false;
    requestDesign();
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::setMagnitudesFrom (const CurveSource& source)
{
    if (flatOnly)
        return;
    typename CurveSource::Shape shape;
    const bool described = source.describe (shape) && shape.scale != 0.0;
    if (firstBlock && ! described)
    {
        // The first-block rules compare with the curve in place; the new one
        // goes through timeKernel (free between designs).
        source.fillCurve (timeKernel.data(), numBins);
        setMagnitudes (timeKernel.data());
        return;
    }
    // Before any audio, the curve in place when it is this one (the same
    // shape and scale give the same values).
    if (firstBlock && stage == JobStage::none && ! designPending && lastDescribed && shape.sameCurveAs (lastShape)
        && shape.scale == lastShape.scale)
        return;
    pendingSource = &source;
    requestDesign();
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::setMagnitudesFromCurve (U* freqs, const U* dB, uint32_t n)
{
    if (n == 0 || numBins == 0 || flatOnly)
        return;
    for (uint32_t i = 0; i < n; ++i)
        freqs[i] = std::clamp (freqs[i], (U) 1, (U) (sampleRate / 2.0));

    // The resampled curve goes through timeKernel (free between designs).
    double* values = timeKernel.data();
    uint32_t search = 1;
    for (uint32_t j = 0; j < numBins; ++j)
    {
        const double denominator = numBins > 1 ? (double) (numBins - 1) : 1.0;
        const double f = std::max (1.0, j / denominator * sampleRate / 2.0);
        if (f <= freqs[0])
            values[j] = dB[0];
        else if (f > freqs[n - 1])
            values[j] = dB[n - 1];
        else
        {
            uint32_t i = search > 1 ? search - 1 : 1;
            while (i < n && freqs[i] < f)
                ++i;
            search = i;
            const double t = (std::log (f) - std::log (freqs[i - 1])) / (std::log (freqs[i]) - std::log (freqs[i - 1]));
            values[j] = (1.0 - t) * dB[i - 1] + t * dB[i];
        }
    }
    std::copy (values, values + numBins, curve.begin());
    pendingSource = nullptr;
    requestDesign();
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::requestDesign()
{
    // Before any block the new curve replaces an owed one, at once too.
    if (firstBlock)
        earlyPending = designOwed = false;
    if (fading || stage != JobStage::none || earlyPending || designOwed)
    {
        // Designed once the running crossfade or design is over; the last
        // curve wins.
        designPending = true;
        return;
    }
    startJob();
    // Before any audio the whole design runs at once, so the first block
    // already has it.
    if (firstBlock)
        design();
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::startJob() noexcept
{
    stage = JobStage::start;
    kernelReady = false;
    idleLoaded = false;
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::design()
{
    if (stage == JobStage::none)
        startJob();
    while (stage != JobStage::none)
        stepJob (true);
}

template <typename T, typename U>
uint32_t QMRFAMEQ<T, U>::jobSteps() const noexcept
{
    return 2 + designer->getNumSteps() + loadSteps();
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::stepJob (bool atOnce)
{
    switch (stage)
    {
        case JobStage::none: return;

        case JobStage::start:
        {
            if ((atOnce && firstBlock && beginEarlyDesign()) || beginScaledDesign())
                return;
            // The curve is read here only, so later curves may overwrite it.
            typename CurveSource::Shape shape;
            bool described = false;
            if (pendingSource != nullptr)
            {
                described = pendingSource->describe (shape) && shape.scale != 0.0;
                pendingSource->fillCurve (curve.data(), numBins);
                pendingSource = nullptr;
                curveHeld = true;
            }
            // The designer's input is free until beginDesign.
            double largest = 0.0;
            double* in = designer->getInput();
            for (uint32_t k = 0; k < numBins; ++k)
            {
                largest = std::max (largest, std::fabs (curve[k]));
                in[k] = std::clamp (curve[k], -300.0, 300.0);
            }
            designPending = false;
            lastShape = shape;
            lastDescribed = described;
            if (largest < 1e-6)
            {
                settleLazyLoad();
                kernel->setIdentity();
                stage = JobStage::loading;
                loadNext = 0;
                return;
            }
            // Kept only while no value is clipped: scaled designs are then
            // exact multiples.
            const bool keep = described && largest < scaledLargest;
            designer->beginDesign (keep);
            if (keep)
            {
                keptShape = shape;
                keptLargest = largest;
            }
            if (atOnce && firstBlock && fftSize >= steppedEarlyMinimum && beginSteppedEarlyDesign())
                return;
            stage = JobStage::designing;
            return;
        }

        case JobStage::designing:
            if (atOnce)
            {
                designer->finishDesign (timeKernel.data());
                stage = JobStage::windowing;
            }
            else if (designer->designStep (timeKernel.data()))
                stage = JobStage::windowing;
            return;

        case JobStage::windowing:
            if (jobReplacesActive)
            {
                // The design whose first taps run already: into their engine,
                // every partition again, as the engine reads them.
                for (uint32_t k = 0; k < fftSize; ++k)
                    taps[k] = (T) (timeKernel[k] * window[k]);
                kernel->setTaps (taps.data());
                lazyEngine = &activeEngine();
                lazyLoaded = 0;
                jobReplacesActive = false;
                stage = JobStage::none;
                return;
            }
            settleLazyLoad();
            for (uint32_t k = 0; k < fftSize; ++k)
                taps[k] = (T) (timeKernel[k] * window[k]);
            kernel->setTaps (taps.data());
            stage = JobStage::loading;
            loadNext = 0;
            return;

        case JobStage::loading:
        {
            // No crossfade runs while a job does, so the idle engine is free.
            auto& idle = idleEngine();
            const uint32_t partitions = idle.getNumPartitions();
            if (loadNext == 0)
                resetIdleEngine();
            if (kernel->identity)
                idle.setPassThrough();
            else if (atOnce && firstBlock)
            {
                // Made at once before any block: as far as the first block
                // reads, the rest block by block.
                lazyLoaded = std::min (loadUnits (idle), idle.partitionsReadBy (blockSize));
                idle.loadKernelPartitions (kernel->taps.data(), 0, lazyLoaded);
                lazyEngine = lazyLoaded < loadUnits (idle) ? &idle : nullptr;
            }
            else
            {
                const uint32_t steps = loadSteps();
                const uint32_t first = loadNext * partitions / steps;
                idle.loadKernelPartitions (kernel->taps.data(), first, (loadNext + 1) * partitions / steps - first);
                if (++loadNext < steps)
                    return;
            }
            stage = JobStage::none;
            kernelReady = true;
            idleLoaded = true;
            return;
        }
    }
}

template <typename T, typename U>
bool QMRFAMEQ<T, U>::scalable (typename CurveSource::Shape& shape, double& ratio) const noexcept
{
    if (pendingSource == nullptr || ! designer->hasKeptShape() || keptShape.scale == 0.0
        || ! pendingSource->describe (shape) || shape.scale == 0.0 || ! shape.sameCurveAs (keptShape))
        return false;
    // Well inside the identity and clipping bounds, which a full design checks
    // on the values themselves.
    ratio = shape.scale / keptShape.scale;
    const double largest = std::fabs (ratio) * keptLargest;
    return largest > 1e-5 && largest < scaledLargest;
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::takeScaledRequest (const typename CurveSource::Shape& shape) noexcept
{
    pendingSource = nullptr;
    designPending = false;
    curveHeld = false;
    lastShape = shape;
    lastDescribed = true;
}

template <typename T, typename U>
bool QMRFAMEQ<T, U>::beginScaledDesign() noexcept
{
    typename CurveSource::Shape shape;
    double ratio = 0.0;
    if (! scalable (shape, ratio) || ! designer->beginScaledDesign (ratio))
        return false;
    takeScaledRequest (shape);
    stage = JobStage::designing;
    return true;
}

template <typename T, typename U>
bool QMRFAMEQ<T, U>::beginEarlyDesign() noexcept
{
    typename CurveSource::Shape shape;
    double ratio = 0.0;
    if (! scalable (shape, ratio))
        return false;
    auto& idle = idleEngine();
    const uint32_t parts = std::min (loadUnits (idle), idle.partitionsReadBy (blockSize));
    const uint32_t count = idle.tapsOfPartitions (parts);
    if (! designer->earlyTaps (ratio, timeKernel.data(), count))
        return false;
    loadEarlyTaps (count, parts);
    earlyEngine = &idle;
    earlyRatio = ratio;
    earlyPending = true;
    takeScaledRequest (shape);
    return true;
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::loadEarlyTaps (uint32_t count, uint32_t parts) noexcept
{
    for (uint32_t k = 0; k < count; ++k)
        taps[k] = (T) (timeKernel[k] * window[k]);
    settleLazyLoad();
    kernel->setTaps (taps.data(), count);
    resetIdleEngine();
    idleEngine().loadKernelPartitions (kernel->taps.data(), 0, parts);
    stage = JobStage::none;
    kernelReady = true;
    idleLoaded = true;
}

template <typename T, typename U>
bool QMRFAMEQ<T, U>::beginSteppedEarlyDesign() noexcept
{
    auto& idle = idleEngine();
    const uint32_t parts = std::min (loadUnits (idle), idle.partitionsReadBy (blockSize));
    // Eight blocks' worth, or as many as the first block reads when that is
    // more, up to maxEarlyTaps (the recursion costs count^2 / 2 products);
    // room for two blocks after the first, or the design is made whole.
    const uint32_t needed = std::max (idle.tapsOfPartitions (parts), 3 * blockSize);
    const uint32_t count = std::min (
        { std::max (needed, earlyBlocks * blockSize), QMRFIRDesigner::maxEarlyTaps, numBins });
    if (count < needed || ! designer->earlyTapsOfDesign (timeKernel.data(), count))
        return false;
    loadEarlyTaps (count, parts);
    // The partitions after them hold an older kernel until loaded (as zeros).
    lazyLoaded = parts;
    lazyEngine = lazyLoaded < loadUnits (idle) ? &idle : nullptr;
    designOwed = true;
    owedSpread = count - 2 * blockSize;
    return true;
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::beginOwedDesign() noexcept
{
    if (! designOwed)
        return;
    // The early taps run out: a curve asked for since waits for the rest of
    // their design.
    designOwed = false;
    stage = JobStage::designing;
    jobReplacesActive = true;
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::finishEarlyDesign() noexcept
{
    if (! earlyPending)
        return;
    earlyPending = false;
    designer->beginScaledDesign (earlyRatio);
    designer->finishDesign (timeKernel.data());
    for (uint32_t k = 0; k < fftSize; ++k)
        taps[k] = (T) (timeKernel[k] * window[k]);
    kernel->setTaps (taps.data());
    // Every partition again, the early ones included, as the engine reads them.
    lazyEngine = earlyEngine;
    lazyLoaded = 0;
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::beginBlock (bool fadeIn, uint32_t n)
{
    // The block that an early design was made for runs on its taps; the
    // design follows at the next.
    if (! firstBlock)
    {
        finishEarlyDesign();
        beginOwedDesign();
    }
    firstBlock = false;
    if (designPending && ! fading && stage == JobStage::none)
        startJob();
    if (stage != JobStage::none)
    {
        // A share of the job in proportion to the block, at least one step.
        if (jobReplacesActive)
        {
            // The rest of a design whose early taps run: its steps whole, as
            // many a block as finish it before the engine reads past them.
            const uint64_t total = designer->getNumWholeSteps() + 1u;
            uint64_t steps = (total * n + owedSpread - 1) / owedSpread;
            for (steps = std::max<uint64_t> (steps, 1); steps > 0 && stage != JobStage::none; --steps)
            {
                if (stage != JobStage::designing)
                    stepJob();
                else if (designer->designWholeStep (timeKernel.data()))
                    stage = JobStage::windowing;
            }
        }
        else
        {
            const uint64_t total = jobSteps();
            uint64_t steps = (total * n + designSpreadSamples - 1) / designSpreadSamples;
            if (stage == JobStage::start && steps >= total)
                design(); // a block as long as the spread: all of it, the fast way
            for (steps = std::max<uint64_t> (steps, 1); steps > 0 && stage != JobStage::none; --steps)
                stepJob();
        }
    }
    if (! kernelReady || fading)
        return;

    kernelIsIdentity = kernel->identity;
    if (! idleLoaded)
    {
        auto& idle = idleEngine();
        resetIdleEngine();
        if (kernelIsIdentity)
            idle.setPassThrough();
        else
            idle.setKernel (kernel->taps.data());
    }
    idleLoaded = false;

    if (fadeIn)
    {
        crossfade->jumpTo ((T) 0);
        crossfade->setTarget ((T) 1);
        fading = true;
    }
    else
    {
        crossfade->jumpTo ((T) 1);
        fading = false;
        engineAActive = ! engineAActive;
    }
    kernelReady = false;
}

template <typename T, typename U>
uint32_t QMRFAMEQ<T, U>::kernelPartitionsToLoad() const noexcept
{
    return lazyEngine == nullptr ? 0u : loadUnits (*lazyEngine) - lazyLoaded;
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::completeKernelLoad()
{
    finishEarlyDesign();
    if (designOwed || jobReplacesActive)
    {
        // The rest of a design whose first taps are in place, at once.
        beginOwedDesign();
        while (stage != JobStage::none)
            stepJob (true);
    }
    if (lazyEngine == nullptr)
        return;
    lazyEngine->loadKernelPartitions (kernel->taps.data(), lazyLoaded, kernelPartitionsToLoad());
    lazyEngine = nullptr;
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::resetIdleEngine() noexcept
{
    if (lazyEngine == &idleEngine())
        lazyEngine = nullptr;
    idleEngine().reset();
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::settleLazyLoad()
{
    // Before any block a new design always completes and switches in at the
    // first block, so neither engine's old kernel is read again.
    if (firstBlock || lazyEngine == &idleEngine())
        lazyEngine = nullptr;
    else
        completeKernelLoad();
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::loadLazily (uint32_t n) noexcept
{
    auto& engine = *lazyEngine;
    const uint32_t total = loadUnits (engine);
    const uint64_t share = (2ull * total * n + designSpreadSamples - 1) / designSpreadSamples;
    const uint64_t target = std::max<uint64_t> (engine.partitionsReadBy (engine.getTime() + n), lazyLoaded + share);
    const auto end = static_cast<uint32_t> (std::min<uint64_t> (total, target));
    if (end > lazyLoaded)
        engine.loadKernelPartitions (kernel->taps.data(), lazyLoaded, end - lazyLoaded);
    lazyLoaded = end;
    if (lazyLoaded >= total)
        lazyEngine = nullptr;
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::reset()
{
    if (engineA == nullptr)
        return;
    // A design under way goes on in the coming blocks and fades in; a ready
    // kernel switches in at once. A reset before any block (the owner's
    // construction) keeps the first-block rule: the first curve is taken
    // whole and at once, without a fade.
    const bool beforeAnyBlock = firstBlock;
    beginBlock (false, 0);
    firstBlock = beforeAnyBlock;
    engineA->reset();
    engineB->reset();
}

template <typename T, typename U>
bool QMRFAMEQ<T, U>::processBlock (QMRAudioBuffer<T>& x, uint32_t n)
{
    if (flatOnly)
        return false;
    beginBlock (! firstBlock, n);
    if (lazyEngine != nullptr)
        loadLazily (n);

    if (! fading)
    {
        if (kernelIsIdentity)
            return false;
        activeEngine().process (x, x, n);
        return true;
    }

    crossfade->processBlock (n);
    const T* g = crossfade->block.data();
    for (uint32_t i = 0; i < n; ++i)
    {
        const T gi = std::clamp (g[i], (T) 0, (T) 1);
        oldWeights[i] = std::sqrt ((T) 1 - gi);
        newWeights[i] = std::sqrt (gi);
    }
    auto& s = *scratch;
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        T* xc = x.channels[c];
        T* sc = s.channels[c];
        for (uint32_t i = 0; i < n; ++i)
        {
            sc[i] = xc[i] * oldWeights[i];
            xc[i] = xc[i] * newWeights[i];
        }
    }
    activeEngine().process (s, s, n);
    idleEngine().process (x, x, n);
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        T* xc = x.channels[c];
        const T* sc = s.channels[c];
        for (uint32_t i = 0; i < n; ++i)
            xc[i] = xc[i] * newWeights[i] + sc[i] * oldWeights[i];
    }
    if (! crossfade->isRamping())
    {
        fading = false;
        engineAActive = ! engineAActive;
    }
    return true;
}

namespace
{
template <typename T, typename Other>
void processOther (QMRFAMEQ<T, double>& eq, QMRAudioBuffer<T>& conversion, QMRAudioBuffer<Other>& buffer, uint32_t n)
{
    conversion.copyFrom (buffer, n);
    if (eq.processBlock (conversion, n))
        buffer.copyFrom (conversion, n);
}
} // namespace

template <typename T, typename U>
void QMRFAMEQ<T, U>::process (QMRAudioBuffer<double>& buffer, uint32_t n)
{
    if (flatOnly)
        return;
    if constexpr (std::is_same_v<T, double>)
        processBlock (buffer, n);
    else
        processOther (*this, conversionBuffer, buffer, n);
}

template <typename T, typename U>
void QMRFAMEQ<T, U>::process (QMRAudioBuffer<float>& buffer, uint32_t n)
{
    if (flatOnly)
        return;
    if constexpr (std::is_same_v<T, float>)
        processBlock (buffer, n);
    else
        processOther (*this, conversionBuffer, buffer, n);
}

template class QMRFAMEQ<double, double>;
template class QMRFAMEQ<float, double>;
