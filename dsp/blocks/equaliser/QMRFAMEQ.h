#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/blocks/equaliser/QMRFAMEQBase.h"
#include "dsp/blocks/equaliser/QMRFIRDesigner.h"
#include "dsp/blocks/equaliser/QMRFIRFilter.h"
#include "dsp/blocks/equaliser/QMRPartitionedConvolver.h"
#include "dsp/vector/QMRArray.h"

#include <algorithm>
#include <cstdint>
#include <memory>

// An arbitrary-magnitude FIR equaliser: a dB curve, one value per FFT bin,
// becomes a windowed minimum-phase kernel convolved at zero latency. A new
// curve is loaded into a second, idle engine and the output crossfades to
// it; a flat curve is the identity and costs no convolution. T is the
// sample type of the audio path, U that of the design arithmetic.
//
// Once audio runs, a design and the loading of its kernel are spread over
// the blocks of the next fftSize / 8 samples (at least one step a block, a
// reset included), so that no single block pays for a whole design. A
// design made at once before the first block loads its kernel only as far
// as the first block reads it; the rest follows in the next blocks, always
// ahead of what the engine reads. A long one is not made whole then: the
// first block runs on its first taps, from its cepstrum, and the rest of the
// design follows over the next blocks and replaces them in their engine
// before it reads past them.
//
// prepare, prepareFlat and the destructor run on the message thread; the
// rest on the audio thread, allocating nothing.
template <typename T, typename U = double>
class QMRFAMEQ : public QMRFAMEQBase<U>
{
public:
    // Where a spread design stands.
    enum class JobStage : uint8_t
    {
        none,
        start,
        designing,
        windowing,
        loading
    };

    // A curve computed on demand: when its design starts, not when it is
    // asked for, so that of a run of requests only the last is computed.
    class CurveSource
    {
    public:
        // A fixed curve, told apart from others by what and parameter, times
        // scale.
        struct Shape
        {
            const void* what = nullptr;
            double parameter = 0.0;
            double scale = 0.0;
            bool sameCurveAs (const Shape& other) const noexcept
            {
                return what == other.what && parameter == other.parameter;
            }
        };

        virtual ~CurveSource() = default;
        // numBins dB values.
        virtual void fillCurve (double* dB, uint32_t numBins) const noexcept = 0;
        // True when the curve is a shape times a scale (not 0): a curve of a
        // shape designed before and another scale is designed from that
        // design's cepstrum, without the curve and the first transforms.
        virtual bool describe (Shape&) const noexcept { return false; }
    };

    QMRFAMEQ();
    ~QMRFAMEQ() override;

    // Allocates everything; nothing is allocated afterwards.
    void prepare (uint32_t blockSize, double sampleRate, uint32_t numChannels, uint32_t fftSize, bool linearPhase,
                  double windowParam) override;
    // For an owner whose curve stays flat for good: the bin grid without
    // engines, designer or kernel. Curves are ignored and the signal passes
    // untouched.
    void prepareFlat (uint32_t blockSize, double sampleRate, uint32_t numChannels, uint32_t fftSize);
    bool isFlatOnly() const noexcept { return flatOnly; }
    void reset() override;
    // 0 switches at once.
    void setSmoothingTime (double ms) override;
    uint32_t getNumBins() const override { return numBins; }
    void getBinFrequencies (U* out) const override;
    // numBins dB values; designed at once unless a crossfade runs.
    void setMagnitudes (const U* dB) override;
    // Like setMagnitudes, with the curve read from source when its design
    // starts (before the first block, at once); source outlives the request.
    void setMagnitudesFrom (const CurveSource& source);
    // Resamples a curve at n ascending frequencies (clipped in place to
    // [1, sampleRate / 2]) onto the bins.
    void setMagnitudesFromCurve (U* freqs, const U* dB, uint32_t n) override;
    void process (QMRAudioBuffer<double>& buffer, uint32_t n) override;
    void process (QMRAudioBuffer<float>& buffer, uint32_t n) override;
    // In place; true when the signal was (or may have been) changed.
    bool processBlock (QMRAudioBuffer<T>& buffer, uint32_t n);

    bool isFading() const noexcept { return fading; }
    // No block yet, and the curve set last is designed and in place or
    // ready: setting it again would change nothing.
    bool holdsItsLastCurveBeforeAnyBlock() const noexcept
    {
        return firstBlock && stage == JobStage::none && ! designPending && pendingSource == nullptr;
    }
    // Loads what is left of a kernel that goes in block by block, at once.
    void completeKernelLoad();
    // Partitions of an engine's kernel still to be loaded block by block.
    uint32_t kernelPartitionsToLoad() const noexcept;
    // A design or the loading of its kernel is under way.
    bool isDesigning() const noexcept { return stage != JobStage::none; }
    uint32_t getDesignSpreadSamples() const noexcept { return designSpreadSamples; }
    bool isIdentity() const noexcept { return kernelIsIdentity; }
    uint32_t getFftSize() const noexcept { return fftSize; }

    uint32_t numChannels = 0;
    double sampleRate = 0.0;
    QMRArray<T> newWeights;
    std::unique_ptr<QMREasingFloat<T>> crossfade;
    std::unique_ptr<QMRAudioBuffer<T>> scratch;
    QMRAudioBuffer<T> conversionBuffer;
    std::unique_ptr<QMRPartitionedConvolver<T>> engineA;
    std::unique_ptr<QMRPartitionedConvolver<T>> engineB;
    std::unique_ptr<typename QMRFIRFilter<T>::Kernel> kernel;
    bool designPending = false;
    bool kernelReady = false;
    bool fading = false;
    bool engineAActive = false;
    bool firstBlock = false;
    bool kernelIsIdentity = false;
    QMRArray<double> timeKernel;
    QMRArray<double> curve;
    QMRArray<double> window;
    QMRArray<T> taps;
    uint32_t fftSize = 0;
    uint32_t numBins = 0;
    std::unique_ptr<QMRFIRDesigner> designer;
    QMRArray<T> oldWeights;
    uint32_t blockSize = 0;
    JobStage stage = JobStage::none;
    uint32_t loadNext = 0;
    uint32_t designSpreadSamples = 1;
    // The ready kernel already sits in the idle engine.
    bool idleLoaded = false;
    bool flatOnly = false;
    // The curve asked for last, still to be read into curve; null once read.
    const CurveSource* pendingSource = nullptr;
    // The engine whose kernel is still going in, from kernel->taps, and the
    // partitions it has so far.
    QMRPartitionedConvolver<T>* lazyEngine = nullptr;
    uint32_t lazyLoaded = 0;
    // curve holds the curve designed last (not so after a scaled design).
    bool curveHeld = true;
    // The shape whose cepstrum the designer keeps, and its largest value;
    // the shape of the curve designed last, when it had one.
    typename CurveSource::Shape keptShape, lastShape;
    double keptLargest = 0.0;
    bool lastDescribed = false;
    // A first design owed by an early one: its ratio and the engine that
    // holds the early taps.
    bool earlyPending = false;
    double earlyRatio = 0.0;
    QMRPartitionedConvolver<T>* earlyEngine = nullptr;
    // Before any block, a design of at least steppedEarlyMinimum taps is
    // not made whole (more than a short block's worth of work): its first
    // transform runs at once and gives the first taps by the cepstrum
    // recursion, and the rest of it is owed to the next block (designOwed),
    // spread over the samples the early taps last (owedSpread), and replaces
    // them in the engine that runs them (jobReplacesActive).
    static constexpr uint32_t steppedEarlyMinimum = 16384;
    static constexpr uint32_t earlyBlocks = 8;
    bool designOwed = false;
    bool jobReplacesActive = false;
    uint32_t owedSpread = 1;

    // Design steps that load a kernel into an engine: one per 2048 taps, at
    // least one, each an equal share of the engine's partitions.
    uint32_t loadSteps() const noexcept { return fftSize / 2048 > 1 ? fftSize / 2048 : 1u; }

private:
    void requestDesign();
    // Runs the whole job (starting one if none runs) now.
    void design();
    void startJob() noexcept;
    // atOnce: the design part in one go (the fastest way when nothing is spread).
    void stepJob (bool atOnce = false);
    uint32_t jobSteps() const noexcept;
    // The pending source's curve as the kept one times a ratio, when it is.
    bool scalable (typename CurveSource::Shape& shape, double& ratio) const noexcept;
    // The pending source's request taken by a scaled design of shape: its
    // curve is not read.
    void takeScaledRequest (const typename CurveSource::Shape& shape) noexcept;
    // The design of the pending source's curve from the kept cepstrum, when
    // its shape is the kept one: begun, true.
    bool beginScaledDesign() noexcept;
    // Before any block, a scaled design made at once: only the taps the first
    // block reads, into the idle engine; the design itself is owed to the
    // start of the next block (true when so).
    bool beginEarlyDesign() noexcept;
    // The owed design, at once: its kernel goes into the engine block by block.
    void finishEarlyDesign() noexcept;
    // The first count taps of timeKernel, windowed, as the kernel, and its
    // first parts partitions in the idle engine, reset, ready to switch in.
    void loadEarlyTaps (uint32_t count, uint32_t parts) noexcept;
    // Before any block, a design just begun: the early taps into the idle
    // engine, the rest owed (true when so).
    bool beginSteppedEarlyDesign() noexcept;
    // The owed rest of a design, to be spread over the coming blocks.
    void beginOwedDesign() noexcept;
    void beginBlock (bool fadeIn, uint32_t n);
    // Before a block of n: the lazy engine's kernel as far as the block reads
    // it, and at least a share that completes it within half the spread.
    void loadLazily (uint32_t n) noexcept;
    // The idle engine back to silence, no longer loaded block by block.
    void resetIdleEngine() noexcept;
    // Loads that make up an engine's kernel: its partitions, the head with
    // the first (one, when the kernel is the head alone).
    static uint32_t loadUnits (const QMRPartitionedConvolver<T>& engine) noexcept
    {
        return std::max (engine.getNumPartitions(), 1u);
    }
    // Before kernel->taps change: an active engine still reads them, so it
    // takes the rest now; an idle one is reloaded anyway and needs none.
    void settleLazyLoad();
    QMRPartitionedConvolver<T>& activeEngine() noexcept { return engineAActive ? *engineA : *engineB; }
    QMRPartitionedConvolver<T>& idleEngine() noexcept { return engineAActive ? *engineB : *engineA; }
};

extern template class QMRFAMEQ<double, double>;
extern template class QMRFAMEQ<float, double>;
