/*
 * Connects the host to the DSP chain: construction builds the parameters from the product table
 * and the default preset, and prepareToPlay builds a DSP facade for the host's configuration. A
 * block first runs the work waiting in mAudioQueue, turns MIDI into changes with sample positions,
 * and is then cut into segments at those positions. Before a segment runs, its changes, a snapshot
 * of the parameters and the host's time go to the DSP. Work that must leave the audio callback
 * goes through mAsyncUpdateQueue, and the editor is reached through its own queues. The state is
 * saved as an XML chunk, which passes several checks before it replaces anything.
 */
#include "core/TKVAudioProcessor.h"

#include "core/XmlAttributeEntities.h"
#include "core/XmlNestingCheck.h"

#include "dsp/vector/vQMR_simd.h"
#include "product/TKVParameterDescription.h"
#include "product/range/TKVParameterRange.h"
#include "product/TKVProductStrings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace juce
{

namespace
{
using CT = AudioChannelSet::ChannelType;

// Channel types of each layout index, in the order they are added.
const std::vector<std::vector<int>>& layoutTable()
{
    // A function-local static is built at first use, so the base-class initialiser of the
    // processor can already read it. The row order is part of the contract: supportedLayouts, the
    // ranking and the layout overrides refer to rows by position, and inserting one in the middle
    // would shift the later indexes.
    static const std::vector<std::vector<int>> table {
        { 3 },
        { 1, 2 },
        { 1, 2, 3 },
        { 1, 2, 3, 9 },
        { 1, 2, 5, 6 },
        { 1, 2, 3, 5, 6 },
        { 1, 2, 3, 4, 5, 6 },
        { 1, 2, 3, 4, 5, 6, 28, 29 },
        { 1, 2, 3, 4, 5, 6, 13, 15, 16, 18 },
        { 1, 2, 3, 5, 6, 9 },
        { 1, 2, 3, 4, 5, 6, 9 },
        { 1, 2, 3, 10, 11, 20, 21 },
        { 1, 2, 3, 5, 6, 7, 8 },
        { 1, 2, 3, 10, 11, 20, 21, 28, 29 },
        { 1, 2, 3, 10, 11, 20, 21, 13, 15, 16, 18 },
        { 1, 2, 3, 10, 11, 20, 21, 13, 15, 28, 29, 16, 18 },
        { 1, 2, 3, 4, 10, 11, 20, 21 },
        { 1, 2, 3, 4, 5, 6, 7, 8 },
        { 1, 2, 3, 4, 10, 11, 20, 21, 28, 29 },
        { 1, 2, 3, 4, 10, 11, 20, 21, 13, 15, 16, 18 },
        { 1, 2, 3, 4, 10, 11, 20, 21, 13, 15, 28, 29, 16, 18 },
        { 1, 2, 3, 10, 11, 20, 21, 22, 23, 13, 15, 16, 18 },
        { 1, 2, 3, 10, 11, 20, 21, 22, 23, 13, 15, 28, 29, 16, 18 },
        { 1, 2, 3, 4, 10, 11, 20, 21, 22, 23, 13, 15, 16, 18 },
        { 1, 2, 3, 4, 10, 11, 20, 21, 22, 23, 13, 15, 28, 29, 16, 18 },
    };
    return table;
}

// The supported (input, output) layout pairs.
const std::vector<std::pair<int, int>> supportedLayouts { { 1, 1 } };

// JUCE numbers its discrete channels from 128 upwards. A set made up of those alone, or an empty
// one, gives false.
bool hasNonDiscreteChannel (const AudioChannelSet& set)
{
    for (auto type : set.getChannelTypes())
        if (static_cast<int> (type) < 128)
            return true;
    return false;
}

// Everything outside the int32 range, in either direction, gives the lowest int, as do NaN and
// infinity: 3e9 does not become the highest int. parseMidiMap relies on this, since it rejects
// negative numbers. Fractions are cut, so 7.9 gives 7. The test precedes the cast because
// converting an out-of-range double is undefined.
int32_t saturatingInt (double v) noexcept
{
    if (! std::isfinite (v) || v < static_cast<double> (std::numeric_limits<int32_t>::min())
        || v > static_cast<double> (std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t> (v);
}

// Both tests are negated, but NaN is already caught by the first and gives 0.
float clamp01 (float v) noexcept
{
    if (! (v > 0.0f))
        return 0.0f;
    if (! (v < 1.0f))
        return 1.0f;
    return v;
}

// A whole decimal number, else nothing (junk, empty text, NaN, infinity).
std::optional<double> parseStateNumber (const String& text)
{
    const auto trimmed = text.trim().toStdString();
    if (trimmed.empty())
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod (trimmed.c_str(), &end);
    // The parse must stop at the terminator, so "0.5x" is refused as a whole and not read as 0.5.
    // A text such as "1e999" overflows to infinity and is refused too.
    if (end == trimmed.c_str() || *end != '\0' || ! std::isfinite (v))
        return std::nullopt;
    return v;
}
// The XML text of a chunk made by copyXmlToBinary, as far as
// AudioProcessor::getXmlFromBinary reads it; empty when it reads none.
std::string_view chunkText (const void* data, int sizeInBytes)
{
    constexpr uint32 magicXmlNumber = 0x21324356;
    // A chunk starts with four bytes of marker and four of text length, both little-endian, so
    // eight bytes or fewer cannot hold text.
    if (sizeInBytes <= 8 || ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};
    const auto stated = (int) ByteOrder::littleEndianInt (addBytesToPointer (data, 4));
    if (stated <= 0)
        return {};
    // The stated length is trusted only up to the bytes present: a 100-byte chunk that states 500
    // gives 92 characters. The view points into the caller's memory and must not outlive it.
    return { static_cast<const char*> (data) + 8, (size_t) std::min (sizeInBytes - 8, stated) };
}

// A chunk as copyXmlToBinary makes it, around a text.
MemoryBlock chunkOf (std::string_view text)
{
    // Eight header bytes, the text and a closing zero: 20 characters make 29 bytes. The two zero
    // words reserve the header's place and are filled in once the block exists; the length written
    // there leaves out the closing zero.
    MemoryOutputStream out (text.size() + 9);
    out.writeInt (0);
    out.writeInt (0);
    out.write (text.data(), text.size());
    out.writeByte (0);
    MemoryBlock chunk (out.getData(), out.getDataSize());
    auto* header = static_cast<uint32*> (chunk.getData());
    header[0] = ByteOrder::swapIfBigEndian ((uint32) 0x21324356);
    header[1] = ByteOrder::swapIfBigEndian ((uint32) text.size());
    return chunk;
}

// JUCE keeps bytes that are not UTF-8 in a String as they came but writes
// them back decoded, so a chunk holding such bytes would restore one state
// and save another; an overlong form ("\xc1\x8c" for "L") even shortens the
// name it stands in at every save. The copy returned has the text decoded
// and encoded again, as a save would write it; it is empty when that changes
// nothing.
MemoryBlock chunkWithUtf8Text (std::string_view text)
{
    // Without text there is nothing to convert, and the empty result tells the caller to keep its
    // own chunk.
    if (text.empty())
        return {};

    // Decoded from a terminated copy, so that a sequence cut off at the end
    // stops there; written after the header in one linear pass.
    const std::string copy (text);
    MemoryOutputStream out (text.size() + 16);
    out.writeInt (0);
    out.writeInt (0);
    // The loop ends at the first zero byte, like JUCE's reader, so anything behind it is left out
    // of the copy.
    for (CharPointer_UTF8 p (copy.c_str()); ! p.isEmpty();)
        out.appendUTF8Char (p.getAndAdvance());
    const auto encodedSize = out.getDataSize() - 8;

    // JUCE reads the text up to its first zero byte.
    const auto read = text.substr (0, text.find ('\0'));
    // Sizes are compared first, so memcmp reads no further than both texts reach. Equal bytes mean
    // the original chunk can be used as it is.
    if (encodedSize == read.size()
        && std::memcmp (static_cast<const char*> (out.getData()) + 8, read.data(), read.size()) == 0)
        return {};
    return chunkOf ({ static_cast<const char*> (out.getData()) + 8, encodedSize });
}

// JUCE's single-line writer (copyXmlToBinary) crashes on an element with
// children that follows text in its parent. The plug-in state holds no text:
// what a chunk brings is dropped at every depth.
void dropTextElements (XmlElement& element)
{
    // Text goes first, so the walk below meets just the tags that remain. The recursion goes as
    // deep as the nesting, which setStateInformation limits before it parses.
    element.deleteAllTextElements();
    for (auto* child : element.getChildIterator())
        dropTextElements (*child);
}

// JUCE's XML parser loops forever on some processing instructions that are
// not the declaration opening the document ("<a><?x?>b</a>", or text before
// "<?x?>"). Our chunks hold only the declaration, first: any other makes the
// chunk unreadable.
bool hasProcessingInstructionInsideAnElement (std::string_view text)
{
    size_t from = 0;
    const size_t start = text.find_first_not_of (" \t\r\n");
    // Just a declaration at the very start, after optional white space, is skipped. One that is
    // never closed makes the chunk unreadable.
    if (start != std::string_view::npos && text.compare (start, 2, "<?") == 0)
    {
        const size_t end = text.find ("?>", start + 2);
        if (end == std::string_view::npos)
            return true;
        from = end + 2;
    }
    // Searches the raw characters, so a match inside an attribute value or a comment counts as
    // well.
    return text.find ("<?", from) != std::string_view::npos;
}
} // namespace

// An index outside the table gives an empty set, which JUCE treats as a disabled bus.
AudioChannelSet getChannelSetForLayoutIndex (int index)
{
    AudioChannelSet set;
    if (index < 0 || index >= static_cast<int> (layoutTable().size()))
        return set;
    for (int type : layoutTable()[static_cast<size_t> (index)])
        set.addChannel (static_cast<CT> (type));
    return set;
}

// JUCE compares channel sets by content and not by the order of adding, so the first row with the
// same channels matches. -1 means that no row does, and layout overrides use the same number as
// their wildcard.
int getLayoutIndexForChannelSet (const AudioChannelSet& set)
{
    for (int i = 0; i < static_cast<int> (layoutTable().size()); ++i)
        if (getChannelSetForLayoutIndex (i) == set)
            return i;
    return -1;
}

// Looks for the highest summed ranking among pairs whose two indexes are at most 1. The search
// starts from (-1, -1), so the ranking needs an entry for -1 besides those of the listed layouts,
// as at() throws on a missing key. On a tie the earlier pair stays.
std::pair<int, int> chooseDefaultLayout()
{
    std::pair<int, int> best { -1, -1 };
    for (const auto& pair : supportedLayouts)
    {
        const int sum = channelConfigRanking.at (pair.first) + channelConfigRanking.at (pair.second);
        const int bestSum = channelConfigRanking.at (best.first) + channelConfigRanking.at (best.second);
        if (sum > bestSum && pair.first <= 1 && pair.second <= 1)
            best = pair;
    }
    return best;
}

// Types 1 to 23 keep their number and 24 to 29 are reordered, for example 25 to 28 and 28 to 24.
// Anything else, discrete channels included, gives 0.
int32_t getChannelTypeCode (int type) noexcept
{
    if (type >= 1 && type <= 23)
        return type;
    switch (type)
    {
        case 24: return 26;
        case 25: return 28;
        case 26: return 29;
        case 27: return 27;
        case 28: return 24;
        case 29: return 25;
        default: return 0;
    }
}

// Maps base rate, pull-down and drop-frame to one number: 30 with both flags gives 5, 30 with
// neither gives 6. Drop-frame counts just for 30, 60 and 120, and pull-down is ignored for 25, 50
// and 100. An unlisted base rate gives 0.
int32_t getFrameRateCode (AudioPlayHead::FrameRate rate) noexcept
{
    const bool pull = rate.isPullDown();
    const bool drop = rate.isDrop();
    switch (rate.getBaseRate())
    {
        case 24: return pull ? 1 : 2;
        case 25: return 3;
        case 30: return pull ? (drop ? 5 : 4) : (drop ? 7 : 6);
        case 48: return pull ? 8 : 9;
        case 50: return 10;
        case 60: return pull ? (drop ? 12 : 11) : (drop ? 14 : 13);
        case 100: return 15;
        case 120: return pull ? (drop ? 17 : 16) : (drop ? 19 : 18);
        default: return 0;
    }
}

//==============================================================================
int TKVAudioProcessor::MidiTable::slotFor (MidiMessageType type, int32_t number) noexcept
{
    // Lays the keys out in one row of slots: 0 for pitch bend, 1 to 128 for controllers, 129 to
    // 256 for notes. Controller 7 lands in slot 8 and note 60 in slot 189. A number out of range
    // gives -1, and so does a type without slots.
    switch (type)
    {
        case pitchBend: return number == -1 ? 0 : -1;
        case controller: return number >= 0 && number < 128 ? 1 + number : -1;
        case note: return number >= 0 && number < 128 ? 129 + number : -1;
        default: return -1;
    }
}

// The inverse of slotFor: slot 189 gives note 60 again. It does no range check, so the slot must
// be a valid one.
TKVAudioProcessor::MidiKey TKVAudioProcessor::MidiTable::keyFor (int slot) noexcept
{
    if (slot == 0)
        return { pitchBend, -1 };
    if (slot < 129)
        return { controller, slot - 1 };
    return { note, slot - 129 };
}

// Entries that set refuses are left out without notice.
TKVAudioProcessor::MidiTable TKVAudioProcessor::MidiTable::fromMap (const MidiMap& map) noexcept
{
    MidiTable table;
    for (const auto& [key, index] : map)
        table.set (key.first, key.second, index);
    return table;
}

TKVAudioProcessor::MidiMap TKVAudioProcessor::MidiTable::toMap() const
{
    MidiMap map;
    for (int s = 0; s < numSlots; ++s)
        if (targets[static_cast<size_t> (s)] >= 0)
            map[keyFor (s)] = targets[static_cast<size_t> (s)];
    return map;
}

// -1 stands both for a key without a target and for one that has no slot, so callers need just one
// test.
int32_t TKVAudioProcessor::MidiTable::get (MidiMessageType type, int32_t number) const noexcept
{
    const int slot = slotFor (type, number);
    return slot < 0 ? -1 : targets[static_cast<size_t> (slot)];
}

void TKVAudioProcessor::MidiTable::set (MidiMessageType type, int32_t number, int32_t index) noexcept
{
    const int slot = slotFor (type, number);
    // An index of -1 removes a mapping. The upper limit keeps stored targets valid as indexes into
    // mParameters and small enough for the int8_t slot.
    if (slot >= 0 && index >= -1 && index < numParameters)
        targets[static_cast<size_t> (slot)] = static_cast<int8_t> (index);
}

bool TKVAudioProcessor::MidiTable::empty() const noexcept
{
    return std::all_of (targets.begin(), targets.end(), [] (int8_t t) { return t < 0; });
}

//==============================================================================
bool TKVAudioProcessor::ChangeList::add (int32_t position, ParameterChange change) noexcept
{
    // A full list refuses the change instead of growing. The capacity also sets the room reserved
    // for mChangePositions.
    if (mEntries.size() >= capacity)
        return false;
    // Stable insertion after every entry at or before this position.
    auto it = mEntries.end();
    // The list stays sorted by position, and equal positions keep their arrival order. As
    // processSegment applies them in that order, the later of two changes to one parameter at the
    // same sample wins.
    while (it != mEntries.begin() && (it - 1)->position > position)
        --it;
    mEntries.insert (it, Entry { position, change });
    return true;
}

void TKVAudioProcessor::ChangeList::positions (std::vector<int32_t>& out) const noexcept
{
    // Starts with 0, the head of the block. Since the entries are sorted, comparing with the last
    // output is enough to drop repeats: 0, 5, 5, 9 gives 0, 5, 9.
    out.clear();
    out.push_back (0);
    for (const auto& e : mEntries)
        if (e.position != out.back())
            out.push_back (e.position);
}

//==============================================================================
void TKVAudioProcessor::DSPValueSnapshot::capture (const std::array<TKVAudioParameter*, numParameters>& parameters,
                                                   bool withBypass)
{
    // Fills the snapshot from the parameters' real values, each snapped through the conversion
    // cache. Nothing reaches the DSP until pushToDSP.
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        auto* p = parameters[i];
        current[i] = { p->convertCached (p->getRealValue(), TKVAudioParameter::snapConversion), true };
        previous[i] = {};
        if (getParameterDescription (static_cast<uint32_t> (i)).snapshotPrevious == 1)
        {
            // For rows that ask for it, the exchange takes the value from before the last change
            // and puts the current one in its place. A change is thus reported once, and the next
            // capture finds both values equal.
            const float old = p->mPreviousValue.exchange (p->getRealValue());
            previous[i] = { p->convertCached (old, TKVAudioParameter::snapConversion), true };
        }
    }

    // Without bypass information parameter 0 is left out of the snapshot. prepareToPlay and reset
    // take this path, so they do not touch parameter 0 in the DSP.
    if (! withBypass)
    {
        current[0].set = false;
        previous[0].set = false;
        return;
    }

    if (! bypassKnown)
        QMRChecked<BypassState>().get();
    if (bypassState == bypassed)
    {
        // In a bypassed block the DSP receives 0 for parameter 0 whatever the parameter holds. The
        // parameter itself is not changed, so the next ordinary block sends its own value again.
        previous[0].set = false;
        current[0] = { 0.0f, true };
    }
}

void TKVAudioProcessor::DSPValueSnapshot::pushToDSP (QMRPublicDSP& facade) noexcept
{
    auto& dsp = *facade.dsp;
    for (size_t i = 0; i < current.size(); ++i)
    {
        const auto index = static_cast<unsigned> (i);
        // The older value goes in first, so the DSP sees the step from old to new. With equal
        // values just the current one is sent.
        if (current[i].set && previous[i].set && previous[i].value != current[i].value)
            dsp.setParameter (index, previous[i].value, false);
        if (current[i].set)
            dsp.setParameter (index, current[i].value, false);
        // The marks are cleared once the values are handed over, so a second push without a new
        // capture sends nothing.
        current[i].set = false;
        previous[i].set = false;
    }
}

//==============================================================================
TKVAudioProcessor::EditorHooks& TKVAudioProcessor::editorHooks() noexcept
{
    // One table shared by every processor in the process. Whoever supplies an editor fills in its
    // functions, and the callers here test each hook before using it.
    static EditorHooks hooks;
    return hooks;
}

//==============================================================================
TKVAudioProcessor::TKVPluginState::TKVPluginState()
{
    mXml.setAttribute ("LastPresetRecorded", String());
    mXml.setAttribute ("AdvancedPaneIsOpen", "0");
    mXml.setAttribute ("InstantiationVersion", String (productVersion));
    // The empty braces set all twelve flags to false, so a new instance starts with nothing
    // locked. No MIDI map is written here; its missing attribute reads as an empty map.
    const std::array<bool, 12> unlocked {};
    setParameterLockStates (unlocked);
}

TKVAudioProcessor::TKVPluginState::~TKVPluginState() = default;

void TKVAudioProcessor::TKVPluginState::setLastPresetRecorded (const String& uuid)
{
    mXml.setAttribute ("LastPresetRecorded", uuid);
}

void TKVAudioProcessor::TKVPluginState::setAdvancedPaneIsOpen (bool open)
{
    mXml.setAttribute ("AdvancedPaneIsOpen", open ? "1" : "0");
}

// The array parameter is really a pointer and carries no size, so the caller must supply twelve
// flags.
void TKVAudioProcessor::TKVPluginState::setParameterLockStates (const bool locks[12])
{
    // Kept as a JSON object with the parameter index as the key, "0" to "11", so an entry is found
    // by its name and not by its place.
    nlohmann::json object = nlohmann::json::object();
    for (int i = 0; i < 12; ++i)
        object[std::to_string (i)] = locks[i];
    mXml.setAttribute ("ParameterLockStates", String (object.dump()));
}

void TKVAudioProcessor::TKVPluginState::setParameterLockStates (const std::array<bool, 12>& locks)
{
    setParameterLockStates (locks.data());
}

String TKVAudioProcessor::TKVPluginState::writeMidiMap (const MidiMap& map)
{
    // An entry is written as [[type, number], index]: number 7 steering parameter 3 becomes
    // [[type, 7], 3]. parseMidiMap reads the same shape.
    nlohmann::json array = nlohmann::json::array();
    for (const auto& [key, index] : map)
        array.push_back (
            nlohmann::json::array ({ nlohmann::json::array ({ static_cast<int> (key.first), key.second }), index }));
    return String (array.dump());
}

TKVAudioProcessor::MidiMap TKVAudioProcessor::TKVPluginState::parseMidiMap (const String& text)
{
    MidiMap map;
    if (text.isEmpty())
        return map;

    // The last argument turns exceptions off, so broken JSON comes back as a discarded value and
    // leads to an empty map.
    const auto json = nlohmann::json::parse (text.toStdString(), nullptr, false);
    if (json.is_discarded() || ! json.is_array())
        return map;

    for (const auto& element : json)
    {
        // A malformed element ends the walk; the entries read so far stay.
        if (! element.is_array() || element.size() < 2 || ! element[0].is_array() || element[0].size() < 2
            || ! element[0][0].is_number() || ! element[0][1].is_number() || ! element[1].is_number())
            break;

        // The numbers are read as double and narrowed by saturatingInt, so a huge one turns
        // negative and fails the test below instead of wrapping into a valid index.
        const auto type = saturatingInt (element[0][0].get<double>());
        const auto number = saturatingInt (element[0][1].get<double>());
        const auto index = saturatingInt (element[1].get<double>());

        // Outside input: keep only keys a message can produce and existing parameters.
        if (type < 0 || type > 2 || index < 0 || index >= numParameters
            || MidiTable::slotFor (static_cast<MidiMessageType> (type), number) < 0)
            continue;
        // When a key appears twice, the later element wins.
        map[{ static_cast<MidiMessageType> (type), number }] = index;
    }
    return map;
}

void TKVAudioProcessor::TKVPluginState::setMidiMap (MidiMap map)
{
    // The attribute is written before the map is moved into the cache, as the move leaves the
    // argument empty. No signal is sent from here: a caller that changes the map has to tell the
    // others itself.
    mXml.setAttribute ("MidiMap", writeMidiMap (map));
    mMidiMapCache = std::move (map);
    mMidiMapCached = true;
}

// The attribute is parsed on the first request and the result is kept until the XML is replaced.
// The caller gets a copy, so editing it changes nothing until setMidiMap.
TKVAudioProcessor::MidiMap TKVAudioProcessor::TKVPluginState::getMidiMap()
{
    if (! mMidiMapCached)
    {
        mMidiMapCache = parseMidiMap (mXml.getStringAttribute ("MidiMap"));
        mMidiMapCached = true;
    }
    return mMidiMapCache;
}

void TKVAudioProcessor::TKVPluginState::restoreFromXml (const XmlElement& stored)
{
    // The cache must be dropped before the signal goes out: midiMapUpdated answers by calling
    // getMidiMap, which would otherwise return the map of the old state.
    mMidiMapCache.clear();
    mMidiMapCached = false;
    if (&stored != &mXml)
        mXml = stored;
    mMidiMapChanged.emit();
}

//==============================================================================
// Chooses the vector kernels before anything else is built, then the buses.
AudioProcessor::BusesProperties TKVAudioProcessor::makeBusesProperties()
{
    vQMR_initSimd();
    return BusesProperties()
        .withInput ("Input", getChannelSetForLayoutIndex (chooseDefaultLayout().first), true)
        .withOutput ("Output", getChannelSetForLayoutIndex (chooseDefaultLayout().second), true);
}

// Parameters are added in table order, so the host's first entries match mParameters index for
// index. Saving the state and publishing the meters both depend on this.
TKVAudioProcessor::TKVAudioProcessor (QMRPublicDSP::ChainFactory makeChain)
    : AudioProcessor (makeBusesProperties()),
      mParameterManager (*this, mUndoManager),
      mPresetController (std::make_shared<TKVPresetController> (this)),
      mAudioCPUUsage (std::make_shared<CPUUsage>()),
      mRenderCPUUsage (std::make_shared<CPUUsage>()),
      mMakeChain (std::move (makeChain))
{
    mParameterManager.setPresetController (mPresetController);
    // One place for the chunk start and one for each possible change, so processChunk can fill the
    // list without allocating in the audio callback.
    mChangePositions.reserve (ChangeList::capacity + 1);

    // Signal wiring.
    mPresetController->mBeforeChange.connect (&mParameterManager, &TKVParameterManager::beginExternalChange);
    mPresetController->mAfterChange.connect (&mParameterManager, &TKVParameterManager::endExternalChange);
    mPresetController->mUuidChanged.connect (&mPluginState, &TKVPluginState::setLastPresetRecorded);
    mPresetController->mDefaultChanged.connect (this, &TKVAudioProcessor::updateParameterDefaults);
    mPluginState.mMidiMapChanged.connect (this, &TKVAudioProcessor::midiMapUpdated);

    mPresetController->initialisePresetFiles();
    const auto defaultPreset = mPresetController->getPreset (mPresetController->getDefaultIndex());

    std::vector<TKVAudioParameter*> all;
    std::vector<const TKVParameterDescription*> rows;
    for (uint32_t i = 0; i < numProductParameters; ++i)
    {
        const auto& row = getParameterDescription (i);
        float initial = row.defaultValue;
        // A preset may be missing, hold fewer values than there are parameters or leave some
        // unset. In those cases the table's default stays.
        if (defaultPreset.isValid() && i < defaultPreset->values.size() && defaultPreset->values[i].isValid())
        {
            // A row can run downwards, while std::clamp requires the lower limit first. NaN would
            // pass through the clamp, so it is tested separately and leaves the table's default.
            const float lo = std::min (getParameterMinimum (i), getParameterMaximum (i));
            const float hi = std::max (getParameterMinimum (i), getParameterMaximum (i));
            const float v = convertFrom0to1 (i, defaultPreset->values[i].get());
            if (! std::isnan (v))
                initial = std::clamp (v, lo, hi);
        }
        // addParameter hands ownership to the JUCE base class. The two arrays and the local list
        // merely borrow the pointer, so none of them may delete it.
        auto* p = new TKVAudioParameter (String (row.getParameterId()), row.versionHint, row.name, row.defaultValue,
                                         initial);
        mParameters[i] = p;
        mParametersUI[i] = p;
        addParameter (p);
        all.push_back (p);
        rows.push_back (&row);
    }

    // Links refer to other parameters by index, so the wiring has to wait until the loop has
    // created the last one.
    TKVAudioParameter::wireLinks (all, rows);

    // The meter parameters follow the product's own, with IDs from 12 upwards, so the first meter
    // has index 12.
    if (wrapperType == wrapperType_AAX)
    {
        for (size_t k = 0; k < aaxMeterList.size(); ++k)
        {
            const auto& meter = aaxMeterList[k];
            // Meter types 0 to 4 give the categories 0x20000 to 0x20004, and any other type gives
            // 0x20005.
            const int category = meter.type >= 0 && meter.type <= 4 ? 0x20000 + meter.type : 0x20005;
            addParameter (new AudioParameterFloat (ParameterID { String (12 + static_cast<int> (k)), 0 }, meter.name,
                                                   NormalisableRange<float> (0.0f, 1.0f, 0.0f, 1.0f), 0.0f,
                                                   AudioParameterFloatAttributes().withLabel ({}).withCategory (
                                                       static_cast<AudioProcessorParameter::Category> (category))));
        }
    }
}

TKVAudioProcessor::~TKVAudioProcessor()
{
    mMidiMap.clear();
    // The remaining members are released in the reverse order of construction.
}

//==============================================================================
const String TKVAudioProcessor::getName() const
{
    return String (productName);
}

StringArray TKVAudioProcessor::getAlternateDisplayNames() const
{
    StringArray names;
    for (const auto& n : alternateDisplayNames)
        names.add (String (n));
    return names;
}

void TKVAudioProcessor::releaseResources()
{
}

AudioProcessorEditor* TKVAudioProcessor::createEditor()
{
    // hasEditor asks about the same hook, so the host is not promised an editor that this call
    // would then fail to give.
    if (auto create = editorHooks().create)
        return create (*this);
    return nullptr;
}

bool TKVAudioProcessor::hasEditor() const
{
    return editorHooks().create != nullptr;
}

bool TKVAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    // Both main buses must be on and contain at least one named channel before the table is
    // searched.
    if (in.isDisabled() || out.isDisabled() || ! hasNonDiscreteChannel (in) || ! hasNonDiscreteChannel (out))
        return false;
    // A set missing from the table has index -1, which equals no supported pair. With the single
    // pair (1, 1), both sides must match table row 1.
    const int inIndex = getLayoutIndexForChannelSet (in);
    const int outIndex = getLayoutIndexForChannelSet (out);
    for (const auto& pair : supportedLayouts)
        if (pair.first == inIndex && pair.second == outIndex)
            return true;
    return false;
}

// Counts the channels of the first input bus and gives 0 when there is none, so bus 0 is not asked
// for in vain.
int TKVAudioProcessor::getPresetInputChannels() const
{
    return getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0;
}

int TKVAudioProcessor::getPresetOutputChannels() const
{
    return getBusCount (false) > 0 ? getChannelCountOfBus (false, 0) : 0;
}

String TKVAudioProcessor::getLastPresetRecorded() const
{
    return mPluginState.mXml.getStringAttribute ("LastPresetRecorded");
}

// Parsed from the XML on each call, so a restored state shows here at once without a second copy
// to keep in step.
std::array<bool, 12> TKVAudioProcessor::getParameterLockStates() const
{
    return TKVPresetController::parseParameterLockStates (mPluginState.mXml.getStringAttribute ("ParameterLockStates"));
}

// Changes just what counts as the default. The parameters keep their current values, and their
// getDefaultValue works from the new number at its next call.
void TKVAudioProcessor::updateParameterDefaults()
{
    const auto preset = mPresetController->getPreset (mPresetController->getDefaultIndex());
    for (uint32_t i = 0; i < numProductParameters; ++i)
    {
        float value = getParameterDescription (i).defaultValue;
        if (preset.isValid() && i < preset->values.size() && preset->values[i].isValid())
            value = convertFrom0to1 (i, preset->values[i].get());
        mParameters[i]->mDefaultValue = value;
    }
}

//==============================================================================
QMRAbstractDSP::HostConfig TKVAudioProcessor::makeHostConfig (double sampleRate, int blockSize) const
{
    // prepareToPlay compares this record with the one the DSP was built for, so any field that
    // differs leads to a new DSP.
    QMRAbstractDSP::HostConfig config;
    // A host that announces a block of 0 still gets buffers and chunks of at least one sample.
    config.blockSize = std::max (blockSize, 1);
    config.sampleRate = sampleRate;
    const bool hasInput = getBusCount (true) > 0;
    const bool hasOutput = getBusCount (false) > 0;
    config.numInputs = hasInput ? getChannelCountOfBus (true, 0) : 0;
    config.numOutputs = hasOutput ? getChannelCountOfBus (false, 0) : 0;
    config.numSidechain = 0;
    // -1 stands for a missing bus as well as for a layout that is not in the table.
    config.inputLayout = hasInput ? getLayoutIndexForChannelSet (getBus (true, 0)->getCurrentLayout()) : -1;
    config.outputLayout = hasOutput ? getLayoutIndexForChannelSet (getBus (false, 0)->getCurrentLayout()) : -1;
    config.reservedCode = -1;
    if (hasInput)
        for (auto type : getBus (true, 0)->getCurrentLayout().getChannelTypes())
            config.channelTypes.push_back (getChannelTypeCode (static_cast<int> (type)));
    const int wrapper = static_cast<int> (wrapperType);
    // Wrapper numbers outside 1 to 8 are sent as 0.
    config.wrapperType = static_cast<uint8_t> (wrapper >= 1 && wrapper <= 8 ? wrapper : 0);
    return config;
}

void TKVAudioProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    const auto config = makeHostConfig (sampleRate, blockSize);

    // With an unchanged configuration the DSP is kept and just its state is reset, so its buffers
    // and the layout rules need no renewal. The offline setting is no part of the comparison and
    // is therefore passed on here too.
    if (mDSP != nullptr && mDSP->hostConfig == config)
    {
        mDSP->resetState();
        mDSP->dsp->setTransportResetDisabled (isNonRealtime());
        return;
    }

    {
        // The new facade is built and both pointers are replaced under the lock, so code holding
        // mDSPMutex sees the owner and the plain pointer agree. The braces release it before the
        // slower preparation below.
        std::lock_guard<std::mutex> lock (mDSPMutex);
        // An installed factory takes precedence; otherwise the facade is made with the chain
        // factory given to the constructor.
        std::shared_ptr<QMRPublicDSP> facade (mFacadeFactory ? mFacadeFactory (config)
                                                             : std::make_unique<QMRPublicDSP> (config, mMakeChain));
        mDSPOwner = std::move (facade);
        mDSP = mDSPOwner.get();
    }

    // The new chain takes the current values and resets once more, before any
    // block, so that it designs its first curves for them here and the first
    // block has nothing left to design.
    mValueSnapshot.capture (mParameters, false);
    mValueSnapshot.pushToDSP (*mDSP);
    mDSP->dsp->reset();

    // The parameters refer to the owner weakly, so this member keeps it alive. They must be
    // pointed at the new one after each rebuild, or handled links would find no living owner.
    mFacadeLinkOwner = std::make_shared<FacadeLinkOwner>();
    mFacadeLinkOwner->facade = mDSPOwner;
    for (auto* p : mParameters)
        p->mLinkHandlerOwner = mFacadeLinkOwner;

    publishAudioParamsForUI();

    // The latency is known only once the DSP has been built. The host is told just when it differs
    // from the last one reported.
    const int latency = mDSP->latencySamples.load();
    if (latency != getLatencySamples())
        setLatencySamples (latency);

    mDSP->dsp->setTransportResetDisabled (isNonRealtime());

    // The two copies own sample memory for one prepared block. The views have channel pointers but
    // are given no size here: processChunk aims them into the copies at the start of each segment.
    mInputCopy = std::make_unique<QMRAudioBuffer<float>> (static_cast<uint32_t> (config.numInputs));
    mInputCopy->setSize (static_cast<uint32_t> (config.blockSize));
    mOutputCopy = std::make_unique<QMRAudioBuffer<float>> (static_cast<uint32_t> (config.numOutputs));
    mOutputCopy->setSize (static_cast<uint32_t> (config.blockSize));
    mInputView = QMRAudioBuffer<float> (static_cast<uint32_t> (config.numInputs));
    mOutputView = QMRAudioBuffer<float> (static_cast<uint32_t> (config.numOutputs));
    // Also the longest chunk that processChunks hands on, so a host block larger than announced is
    // split and cannot overrun the copies.
    mPreparedBlockSize = config.blockSize;

    // The push to the DSP has already happened, so a value that a layout rule sets here reaches it
    // with the next capture.
    for (auto* p : mParameters)
        p->applyLayoutRules (config.inputLayout, config.outputLayout, config.numInputs, config.numOutputs);

    // Takes up work that was queued while no blocks were running, such as a new MIDI map.
    mAudioQueue.drainCatching (this);
}

void TKVAudioProcessor::publishAudioParamsForUI()
{
    AudioParamsForUI record;
    // Without a DSP the record keeps its initial contents and is published like that.
    if (mDSP != nullptr)
    {
        const auto& config = mDSP->hostConfig;
        record.internalBlockSize = static_cast<int32_t> (mDSP->dsp->getProcessBlockSize());
        record.blockSize = config.blockSize;
        record.internalSampleRate = mDSP->dsp->getProcessSampleRate();
        record.sampleRate = config.sampleRate;
        record.inputChannels = config.numInputs;
        record.outputChannels = config.numOutputs;
        record.latency = mDSP->latencySamples.load();
        record.inputLayout = config.inputLayout;
        record.outputLayout = config.outputLayout;
        record.meterMessaging = mDSP->dsp->meterMessaging;
    }
    // The same record goes into each buffer, and it is filled in before publish hands it over.
    for (auto& buffer : mAudioParamsForUI)
    {
        buffer.write() = record;
        buffer.publish();
    }
}

void TKVAudioProcessor::reset()
{
    if (mDSP != nullptr)
    {
        // The DSP gets the current values before its state is reset, so it starts again from those
        // and does not glide from older ones.
        mValueSnapshot.capture (mParameters, false);
        mValueSnapshot.pushToDSP (*mDSP);
        mDSP->resetState();
    }

    if (mEditorRenderQueue.isOpen())
        mEditorRenderQueue.pushWaiting ([] (TKVAudioProcessorEditor* editor) {
            if (auto hook = editorHooks().sketchReset)
                hook (editor);
        });
}

//==============================================================================
TKVAudioProcessor::MidiControlEvent TKVAudioProcessor::parseMidiMessage (const MidiMessage& message,
                                                                         int samplePosition) noexcept
{
    return parseMidiMessage (message.getRawData(), message.getRawDataSize(), samplePosition);
}

TKVAudioProcessor::MidiControlEvent TKVAudioProcessor::parseMidiMessage (const uint8* data, int numBytes,
                                                                         int samplePosition) noexcept
{
    MidiControlEvent e;
    e.samplePosition = samplePosition;
    // A message without data keeps the event's initial type; collectMidiChanges does not learn
    // from an event whose type is none.
    if (data == nullptr || numBytes <= 0)
        return e;

    const int status = data[0];
    // A missing data byte counts as 0, so a cut-off message is not read past its end.
    const int d1 = numBytes > 1 ? data[1] : 0;
    const int d2 = numBytes > 2 ? data[2] : 0;

    // The status ranges span sixteen channels each, and the channel is not kept: a controller
    // works the same on any of them.
    if (status >= 0xB0 && status <= 0xBF)
    {
        e.type = controller;
        e.number = d1;
        e.value = static_cast<float> (d2) / 127.0f;
    }
    else if (status >= 0xE0 && status <= 0xEF)
    {
        e.type = pitchBend;
        // Pitch bend has no number of its own; -1 is the one that slotFor accepts for it.
        e.number = -1;
        // The low seven bits come first in the message. The middle position, 0 and 64, gives 8192
        // / 16383, just above 0.5, and 127 and 127 give exactly 1.
        e.value = static_cast<float> (d2 * 128 + d1) / 16383.0f;
    }
    else if (status >= 0x80 && status <= 0x9F)
    {
        e.type = note;
        e.number = d1;
        e.value = static_cast<float> (d2) / 127.0f;
        e.isNote = true;
        // A note-on with velocity 0 counts as a note-off, as MIDI defines it.
        e.noteOn = status >= 0x90 && d2 != 0;
    }
    else if (status >= 0xA0 && status <= 0xAF)
    {
        // Key pressure uses the note's slot but leaves isNote false, which lets lookUpMidiMapping
        // tell pressure from playing the key.
        e.type = note;
        e.number = d1;
        e.value = static_cast<float> (d2) / 127.0f;
    }
    // Data bytes should stay below 128; a larger one would give a value above 1 and is limited
    // here.
    e.value = clamp01 (e.value);
    return e;
}

std::optional<TKVAudioProcessor::ParameterChange> TKVAudioProcessor::lookUpMidiMapping (
    const MidiControlEvent& event, const MidiTable& map) const noexcept
{
    const int32_t i = map.get (event.type, event.number);
    if (i < 0 || i >= numParameters)
        return std::nullopt;

    const auto index = static_cast<uint32_t> (i);
    auto* p = mParameters[index];
    float real = 0.0f;
    // A two-step parameter follows the key: 1 while it is held, 0 after release, whatever the
    // velocity. Pressure on the key is ignored, since it would otherwise switch the parameter
    // while the key is down.
    if (event.type == note && p->getNumSteps() == 2)
    {
        if (! event.isNote)
            return std::nullopt;
        real = event.noteOn ? 1.0f : 0.0f;
    }
    else if (event.type == note && event.isNote && ! event.noteOn)
    {
        // This is 0 in real units and not the bottom of the range. For a range of -12 to 12 it is
        // the middle; for 1 to 10 the check below refuses it and the release has no effect.
        real = 0.0f;
    }
    else
    {
        // The MIDI position runs through the parameter's own curve and is snapped, so the check
        // below sees a value the parameter could hold.
        real = snapToLegalValue (index, convertFrom0to1 (index, event.value));
    }

    // Disabled, excluded and out-of-range values yield nothing, and the caller then treats the
    // event as unmapped.
    if (! p->isValueAllowed (real))
        return std::nullopt;
    // Converted back because setValue expects 0..1.
    return ParameterChange { convertTo0to1 (index, real), i };
}

bool TKVAudioProcessor::collectMidiParameterChange (const MidiControlEvent& event, ChangeList& changes,
                                                    const MidiTable& map) const noexcept
{
    const auto change = lookUpMidiMapping (event, map);
    if (! change)
        return false;
    // The result of add is not used: with a full list the change is dropped, yet the event still
    // counts as mapped and is not offered for learning.
    changes.add (event.samplePosition, *change);
    return true;
}

void TKVAudioProcessor::midiMapUpdated()
{
    // The map is turned into a fixed table here, and the queued function carries a copy. The audio
    // side replaces its table when it drains the queue, so no other thread writes to it during a
    // block.
    const auto table = MidiTable::fromMap (mPluginState.getMidiMap());
    mAudioQueue.pushWaiting ([table] (TKVAudioProcessor* processor) { processor->mMidiMap = table; });
    midiMapChanged.emit();
}

// Called from the audio callback, whose own table already has the new mapping. The queued function
// brings the stored map into line later.
void TKVAudioProcessor::postLearnedMapping (MidiMessageType type, int32_t number, int32_t target)
{
    // Packed into one word so that the function needs no heap storage.
    const uint64_t packed = (static_cast<uint64_t> (static_cast<uint32_t> (type)) << 48)
        | (static_cast<uint64_t> (static_cast<uint16_t> (number)) << 16)
        | static_cast<uint64_t> (static_cast<uint16_t> (target));
    mAsyncUpdateQueue.push ([this, packed] (LockFreeAsyncUpdateQueue*) {
        const auto t = static_cast<MidiMessageType> (packed >> 48);
        // Going through int16_t restores the sign: the -1 of a pitch bend is packed as 0xFFFF and
        // comes back as -1.
        const auto n = static_cast<int32_t> (static_cast<int16_t> ((packed >> 16) & 0xFFFF));
        const auto index = static_cast<int32_t> (static_cast<int16_t> (packed & 0xFFFF));
        auto map = mPluginState.getMidiMap();
        map[{ t, n }] = index;
        // setMidiMap does not trigger midiMapUpdated, so the mapping is not sent back to the audio
        // side. Just the outer signal below tells others about it.
        mPluginState.setMidiMap (std::move (map));
        midiMapChanged.emit();
    });
}

void TKVAudioProcessor::postMidiChangeReport()
{
    mAsyncUpdateQueue.push ([this] (LockFreeAsyncUpdateQueue*) {
        for (auto* p : mParameters)
        {
            // Reading the flag also clears it. If several reports are waiting, the first one
            // handles what has been flagged so far and the later ones skip it.
            if (! p->mMidiChanged.exchange (false))
                continue;
            // An empty gesture comes before the message, then the listeners get the value held
            // now; steps in between are not reported one by one.
            p->beginGesture (TKVAudioParameter::linkGesture);
            p->endGesture (TKVAudioParameter::linkGesture);
            p->sendValueChangedMessageToListeners (p->getValue());
        }
    });
}

//==============================================================================
void TKVAudioProcessor::processBlock (AudioBuffer<float>& buffer, MidiBuffer& midi)
{
    processBlockInternal (buffer, midi, processing);
}

void TKVAudioProcessor::processBlockBypassed (AudioBuffer<float>& buffer, MidiBuffer& midi)
{
    processBlockInternal (buffer, midi, bypassed);
}

void TKVAudioProcessor::processBlockInternal (AudioBuffer<float>& buffer, MidiBuffer& midi, BypassState bypass)
{
    // Comes first so that work queued by other threads, such as a new MIDI table, counts for this
    // block.
    mAudioQueue.drainCatching (this);

    // Before the first prepareToPlay there is nothing to process with, and the host's buffer stays
    // as it came.
    if (mDSP == nullptr || mInputCopy == nullptr || mOutputCopy == nullptr)
        return;

    const int n = buffer.getNumSamples();
    collectMidiChanges (midi, n);

    // Must be set before the first segment, as capture reads it to decide what the DSP receives
    // for parameter 0.
    mValueSnapshot.bypassState = bypass;
    mValueSnapshot.bypassKnown = true;

    // The play head is asked once per block; the later segments derive their times from this
    // record.
    updateHostData();

    if (n == 0)
    {
        // No audio, but the changes still reach the parameters and the DSP.
        const auto& entries = mChanges.entries();
        processSegment (entries.data(), entries.data() + entries.size(), 0, 0, 0);
    }
    else
    {
        auto output = getBusBuffer (buffer, false, 0);
        processChunks (getBusBuffer (buffer, true, 0), output, n);
    }

    if (wrapperType == wrapperType_AAX)
        publishHostMeters();

    // The flags are raised after the audio, when the changes have reached the parameters and a
    // report can read the final values.
    flagMidiChanges();
}

void TKVAudioProcessor::collectMidiChanges (const MidiBuffer& midi, int numSamples)
{
    // The learn settings are read once, so a change made by the editor during the block cannot
    // split it into two behaviours.
    const bool learning = mMidiLearn.load();
    const int32_t learnTarget = mMidiLearnTarget.load();

    mChanges.clear();
    const int lastPosition = std::max (numSamples - 1, 0);
    std::optional<MidiControlEvent> candidate;
    for (const auto metadata : midi)
    {
        // Positions outside the block are moved to its nearest edge: in a block of 64 samples, 64
        // becomes 63. With no samples they all become 0.
        const int p = std::clamp (metadata.samplePosition, 0, lastPosition);
        const auto event = parseMidiMessage (metadata.data, metadata.numBytes, p);
        const bool mapped = collectMidiParameterChange (event, mChanges, mMidiMap);
        // Later events overwrite the candidate, so the last unmapped one in the block is learned.
        if (! mapped && learning && learnTarget != -1)
            candidate = event;
    }

    // A candidate of type none, for example from a program change, teaches nothing. The target is
    // checked because it becomes an index.
    if (candidate && candidate->type != none && learnTarget >= 0 && learnTarget < numParameters)
    {
        mMidiMap.set (candidate->type, candidate->number, learnTarget);
        postLearnedMapping (candidate->type, candidate->number, learnTarget);
        // The event is looked up again with its new mapping, so the parameter moves with the very
        // message that taught it. Since add sorts by position, it still lands in its proper place.
        collectMidiParameterChange (*candidate, mChanges, mMidiMap);
    }
}

void TKVAudioProcessor::processChunks (const AudioBuffer<float>& input, AudioBuffer<float>& output, int numSamples)
{
    const int inChannels = std::min (input.getNumChannels(), static_cast<int> (mInputCopy->numChannels));
    const int outChannels = std::min (output.getNumChannels(), static_cast<int> (mOutputCopy->numChannels));
    // A block of 1200 samples with 512 prepared runs as 512, 512 and 176. The lower limit of 1
    // makes sure that the loop advances.
    const int chunkSize = std::max (mPreparedBlockSize, 1);

    mAudioCPUUsage->beginMeasurement();
    // Carried from chunk to chunk, so each change is used once and the search does not start over.
    size_t nextChange = 0;
    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += chunkSize)
    {
        const int chunkLength = std::min (chunkSize, numSamples - chunkStart);
        // The host may use the same memory for input and output, so the input is copied before the
        // output is written. Channels that the host does not supply are filled with silence.
        for (int c = 0; c < static_cast<int> (mInputCopy->numChannels); ++c)
        {
            auto* dst = mInputCopy->channels[static_cast<size_t> (c)];
            if (c < inChannels)
                std::memcpy (dst, input.getReadPointer (c, chunkStart),
                             sizeof (float) * static_cast<size_t> (chunkLength));
            else
                std::memset (dst, 0, sizeof (float) * static_cast<size_t> (chunkLength));
        }

        processChunk (chunkStart, chunkLength, nextChange);

        for (int c = 0; c < outChannels; ++c)
            std::memcpy (output.getWritePointer (c, chunkStart), mOutputCopy->channels[static_cast<size_t> (c)],
                         sizeof (float) * static_cast<size_t> (chunkLength));
    }
    // One measurement covers the whole block, set against the duration of its samples.
    mAudioCPUUsage->endMeasurement (static_cast<unsigned> (numSamples), mDSP->hostConfig.sampleRate);
}

// One chunk in segments: its start, then every change position inside it.
void TKVAudioProcessor::processChunk (int chunkStart, int chunkLength, size_t& nextChange)
{
    const auto& entries = mChanges.entries();
    const ChangeList::Entry* const all = entries.data();
    const size_t count = entries.size();

    mChangePositions.clear();
    // The chunk start opens a segment even without a change there, so the snapshot and the host's
    // time are renewed at least once per chunk.
    mChangePositions.push_back (0);
    size_t last = nextChange;
    // The entries are sorted, so the first one behind the chunk ends the search. For a chunk from
    // 512 to 1023 with changes at 600, 600 and 700, the segments start at 0, 88 and 188.
    while (last < count && all[last].position < chunkStart + chunkLength)
    {
        const int local = all[last].position - chunkStart;
        if (local != mChangePositions.back())
            mChangePositions.push_back (local);
        ++last;
    }

    size_t segmentBegin = nextChange;
    for (size_t s = 0; s < mChangePositions.size(); ++s)
    {
        const int d = mChangePositions[s];
        const int end = s + 1 < mChangePositions.size() ? mChangePositions[s + 1] : chunkLength;
        size_t segmentEnd = segmentBegin;
        // Gathers the changes that belong to this start. The first segment may have none, which
        // gives an empty range.
        while (segmentEnd < last && all[segmentEnd].position - chunkStart == d)
            ++segmentEnd;

        // The views are moved by pointer and no samples are copied: input and output both start d
        // samples into the chunk's copies.
        for (uint32_t c = 0; c < mInputView.numChannels; ++c)
            mInputView.channels[c] = mInputCopy->channels[c] + d;
        for (uint32_t c = 0; c < mOutputView.numChannels; ++c)
            mOutputView.channels[c] = mOutputCopy->channels[c] + d;

        processSegment (all + segmentBegin, all + segmentEnd, d, end - d, chunkStart);
        segmentBegin = segmentEnd;
    }
    // Left at the first change of a later chunk, so the next call continues there.
    nextChange = last;
}

// Under the AAX wrapper: the chain's gain-reduction values into the meter parameters.
void TKVAudioProcessor::publishHostMeters()
{
    const auto& values = mDSP->dsp->hostMeterValues;
    const auto& params = getParameters();
    for (size_t k = 0; k < values.size(); ++k)
    {
        // The meters come directly after the product's parameters. If there are fewer of them than
        // values, the rest is dropped.
        const int index = numParameters + static_cast<int> (k);
        if (index >= params.size())
            break;
        // NaN is replaced before the clamp, because std::clamp would hand it through.
        const float v = std::isnan (values[k]) ? 0.0f : std::clamp (values[k], 0.0f, 1.0f);
        params[index]->setValue (v);
        params[index]->sendValueChangedMessageToListeners (v);
    }
}

void TKVAudioProcessor::flagMidiChanges()
{
    const auto& entries = mChanges.entries();
    // A parameter changed several times in a block is flagged once and so reported once.
    for (const auto& e : entries)
        mParameters[static_cast<size_t> (e.change.index)]->mMidiChanged.store (true);
    if (! entries.empty())
        postMidiChangeReport();
}

void TKVAudioProcessor::processSegment (const ChangeList::Entry* first, const ChangeList::Entry* last, int start,
                                        int length, int blockOffset)
{
    // Goes through setValue, so a held parameter refuses the change and linked ones have followed
    // before the snapshot below is taken.
    for (auto* e = first; e != last; ++e)
        mParameters[static_cast<size_t> (e->change.index)]->setValue (e->change.value);

    // The snapshot must come after the changes and before the push, or the segment would run with
    // the values of the one before.
    mValueSnapshot.capture (mParameters, true);
    applyHostDataToDSP (*mDSP, blockOffset + start);
    mValueSnapshot.pushToDSP (*mDSP);

    // A segment without samples ends here; its changes have still reached the DSP.
    if (length > 0)
    {
        mDSP->inputBuffer.copyFrom (mInputView, static_cast<uint32_t> (length));
        mDSP->outputBuffer.numChannels = mOutputView.numChannels;
        // The DSP writes straight into the output copy through these pointers, so its output needs
        // no further copying. The second limit keeps to the channels that the DSP buffer has.
        for (uint32_t c = 0; c < mOutputView.numChannels && c < mDSP->outputBuffer.channels.size(); ++c)
            mDSP->outputBuffer.channels[c] = mOutputView.channels[c];
        mDSP->outputBuffer.numSamples = static_cast<uint32_t> (length);
        mDSP->process (static_cast<unsigned> (length));
    }
}

void TKVAudioProcessor::updateHostData()
{
    // Cleared for each block, so an item that the host does not report now is missing and not left
    // over from an earlier block.
    mHostData.clear();
    auto* head = getPlayHead();
    if (head == nullptr)
        return;
    const auto position = head->getPosition();
    if (! position.hasValue())
        return;

    const bool playing = position->getIsPlaying();
    mHostData.playing = playing;
    // The DSP's transport still holds the previous block's state here, since applyHostDataToDSP
    // updates it later. The editor is therefore called on a change and not in every block; on a
    // stop the function does nothing.
    if (mDSP != nullptr && playing != mDSP->transport.playing)
        mEditorRenderQueue.push ([playing] (TKVAudioProcessorEditor* editor) {
            if (playing)
                if (auto hook = editorHooks().sketchRedraw)
                    hook (editor);
        });

    if (const auto rate = position->getFrameRate())
        mHostData.frameRate = getFrameRateCode (*rate);
    if (const auto time = position->getTimeInSeconds())
        mHostData.time = *time;

    const auto bpm = position->getBpm();
    const auto ppq = position->getPpqPosition();
    // Tempo and musical position are used as a pair; with one of them missing, neither is passed
    // on.
    if (! bpm.hasValue() || ! ppq.hasValue())
        return;
    mHostData.tempo = *bpm;
    mHostData.ppqPosition = *ppq;
    const double t = *bpm, q = *ppq;
    // The position and tempo are copied into both functions, which may run after this block has
    // ended and mHostData has changed.
    mEditorTimerQueue.push ([q, t] (TKVAudioProcessorEditor* editor) {
        if (auto hook = editorHooks().tempo)
            hook (editor, q, t);
    });
    mEditorRenderQueue.push ([q, t] (TKVAudioProcessorEditor* editor) {
        if (auto hook = editorHooks().sketchTransport)
            hook (editor, q, t);
    });
}

void TKVAudioProcessor::applyHostDataToDSP (QMRPublicDSP& facade, int offset) noexcept
{
    auto& dsp = *facade.dsp;
    const double rate = facade.hostConfig.sampleRate;
    // The host reports the time of the block's first sample, so a later segment adds its own
    // distance: 480 samples at 48000 Hz are 0.01 seconds.
    const double seconds = offset != 0 && rate > 0.0 ? static_cast<double> (offset) / rate : 0.0;

    if (mHostData.time.isValid())
        dsp.setTimeInSeconds (mHostData.time.getOr (0.0) + seconds);

    if (mHostData.tempo.isValid() && mHostData.ppqPosition.isValid())
    {
        const double tempo = mHostData.tempo.getOr (0.0);
        // The seconds become quarter notes through the tempo: 0.01 seconds at 120 beats per minute
        // add 0.02.
        dsp.setPpqPositionAndBpm (mHostData.ppqPosition.getOr (0.0) + seconds * tempo / 60.0, tempo);
    }

    // Frame rate and play state hold for the whole block, so they are sent once, with its first
    // segment.
    if (offset != 0)
        return;

    if (mHostData.frameRate.isValid())
        dsp.setFrameRate (mHostData.frameRate.getOr (0));

    if (mHostData.playing.isValid())
    {
        const bool playing = mHostData.playing.getOr (false);
        auto& t = facade.transport;
        // Both states take the same value and the four flags are cleared, so the transport record
        // describes a steady state. The DSP itself learns the state through setPlaying.
        t.playing = t.previous = playing;
        t.changed = t.force = t.started = t.stopped = false;
        dsp.setPlaying (playing);
    }
}

//==============================================================================
void TKVAudioProcessor::getStateInformation (MemoryBlock& destData)
{
    XmlElement root ("MYPLUGINSETTINGS");
    root.addChildElement (new XmlElement (mPluginState.mXml));
    // Just the first numParameters entries are saved, as normalised values under "_" and the ID,
    // so meter parameters stay out of the state.
    const auto& params = getParameters();
    for (int i = 0; i < numParameters && i < params.size(); ++i)
        if (auto* withId = dynamic_cast<AudioProcessorParameterWithID*> (params[i]))
            root.setAttribute ("_" + withId->paramID, static_cast<double> (params[i]->getValue()));
    copyXmlToBinary (root, destData);
}

// Each refusal returns before anything is stored, so a chunk is either read through or leaves the
// present state alone. The order counts: the checks must see the decoded text that the parser will
// get, and they must come before it.
void TKVAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Far larger than any chunk of ours (12 values, the MIDI map, the locks):
    // refused unread, and the current state stays.
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maxStateChunkBytes)
        return;
    // The checks read the text as the parser will: bytes that are not UTF-8
    // decode to other characters ("\xbc" to "<"), so they run after decoding.
    const auto normalised = chunkWithUtf8Text (chunkText (data, sizeInBytes));
    if (! normalised.isEmpty())
    {
        // From here on data points into the local block, which lives until the function returns.
        data = normalised.getData();
        sizeInBytes = (int) normalised.getSize();
    }
    // A hostile chunk nested deeply enough would overflow the stack inside
    // the parser: it is refused unread, and the current state stays.
    if (XmlNestingCheck::binaryMayNestDeeperThan (data, sizeInBytes, XmlNestingCheck::stateChunkLimit))
        return;
    if (hasProcessingInstructionInsideAnElement (chunkText (data, sizeInBytes)))
        return;
    // Entities in attribute values are decoded here in one pass (JUCE's reader
    // takes quadratic time over them) and set back after parsing.
    std::string tokenised;
    std::vector<String> decoded;
    const auto text = chunkText (data, sizeInBytes);
    // The text is cut at its first zero byte, where JUCE would stop reading as well.
    if (! XmlAttributeEntities::extract (text.substr (0, text.find ('\0')), tokenised, decoded))
        return;
    MemoryBlock tokenChunk;
    // Without entities the chunk is parsed as it stands. Otherwise the parser gets the text with
    // tokens in their place.
    if (! decoded.empty())
    {
        tokenChunk = chunkOf (tokenised);
        data = tokenChunk.getData();
        sizeInBytes = (int) tokenChunk.getSize();
    }
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName ("MYPLUGINSETTINGS"))
        return;
    // The decoded values must be back in the tree before an attribute is read. If that fails,
    // nothing has been applied yet.
    if (! XmlAttributeEntities::restore (*xml, decoded))
        return;

    // A chunk without this element keeps the present plug-in state, and just the parameters are
    // read. The work is done on a copy, and restoring it also brings the MIDI map to the audio
    // side.
    if (auto* child = xml->getChildByName ("PluginState"))
    {
        XmlElement stored (*child);
        dropTextElements (stored);
        if (stored.getStringAttribute ("InstantiationVersion").isEmpty())
            stored.setAttribute ("InstantiationVersion", "3.6.4");
        mPluginState.restoreFromXml (stored);
    }

    for (auto* p : mParameters)
    {
        // A missing or unreadable attribute falls back on the value held now, so that parameter
        // stays where it is.
        float value = p->getValue();
        const auto name = "_" + p->paramID;
        if (xml->hasAttribute (name))
            if (const auto parsed = parseStateNumber (xml->getStringAttribute (name)))
                value = static_cast<float> (std::clamp (*parsed, 0.0, 1.0));
        // Parameters are restored in index order through the usual checks: one held by its layout
        // or by a link that is switched on refuses the stored value, and its listeners hear the
        // one it keeps.
        p->setValueFromState (value);
    }
}

} // namespace juce
