/*
 * Matches each meter key to the kind of record its ring holds and registers listeners on the hub
 * to suit. addListener looks the key up with find, which scans the table from keys, and picks the
 * hub's template instance from the row it gets, so callers never name a record type themselves.
 */
#include "ui/sketch/meters/QMRMeterRegistration.h"

#include <stdexcept>

const std::array<QMRMeterRegistration::Key, 8>& QMRMeterRegistration::keys() noexcept
{
    // softClipMeterId has two rows, told apart by the second key field: one for blocks of two
    // channels, one for arrays of two values.
    static const std::array<Key, 8> table { {
        { { inputMeterId, 0 }, Record::doubleBlock, 0, 0 },
        { { optoGainReductionMeterId, 0 }, Record::point, 0, 0 },
        { { clipperGainReductionMeterId, 0 }, Record::point, 0, 0 },
        { { tapeGainReductionMeterId, 0 }, Record::point, 0, 0 },
        { { outputMeterId, 0 }, Record::doubleBlock, 0, 0 },
        { { sidebarMeterId, 0 }, Record::floatBlock, 0, 0 },
        { { softClipMeterId, 0 }, Record::floatBlock, 2, 0 },
        { { softClipMeterId, 1 }, Record::array, 0, 2 },
    } };
    return table;
}

const QMRMeterRegistration::Key& QMRMeterRegistration::find (MeterMessaging::MeterKey key)
{
    for (const auto& row : keys())
        if (row.key == key)
            return row;
    throw std::out_of_range ("QMRMeterRegistration: no meter feeds this key");
}

void QMRMeterRegistration::addListener (MeterMessaging& hub, MeterMessaging::MeterKey key,
                                        MeterMessaging::Listener listener, const TKSketchAudioParams& params)
{
    using namespace SharedMeterTypes;
    const Key& row = find (key);
    if (row.record == Record::point)
    {
        hub.addListener<DataPoint<float>> (key, std::move (listener));
        return;
    }
    if (row.record == Record::array)
    {
        hub.addListener<DataArray<float>> (key, std::move (listener), row.values);
        return;
    }
    // A 0 in the row follows the output: with one output channel the input meter gets 1, while the
    // soft clip blocks stay at 2.
    const int32_t channels = row.channels != 0 ? row.channels : params.outputChannels;
    // Tested before the casts below, where -1 would turn into 4294967295.
    if (channels <= 0 || params.processingBlockSize <= 0)
        throw std::invalid_argument ("QMRMeterRegistration: a block ring needs channels and samples");
    const auto c = static_cast<uint32_t> (channels);
    const auto n = static_cast<uint32_t> (params.processingBlockSize);
    if (row.record == Record::floatBlock)
        hub.addListener<QMRAudioBufferMeter<float>> (key, std::move (listener), c, n);
    else
        hub.addListener<QMRAudioBufferMeter<double>> (key, std::move (listener), c, n);
}
