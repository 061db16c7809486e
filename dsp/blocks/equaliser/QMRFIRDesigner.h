#pragma once

#include "dsp/blocks/equaliser/QMRSteppedRealFFT.h"
#include "dsp/vector/QMRArray.h"

#include <cstdint>
#include <memory>

// Turns a magnitude response in dB on an FFT bin grid into a minimum-phase
// impulse response (real cepstrum, folded). All work space is allocated at
// construction; a design allocates nothing.
class QMRFIRDesigner
{
public:
    // The length is raised to the next power of two (at least 2).
    QMRFIRDesigner (unsigned requestedLength, bool linearPhase = false);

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
    // Nothing else may touch the input while the steps run.
    void beginDesign();
    bool designStep (double* out) { return advance (out, false); }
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
};
