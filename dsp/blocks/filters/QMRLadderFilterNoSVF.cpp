/*
 * Runs a peak section and then the ladder stages in place on each channel, with either fixed or
 * per-sample parameters. The result of beginBlock picks the path. Both paths end in endBlock,
 * which gets the whole processed buffer.
 */
#include "dsp/blocks/filters/QMRLadderFilterNoSVF.h"

#include <algorithm>

QMRLadderFilterNoSVF::~QMRLadderFilterNoSVF() = default;

void QMRLadderFilterNoSVF::setParameters (double freq, double gainDb, double slopeX)
{
    updateCommon (freq, gainDb, slopeX);
}

void QMRLadderFilterNoSVF::process (QMRAudioBuffer<double>& buffer, unsigned n)
{
    const unsigned channels = std::min (numChannels, buffer.numChannels);
    // On true one slope value serves the whole block, so each channel can run through in one go.
    if (beginBlock (n))
    {
        const double x = slope.output;
        for (unsigned c = 0; c < channels; ++c)
        {
            double* data = buffer.channels[c];
            runPeakBlock (stages[c], data, n);
            for (unsigned i = 0; i < n; ++i)
                data[i] = runStages (stages[c], data[i], x);
        }
    }
    else
    {
        const double* fb = cutoff.block.data();
        const double* db = drive.block.data();
        const double* sb = slope.block.data();
        for (unsigned i = 0; i < n; ++i)
        {
            // The parameters belong to all channels, so they are set once per sample before the
            // channel loop; this forces sample-by-sample order.
            setParameters (fb[i], db[i], sb[i]);
            for (unsigned c = 0; c < channels; ++c)
            {
                double v = runPeakSample (stages[c], buffer.channels[c][i]);
                buffer.channels[c][i] = runStages (stages[c], v, sb[i]);
            }
        }
    }
    endBlock (buffer, n);
}
