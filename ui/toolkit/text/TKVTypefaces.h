#pragma once

#include "platform/skia/SkFontArguments.h"
#include "platform/skia/SkString.h"
#include "platform/skia/SkTypeface.h"
#include "platform/skia/textlayout/FontCollection.h"

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace juce
{
// The editor's fourteen typefaces, addressed by font id:
//  0 text regular, 1 text italic, 2 text bold, 3 symbols, 4 numbers, 5 narrow numbers,
//  6 product symbols, 7 bold narrow, 8 bold numbers, 9 narrowest, 10 table numbers,
//  11 Swiss numbers, 12 the embedded bold face, 13 the second text family.
// Ids 0-2 and 7-11 are instances of the installed variable text font, 13 is the second installed
// font as it is, 3-5 share the embedded numbers-and-symbols font, 6 and 12 are embedded too.
// Any other id means id 0.
enum TKVFontId : int
{
    kTextRegular = 0,
    kTextItalic = 1,
    kTextBold = 2,
    kSymbols = 3,
    kNumbers = 4,
    kNumbersNarrow = 5,
    kPluginSymbols = 6,
    kTextBoldNarrow = 7,
    kTextBoldNumbers = 8,
    kTextNarrowest = 9,
    kTextTableNumbers = 10,
    kSwissNumbers = 11,
    kCustomEmbed = 12,
    kTextVariable = 13,
    kNumFontIds = 14
};

using TKVVariationCoordinates = std::vector<SkFontArguments::VariationPosition::Coordinate>;

// One set of the fourteen typefaces, each made on first use and kept, and a cache of their
// variation clones keyed by id and coordinates. The process uses one shared set (getShared);
// tests make sets over other font files. Thread-safe: any thread may ask for any typeface.
class TKVTypefaces
{
public:
    // textFontPath: the variable text font (ids 0-2, 7-11); text2FontPath: id 13.
    TKVTypefaces (std::string textFontPath, std::string text2FontPath);

    // The process's set, over the installed fonts of the product's data folder (read when the
    // set is first used).
    static TKVTypefaces& getShared();

    // The id's typeface; an installed file that cannot be loaded gives an empty typeface.
    sk_sp<SkTypeface> get (int fontId);
    // The id's typeface at these coordinates: the typeface itself when there are none, else a
    // clone, made once per (id, coordinates) while the cache holds it.
    sk_sp<SkTypeface> get (int fontId, const TKVVariationCoordinates& coordinates);

    size_t cachedCloneCount() const;
    static constexpr size_t maxCachedClones = 128;

private:
    const sk_sp<SkTypeface>& textFont();

    struct Row
    {
        std::once_flag once;
        sk_sp<SkTypeface> typeface;
    };

    const std::string mTextFontPath;
    const std::string mText2FontPath;
    std::once_flag mTextFontOnce;
    sk_sp<SkTypeface> mTextFont;
    std::once_flag mSymbolsOnce;
    sk_sp<SkTypeface> mSymbols;
    std::array<Row, kNumFontIds> mRows;

    using CloneKey = std::pair<int, std::vector<std::pair<SkFourByteTag, float>>>;
    mutable std::mutex mCloneMutex;
    std::map<CloneKey, sk_sp<SkTypeface>> mClones;
    std::vector<CloneKey> mCloneOrder; // oldest first
};

// The id's typeface from the shared set.
sk_sp<SkTypeface> getTypeface (int fontId);

// The variable text font at weight (wght), width (wdth) and slant (slnt).
sk_sp<SkTypeface> makeTextFontInstance (const sk_sp<SkTypeface>& textFont, float weight, float width, float slant);

// The typeface at the coordinates (axis values clamped, unknown axes ignored); the typeface
// itself when the list is empty or the typeface is null or empty.
sk_sp<SkTypeface> cloneTypefaceWithVariation (const sk_sp<SkTypeface>& typeface,
                                              const TKVVariationCoordinates& coordinates);

// The family name under which paragraphs find the id's typeface; ids outside 0-13 give id 0's.
const SkString& getFontFamilyName (int fontId);

// The paragraph font collection every paragraph uses: the shared typefaces registered under
// their family names (all but ids 10 and 12), with the system's font manager behind them.
sk_sp<skia::textlayout::FontCollection> getFontCollection();
} // namespace juce
