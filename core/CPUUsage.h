#pragma once

#include "core/base/QMRChecked.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace juce
{

// Share of real time that a periodic piece of work takes, as the running
// mean (Welford's method) of all measurements since the last restart.
// The measuring thread calls begin and end; any thread reads the usage.
class CPUUsage
{
public:
    // Current time of a steady clock in nanoseconds.
    using Clock = std::function<std::int64_t()>;

    CPUUsage();
    explicit CPUUsage (Clock clock);

    // Measuring thread, before the work.
    void beginMeasurement() noexcept;
    // Measuring thread, after the work; numSamples at sampleRate is the real time the work stands for.
    void endMeasurement (unsigned numSamples, double sampleRate) noexcept;

    // Any thread: the mean in percent, invalid while there is none.
    QMRChecked<float> getUsage() const;

    // Written by the consumer: measuring wanted; -1 in mUsage restarts the statistics.
    std::atomic<bool> mEnabled { false };
    std::atomic<float> mUsage { -1.0f };

    static std::int64_t steadyNanoseconds() noexcept;

private:
    Clock mClock;
    bool mRunning = false;
    std::int64_t mStart = 0;
    std::int32_t mCount = 0;
    double mOldMean = 0.0, mNewMean = 0.0;
    double mOldSpread = 0.0, mNewSpread = 0.0;
};

} // namespace juce
