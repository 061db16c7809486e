/*
 * Follows meter values from the writer to the listener. A push writes a record into the ring of
 * its key, and processMessages later hands what waits there to the listeners of that key and
 * returns how many listener calls threw. QMRMeterRegistration chooses the record type and size of
 * each ring from a table of keys. The order of calls matters throughout: add listeners, enable,
 * push, drain, and clear the listeners before anything they refer to is destroyed.
 */
#include "ui/sketch/meters/QMRMeterRegistration.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

using Point = SharedMeterTypes::DataPoint<float>;
using Ring = AtomicFIFODataStore<Point>;

// The count is the distance from the read to the write index, taken modulo the capacity: with 46
// slots, read 40 and write 3, it is 3 + 46 - 40 = 9. Depths 0 and 1 behave as two slots, so read 1
// and write 0 give one item.
TEST (MeterRing, IndicesWrapAndOneSlotStaysEmpty)
{
    struct Case
    {
        uint32_t depth;
        uint32_t read, write;
        uint32_t available;
    };
    for (const auto& c : { Case { 46, 0, 0, 0 }, Case { 46, 0, 45, 45 }, Case { 46, 40, 3, 9 }, Case { 46, 3, 40, 37 },
                           Case { 46, 45, 44, 45 }, Case { 46, 45, 0, 1 }, Case { 0, 1, 0, 1 }, Case { 1, 0, 1, 1 } })
    {
        Ring ring (c.depth);
        ring.readIndex.store (c.read);
        ring.writeIndex.store (c.write);
        EXPECT_EQ (ring.numAvailable(), c.available) << c.depth << " " << c.read << " " << c.write;
        EXPECT_EQ (ring.isEmpty(), c.available == 0);
    }

    Ring ring (46);
    ring.readIndex.store (45);
    ring.writeIndex.store (2);
    // Index 45 is the last slot, so the read index must wrap to 0 and not move on to 46. Of the
    // three waiting items, in slots 45, 0 and 1, two remain.
    ring.advanceRead();
    EXPECT_EQ (ring.readIndex.load(), 0u);
    EXPECT_EQ (ring.numAvailable(), 2u);
}

// Equal indices mean an empty ring, so one slot has to stay free to tell full from empty. A
// capacity of 1 could then hold nothing, which is why smaller depths are raised to 2.
TEST (MeterRing, HoldsOneItemLessThanItsCapacityAndAtLeastOne)
{
    struct Case
    {
        uint32_t depth, capacity;
    };
    for (const auto& c : { Case { 46, 46 }, Case { 2, 2 }, Case { 1, 2 }, Case { 0, 2 } })
    {
        Ring ring (c.depth);
        EXPECT_EQ (ring.capacity, c.capacity);
        EXPECT_EQ (ring.elements.size(), c.capacity);
        uint32_t written = 0;
        // beginWrite returns null once the ring is full, and that ends the loop. A slot counts as
        // written after commitWrite, so the two calls belong together.
        while (Point* slot = ring.beginWrite())
        {
            slot->value = static_cast<float> (written++);
            ring.commitWrite();
            // Stops the test if the ring never reports that it is full.
            ASSERT_LT (written, 100u);
        }
        EXPECT_EQ (written, c.capacity - 1) << c.depth;
        EXPECT_EQ (ring.numAvailable(), c.capacity - 1);
        // The refused write must not have touched the oldest record: the first value, 0, is still
        // at the read position.
        EXPECT_EQ (dynamic_cast<const Point&> (ring.readPtr()).value, 0.0f);
    }
}

namespace
{
// What the listeners saw, as "name:value" words per listener name. The
// order of keys is the hash map's; the order of one key's items is fixed.
struct Log
{
    // Sorted by name, so text() returns a fixed order whatever order the hub visits its keys in.
    std::map<std::string, std::string> byName;
    void add (const std::string& name, float value) { byName[name] += name + ":" + std::to_string (int (value)) + " "; }
    MeterMessaging::Listener listener (const std::string& name)
    {
        // The listener keeps a pointer to this log, so the log must outlive each drain that can
        // call it. The cast by reference throws if the record is no point.
        return [this, name] (const MeterData& d) { add (name, dynamic_cast<const Point&> (d).value); };
    }
    std::string text() const
    {
        std::string all;
        for (const auto& entry : byName)
            all += entry.second;
        return all;
    }
    void clear() { byName.clear(); }
};

// Pushes the values in order and expects the hub to take each one. A failed assertion ends this
// helper but not the test that called it.
void push (MeterMessaging& hub, int id, std::initializer_list<int> values)
{
    for (int v : values)
        ASSERT_TRUE (hub.pushValue (id, static_cast<float> (v))) << id << " " << v;
}
} // namespace

// Each case gets a fresh hub and log, and leaves items waiting for the one drain in the loop at
// the end. That drain's text and count of throwing calls are compared with the row, so a case that
// drains by itself clears the log first.
TEST (MeterDrain, DeliversWhatWaitsToTheListenersOfEachKey)
{
    struct Case
    {
        const char* label;
        std::function<void (MeterMessaging&, Log&)> run; // registers, pushes, may drain
        std::string seen; // after one more drain
        uint32_t throwing; // listener calls of that drain that threw
    };
    const Case cases[] = {
        { "oldest first, all that waits",
          [] (MeterMessaging& hub, Log& log) {
              hub.addListener<Point> ({ 1, 0 }, log.listener ("a"));
              hub.enable();
              push (hub, 1, { 1, 2, 3 });
          },
          "a:1 a:2 a:3 ", 0 },
        { "after an overflow only the newest of each store",
          [] (MeterMessaging& hub, Log& log) {
              hub.addListener<Point> ({ 1, 0 }, log.listener ("a"));
              hub.addListener<Point> ({ 3, 0 }, log.listener ("c"));
              hub.enable();
              push (hub, 1, { 1, 2, 3 });
              push (hub, 3, { 7 });
              // The flag is raised by hand although neither ring is full. It applies to the whole
              // hub: key 1 skips 1 and 2 and delivers 3, and key 3 delivers its single 7.
              hub.overflowed.store (true);
          },
          "a:3 c:7 ", 0 },
        { "a full store overflows; the next drain is normal again",
          [] (MeterMessaging& hub, Log& log) {
              hub.addListener<Point> ({ 2, 0 }, log.listener ("b"));
              hub.enable();
              // A ring of 46 slots holds 45 items, so these all fit and the next push is the first
              // to be refused.
              for (int i = 0; i < 45; ++i)
                  push (hub, 2, { i });
              EXPECT_FALSE (hub.pushValue (2, 99.0f));
              hub.processMessages();
              // The drain that handles the overflow also lowers the flag; otherwise the next one
              // would again skip to the newest item and lose the 5.
              EXPECT_FALSE (hub.overflowed.load());
              log.clear();
              push (hub, 2, { 5, 6 });
          },
          "b:5 b:6 ", 0 },
        { "two listeners of one key take each item before it advances",
          [] (MeterMessaging& hub, Log& log) {
              // Both listeners share a name so that their calls land in one string. Under two
              // names the log would group them and hide whether each item reached both listeners
              // before the next one.
              hub.addListener<Point> ({ 2, 0 }, log.listener ("x"));
              hub.addListener<Point> ({ 2, 0 }, log.listener ("x"));
              hub.enable();
              push (hub, 2, { 1, 2 });
          },
          "x:1 x:1 x:2 x:2 ", 0 },
        { "a listener of the wrong type throws; its neighbours and the others still move",
          [] (MeterMessaging& hub, Log& log) {
              hub.addListener<Point> ({ 1, 0 }, [] (const MeterData& d) {
                  (void) dynamic_cast<const SharedMeterTypes::DataArray<float>&> (d);
              });
              hub.addListener<Point> ({ 1, 0 }, log.listener ("a"));
              hub.addListener<Point> ({ 3, 0 }, log.listener ("c"));
              hub.enable();
              // Many frames: the throwing key's store is consumed, never fills.
              for (int frame = 0; frame < 60; ++frame)
              {
                  // Sixty items are more than the 45 a ring can hold, so a throwing listener that
                  // kept its items from being consumed would make this push fail.
                  push (hub, 1, { frame });
                  push (hub, 3, { frame });
                  EXPECT_EQ (hub.processMessages(), 1u) << frame;
              }
              EXPECT_FALSE (hub.overflowed.load());
              log.clear();
              // Two items wait for the throwing listener, and each of them counts, hence the 2
              // expected from the final drain.
              push (hub, 1, { 100, 101 });
              push (hub, 3, { 200 });
          },
          "a:100 a:101 c:200 ", 2 },
        { "items written during the drain wait for the next frame",
          [] (MeterMessaging& hub, Log& log) {
              hub.addListener<Point> ({ 1, 0 }, [&hub, &log] (const MeterData& d) {
                  const int v = int (dynamic_cast<const Point&> (d).value);
                  log.add ("a", float (v));
                  // The drain delivers just the items that were waiting when it began, so the 11
                  // and 12 pushed here stay for the next one. The limit ends the chain: 11 and 12
                  // push nothing further.
                  if (v < 3)
                      hub.pushValue (1, static_cast<float> (v + 10));
              });
              hub.enable();
              push (hub, 1, { 1, 2 });
              hub.processMessages();
              EXPECT_EQ (log.text(), "a:1 a:2 ");
              log.clear();
          },
          "a:11 a:12 ", 0 },
        { "after clearing nothing is written until registration and enabling",
          [] (MeterMessaging& hub, Log& log) {
              hub.addListener<Point> ({ 1, 0 }, log.listener ("old"));
              hub.enable();
              push (hub, 1, { 1 });
              // Clearing drops the waiting 1 together with the listeners and disables the hub, so
              // the drain below finds nothing to deliver.
              hub.clearListeners();
              EXPECT_TRUE (hub.disabled.load());
              EXPECT_FALSE (hub.hasListeners.load());
              EXPECT_FALSE (hub.pushValue (1, 2.0f));
              EXPECT_EQ (hub.processMessages(), 0u);
              EXPECT_EQ (log.text(), "");
              hub.addListener<Point> ({ 1, 0 }, log.listener ("new")); // an empty ring
              // Registration alone does not open the hub again; pushes are refused until enable is
              // called.
              EXPECT_FALSE (hub.pushValue (1, 3.0f));
              hub.enable();
              push (hub, 1, { 4 });
          },
          "new:4 ", 0 },
        { "registering twice replaces the ring and keeps both listeners",
          [] (MeterMessaging& hub, Log& log) {
              hub.addListener<Point> ({ 3, 0 }, log.listener ("p"));
              hub.enable();
              push (hub, 3, { 1 });
              hub.addListener<Point> ({ 3, 0 }, log.listener ("q")); // the unread 1 is lost
              // The hub was not disabled by the second registration, so this push needs no further
              // enable, and both listeners receive it from the new ring.
              push (hub, 3, { 2 });
          },
          "p:2 q:2 ", 0 },
    };
    for (const Case& c : cases)
    {
        // The full-store case depends on the depth of 46 given here.
        MeterMessaging hub (7, 46);
        Log log;
        c.run (hub, log);
        EXPECT_EQ (hub.processMessages(), c.throwing) << c.label;
        EXPECT_EQ (log.text(), c.seen) << c.label;
        EXPECT_FALSE (hub.overflowed.load()) << c.label;
        // The log is declared after the hub and so destroyed first. Clearing now keeps the hub
        // from holding listeners that point to a dead log.
        hub.clearListeners();
    }
}

namespace
{
// Stands for a meter element: counts what each handler got.
class Probe
{
public:
    // Returns a count where the other handlers return nothing, so registration has to accept a
    // member function with a result as well.
    unsigned onPoint (const MeterData& d)
    {
        last = dynamic_cast<const Point&> (d).value;
        return ++points;
    }
    void onFloatBlock (const MeterData& d)
    {
        const auto& b = dynamic_cast<const SharedMeterTypes::QMRAudioBufferMeter<float>&> (d);
        channels = b.buffer.numChannels;
        capacity = b.buffer.numSamples;
        samples = b.numSamples;
        // Reads the last valid sample of the last channel. The valid count comes from the record
        // and the capacity from its buffer; they differ when a block is shorter than the ring was
        // sized for.
        last = b.buffer.channels[channels - 1][samples - 1];
    }
    void onDoubleBlock (const MeterData& d)
    {
        const auto& b = dynamic_cast<const SharedMeterTypes::QMRAudioBufferMeter<double>&> (d);
        channels = b.buffer.numChannels;
        capacity = b.buffer.numSamples;
        samples = b.numSamples;
        last = static_cast<float> (b.buffer.channels[channels - 1][samples - 1]);
    }
    void onArray (const MeterData& d)
    {
        const auto& a = dynamic_cast<const SharedMeterTypes::DataArray<float>&> (d);
        // For arrays the channels field is borrowed to hold the capacity, which the table of cases
        // lists in its channels column.
        channels = a.capacity;
        samples = a.count;
        last = a.data[a.count - 1];
    }

    unsigned points = 0;
    uint32_t channels = 0, capacity = 0, samples = 0;
    float last = -1.0f;
};
} // namespace

// Registers a probe under each key with the handler for the expected record, then tries all four
// writers. The one that matches must get through, and the probe must see its data.
TEST (MeterRegistration, EveryKeyGetsARingOfItsRecordType)
{
    using R = QMRMeterRegistration::Record;
    struct Case
    {
        MeterMessaging::MeterKey key;
        R record;
        uint32_t channels, capacity;
    };
    // Key 6/0 keeps two channels although the parameters ask for three, whereas the other block
    // keys follow the output channels. The zeros in the point rows and the capacity of the array
    // row are not compared.
    const Case cases[] = {
        { { 0, 0 }, R::doubleBlock, 3, 512 }, { { 1, 0 }, R::point, 0, 0 },         { { 2, 0 }, R::point, 0, 0 },
        { { 3, 0 }, R::point, 0, 0 },         { { 4, 0 }, R::doubleBlock, 3, 512 }, { { 5, 0 }, R::floatBlock, 3, 512 },
        { { 6, 0 }, R::floatBlock, 2, 512 },  { { 6, 1 }, R::array, 2, 0 },
    };
    ASSERT_EQ (QMRMeterRegistration::keys().size(), std::size (cases));

    TKSketchAudioParams params;
    params.outputChannels = 3;
    params.processingBlockSize = 512;
    QMRAudioBuffer<float> floats (3);
    floats.setSize (512);
    QMRAudioBuffer<double> doubles (3);
    doubles.setSize (512);
    for (uint32_t c = 0; c < 3; ++c)
    {
        // Sample 99 is the last of the 100 pushed below and the sole one that is not zero. A copy
        // that stopped early would read 0, and the different values tell the float from the double
        // source.
        floats.channels[c][99] = 0.25f;
        doubles.channels[c][99] = 0.5;
    }
    const float values[] = { 0.125f, 0.75f };

    for (const Case& c : cases)
    {
        const auto& row = QMRMeterRegistration::find (c.key);
        EXPECT_EQ (row.record, c.record) << c.key.meterId << "/" << c.key.subIndex;
        MeterMessaging hub (7, 46);
        auto probe = std::make_shared<Probe>();
        switch (c.record)
        {
            case R::point: QMRMeterRegistration::addListener (hub, c.key, probe, &Probe::onPoint, params); break;
            case R::array: QMRMeterRegistration::addListener (hub, c.key, probe, &Probe::onArray, params); break;
            case R::floatBlock:
                QMRMeterRegistration::addListener (hub, c.key, probe, &Probe::onFloatBlock, params);
                break;
            case R::doubleBlock:
                QMRMeterRegistration::addListener (hub, c.key, probe, &Probe::onDoubleBlock, params);
                break;
        }
        hub.enable();
        // Only the writer of the key's own record type gets through.
        const bool point = hub.pushValue (c.key.meterId, 0.5f);
        const bool array = hub.pushArray (c.key.meterId, c.key.subIndex, values, 2);
        const bool floatBlock = hub.pushBlock (c.key.meterId, c.key.subIndex, floats, 100);
        const bool doubleBlock = hub.pushBlock (c.key.meterId, c.key.subIndex, doubles, 100);
        EXPECT_EQ (point, c.record == R::point);
        EXPECT_EQ (array, c.record == R::array);
        EXPECT_EQ (floatBlock, c.record == R::floatBlock);
        EXPECT_EQ (doubleBlock, c.record == R::doubleBlock);
        // No listener threw, so the record in the ring has the type that the handler casts to.
        EXPECT_EQ (hub.processMessages(), 0u);
        switch (c.record)
        {
            case R::point: EXPECT_EQ (probe->last, 0.5f); break;
            case R::array: EXPECT_EQ (probe->last, 0.75f); break;
            case R::floatBlock: EXPECT_EQ (probe->last, 0.25f); break;
            case R::doubleBlock: EXPECT_EQ (probe->last, 0.5f); break;
        }
        if (c.record != R::point)
        {
            EXPECT_EQ (probe->channels, c.channels);
            EXPECT_EQ (probe->samples, c.record == R::array ? 2u : 100u);
        }
        if (c.record == R::floatBlock || c.record == R::doubleBlock)
        {
            EXPECT_EQ (probe->capacity, c.capacity);
        }

        // The hub keeps the element alive until its listeners go.
        std::weak_ptr<Probe> alive = probe;
        probe.reset();
        EXPECT_FALSE (alive.expired());
        hub.clearListeners();
        EXPECT_TRUE (alive.expired());
    }
}

// Registration looks up the key and checks the sizes before it creates a ring. Block records need
// channels and samples, so a zero in either is refused.
TEST (MeterRegistration, RefusesKeysWithoutAMeterAndEmptyBlocks)
{
    MeterMessaging hub (7, 46);
    TKSketchAudioParams params;
    params.outputChannels = 2;
    params.processingBlockSize = 256;
    const auto ignore = [] (const MeterData&) {};
    // Meter 6 has the sub-indices 0 and 1, meter ids end at 6, and meter 1 has no second
    // sub-index, so none of these three keys has a row.
    EXPECT_THROW (QMRMeterRegistration::addListener (hub, { 6, 2 }, ignore, params), std::out_of_range);
    EXPECT_THROW (QMRMeterRegistration::addListener (hub, { 7, 0 }, ignore, params), std::out_of_range);
    EXPECT_THROW (QMRMeterRegistration::addListener (hub, { 1, 1 }, ignore, params), std::out_of_range);
    TKSketchAudioParams noChannels = params;
    noChannels.outputChannels = 0;
    EXPECT_THROW (QMRMeterRegistration::addListener (hub, { 0, 0 }, ignore, noChannels), std::invalid_argument);
    TKSketchAudioParams noSamples = params;
    noSamples.processingBlockSize = 0;
    EXPECT_THROW (QMRMeterRegistration::addListener (hub, { 6, 0 }, ignore, noSamples), std::invalid_argument);
    // Points and arrays need neither.
    EXPECT_NO_THROW (QMRMeterRegistration::addListener (hub, { 6, 1 }, ignore, noSamples));
    EXPECT_NO_THROW (QMRMeterRegistration::addListener (hub, { 2, 0 }, ignore, noChannels));
    // The refused registration for this key must not leave a ring behind.
    EXPECT_FALSE (hub.hasStore ({ 0, 0 }));
    EXPECT_TRUE (hub.hasStore ({ 6, 1 }));
}

// Both depths are raised to two slots, one of which stays empty, so the ring takes one record and
// refuses the second.
TEST (MeterRegistration, AShallowHubStillGivesEveryRingOneRecord)
{
    TKSketchAudioParams params;
    params.outputChannels = 2;
    params.processingBlockSize = 64;
    for (const uint32_t depth : { 0u, 1u })
    {
        MeterMessaging hub (7, depth);
        std::vector<float> seen;
        QMRMeterRegistration::addListener (
            hub, { 2, 0 }, [&] (const MeterData& d) { seen.push_back (dynamic_cast<const Point&> (d).value); }, params);
        hub.enable();
        EXPECT_TRUE (hub.pushValue (2, 0.25f)) << depth;
        EXPECT_FALSE (hub.pushValue (2, 0.5f)) << depth;
        EXPECT_TRUE (hub.overflowed.load());
        // The refused push raised the overflow flag, so this drain delivers the newest stored
        // record. With one record that is the 0.25, and nothing stored is lost.
        hub.processMessages();
        EXPECT_EQ (seen, std::vector<float> { 0.25f }) << depth;
        // The drain freed the slot, so the ring accepts a record again.
        EXPECT_TRUE (hub.pushValue (2, 0.75f));
        hub.clearListeners();
    }
}
