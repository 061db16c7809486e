#pragma once

#include <cstdint>
#include <memory>

class QMRResetter;

// The construction record of every block; copies share the resetter.
struct QMRAudioParams
{
    QMRAudioParams (uint32_t numChannels, uint32_t blockSize, double sampleRate,
                    std::shared_ptr<QMRResetter> resetter = nullptr);
    QMRAudioParams (uint32_t blockSize, double sampleRate, std::shared_ptr<QMRResetter> resetter = nullptr);

    uint32_t blockSize = 0;
    double sampleRate = 0.0;
    std::shared_ptr<QMRResetter> resetter;
    uint32_t numChannels = 0;
};
