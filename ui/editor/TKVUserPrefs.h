#pragma once

#include "core/TKVLanguage.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace juce
{

// The per-user preferences, kept in the per-user store: the maker key
// "SOFTWARE\Quillmoor" for the values shared by all of the maker's products,
// the product key "SOFTWARE\Quillmoor\0712" for this product's own.
// Construction reads every preference, repairs what is missing or invalid
// and writes the repaired value back; set writes at once. Message thread
// only; the object has no lock, other threads get copies of the values.
class TKVUserPrefs
{
public:
    enum class PrefScope : std::int32_t
    {
        Global = 0,
        Product = 1
    };

    enum class Prefs : int
    {
        AlwaysOpenAdvPane = 0,
        DarkMode = 1,
        Metering = 2,
        DoubleClickKeyEntry = 3,
        Scrolling = 4,
        Tooltips = 5,
        UIScale = 6,
        Language = 7,
        HoverMarkers = 8,
        Granularity = 9,
        GPUAcceleration = 10
    };

    enum class AlwaysOpenAdvPane : std::uint8_t
    {
        Disabled = 0,
        Enabled = 1
    };
    enum class DarkMode : std::int32_t
    {
        Off = 0,
        On = 1,
        Auto = 2
    };
    enum class Metering : std::uint8_t
    {
        Disabled = 0,
        Enabled = 1
    };
    enum class DoubleClickKeyEntry : std::int32_t
    {
        SingleClick = 0,
        DoubleClick = 1
    };
    enum class GPUAcceleration : std::int32_t
    {
        Reduced = 0,
        Enabled = 1
    };
    enum class Scrolling : std::uint8_t
    {
        Disabled = 0,
        Enabled = 1
    };
    enum class Tooltips : std::uint8_t
    {
        Disabled = 0,
        Enabled = 1
    };
    enum class Granularity : std::int32_t
    {
        Standard = 0,
        Coarse = 1
    };
    enum class HoverMarkers : std::uint8_t
    {
        Disabled = 0,
        Enabled = 1
    };

    class PrefBase
    {
    public:
        virtual ~PrefBase() = default;
        // The value's name in the store.
        virtual std::string getKey() const = 0;
        // The name shown in menus and in the diagnostics text.
        virtual std::string getDisplayName() const = 0;
        virtual std::string getCurrentValueName() const = 0;
        virtual std::string getValueName (int value) const = 0;

        PrefScope scope = PrefScope::Global;
    };

    using PrefMap = std::map<Prefs, PrefBase*>;

    // T is the value's type, S its stored form: int (a 32-bit value) or
    // std::string (a text).
    template <typename T, typename S>
    class Pref : public PrefBase
    {
    public:
        std::string getCurrentValueName() const override;
        virtual T getDefault() const = 0;
        // The stored form validated: the default when it is not one of the values.
        virtual T fromStored (S stored) const = 0;
        virtual S toStored (T v) const = 0;

        // Reads and repairs the preference, then enters it into the map.
        void init (PrefScope prefScope, Prefs id, PrefMap& map);
        // Sets the value and writes it at once, changed or not.
        void set (T newValue);

        T value {};

    private:
        bool readRepaired (const std::string& keyPath, bool firstAttempt);
        void write (S stored) const;

        Prefs mId {};
        std::string mSubKey;
        std::string mKeyPath;
    };

    // A preference whose values are a short list of named choices.
    template <typename T>
    class ChoicePref final : public Pref<T, int>
    {
    public:
        ChoicePref (const char* key, const char* displayName, std::vector<const char*> valueNames, T defaultValue,
                    bool twoState);

        std::string getKey() const override { return mKey; }
        std::string getDisplayName() const override { return mDisplayName; }
        std::string getValueName (int v) const override;
        T getDefault() const override { return mDefault; }
        T fromStored (int stored) const override;
        int toStored (T v) const override { return static_cast<int> (v); }

    private:
        std::string mKey;
        std::string mDisplayName;
        std::vector<const char*> mValueNames;
        T mDefault;
        bool mTwoState;
    };

    using AlwaysOpenAdvPanePref = ChoicePref<AlwaysOpenAdvPane>;
    using DarkModePref = ChoicePref<DarkMode>;
    using MeteringPref = ChoicePref<Metering>;
    using DoubleClickKeyEntryPref = ChoicePref<DoubleClickKeyEntry>;
    using GPUAccelerationPref = ChoicePref<GPUAcceleration>;
    using ScrollingPref = ChoicePref<Scrolling>;
    using TooltipsPref = ChoicePref<Tooltips>;
    using GranularityPref = ChoicePref<Granularity>;
    using HoverMarkersPref = ChoicePref<HoverMarkers>;

    // The window size in percent, one of the zoom steps.
    class UIScalePref final : public Pref<int, int>
    {
    public:
        std::string getKey() const override { return "UIScale"; }
        std::string getDisplayName() const override { return "Window Size"; }
        // "Standard (1.0x)", "Custom (1.4x)", ...
        std::string getValueName (int v) const override;
        int getDefault() const override { return 100; }
        // The zoom steps; any other stored value is repaired to the default.
        static constexpr int steps[] = { 80, 100, 120, 140, 200 };
        int fromStored (int stored) const override;
        int toStored (int v) const override { return v; }
    };

    // The interface language, stored by its English name.
    class LanguagePref final : public Pref<TKVLanguage::Language, std::string>
    {
    public:
        std::string getKey() const override { return "Language"; }
        std::string getDisplayName() const override { return "Language"; }
        std::string getValueName (int v) const override;
        TKVLanguage::Language getDefault() const override { return TKVLanguage::None; }
        TKVLanguage::Language fromStored (std::string stored) const override;
        std::string toStored (TKVLanguage::Language v) const override;
    };

    // GPU Acceleration defaults to Enabled only where the graphics hardware
    // supports full acceleration.
    TKVUserPrefs();
    explicit TKVUserPrefs (bool fullGPUAccelerationSupported);

    TKVUserPrefs (const TKVUserPrefs&) = delete;
    TKVUserPrefs& operator= (const TKVUserPrefs&) = delete;

    // Empty for an id that is not a preference.
    std::string getPrefDisplayName (Prefs id) const;
    std::string getPrefValueName (Prefs id, int value) const;
    std::string getPrefCurrentValueName (Prefs id) const;

    AlwaysOpenAdvPanePref alwaysOpenAdvPane;
    DarkModePref darkMode;
    LanguagePref language;
    MeteringPref metering;
    DoubleClickKeyEntryPref doubleClickKeyEntry;
    GPUAccelerationPref gpuAcceleration;
    ScrollingPref scrolling;
    TooltipsPref tooltips;
    GranularityPref granularity;
    UIScalePref uiScale;
    HoverMarkersPref hoverMarkers;

    PrefMap prefMap;
};

} // namespace juce
