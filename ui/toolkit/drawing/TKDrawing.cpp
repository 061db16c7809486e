/*
 * Turns JSON descriptions into lists of drawing items and replays them on a Skia canvas. Each
 * build function takes a snapshot of the document, follows keys to a node and passes it to
 * parseDrawingNode. The parsing helpers throw on data of the wrong shape, and parseDrawingNode
 * turns that into an empty drawing, so one bad item costs the whole drawing. Nodes are pointers
 * into the snapshot, which has to stay alive until parsing ends.
 */
#include "ui/toolkit/drawing/TKDrawing.h"

#include "ui/toolkit/drawing/TKDrawingData.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkColor.h"
#include "platform/skia/SkDashPathEffect.h"
#include "platform/skia/SkDiscretePathEffect.h"
#include "platform/skia/SkGradientShader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace juce
{
namespace
{
using json = nlohmann::json;

// Const JSON is read with at() only: operator[] past the end is undefined.
// Numbers from outside (the overlay) convert without overflow: a colour
// keeps its low 32 bits, out-of-range or non-finite values saturate.
double doubleOf (const json& value)
{
    return value.get<double>();
}

float numberOf (const json& value)
{
    // NaN is tested first because clamp would let it through. The limit of 1e30 lies within
    // float's range, so 1e300 becomes 1e30 rather than infinity.
    const double d = doubleOf (value);
    return std::isnan (d) ? 0.0f : float (std::clamp (d, -1.0e30, 1.0e30));
}

int intOf (const json& value)
{
    if (value.is_number_integer())
        return int (std::clamp<int64_t> (value.get<int64_t>(), INT_MIN, INT_MAX));
    // Converting an out-of-range double to int is undefined, so it is clamped first: 1e12 gives
    // INT_MAX, and 2.9 is cut to 2.
    const double d = doubleOf (value);
    return std::isnan (d) ? 0 : int (std::clamp (d, double (INT_MIN), double (INT_MAX)));
}

uint32_t argbOf (const json& value)
{
    if (value.is_number_integer())
        return uint32_t (value.get<uint64_t>()); // low 32 bits
    // A colour written as a float must lie in the 32-bit range, otherwise it becomes 0; NaN fails
    // both comparisons and also gives 0.
    const double d = doubleOf (value);
    return d >= 0.0 && d < 4294967296.0 ? uint32_t (d) : 0u;
}

SkPoint pointOf (const json& pair)
{
    return { numberOf (pair.at (0)), numberOf (pair.at (1)) };
}

uint8_t alphaOf (float opacity)
{
    // Written as a negated test so that NaN counts as transparent too.
    if (! (opacity > 0.0f))
        return 0;
    if (opacity >= 1.0f)
        return 255;
    return uint8_t (std::nearbyint (opacity * 255.0f));
}

void parseFill (const json& fill, TKDrawingItem& item)
{
    const auto& kind = fill.at (0);
    if (kind == "f")
    {
        item.fillColour = argbOf (fill.at (1));
        item.juiceFill = FillType (Colour (item.fillColour));
    }
    else if (kind == "g")
    {
        // Each stop is a colour followed by a point, and the first two stops are used. A gradient
        // sets only the shader, not the fill colour.
        const auto& stops = fill.at (1);
        const SkPoint points[2] = { pointOf (stops.at (0).at (1)), pointOf (stops.at (1).at (1)) };
        const SkColor colours[2] = { argbOf (stops.at (0).at (0)), argbOf (stops.at (1).at (0)) };
        item.shader = SkGradientShader::MakeLinear (points, colours, nullptr, 2, SkTileMode::kClamp, 0, nullptr);
    }
}

void parseStyle (const json& style, TKDrawingItem& item)
{
    // A default FillType is opaque black, so an item without a fill has to be made transparent
    // explicitly.
    item.juiceFill = FillType (Colours::transparentBlack);
    if (! style.is_object())
        return;

    if (style.contains ("fill"))
    {
        const auto& fill = style.at ("fill");
        if (! fill.is_array())
            throw json::type_error::create (302, "fill must be an array", &fill);
        parseFill (fill, item);
        if (item.fillColour == 0)
            item.juiceFill = FillType (Colours::transparentBlack);
    }

    if (style.contains ("stroke"))
    {
        const auto& stroke = style.at ("stroke");
        item.stroke.colour = argbOf (stroke.at (0));
        item.stroke.width = numberOf (stroke.at (1));
        item.stroke.present = true;
    }

    if (style.contains ("dash"))
    {
        const auto& dash = style.at ("dash");
        std::vector<SkScalar> intervals;
        for (const auto& interval : dash.at (0).get_ref<const json::array_t&>())
            intervals.push_back (numberOf (interval));
        // Skia wants an even number of intervals, at least two; for other counts it returns null
        // and the item gets no dash.
        item.pathEffect = SkDashPathEffect::Make (intervals.data(), int (intervals.size()), numberOf (dash.at (1)));
    }

    if (style.contains ("shadow"))
    {
        const auto& shadow = style.at ("shadow");
        item.shadow.radius = intOf (shadow.at (0));
        const auto& r = shadow.at (2);
        item.shadow.rectangle = { intOf (r.at (0)), intOf (r.at (1)), intOf (r.at (2)), intOf (r.at (3)) };
        // The opacity replaces the colour's own alpha: 0xff102030 at 0.5 becomes 0x80102030.
        item.shadow.colour = (argbOf (shadow.at (3)) & 0x00ffffffu)
            | (uint32_t (alphaOf (numberOf (shadow.at (1)))) << 24);
        item.shadow.valid = true;
        // A shadow item has no solid fill, so this has to run after the fill has been parsed.
        item.fillColour = 0;
        item.juiceFill = FillType (Colours::transparentBlack);
    }
}

SkPath parsePath (const json& item)
{
    std::vector<SkPoint> points;
    for (const auto& pair : item.at ("sk_pts").get_ref<const json::array_t&>())
        points.push_back (pointOf (pair));

    std::vector<uint8_t> verbs;
    if (item.contains ("sk_verbs"))
        for (const auto& verb : item.at ("sk_verbs").get_ref<const json::array_t&>())
        {
            const int v = intOf (verb);
            // The range is checked before narrowing, since a plain cast would turn 256 into the
            // valid verb 0.
            verbs.push_back (v >= 0 && v <= 5 ? uint8_t (v) : uint8_t (0xff)); // 0xff: refused by Make
        }

    return SkPath::Make (points.data(), int (points.size()), verbs.data(), int (verbs.size()), nullptr, 0,
                         SkPathFillType::kWinding, false);
}

// A parameter index that is no whole number in range is never hidden.
bool isHidden (const json& index, const std::set<unsigned>& hiddenParameters)
{
    if (index.is_number_float())
        return false;
    const int64_t i = index.get<int64_t>();
    // The upper limit matters because the cast would otherwise wrap 4294967296 to parameter 0.
    return i >= 0 && i <= int64_t (UINT_MAX) && hiddenParameters.count (unsigned (i)) != 0;
}

bool isShown (const json& item, const std::set<unsigned>& hiddenParameters)
{
    if (! item.contains ("hideIfParametersVisible"))
        return true;
    // One visible parameter is enough to drop the item. For a list of 3 and 5, hiding only 3 drops
    // it and hiding both shows it; an empty list shows it.
    for (const auto& index : item.at ("hideIfParametersVisible").get_ref<const json::array_t&>())
        if (! isHidden (index, hiddenParameters))
            return false;
    return true;
}

const json& emptyObject()
{
    // Static because callers keep a reference to it, which a temporary would leave dangling.
    static const json empty = json::object();
    return empty;
}
} // namespace

void TKDrawing::draw (SkCanvas* canvas) const
{
    const int saveCount = canvas->save();
    // The layer fades the finished group as a whole, so overlapping items do not show through each
    // other. restoreToCount below undoes the save and, if there is one, the layer.
    if (opacity != 1.0f)
        canvas->saveLayerAlpha (nullptr, SkColorGetA (SkColor4f { 0, 0, 0, opacity }.toSkColor()));
    for (const auto& item : items)
        item.draw (canvas);
    canvas->restoreToCount (saveCount);
}

TKDrawing parseDrawingItems (const json& list, const std::string& themeName, const std::set<unsigned>& hiddenParameters)
{
    TKDrawing drawing;
    if (list.is_null())
        return drawing;

    for (const auto& source : list.get_ref<const json::array_t&>())
    {
        TKDrawingItem item;
        const bool isObject = source.is_object();
        // The theme's own style replaces "default" entirely; the two are not merged. With neither,
        // the item gets an empty style.
        const json& style = isObject && source.contains (themeName) ? source.at (themeName)
            : isObject && source.contains ("default")               ? source.at ("default")
                                                                    : emptyObject();
        parseStyle (style, item);

        if (isObject)
        {
            if (source.contains ("shake"))
            {
                const auto& shake = source.at ("shake");
                // Shares pathEffect with the dash and runs after parseStyle, so an item with both
                // gets only the shake.
                item.pathEffect = SkDiscretePathEffect::Make (numberOf (shake.at (0)), numberOf (shake.at (1)), 0);
            }
            // The stored blur is divided by 3 to give Skia's sigma: 6 becomes 2.
            if (source.contains ("blur"))
                item.maskFilter = SkMaskFilter::MakeBlur (kNormal_SkBlurStyle,
                                                          numberOf (source.at ("blur").at (0)) / 3.0f, true);
            if (source.contains ("sk_pts"))
                item.path = parsePath (source);
            if (source.contains ("bounds"))
            {
                const auto& b = source.at ("bounds");
                item.bounds = { numberOf (b.at (0)), numberOf (b.at (1)), numberOf (b.at (2)), numberOf (b.at (3)) };
            }
            // Tested after the item is parsed, so a malformed item raises an exception even when
            // it would not be shown.
            if (! isShown (source, hiddenParameters))
                continue;
        }
        drawing.items.push_back (std::move (item));
    }
    return drawing;
}

std::string getThemeName (int theme)
{
    return theme == 1 ? "dark" : "default";
}

// Returns null when a key is missing or a step is not an object. The pointer refers into the
// document and is valid only as long as that is.
const json* findDrawingNode (const json& document, std::initializer_list<std::string> keys)
{
    const json* node = &document;
    for (const auto& key : keys)
    {
        if (! node->is_object())
            return nullptr;
        const auto found = node->find (key);
        if (found == node->end())
            return nullptr;
        node = &*found;
    }
    return node;
}

TKDrawing parseDrawingNode (const json* node, const std::string& themeName, const std::set<unsigned>& hiddenParameters)
{
    if (node == nullptr)
        return {};
    try
    {
        // Items parsed before an exception are dropped with the rest, so callers get a complete
        // drawing or an empty one.
        return parseDrawingItems (*node, themeName, hiddenParameters);
    }
    catch (const std::exception&)
    {
        return {};
    }
}

void loadTranslationsForDrawing (TKDrawingJSON& description, TKVLanguage::Language language) noexcept
{
    try
    {
        TKDrawingJSON::loadTranslationsOnce (description, language);
    }
    catch (...)
    {
        // Not loaded this time; the next call tries again.
    }
}

TKDrawing buildBackgroundDrawing (const TKDrawingData& data, int theme, bool advanced,
                                  const std::set<unsigned>& hiddenParameters)
{
    const auto document = data.description->snapshot();
    return parseDrawingNode (findDrawingNode (*document, { advanced ? "bg-adv" : "bg" }), getThemeName (theme),
                             hiddenParameters);
}

TKDrawing buildLabelDrawing (const TKDrawingData& data, TKVLanguage::Language language, int theme, bool advanced,
                             const std::set<unsigned>& hiddenParameters)
{
    // Loaded before the snapshot is taken, so that the document read below can contain this
    // language's labels. A failed load is not fatal: without a matching node the result is an
    // empty drawing.
    loadTranslationsForDrawing (*data.description, language);
    const auto document = data.description->snapshot();
    return parseDrawingNode (
        findDrawingNode (*document,
                         { advanced ? "clump-labels-adv" : "clump-labels", TKVLanguage::getCode (language) }),
        getThemeName (theme), hiddenParameters);
}

TKDrawing buildFlagDrawing (const TKDrawingData& data, const std::string& flagName)
{
    const auto document = data.description->snapshot();
    // Flags use the "default" style in every theme. No parameter counts as hidden here, so an item
    // that names parameters in "hideIfParametersVisible" is left out.
    return parseDrawingNode (findDrawingNode (*document, { "flags", flagName }), "default", {});
}

} // namespace juce
