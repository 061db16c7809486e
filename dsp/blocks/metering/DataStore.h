#pragma once

#include "dsp/blocks/metering/MeterData.h"

#include <cstdint>

// The reader's view of one ring of meter records.
class DataStore
{
public:
    virtual ~DataStore() = default;
    virtual bool isEmpty() const noexcept = 0;
    virtual const MeterData& readPtr() const noexcept = 0;
    virtual void advanceRead() noexcept = 0;
    virtual uint32_t numAvailable() const noexcept = 0;

    // Identifies the record type, so that a writer never fills a record of
    // another type.
    virtual const void* recordType() const noexcept = 0;
};
