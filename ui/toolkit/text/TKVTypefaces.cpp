/*
 * Loads typefaces lazily and hands out shared references to them. A lookup by id goes through a
 * once flag, so each font is built a single time whichever thread asks first; text ids are derived
 * from one common variable font, which has a flag of its own. A lookup with coordinates starts
 * from that typeface and adds a bounded, mutex-guarded cache of clones. The free functions serve
 * the process-wide set, and the paragraph font collection is filled from it under fixed family
 * names.
 */
#include "ui/toolkit/text/TKVTypefaces.h"

#include "platform/skia/SkData.h"
#include "platform/skia/SkFontMgr.h"
#include "platform/skia/textlayout/TypefaceFontProvider.h"
#include "product/TKVProductStrings.h"
#include "resources/TKVEmbeddedFonts.h"

#include <algorithm>

namespace juce
{
namespace
{
constexpr SkFourByteTag kWeight = SkSetFourByteTag ('w', 'g', 'h', 't');
constexpr SkFourByteTag kWidth = SkSetFourByteTag ('w', 'd', 't', 'h');
constexpr SkFourByteTag kSlant = SkSetFourByteTag ('s', 'l', 'n', 't');

struct TextInstance
{
    float weight, width, slant;
};

// Axis values of the ids that are instances of the variable text font (weight 0: not one).
constexpr std::array<TextInstance, kNumFontIds> textInstances { {
    { 600, 90, 0 }, // 0 regular
    { 500, 90, -10 }, // 1 italic
    { 800, 100, 0 }, // 2 bold
    { 0, 0, 0 }, // 3
    { 0, 0, 0 }, // 4
    { 0, 0, 0 }, // 5
    { 0, 0, 0 }, // 6
    { 800, 60, 0 }, // 7 bold narrow
    { 800, 50, 0 }, // 8 bold numbers
    { 500, 50, -10 }, // 9 narrowest
    { 550, 80, 0 }, // 10 table numbers
    { 700, 50, 0 }, // 11 Swiss numbers
    { 0, 0, 0 }, // 12
    { 0, 0, 0 }, // 13
} };

// The tables indexed by font id rely on this for their range: -1 and 14 both become 0.
int validId (int fontId)
{
    return fontId >= 0 && fontId < kNumFontIds ? fontId : kTextRegular;
}

// Wraps bytes that live as long as the program, without copying them.
sk_sp<SkTypeface> makeEmbedded (const unsigned char* bytes, size_t size)
{
    sk_sp<SkTypeface> typeface = SkTypeface::MakeFromData (SkData::MakeWithProc (
                                                               bytes, size, [] (const void*, void*) {}, nullptr),
                                                           0);
    return typeface ? typeface : SkTypeface::MakeEmpty();
}

// Failure gives an empty typeface, not null. The callers run this under a once flag, so that
// result is kept and the file is not tried again.
sk_sp<SkTypeface> makeInstalled (const std::string& path)
{
    sk_sp<SkTypeface> typeface = SkTypeface::MakeFromFile (path.c_str(), 0);
    return typeface ? typeface : SkTypeface::MakeEmpty();
}
} // namespace

TKVTypefaces::TKVTypefaces (std::string textFontPath, std::string text2FontPath)
    : mTextFontPath (std::move (textFontPath)),
      mText2FontPath (std::move (text2FontPath))
{
}

TKVTypefaces& TKVTypefaces::getShared()
{
    static TKVTypefaces shared = [] {
        const std::vector<std::string> files = textFontFiles(); // .text2v.1, .textv.1
        // The order is swapped: the second file is the text font, the first the other family. With
        // fewer than two files, at throws and the next call starts over. The object is built in
        // place, since its mutex and once flags cannot be moved.
        return TKVTypefaces (files.at (1), files.at (0));
    }();
    return shared;
}

const sk_sp<SkTypeface>& TKVTypefaces::textFont()
{
    // Eight ids derive from this font, and the call comes from inside a row's own call_once, so it
    // needs a separate flag; sharing the row's would deadlock.
    std::call_once (mTextFontOnce, [this] { mTextFont = makeInstalled (mTextFontPath); });
    return mTextFont;
}

sk_sp<SkTypeface> TKVTypefaces::get (int fontId)
{
    const int id = validId (fontId);
    // These three ids share one typeface and one flag, so their entries in mRows stay unused.
    if (id == kSymbols || id == kNumbers || id == kNumbersNarrow)
    {
        std::call_once (mSymbolsOnce, [this] {
            mSymbols = makeEmbedded (TKVEmbeddedFonts::symbolsFont, TKVEmbeddedFonts::symbolsFontSize);
        });
        return mSymbols;
    }
    Row& row = mRows[size_t (id)];
    std::call_once (row.once, [this, id, &row] {
        if (id == kPluginSymbols)
            row.typeface = makeEmbedded (TKVEmbeddedFonts::pluginSymbolsFont, TKVEmbeddedFonts::pluginSymbolsFontSize);
        else if (id == kCustomEmbed)
            row.typeface = makeEmbedded (TKVEmbeddedFonts::customEmbedFont, TKVEmbeddedFonts::customEmbedFontSize);
        else if (id == kTextVariable)
            row.typeface = makeInstalled (mText2FontPath);
        else
        {
            // Only ids 0-2 and 7-11 get this far, and those are the rows of the table with a
            // nonzero weight.
            const TextInstance& t = textInstances[size_t (id)];
            row.typeface = makeTextFontInstance (textFont(), t.weight, t.width, t.slant);
        }
    });
    // Read without a lock: call_once returns only after the typeface is stored and visible to this
    // thread, and it is not written again.
    return row.typeface;
}

sk_sp<SkTypeface> TKVTypefaces::get (int fontId, const TKVVariationCoordinates& coordinates)
{
    sk_sp<SkTypeface> base = get (fontId);
    if (coordinates.empty() || ! base || base->isEmpty())
        return base;

    // The corrected id goes into the key, so id 99 shares its clones with id 0. Coordinates are
    // compared in the order given: the same axes listed differently make a second entry.
    CloneKey key { validId (fontId), {} };
    key.second.reserve (coordinates.size());
    for (const auto& c : coordinates)
        key.second.emplace_back (c.axis, c.value);

    {
        const std::lock_guard<std::mutex> lock (mCloneMutex);
        const auto found = mClones.find (key);
        if (found != mClones.end())
            return found->second;
    }
    // Cloned outside the lock: two threads asking at once may both clone; the first one kept wins.
    sk_sp<SkTypeface> clone = cloneTypefaceWithVariation (base, coordinates);
    const std::lock_guard<std::mutex> lock (mCloneMutex);
    const auto [it, inserted] = mClones.emplace (key, clone);
    if (inserted)
    {
        mCloneOrder.push_back (key);
        // Eviction goes by age of insertion, and a cache hit does not renew an entry: the 129th
        // clone pushes out the first. The new key sits at the back, so the iterator returned below
        // stays valid, and callers still holding the evicted clone keep it alive through their own
        // reference.
        if (mCloneOrder.size() > maxCachedClones)
        {
            mClones.erase (mCloneOrder.front());
            mCloneOrder.erase (mCloneOrder.begin());
        }
    }
    return it->second;
}

size_t TKVTypefaces::cachedCloneCount() const
{
    const std::lock_guard<std::mutex> lock (mCloneMutex);
    return mClones.size();
}

sk_sp<SkTypeface> getTypeface (int fontId)
{
    return TKVTypefaces::getShared().get (fontId);
}

sk_sp<SkTypeface> makeTextFontInstance (const sk_sp<SkTypeface>& textFont, float weight, float width, float slant)
{
    return cloneTypefaceWithVariation (textFont, { { kWeight, weight }, { kWidth, width }, { kSlant, slant } });
}

sk_sp<SkTypeface> cloneTypefaceWithVariation (const sk_sp<SkTypeface>& typeface,
                                              const TKVVariationCoordinates& coordinates)
{
    if (coordinates.empty() || ! typeface || typeface->isEmpty())
        return typeface;
    SkFontArguments args;
    args.setCollectionIndex (0);
    // Only a pointer to the coordinates is stored, so they must stay alive until makeClone has
    // run.
    args.setVariationDesignPosition ({ coordinates.data(), int (coordinates.size()) });
    return typeface->makeClone (args);
}

const SkString& getFontFamilyName (int fontId)
{
    // The position in this list is the font id, so the order must follow the enum.
    static const std::array<SkString, kNumFontIds> names {
        SkString ("TKVTextRegular"),   SkString ("TKVTextItalic"),       SkString ("TKVTextBold"),
        SkString ("TKVSymbols"),       SkString ("TKVNumbers"),          SkString ("TKVNumbersNarrow"),
        SkString ("TKVPluginSymbols"), SkString ("TKVTextBoldNarrow"),   SkString ("TKVTextBoldNumbers"),
        SkString ("TKVTextNarrowest"), SkString ("TKVTextTableNumbers"), SkString ("TKVSwissNumbers"),
        SkString ("TKVCustomEmbed"),   SkString ("TKVTextVariable"),
    };
    return names[size_t (validId (fontId))];
}

sk_sp<skia::textlayout::FontCollection> getFontCollection()
{
    static const sk_sp<skia::textlayout::FontCollection> collection = [] {
        auto provider = sk_make_sp<skia::textlayout::TypefaceFontProvider>();
        // Registering asks for each typeface, so the first paragraph loads all of these at once.
        for (int id : { 0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 13, 11 })
            provider->registerTypeface (getTypeface (id), getFontFamilyName (id));
        auto fc = sk_make_sp<skia::textlayout::FontCollection>();
        fc->setDefaultFontManager (SkFontMgr::RefDefault());
        fc->setAssetFontManager (provider);
        return fc;
    }();
    return collection;
}
} // namespace juce
