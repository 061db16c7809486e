#pragma once

#include "dsp/blocks/metering/MeterMessaging.h"
#include "ui/sketch/meters/TKSketchAudioParams.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

// Which meter key feeds which element: per key the record type of its ring
// and the record's construction arguments. Registration runs on the render
// thread, while the hub is disabled or no push can hold the replaced ring.
class QMRMeterRegistration
{
public:
    enum class Record
    {
        point, // SharedMeterTypes::DataPoint<float>
        array, // SharedMeterTypes::DataArray<float>
        floatBlock, // SharedMeterTypes::QMRAudioBufferMeter<float>
        doubleBlock, // SharedMeterTypes::QMRAudioBufferMeter<double>
    };

    struct Key
    {
        MeterMessaging::MeterKey key;
        Record record;
        int32_t channels; // blocks: 0 for the output channel count
        uint32_t values; // arrays: values per record
    };

    // The keys of the product's seven meters.
    static const std::array<Key, 8>& keys() noexcept;
    // A key not in the table throws std::out_of_range.
    static const Key& find (MeterMessaging::MeterKey key);

    // Registers listener for key with a new ring of the key's records; blocks
    // hold the processing block size per channel. Throws std::out_of_range
    // for an unknown key, std::invalid_argument when a block ring would have
    // no channel or no sample.
    static void addListener (MeterMessaging& hub, MeterMessaging::MeterKey key, MeterMessaging::Listener listener,
                             const TKSketchAudioParams& params);

    // The listener is handler called on element; the hub keeps the element
    // alive until its listeners are cleared. A handler's result is dropped.
    template <typename Element, typename Result>
    static void addListener (MeterMessaging& hub, MeterMessaging::MeterKey key, const std::shared_ptr<Element>& element,
                             Result (Element::*handler) (const MeterData&), const TKSketchAudioParams& params)
    {
        addListener (hub, key, std::bind (handler, element, std::placeholders::_1), params);
    }
};
