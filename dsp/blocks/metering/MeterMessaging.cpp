/*
 * Carries meter records from a pushing thread to listeners through one ring per key. The map
 * stores owns the rings, while liveStores holds the bare pointers that push loads without a lock.
 * Registration swaps a ring in both places, and processMessages later drains the rings under the
 * mutex. Replaced rings wait in retired until no push is in flight.
 */
#include "dsp/blocks/metering/MeterMessaging.h"

#include <algorithm>

MeterMessaging::MeterMessaging (uint32_t meters, uint32_t depth)
    : listenerFlags (meters),
      ringDepth (depth),
      numMeters (meters),
      liveStores (new std::atomic<DataStore*>[static_cast<size_t> (meters) * numSubChannels])
{
    stores.reserve (static_cast<size_t> (meters) * numSubChannels);
    for (uint32_t id = 0; id < meters; ++id)
        for (uint32_t sub = 0; sub < numSubChannels; ++sub)
        {
            const MeterKey key { static_cast<int32_t> (id), static_cast<int32_t> (sub) };
            stores.emplace (key, nullptr);
            // The array's atomics come from a plain new[], so each slot is set to null before a
            // push can load it.
            liveStores[slotOf (key)].store (nullptr);
        }
}

MeterMessaging::~MeterMessaging()
{
    std::lock_guard<std::mutex> lock (mutex);
    hasListeners.store (false);
    disabled.store (true);
}

// Guards the indexing in slotOf and listenerFlags; the sign is tested before the casts, which
// would turn -1 into a huge index.
bool MeterMessaging::isKey (MeterKey key) const noexcept
{
    return key.meterId >= 0 && static_cast<uint32_t> (key.meterId) < numMeters && key.subIndex >= 0
        && static_cast<uint32_t> (key.subIndex) < numSubChannels;
}

bool MeterMessaging::pushValue (int meterId, const float& value) noexcept
{
    return push<SharedMeterTypes::DataPoint<float>> ({ meterId, 0 },
                                                     [&] (SharedMeterTypes::DataPoint<float>& r) { r.value = value; });
}

bool MeterMessaging::pushArray (int meterId, int subIndex, const float* values, uint32_t count) noexcept
{
    return push<SharedMeterTypes::DataArray<float>> ({ meterId, subIndex },
                                                     [&] (SharedMeterTypes::DataArray<float>& r) {
                                                         // Surplus values are dropped: 12 values for a
                                                         // capacity of 8 store the first 8.
                                                         r.count = std::min (count, r.capacity);
                                                         std::copy (values, values + r.count, r.data.data());
                                                     });
}

// Call with the mutex held. The live pointer is exchanged before the old store is retired, so no
// new push can pick up a store that is waiting to be freed. Records still unread in the old store
// are not delivered.
void MeterMessaging::installStore (MeterKey key, std::unique_ptr<DataStore> store)
{
    auto& owned = stores[key];
    liveStores[slotOf (key)].exchange (store.get(), std::memory_order_seq_cst);
    if (owned != nullptr)
        retired.push_back (std::move (owned));
    owned = std::move (store);
    freeRetiredIfQuiet();
}

void MeterMessaging::freeRetiredIfQuiet()
{
    // A push that could hold a retired store announced itself before it
    // loaded the pointer, which happened before the exchange that retired
    // it; with no push in flight now, none can.
    if (! retired.empty() && pushesInFlight.load (std::memory_order_seq_cst) == 0)
        retired.clear();
}

// The stores stay installed, but pushes are refused until a listener is added and enable is
// called.
void MeterMessaging::clearListeners()
{
    std::lock_guard<std::mutex> lock (mutex);
    for (auto& entry : listenerFlags)
        for (auto& flag : entry.flags)
            flag.exchange (0);
    if (! listeners.empty())
        listeners.clear();
    hasListeners.store (false);
    disabled.store (true);
    freeRetiredIfQuiet();
}

// Listeners run with the mutex held, so they must not call back into methods that lock it, such as
// addListener or hasStore.
uint32_t MeterMessaging::processMessages()
{
    uint32_t failures = 0;
    std::lock_guard<std::mutex> lock (mutex);
    freeRetiredIfQuiet();
    if (! hasListeners.load())
        return 0;
    // One flag serves all keys: a single full ring makes this whole drain deliver only the newest
    // records.
    const bool o = overflowed.load();
    for (auto& [key, store] : stores)
    {
        if (store == nullptr)
            continue;
        const auto range = listeners.equal_range (key);
        if (range.first == range.second)
            continue;
        // The count is taken once, so a writer that keeps pushing cannot hold the loop on this
        // key.
        uint32_t n = store->numAvailable();
        while (n > 0 && ! store->isEmpty())
        {
            // After an overflow with 45 records waiting, 44 are skipped and the last is delivered.
            if (! o || n == 1)
            {
                const MeterData& record = store->readPtr();
                for (auto it = range.first; it != range.second; ++it)
                {
                    try
                    {
                        it->second (record);
                    }
                    catch (...)
                    {
                        ++failures;
                    }
                }
            }
            // Only after the listeners return, since the writer may refill the record from here
            // on. Listeners must not keep the reference.
            store->advanceRead();
            --n;
        }
    }
    if (o)
        overflowed.exchange (false);
    return failures;
}

size_t MeterMessaging::getNumRetiredStores() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return retired.size();
}

bool MeterMessaging::hasStore (MeterKey key) const
{
    std::lock_guard<std::mutex> lock (mutex);
    const auto it = stores.find (key);
    return it != stores.end() && it->second != nullptr;
}
