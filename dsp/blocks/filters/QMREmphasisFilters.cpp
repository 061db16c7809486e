/*
 * Drives two emphasis and de-emphasis pairs from one set of controls. setParameters gives both
 * halves of a pair the same frequency and Q with opposite gains. For each block processEmphasis
 * has to run before processDeEmphasis, because the latter alone sets the bypass, once both halves
 * have seen the block.
 */
#include "dsp/blocks/filters/QMREmphasisFilters.h"

#include "dsp/blocks/filters/QMRAnalogModel.h"
#include "dsp/blocks/filters/QMRBiquadCoefficients.h"

#include <cmath>

QMREmphasisFilters::QMREmphasisFilters (unsigned blockSize, double sampleRate, unsigned numChannels, bool down,
                                        std::shared_ptr<QMRResetter> resetter)
    : downwards (down)
{
    // One millisecond in samples, less one: 47 at 48 kHz. A very low rate would give -1, hence the
    // floor at 0 below.
    const long interval = std::lround (sampleRate * 0.001) - 1;
    for (int key = 0; key < 2; ++key)
    {
        auto emphasis = std::make_unique<Filter> (1, numChannels, blockSize, sampleRate, resetter);
        auto deEmphasis = std::make_unique<Filter> (1, numChannels, blockSize, sampleRate, resetter);
        emphasis->setUpdateInterval (interval > 0 ? (int) interval : 0);
        deEmphasis->setUpdateInterval (interval > 0 ? (int) interval : 0);
        pairs.emplace (key, Pair (std::move (emphasis), std::move (deEmphasis)));
    }
}

void QMREmphasisFilters::setParameters (double freq, double gainDb, double amount)
{
    const double a = std::fabs (gainDb);
    const double e = analogCornerWarp (a);
    const double h = analogCornerFactor (a);
    const double t = downwards ? freq / h : freq * h;
    const double Q = analogCornerQ (e, gainDb);
    const double sign = gainDb > 0.0 ? 1.0 : (gainDb < 0.0 ? -1.0 : 0.0);
    const double Cp = analogPeakGain (a, freq, t, -4.0 * amount, downwards) * sign;

    auto& peak = pairs.at (0);
    peak.first->setFilter (freq, Cp, Q, 0.0, peaking);
    peak.second->setFilter (freq, -Cp, Q, 0.0, peaking);

    // The shelf sits half an octave from the corner t: for 1000 Hz, about 1414 Hz downwards and
    // 707 Hz otherwise.
    const double fs = downwards ? t * std::sqrt (2.0) : t / std::sqrt (2.0);
    const int shelfType = downwards ? lowShelf : highShelf;
    auto& shelf = pairs.at (1);
    shelf.first->setFilter (fs, 24.0 * amount, 0.5, 0.0, shelfType);
    shelf.second->setFilter (fs, -24.0 * amount, 0.5, 0.0, shelfType);

    flat = e == 0.0 && amount == 0.0;
    // Even a neutral setting wakes the filters, so that they can glide to it before
    // processDeEmphasis bypasses them again.
    bypassed = false;
}

void QMREmphasisFilters::processEmphasis (QMRAudioBuffer<double>& buffer, unsigned n)
{
    if (bypassed)
        return;
    for (auto& [key, pair] : pairs)
        pair.first->process (buffer, n);
}

void QMREmphasisFilters::processDeEmphasis (QMRAudioBuffer<double>& buffer, unsigned n)
{
    if (bypassed)
        return;
    bool modulating = false;
    for (auto& [key, pair] : pairs)
    {
        // Process first, then ask: the glide may end within this block.
        pair.second->process (buffer, n);
        modulating = modulating || pair.second->isModulating();
    }
    if (flat && ! modulating)
    {
        bypassed = true;
        reset();
    }
}

void QMREmphasisFilters::reset()
{
    for (auto& [key, pair] : pairs)
    {
        pair.first->reset();
        pair.second->reset();
    }
}
