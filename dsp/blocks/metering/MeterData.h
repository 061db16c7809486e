#pragma once

#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/vector/QMRArray.h"

#include <cstdint>

// Base of every meter payload.
struct MeterData
{
    virtual ~MeterData() = default;
};

namespace SharedMeterTypes
{
// One number per push.
template <typename T>
struct DataPoint : MeterData
{
    T value {};
};

// Up to capacity numbers, count of them valid.
template <typename T>
struct DataArray : MeterData
{
    explicit DataArray (uint32_t size) : capacity (size), data (size) {}
    uint32_t capacity = 0;
    QMRArray<T> data;
    uint32_t count = 0;
};

// A block of audio with numSamples valid samples per channel.
template <typename T>
struct QMRAudioBufferMeter : MeterData
{
    QMRAudioBufferMeter (uint32_t channels, uint32_t blockSize) : buffer (channels) { buffer.setSize (blockSize); }
    QMRAudioBuffer<T> buffer;
    uint32_t numSamples = 0;
};
} // namespace SharedMeterTypes
