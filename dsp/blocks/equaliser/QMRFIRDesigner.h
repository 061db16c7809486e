#pragma once

#include "dsp/blocks/equaliser/QMRSteppedRealFFT.h"
#include "dsp/vector/QMRArray.h"

#include <cstdint>
#include <memory>

// Turns a magnitude response in dB on an FFT bin grid into a minimum-phase
// impulse response (real cepstrum, folded). All work space is allocated at
// construction; a design allocates nothing.
//
// Every step up to the folded cepstrum's spectrum is linear in the curve, so
// a curve that is a kept one times a ratio has that spectrum times the ratio:
// its design starts at the spectrum stage and skips two of the three
// transforms.
class QMRFIRDesigner
{
public:
    // The length is raised to the next power of two (at least 2); with
    // keepsShapes the room to keep one curve's spectrum for scaled designs.
    QMRFIRDesigner (unsigned requestedLength, bool linearPhase = false, bool keepsShapes = false);

    // dB values for bins 0 .. getNumBins() - 1 (bin k at k / N of the sample
    // rate) go into getInput() before each design; the whole array is work
    // space afterwards.
    double* getInput() noexcept { return input.data(); }
    unsigned getFFTLength() const noexcept { return fftLength; }
    unsigned getNumBins() const noexcept { return numBins; }

    // Writes N taps.
    void design (double* out);

    // The same design in steps of bounded cost, for callers that spread it
    // over several audio blocks: beginDesign() once the input is written,
    // then designStep (out) until it returns true (out then holds the taps).
    // Nothing else may touch the input while the steps run. With keep (and
    // room for it), the design's folded spectrum is kept for scaled designs
    // once its transforms are done.
    void beginDesign (bool keep = false);
    // The design of the kept curve times ratio, in the same steps from the
    // spectrum stage on; false, and nothing begun, when no curve is kept.
    bool beginScaledDesign (double ratio);
    bool hasKeptShape() const noexcept { return shapeKept; }
    // The first count taps of the kept curve's design times ratio (count up
    // to maxEarlyTaps), straight from its cepstrum by the minimum-phase
    // recursion: O(count^2), without a transform. They differ from the
    // design's by its time aliasing, the kernel's tail beyond N taps.
    bool earlyTaps (double ratio, double* out, uint32_t count) noexcept;
    static constexpr uint32_t maxEarlyTaps = 1024;
    // Right after beginDesign(): its first transform at once, and from that
    // cepstrum the first count taps (up to maxEarlyTaps) as earlyTaps makes
    // them; the design then goes on in steps. False, and nothing done, when
    // no design was just begun or the designer keeps no shapes.
    bool earlyTapsOfDesign (double* out, uint32_t count) noexcept;
    bool designStep (double* out) { return advance (out, false); }
    // The same design in fewer, larger steps: each transform whole (the
    // fastest way to run one), the spectrum in the same chunks.
    bool designWholeStep (double* out) { return advance (out, true); }
    uint32_t getNumWholeSteps() const noexcept;
    // The rest of a design begun with beginDesign(), at once.
    void finishDesign (double* out)
    {
        while (! advance (out, true))
        {
        }
    }
    // Steps of one design.
    uint32_t getNumSteps() const noexcept;

    // Bins turned back into a spectrum per step.
    static constexpr uint32_t binsPerStep = 1024;

private:
    enum class Stage : uint8_t
    {
        cepstrum,
        fold,
        spectrum,
        impulse,
        done
    };

    // One step, or with atOnce each transform whole.
    bool advance (double* out, bool atOnce);
    void designLinearPhase (double* out);
    void beginCepstrum();
    void beginFold();
    void spectrumChunk (uint32_t first, uint32_t end);
    // h[0] = exp (first c[0]), then h[n] by the minimum-phase recursion with
    // the cepstrum's later values times ratio.
    void tapsFromCepstrum (const double* c, double first, double ratio, double* out, uint32_t count) noexcept;

    bool linearPhase;
    uint32_t fftLength;
    uint32_t numBins;
    // Spectra are numBins values each; foldedRe also holds the N-point cepstrum.
    QMRArray<double> input;
    QMRArray<double> imaginary;
    QMRArray<double> foldedRe;
    QMRArray<double> foldedIm;
    // The spectra are real and even, so real transforms do the work of
    // complex ones at half the cost; long ones run in steps.
    std::unique_ptr<QMRSteppedRealFFT> transform;
    Stage stage = Stage::done;
    uint32_t chunkIndex = 0;
    // The kept curve's folded spectrum (A, then B in the packed layout), and
    // the ratio of a scaled design under way (0: none).
    QMRArray<double> shapeA, shapeB;
    // Its folded cepstrum's first maxEarlyTaps values.
    QMRArray<double> shapeCepstrum;
    // Work space of the early taps (with keepsShapes): the weights k c[k] and
    // the taps reversed.
    QMRArray<double> earlyWeights, earlyReversed;
    bool keepShape = false;
    bool shapeKept = false;
    double scaledRatio = 0.0;
};
