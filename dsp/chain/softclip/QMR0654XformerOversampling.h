#pragma once

#include "dsp/blocks/base/QMRAudioBaseM.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/delays/QMRCrossfaded.h"
#include "dsp/vector/QMRArray.h"

#include <array>
#include <cstdint>
#include <limits>

// The values of one transformer curve.
struct QMR0654XFadeData
{
    double bypass = 0.0;
    double level1 = 0.0;
    double gain1Db = 0.0;
    double offset1 = 0.0;
    double level2 = 0.0;
    double gain2Db = 0.0;
    double offset2 = 0.0;
    double drive = 1.0;

    bool operator== (const QMR0654XFadeData& o) const noexcept
    {
        return bypass == o.bypass && level1 == o.level1 && gain1Db == o.gain1Db && offset1 == o.offset1
            && level2 == o.level2 && gain2Db == o.gain2Db && offset2 == o.offset2 && drive == o.drive;
    }
    bool operator!= (const QMR0654XFadeData& o) const noexcept { return ! (*this == o); }

    // The curves of the four modes.
    static const std::array<QMR0654XFadeData, 4>& modes() noexcept;
};

// The transformer saturation: the detector through a static curve of two
// offset arctangents, written as a gain (output over input). Mode changes
// crossfade between the gains of the old and the new curve. Runs at the
// host rate; an oversampled build is not provided.
class QMR0654XformerOversampling : public QMRAudioBaseM
{
public:
    // The owner lends two scratch arrays of at least the block size.
    QMR0654XformerOversampling (const QMRAudioParams& params, bool oversampled, QMRArray<double>& scratchA,
                                QMRArray<double>& scratchB);
    ~QMR0654XformerOversampling() override;

    void reset() override;

    // J's first n samples per channel from the detector I.
    void process (const QMRAudioBuffer<double>& detector, QMRAudioBuffer<double>& gain, unsigned n);

    // The curve gain of one state over n samples.
    void curveGain (const QMR0654XFadeData& state, const double* x, double* out, unsigned n);
    // The transfer curve y(x) of one state.
    static double transfer (const QMR0654XFadeData& state, double x) noexcept;

    uint32_t getLatency() const noexcept { return 0; }

    bool oversampled = false;
    uint32_t factor = 1;
    QMRCrossfaded<double, QMR0654XFadeData> stateFader;
    QMRAudioBuffer<double> gainBlock;
    QMRAudioBuffer<double> newGainBlock;

private:
    // One arctangent term's constants, kept while its curve stays.
    struct TermConstants
    {
        double level = std::numeric_limits<double>::quiet_NaN();
        double gainDb = 0.0;
        double offset = 0.0;
        double k = 0.0;
        double restPoint = 0.0;
        double gain = 1.0;
    };
    const TermConstants& termConstants (int term, double level, double gainDb, double offset) noexcept;

    QMRArray<double>& scratchA;
    QMRArray<double>& scratchB;
    // Two per term: a crossfade holds two curves.
    std::array<TermConstants, 4> terms;
    std::array<int, 2> nextTerm {};
};
