#pragma once

#include "dsp/blocks/metering/AtomicFIFODataStore.h"
#include "dsp/blocks/metering/DataStore.h"
#include "dsp/blocks/metering/MeterData.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

// Meter identifiers of the product.
enum MeterId
{
    inputMeterId = 0,
    optoGainReductionMeterId = 1,
    clipperGainReductionMeterId = 2,
    tapeGainReductionMeterId = 3,
    outputMeterId = 4,
    sidebarMeterId = 5,
    softClipMeterId = 6
};

// The road of meter data from the audio thread to the render thread: per
// (meter id, sub-channel) key a ring of pre-built records that the audio
// thread fills and the render thread drains into the key's listeners.
//
// The audio side takes no lock and allocates nothing. A store replaced by a
// registration is retired and freed only once no push can still hold it:
// every push announces itself in a counter before it loads the store.
class MeterMessaging
{
public:
    static constexpr uint32_t numSubChannels = 20;

    struct MeterKey
    {
        int32_t meterId = 0;
        int32_t subIndex = 0;
        bool operator== (const MeterKey& other) const noexcept
        {
            return meterId == other.meterId && subIndex == other.subIndex;
        }
    };

    struct MeterKeyHash
    {
        size_t operator() (const MeterKey& key) const noexcept
        {
            return std::hash<uint64_t>() ((static_cast<uint64_t> (static_cast<uint32_t> (key.meterId)) << 32)
                                          | static_cast<uint32_t> (key.subIndex));
        }
    };

    using Listener = std::function<void (const MeterData&)>;

    struct ListenerFlags
    {
        std::array<std::atomic<uint8_t>, numSubChannels> flags {};
        uint32_t count = numSubChannels;
    };

    explicit MeterMessaging (uint32_t numMeters = 0, uint32_t ringDepth = 46);
    virtual ~MeterMessaging();

    MeterMessaging (const MeterMessaging&) = delete;
    MeterMessaging& operator= (const MeterMessaging&) = delete;

    uint32_t getNumMeters() const noexcept { return numMeters; }
    uint32_t getRingDepth() const noexcept { return ringDepth; }
    bool isKey (MeterKey key) const noexcept;

    // Writer side (audio thread). All return whether a record was pushed.
    bool pushValue (int meterId, const float& value) noexcept;
    template <typename T>
    bool pushBlock (int meterId, int subIndex, const QMRAudioBuffer<T>& block, unsigned n) noexcept;
    bool pushArray (int meterId, int subIndex, const float* values, uint32_t count) noexcept;
    // Fills the key's next record of type T in place; false when the hub is
    // disabled, nobody listens, the store holds another type or it is full.
    template <typename T, typename Fill>
    bool push (MeterKey key, Fill&& fill) noexcept;

    // Reader side (render thread).
    void clearListeners();
    // Registers a listener and gives the key a new store of ringDepth
    // records built from recordArgs.
    template <typename T, typename... Args>
    void addListener (MeterKey key, Listener listener, const Args&... recordArgs);
    void enable() noexcept { disabled.store (false); }
    // Delivers waiting records to the listeners (only the newest per key
    // after an overflow). A listener that throws is caught and counted; the
    // drain goes on. Returns the number of listener calls that threw.
    uint32_t processMessages();
    // Stores replaced but not yet freed.
    size_t getNumRetiredStores() const;
    bool hasStore (MeterKey key) const;
    // Records pushed so far (any thread): a reader that sees it unchanged has nothing new.
    uint32_t getPushCount() const noexcept { return pushCount.load (std::memory_order_acquire); }

    std::atomic<bool> overflowed { false };
    std::atomic<bool> hasListeners { false };
    std::atomic<bool> disabled { true };

private:
    size_t slotOf (MeterKey key) const noexcept
    {
        return static_cast<size_t> (key.meterId) * numSubChannels + static_cast<size_t> (key.subIndex);
    }
    void installStore (MeterKey key, std::unique_ptr<DataStore> store);
    void freeRetiredIfQuiet();

    std::unordered_map<MeterKey, std::unique_ptr<DataStore>, MeterKeyHash> stores;
    std::unordered_multimap<MeterKey, Listener, MeterKeyHash> listeners;
    std::vector<ListenerFlags> listenerFlags;
    uint32_t ringDepth;
    uint32_t numMeters;
    mutable std::mutex mutex;

    // What the audio thread reads: one store pointer per key, and the number
    // of pushes under way.
    std::unique_ptr<std::atomic<DataStore*>[]> liveStores;
    std::atomic<uint32_t> pushesInFlight { 0 };
    std::atomic<uint32_t> pushCount { 0 };
    std::vector<std::unique_ptr<DataStore>> retired;
};

template <typename T, typename Fill>
bool MeterMessaging::push (MeterKey key, Fill&& fill) noexcept
{
    if (disabled.load (std::memory_order_acquire) || ! isKey (key))
        return false;
    if (listenerFlags[static_cast<size_t> (key.meterId)].flags[static_cast<size_t> (key.subIndex)].load (
            std::memory_order_acquire)
        == 0)
        return false;

    pushesInFlight.fetch_add (1, std::memory_order_seq_cst);
    bool pushed = false;
    DataStore* store = liveStores[slotOf (key)].load (std::memory_order_seq_cst);
    if (store != nullptr && store->recordType() == AtomicFIFODataStore<T>::typeKey())
    {
        auto* fifo = static_cast<AtomicFIFODataStore<T>*> (store);
        if (T* record = fifo->beginWrite())
        {
            fill (*record);
            fifo->commitWrite();
            pushCount.fetch_add (1, std::memory_order_release);
            pushed = true;
        }
        else
            overflowed.exchange (true);
    }
    pushesInFlight.fetch_sub (1, std::memory_order_release);
    return pushed;
}

template <typename T>
bool MeterMessaging::pushBlock (int meterId, int subIndex, const QMRAudioBuffer<T>& block, unsigned n) noexcept
{
    return push<SharedMeterTypes::QMRAudioBufferMeter<T>> (
        { meterId, subIndex }, [&] (SharedMeterTypes::QMRAudioBufferMeter<T>& record) {
            const auto count = std::min<uint32_t> (n, record.buffer.numSamples);
            record.numSamples = count;
            record.buffer.copyFrom (block, count);
        });
}

template <typename T, typename... Args>
void MeterMessaging::addListener (MeterKey key, Listener listener, const Args&... recordArgs)
{
    if (! isKey (key))
        return;
    auto store = std::make_unique<AtomicFIFODataStore<T>> (ringDepth, recordArgs...);
    std::lock_guard<std::mutex> lock (mutex);
    listeners.emplace (key, std::move (listener));
    installStore (key, std::move (store));
    listenerFlags[static_cast<size_t> (key.meterId)].flags[static_cast<size_t> (key.subIndex)].store (1);
    hasListeners.store (true);
}
