/*
 * Turns the clock time between a begin and an end call into a percentage of real time and folds it
 * into a running mean. A begin that finds measuring disabled leaves mRunning false, so its end
 * does nothing. A stored -1 makes the next enabled begin zero the count, and the first value after
 * that replaces the old mean.
 */
#include "core/CPUUsage.h"

#include <chrono>

namespace juce
{

CPUUsage::CPUUsage() : CPUUsage (&CPUUsage::steadyNanoseconds)
{
}

CPUUsage::CPUUsage (Clock clock) : mClock (std::move (clock))
{
}

std::int64_t CPUUsage::steadyNanoseconds() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CPUUsage::beginMeasurement() noexcept
{
    if (! mEnabled.load())
        return;

    if (mUsage.load() == -1.0f)
        mCount = 0;

    mStart = mClock();
    mRunning = true;
}

void CPUUsage::endMeasurement (unsigned numSamples, double sampleRate) noexcept
{
    if (! mRunning)
        return;

    const auto elapsed = mClock() - mStart;
    mRunning = false;

    if (numSamples == 0)
        return;

    // Example: 1,000,000 ns for 480 samples at 48000 Hz is 1 ms out of 10 ms, so x = 10.
    const double x = static_cast<double> (elapsed) * 1.0e-6 / static_cast<double> (numSamples) * sampleRate * 0.1;

    // The count wraps after 2^31 - 1 measurements, as a signed 32-bit count does.
    mCount = static_cast<std::int32_t> (static_cast<std::uint32_t> (mCount) + 1u);

    if (mCount == 1)
    {
        mNewMean = x;
        mNewSpread = 0.0;
    }
    else
    {
        mNewMean = mOldMean + (x - mOldMean) / static_cast<double> (mCount);
        mNewSpread = mOldSpread + (x - mOldMean) * (x - mNewMean);
    }

    mOldMean = mNewMean;
    mOldSpread = mNewSpread;

    mUsage.store (mCount > 0 ? static_cast<float> (mNewMean) : 0.0f);
}

QMRChecked<float> CPUUsage::getUsage() const
{
    const float u = mUsage.load();
    if (u >= 0.0f)
        return u;
    return {};
}

} // namespace juce
