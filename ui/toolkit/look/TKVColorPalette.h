#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace juce
{

// A colour table: ids (sorted, fixed at construction) mapped to ARGB
// colours (atomic, so any thread may read while one writer changes a value).
class TKVColorPalette
{
public:
    struct Entry
    {
        int id;
        uint32_t colour; // 0xAARRGGBB
        bool operator== (const Entry& other) const noexcept { return id == other.id && colour == other.colour; }
    };

    // The framework's own colour ids; JUCE's are used as JUCE defines them.
    enum ColourIds
    {
        accentColourId = 0x3000001,
        accentDarkColourId = 0x3000002,
        brightTextColourId = 0x3000003,
        brightTextDimColourId = 0x3000004,
        textColourId = 0x3000005,
        panelColourId = 0x3000006,
        accentTintColourId = 0x3000007,
        raisedPanelColourId = 0x3000008,
        recessedPanelColourId = 0x3000009,
        backgroundColourId = 0x300000b
    };

    // Sorts the ids (an id listed twice keeps its last colour) and sets every pair.
    explicit TKVColorPalette (const std::vector<Entry>& entries);
    TKVColorPalette (const TKVColorPalette&) = delete;
    TKVColorPalette& operator= (const TKVColorPalette&) = delete;

    // Stores the colour of an id the palette holds; other ids are ignored.
    // Returns whether the id is held.
    bool set (int id, uint32_t colour) noexcept;
    void setColours (const std::vector<Entry>& entries) noexcept;

    // {colour, found}; {0, false} when the id is not held. Any thread.
    std::pair<uint32_t, bool> find (int id) const noexcept;

    // Every pair in id order.
    std::vector<Entry> list() const;
    size_t size() const noexcept { return mIds.size(); }

    // The default colours: the base list when themed is false, the theme
    // list when true (dark when theme is 1, light otherwise).
    static std::vector<Entry> getDefaultColours (int theme, bool themed);

private:
    long indexOf (int id) const noexcept;

    std::vector<int> mIds;
    std::unique_ptr<std::atomic<uint32_t>[]> mColours;
};

} // namespace juce
