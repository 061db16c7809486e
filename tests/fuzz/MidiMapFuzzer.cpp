// Short MIDI messages through the parser and the MIDI map lookup, then
// through a processed block. The input is a map, then messages:
//   byte 0: the number n of map entries (mod 32), then n entries of 3 bytes
//           (type, number - 1 so that -1 is reachable, row index as a signed byte);
//   then messages: a length byte (0..3, mod 4) and that many bytes.
// Invariants: a parsed event is one of the four types with its number
// read from one data byte and a value in [0, 1]; the audio thread's table holds
// exactly the map's reachable entries; a lookup gives a row that exists and
// a normalised value in [0, 1]; after the block the 12 values are finite and
// in range and the output is finite.

#include "FuzzSupport.h"
#include "ParameterChecks.h"
#include "ProcessorHarness.h"

#include <algorithm>
#include <cstdint>

using namespace juce;
using P = TKVAudioProcessor;

namespace
{
using Harness = fuzz::ProcessorHarness;
constexpr int blockSize = Harness::blockSize;

void checkEvent (const P::MidiControlEvent& e, int position)
{
    QMR_FUZZ_CHECK (e.samplePosition == position);
    QMR_FUZZ_CHECK (fuzz::finiteIn (e.value, 0.0f, 1.0f));
    switch (e.type)
    {
        case P::pitchBend: QMR_FUZZ_CHECK (e.number == -1); break;
        case P::controller:
        case P::note: QMR_FUZZ_CHECK (e.number >= 0 && e.number < 256); break; // a data byte, as it came
        case P::none: break;
        default: QMR_FUZZ_CHECK (! "an event type outside the enumeration");
    }
    QMR_FUZZ_CHECK (! e.noteOn || e.isNote);
}
} // namespace

QMR_FUZZ_HARNESS (Harness)

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& h = fuzz::harness<Harness>();
    auto& p = *h.processor;
    h.restoreInitialState();

    size_t at = 0;
    P::MidiMap map;
    const size_t entries = size > 0 ? data[at++] % 32 : 0;
    for (size_t k = 0; k < entries && at + 3 <= size; ++k, at += 3)
        map[{ static_cast<P::MidiMessageType> (data[at] % 5), (int32_t) data[at + 1] - 1 }] = (int8_t) data[at + 2];

    // The table keeps exactly the entries a message can reach that name a row.
    const auto table = P::MidiTable::fromMap (map);
    P::MidiMap reachable;
    for (const auto& [key, index] : map)
        if (P::MidiTable::slotFor (key.first, key.second) >= 0 && index >= 0 && index < P::numParameters)
            reachable[key] = index;
    QMR_FUZZ_CHECK (table.toMap() == reachable);

    // The map as the state stores it, read back by its parser.
    QMR_FUZZ_CHECK (P::TKVPluginState::parseMidiMap (P::TKVPluginState::writeMidiMap (map)) == reachable);

    p.mPluginState.setMidiMap (map);
    p.midiMapUpdated();

    MidiBuffer midi;
    int position = 0;
    while (at < size)
    {
        const int length = data[at++] % 4;
        const uint8_t* bytes = data + at;
        const int available = (int) std::min<size_t> ((size_t) length, size - at);
        at += (size_t) available;

        const auto event = P::parseMidiMessage (bytes, available, position);
        checkEvent (event, position);
        if (const auto change = p.lookUpMidiMapping (event, table))
        {
            QMR_FUZZ_CHECK (change->index >= 0 && change->index < P::numParameters);
            QMR_FUZZ_CHECK (table.get (event.type, event.number) == change->index);
            QMR_FUZZ_CHECK (fuzz::normalised (change->value));
        }
        if (available > 0)
            midi.addEvent (bytes, available, position);
        position = (position + 1) % blockSize;
    }

    h.processBlock (midi);
    QMR_FUZZ_CHECK (p.getAudioThreadMidiMap().toMap() == table.toMap());
    fuzz::checkProductParameters (p.getParameters());
    return 0;
}
