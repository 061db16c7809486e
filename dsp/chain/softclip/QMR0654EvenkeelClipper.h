#pragma once

#include "dsp/blocks/base/QMRAudioBaseM.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/filters/QMRBiquadM.h"
#include "dsp/blocks/delays/QMRCrossfaded.h"
#include "dsp/blocks/delays/QMRDelay.h"
#include "dsp/blocks/delays/QMREasingFloat.h"
#include "dsp/chain/softclip/QMR0654HilbertFilter.h"
#include "dsp/vector/QMRArray.h"

#include <cstdint>
#include <limits>
#include <unordered_set>
#include <utility>
#include <vector>

// A look-ahead soft clipper that works on gains: an analytic-signal
// envelope of the detector, channel linking, a program-dependent release
// and a 4 Hz smoother give a slow gain; the same soft knee on the slowly
// clipped detector gives a fast gain. Their product, raised to the amount
// and with the make-ups and an optional brickwall knee, is multiplied into
// the caller's gain block, which is delayed to line up with the audio.
class QMR0654EvenkeelClipper : public QMRAudioBaseM
{
public:
    using State = std::pair<double, bool>;

    // How the channels' envelopes are linked before the release.
    enum class LinkMode : int
    {
        independent = 0, // each channel on its own
        ratio = 1, // quieter channels raised towards the loudest, fully from 12 dB down
        maximum = 2 // the loudest envelope, blended per group by its weight
    };

    QMR0654EvenkeelClipper (const QMRAudioParams& params, unsigned factor);
    ~QMR0654EvenkeelClipper() override;

    void reset() override;

    // Returns the release time in seconds.
    double setDrive (double x, bool matchLevel);
    void setReleaseCurve (double x);
    void updateState();
    void setLinkGroupA (std::vector<int> channels);
    void setLinkGroupB (std::vector<int> channels);
    void setMakeUp2Db (double db) { makeUp2.setTarget (db); }

    // detector and audio are read, gain is multiplied in place; audio must
    // already be delayed by the total latency. With unityGainIn the gain
    // block is taken as all ones, neither read nor delayed, and overwritten.
    void process (const QMRAudioBuffer<double>& detector, const QMRAudioBuffer<double>& audio,
                  QMRAudioBuffer<double>& gain, unsigned n);

    uint32_t getTotalLatency() const noexcept { return totalLatency; }
    uint32_t getKernelLength() const noexcept { return kernelLength; }
    double getCeiling() const noexcept { return ceiling; }
    double getReleaseTime() const noexcept { return releaseTime; }
    double getReleaseMultiplier() const noexcept { return releaseMultiplier; }

    // The soft knee start of a drive.
    static double kneeStart (double drive) noexcept;
    // exp (-x) for x >= 0, the release's coefficient. Any thread.
    static double decay (double x) noexcept;
    // out = x ^ 0.98 for 0 < x < 1, the soft knee's power, as exp (0.98 ln x)
    // through the cheaper vector log; out may be x. Any thread.
    static void kneePowerOf (const double* x, double* out, unsigned n) noexcept;
    // The exponent of the release's coefficient for ratio = s / v:
    // max (20 log10 ratio x rateScale, 0.01) x rateToExponent, as ln ratio
    // times the scales' product. Any thread.
    static double releaseExponent (double ratio, double rateScale, double rateToExponent) noexcept;
    // ln x as the release takes it (inline, by a table). Any thread.
    static double releaseLn (double x) noexcept;
    // out = x ^ y for x > 0 as exp (y ln x), through the vector log and exp;
    // out may be x but not y. Any thread.
    static void raisePositive (const double* x, const double* y, double* out, unsigned n) noexcept;

    uint32_t factor;
    double ceiling;
    uint32_t kernelLength;
    uint32_t lookAhead;
    std::unordered_set<int> groupA;
    std::unordered_set<int> groupB;
    double groupAWeight = 1.0;
    double groupBWeight = 1.0;
    LinkMode linkMode = LinkMode::ratio;
    double releaseTime = 0.05;
    double releaseMultiplier = 1.0;
    QMRAudioBuffer<double> totalGain, brickwallGain, slowGain, scratch, envelope, linkMaximum, linkRatio;
    // Views into the delay rings (no storage of their own).
    QMRAudioBuffer<double> delayedDetector, delayedGain;
    QMRArray<double> groupAMaximum;
    QMRArray<double> groupBMaximum;
    // kneeStart of the last steady drive.
    double kneeDrive = std::numeric_limits<double>::quiet_NaN();
    double kneeAtDrive = 0.0;
    double amount = 1.0;
    bool brickwall = true;
    bool enabled = false;
    bool unityGainIn = false;
    QMRCrossfaded<double, State> stateFader;
    QMRAudioBuffer<double> detectorCopy;
    QMRDelay<double> detectorDelay;
    QMRDelay<double> gainDelay;
    QMR0654HilbertFilter hilbert;
    std::vector<double> releaseState;
    QMRBiquadM<double> envelopeSmoother;
    QMREasingFloat<double> drive;
    QMREasingFloat<double> preGain;
    QMREasingFloat<double> makeUp1;
    QMREasingFloat<double> makeUp2;
    QMREasingFloat<double> exponent;
    QMREasingFloat<double> exponentAmount;
    bool oversampled;
    uint32_t internalFactor = 1;
    uint32_t totalLatency;

private:
    // steadyGain's scratch: |x| / ceiling and the packed knee bases.
    QMRArray<double> kneeInput, kneeBases;

    void computeGain (const QMRAudioBuffer<double>& source, QMRAudioBuffer<double>& out, unsigned m, unsigned n);
    void steadyGain (const double* x, double* g, unsigned m, double d, double b);
    void computeBrickwall (const QMRAudioBuffer<double>& audio, const QMRAudioBuffer<double>& gain, unsigned n);
    // Channel linking by the link mode, in place on the envelope.
    void link (unsigned n);
    bool inGroupA (uint32_t c) const { return ! groupA.empty() && groupA.count (static_cast<int> (c)) != 0; }
    bool inGroupB (uint32_t c) const { return ! groupB.empty() && groupB.count (static_cast<int> (c)) != 0; }

    // The maximum link: without groups every channel takes the loudest envelope; with them
    // the maxima of the ungrouped channels and of each group, each group's blended with the
    // ungrouped one by its weight, and the envelopes pulled towards the result.
    void linkByMaximum (unsigned n);
    void shareLoudest (double* loudest, unsigned n);
    void findGroupMaxima (double* others, unsigned n);
    void blendGroupMaxima (double* others, unsigned n);
    void pullTowardsMaximum (const double* others, unsigned n);

    // The ratio link: the loudest of the weighted envelopes, then each channel's envelope
    // raised by its ratio to it.
    void linkByRatio (unsigned n);
    void findWeightedLoudest (double* loudest, unsigned n);
    void raiseByRatio (uint32_t c, const double* loudest, unsigned n);
    // The ratio link of two channels without groups, loudest their maximum.
    void linkPair (const double* loudest, unsigned n);
    void release (unsigned n);
    void raise (const double* in, double x, double* out, unsigned n) const;
};
