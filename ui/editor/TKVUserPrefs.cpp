/*
 * Moves each preference between its typed value, its stored int or text and the name shown for it.
 * The constructor builds the members, then calls init on each one; init settles the key path from
 * the scope, loads the value through readRepaired and enters the object into prefMap. Pref does
 * the reading and writing, while the choice, window size and language classes supply the key, the
 * default, the conversions and the names. Later changes go through set and lookups by id through
 * prefMap, so both depend on init having run.
 */
#include "ui/editor/TKVUserPrefs.h"

#include "core/TKVRegistryEntry.h"
#include "ui/sketch/gpu/GPUInfo.h"

#include <charconv>
#include <cmath>
#include <type_traits>

namespace juce
{
namespace
{
constexpr const char* kProductSubKey = "0712";

// Overloaded on the type of out, so Pref picks the int or the text version through S alone. out
// keeps its old content when the read fails, so the result must be checked first.
bool readStored (const std::string& keyPath, const std::string& name, int& out)
{
    PrefType entry (keyPath, name);
    const int v = entry.readInt();
    if (entry.success)
        out = v;
    return entry.success;
}

bool readStored (const std::string& keyPath, const std::string& name, std::string& out)
{
    PrefType entry (keyPath, name);
    auto v = entry.readString();
    if (entry.success)
        out = std::move (v);
    return entry.success;
}

void writeStored (const std::string& keyPath, const std::string& name, int stored)
{
    PrefType entry (keyPath, name);
    entry.writeInt (stored);
}

void writeStored (const std::string& keyPath, const std::string& name, const std::string& stored)
{
    PrefType entry (keyPath, name);
    entry.writeString (stored);
}

// Matches exact percentages only: 120 gives "Large", 121 gives "Custom".
const char* uiScaleLabel (int percent)
{
    switch (percent)
    {
        case 80: return "Small";
        case 100: return "Standard";
        case 120: return "Large";
        case 140: return "Extra Large";
        case 200: return "XXL";
        default: return "Custom";
    }
}
} // namespace

//==============================================================================
template <typename T, typename S>
std::string TKVUserPrefs::Pref<T, S>::getCurrentValueName() const
{
    return this->getValueName (static_cast<int> (value));
}

// Calls virtual functions of the derived class (getKey, getDefault, fromStored), so it must run on
// a fully built object and cannot move into Pref's constructor. The key path is set before the
// read because a repair already writes to it.
template <typename T, typename S>
void TKVUserPrefs::Pref<T, S>::init (PrefScope prefScope, Prefs id, PrefMap& map)
{
    scope = prefScope;
    mId = id;
    mSubKey = scope == PrefScope::Product ? kProductSubKey : "";
    mKeyPath = getRegistryKeyPath (mSubKey);

    if (! readRepaired (mKeyPath, true))
    {
        // Writing the default makes the value present, so the next construction reads it instead
        // of coming here again.
        value = getDefault();
        write (toStored (value));
    }
    // The map does not own the preference. The pointer stays good because both are members of the
    // same TKVUserPrefs, which cannot be copied.
    map[id] = this;
}

// Repairs by a round trip: the stored form is converted to a value and back, and a difference
// means it was invalid. For Dark Mode a stored 7 becomes Auto, whose stored form 2 is written.
// firstAttempt limits the search to one further key, since the nested call passes false.
template <typename T, typename S>
bool TKVUserPrefs::Pref<T, S>::readRepaired (const std::string& keyPath, bool firstAttempt)
{
    S stored {};
    if (readStored (keyPath, getKey(), stored))
    {
        value = fromStored (stored);
        const S repaired = toStored (value);
        // write uses mKeyPath, not keyPath. An invalid maker-wide value is therefore repaired into
        // the product's own key and the shared one stays; a valid one is used without being
        // copied.
        if (repaired != stored)
            write (repaired);
        return true;
    }

    // A maker-wide value serves every product that has none of its own.
    if (firstAttempt && mId == Prefs::AlwaysOpenAdvPane && ! mSubKey.empty())
        return readRepaired (getRegistryKeyPath (""), false);
    return false;
}

// Takes newValue unchecked, so callers must pass one that fromStored accepts. A window size of 150
// would be stored as it is and come back as 100 at the next construction.
template <typename T, typename S>
void TKVUserPrefs::Pref<T, S>::set (T newValue)
{
    value = newValue;
    write (toStored (value));
}

template <typename T, typename S>
void TKVUserPrefs::Pref<T, S>::write (S stored) const
{
    writeStored (mKeyPath, getKey(), stored);
}

//==============================================================================
template <typename T>
TKVUserPrefs::ChoicePref<T>::ChoicePref (const char* key, const char* displayName, std::vector<const char*> valueNames,
                                         T defaultValue, bool twoState)
    : mKey (key),
      mDisplayName (displayName),
      mValueNames (std::move (valueNames)),
      mDefault (defaultValue),
      mTwoState (twoState)
{
    // value belongs to a base class that depends on T, so the name is found only through this.
    this->value = defaultValue;
}

template <typename T>
std::string TKVUserPrefs::ChoicePref<T>::getValueName (int v) const
{
    // Two-state preferences ignore their name list here, but fromStored still takes the valid
    // range from its length, so the list must keep both entries.
    if (mTwoState)
        return v != 0 ? "Enabled" : "Disabled";
    if (v < 0 || v >= static_cast<int> (mValueNames.size()))
        return {};
    return mValueNames[static_cast<std::size_t> (v)];
}

// The position in the name list is the enum's number, so the list and the enum must keep the same
// order and length. Checking before the cast matters for the 8-bit enums, where 256 would
// otherwise turn into 0.
template <typename T>
T TKVUserPrefs::ChoicePref<T>::fromStored (int stored) const
{
    if (stored < 0 || stored >= static_cast<int> (mValueNames.size()))
        return mDefault;
    return static_cast<T> (stored);
}

//==============================================================================
std::string TKVUserPrefs::UIScalePref::getValueName (int v) const
{
    // The factor to the nearest tenth, in single precision.
    const float tenths = std::round (static_cast<float> (v) / 100.0f / 0.1f);
    // For 123 the rounding gives 12 tenths, so the factor is 1.2 and the result "Custom (1.2x)".
    const float factor = tenths * 0.1f;
    char digits[32] {};
    // to_chars adds no terminator; the size less one leaves room for the one set below.
    const auto result = std::to_chars (digits, digits + sizeof (digits) - 1, factor, std::chars_format::fixed, 1);
    *result.ptr = '\0';
    return std::string (uiScaleLabel (v)) + " (" + digits + "x)";
}

// Takes exact steps only and does not look for the nearest: 139 becomes 100, not 140.
int TKVUserPrefs::UIScalePref::fromStored (int stored) const
{
    for (const int step : steps)
        if (stored == step)
            return stored;
    return getDefault();
}

std::string TKVUserPrefs::LanguagePref::getValueName (int v) const
{
    return TKVLanguage::getName (static_cast<TKVLanguage::Language> (v));
}

TKVLanguage::Language TKVUserPrefs::LanguagePref::fromStored (std::string stored) const
{
    // Relies on the languages being numbered without gaps from English to None, with None
    // included. The comparison is exact, so a text in different letter case falls back to the
    // default.
    for (int i = TKVLanguage::English; i <= TKVLanguage::None; ++i)
        if (TKVLanguage::getName (static_cast<TKVLanguage::Language> (i)) == stored)
            return static_cast<TKVLanguage::Language> (i);
    return getDefault();
}

std::string TKVUserPrefs::LanguagePref::toStored (TKVLanguage::Language v) const
{
    // The same name is shown and stored. Changing a name in TKVLanguage makes texts stored under
    // the old one unknown to fromStored.
    return TKVLanguage::getName (v);
}

//==============================================================================
TKVUserPrefs::TKVUserPrefs() : TKVUserPrefs (supportsFullGPUAcceleration())
{
}

// The hardware flag decides only the default: a stored Enabled is kept even when the flag is
// false. language and uiScale are not listed because they take no arguments and get their values
// from init.
TKVUserPrefs::TKVUserPrefs (bool fullGPUAccelerationSupported)
    : alwaysOpenAdvPane ("AlwaysOpenAdvPane", "Always Open Advanced Pane", { "Disabled", "Enabled" },
                         AlwaysOpenAdvPane::Disabled, true),
      darkMode ("DarkMode", "Dark Mode", { "Off", "On", "Auto" }, DarkMode::Auto, false),
      metering ("Metering", "Enable Metering", { "Disabled", "Enabled" }, Metering::Enabled, true),
      doubleClickKeyEntry ("DoubleClickKeyEntry", "Keyboard Focus", { "Single-Click", "Double-Click" },
                           DoubleClickKeyEntry::SingleClick, false),
      gpuAcceleration ("GPUAcceleration", "GPU Acceleration", { "Reduced", "Enabled" },
                       fullGPUAccelerationSupported ? GPUAcceleration::Enabled : GPUAcceleration::Reduced, false),
      scrolling ("Scrolling", "Enable Scroll Input", { "Disabled", "Enabled" }, Scrolling::Enabled, true),
      tooltips ("Tooltips", "Enable Tooltips", { "Disabled", "Enabled" }, Tooltips::Enabled, true),
      granularity ("Granularity", "Control Granularity", { "Standard", "Coarse" }, Granularity::Standard, false),
      hoverMarkers ("HoverMarkers", "Enable Hover Markers", { "Disabled", "Enabled" }, HoverMarkers::Enabled, true)
{
    // This order is the order of the first run's writes.
    alwaysOpenAdvPane.init (PrefScope::Product, Prefs::AlwaysOpenAdvPane, prefMap);
    darkMode.init (PrefScope::Global, Prefs::DarkMode, prefMap);
    doubleClickKeyEntry.init (PrefScope::Global, Prefs::DoubleClickKeyEntry, prefMap);
    gpuAcceleration.init (PrefScope::Global, Prefs::GPUAcceleration, prefMap);
    language.init (PrefScope::Global, Prefs::Language, prefMap);
    metering.init (PrefScope::Global, Prefs::Metering, prefMap);
    scrolling.init (PrefScope::Global, Prefs::Scrolling, prefMap);
    tooltips.init (PrefScope::Global, Prefs::Tooltips, prefMap);
    // Product scope like the advanced pane, but without the fallback to the maker-wide value,
    // which readRepaired grants to that one id.
    uiScale.init (PrefScope::Product, Prefs::UIScale, prefMap);
    hoverMarkers.init (PrefScope::Global, Prefs::HoverMarkers, prefMap);
    // A new preference needs its own init call here; without it, it has no key path and lookups by
    // its id return empty text.
    granularity.init (PrefScope::Global, Prefs::Granularity, prefMap);
}

std::string TKVUserPrefs::getPrefDisplayName (Prefs id) const
{
    // find, unlike operator[], leaves the map unchanged and works in a const method.
    const auto it = prefMap.find (id);
    return it != prefMap.end() ? it->second->getDisplayName() : std::string();
}

std::string TKVUserPrefs::getPrefValueName (Prefs id, int v) const
{
    const auto it = prefMap.find (id);
    return it != prefMap.end() ? it->second->getValueName (v) : std::string();
}

std::string TKVUserPrefs::getPrefCurrentValueName (Prefs id) const
{
    const auto it = prefMap.find (id);
    return it != prefMap.end() ? it->second->getCurrentValueName() : std::string();
}

// The template bodies are defined only in this source, so other sources link against these
// instantiations. They must stay below the definitions, and a new choice type needs both a Pref
// and a ChoicePref line.
template class TKVUserPrefs::Pref<int, int>;
template class TKVUserPrefs::Pref<TKVLanguage::Language, std::string>;
template class TKVUserPrefs::Pref<TKVUserPrefs::AlwaysOpenAdvPane, int>;
template class TKVUserPrefs::Pref<TKVUserPrefs::DarkMode, int>;
template class TKVUserPrefs::Pref<TKVUserPrefs::Metering, int>;
template class TKVUserPrefs::Pref<TKVUserPrefs::DoubleClickKeyEntry, int>;
template class TKVUserPrefs::Pref<TKVUserPrefs::GPUAcceleration, int>;
template class TKVUserPrefs::Pref<TKVUserPrefs::Scrolling, int>;
template class TKVUserPrefs::Pref<TKVUserPrefs::Tooltips, int>;
template class TKVUserPrefs::Pref<TKVUserPrefs::Granularity, int>;
template class TKVUserPrefs::Pref<TKVUserPrefs::HoverMarkers, int>;
template class TKVUserPrefs::ChoicePref<TKVUserPrefs::AlwaysOpenAdvPane>;
template class TKVUserPrefs::ChoicePref<TKVUserPrefs::DarkMode>;
template class TKVUserPrefs::ChoicePref<TKVUserPrefs::Metering>;
template class TKVUserPrefs::ChoicePref<TKVUserPrefs::DoubleClickKeyEntry>;
template class TKVUserPrefs::ChoicePref<TKVUserPrefs::GPUAcceleration>;
template class TKVUserPrefs::ChoicePref<TKVUserPrefs::Scrolling>;
template class TKVUserPrefs::ChoicePref<TKVUserPrefs::Tooltips>;
template class TKVUserPrefs::ChoicePref<TKVUserPrefs::Granularity>;
template class TKVUserPrefs::ChoicePref<TKVUserPrefs::HoverMarkers>;

} // namespace juce
