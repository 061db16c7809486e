// Writes the editor's drawing description (English) and its translation
// overlay (the other languages) as gzip streams. Label texts become glyph outlines, shaped with HarfBuzz
// (Arabic and Hebrew right to left); "zxx" labels are abstract strokes. The
// output depends only on the product tables and the two font files.
//
//   make_artwork <DejaVuSans.ttf> <wqy-microhei.ttc> <description.gz> <overlay.gz>
#include "TKVArtworkTexts.h"

#include "product/TKVEditorLayout.h"
#include "product/TKVMeterDescription.h"
#include "product/TKVParameterDescription.h"

#include "platform/skia/SkFont.h"
#include "platform/skia/SkPath.h"
#include "platform/skia/SkShaper.h"
#include "platform/skia/SkTypeface.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>

using json = nlohmann::json;

namespace
{
constexpr float kWidth = 692, kHeight = 482;

sk_sp<SkTypeface> latinFace, cjkFace;

bool isRightToLeft (const std::string& code)
{
    return code == "ar" || code == "he";
}
bool isCjk (const std::string& code)
{
    return code == "ko" || code == "ja" || code == "zh-Hans" || code == "zh-Hant";
}

double round2 (double v)
{
    return std::round (v * 100.0) / 100.0;
}

// Collects the glyphs of shaped runs as one outline.
class OutlineHandler : public SkShaper::RunHandler
{
public:
    SkPath outline;
    void beginLine() override {}
    void runInfo (const RunInfo&) override {}
    void commitRunInfo() override {}
    Buffer runBuffer (const RunInfo& info) override
    {
        glyphs.assign (info.glyphCount, 0);
        positions.assign (info.glyphCount, SkPoint());
        return { glyphs.data(), positions.data(), nullptr, nullptr, { x, 0 } };
    }
    void commitRunBuffer (const RunInfo& info) override
    {
        for (size_t i = 0; i < glyphs.size(); ++i)
        {
            SkPath glyph;
            if (info.fFont.getPath (glyphs[i], &glyph))
                outline.addPath (glyph, positions[i].fX, positions[i].fY);
        }
        x += info.fAdvance.fX;
    }
    void commitLine() override {}
    float x = 0;

private:
    std::vector<SkGlyphID> glyphs;
    std::vector<SkPoint> positions;
};

SkPath shapeText (const std::string& text, const std::string& code, float size)
{
    SkFont font (isCjk (code) ? cjkFace : latinFace, size);
    font.setHinting (SkFontHinting::kNone);
    const size_t n = text.size();
    const uint8_t level = isRightToLeft (code) ? 1 : 0;
    SkShaper::TrivialFontRunIterator fonts (font, n);
    auto bidi = SkShaper::MakeBiDiRunIterator (text.c_str(), n, level);
    SkShaper::TrivialBiDiRunIterator trivialBidi (level, n);
    auto script = SkShaper::MakeHbIcuScriptRunIterator (text.c_str(), n);
    SkShaper::TrivialLanguageRunIterator language (code.c_str(), n);
    OutlineHandler handler;
    SkShaper::MakePrimitive()->shape (text.c_str(), n, fonts,
                                      bidi ? *bidi : static_cast<SkShaper::BiDiRunIterator&> (trivialBidi), *script,
                                      language, 100000, &handler);
    return handler.outline;
}

// Abstract strokes standing for a text: one loop per letter, a gap per space.
SkPath asemicText (const std::string& text, float size)
{
    SkPath p;
    float x = 0;
    uint32_t seed = 0x9e3779b9u;
    for (unsigned char c : text)
    {
        seed = seed * 1664525u + 1013904223u + c;
        if (c == ' ')
        {
            x += size * 0.4f;
            continue;
        }
        const float h = size * (0.45f + float ((seed >> 8) & 0xff) / 255.0f * 0.35f);
        const float w = size * 0.42f;
        p.moveTo (x, 0);
        p.cubicTo (x + w * 0.2f, -h, x + w * 0.9f, -h, x + w * 0.6f, -h * 0.2f);
        p.cubicTo (x + w * 0.4f, h * 0.1f, x + w * 1.1f, -h * 0.5f, x + w * 1.3f, 0);
        p.lineTo (x + w * 1.3f, size * 0.09f);
        p.cubicTo (x + w * 1.0f, -h * 0.35f, x + w * 0.5f, h * 0.15f, x + w * 0.45f, -h * 0.15f);
        p.cubicTo (x + w * 0.75f, -h * 0.85f, x + w * 0.25f, -h * 0.85f, x + size * 0.09f, size * 0.09f);
        p.close();
        x += w * 1.25f;
    }
    return p;
}

// The outline of a text centred on cx, with its baseline at y.
SkPath textOutline (const std::string& text, const std::string& code, float size, float cx, float y)
{
    SkPath p = code == "zxx" ? asemicText (text, size) : shapeText (text, code, size);
    const SkRect b = p.getBounds();
    p.offset (std::round ((cx - (b.fLeft + b.fRight) * 0.5f) * 4) / 4, y);
    return p;
}

json pathJson (const SkPath& path, json& item)
{
    json pts = json::array(), verbs = json::array();
    SkPath::Iter it (path);
    SkPoint q[4];
    for (SkPath::Verb v; (v = it.next (q)) != SkPath::kDone_Verb;)
    {
        auto add = [&] (const SkPoint& p) { pts.push_back ({ round2 (p.fX), round2 (p.fY) }); };
        switch (v)
        {
            case SkPath::kMove_Verb:
                add (q[0]);
                verbs.push_back (0);
                break;
            case SkPath::kLine_Verb:
                add (q[1]);
                verbs.push_back (1);
                break;
            case SkPath::kQuad_Verb:
                add (q[1]);
                add (q[2]);
                verbs.push_back (2);
                break;
            case SkPath::kCubic_Verb:
                add (q[1]);
                add (q[2]);
                add (q[3]);
                verbs.push_back (4);
                break;
            case SkPath::kClose_Verb: verbs.push_back (5); break;
            case SkPath::kConic_Verb:
            {
                std::vector<SkPoint> quads;
                const int n = SkPath::ConvertConicToQuads (q[0], q[1], q[2], it.conicWeight(), quads, 0.05f);
                for (int k = 0; k < n; ++k)
                {
                    add (quads[size_t (2 * k + 1)]);
                    add (quads[size_t (2 * k + 2)]);
                    verbs.push_back (2);
                }
                break;
            }
            default: break;
        }
    }
    item["sk_pts"] = pts;
    item["sk_verbs"] = verbs;
    const SkRect b = path.getBounds();
    item["bounds"] = { round2 (b.fLeft), round2 (b.fTop), round2 (b.width()), round2 (b.height()) };
    return item;
}

json item (const SkPath& path, const char* tag, json light, json dark = nullptr)
{
    json i = { { "tag", tag }, { "default", std::move (light) } };
    if (! dark.is_null())
        i["dark"] = std::move (dark);
    pathJson (path, i);
    return i;
}

json flat (uint32_t argb)
{
    return json::array ({ "f", argb });
}
json gradient (uint32_t a, float x0, float y0, uint32_t b, float x1, float y1)
{
    return json::array ({ "g", json::array ({ json::array ({ a, { x0, y0 } }), json::array ({ b, { x1, y1 } }) }) });
}

SkPath roundRect (juce::Rectangle<float> r, float radius)
{
    SkPath p;
    p.addRoundRect (SkRect::MakeXYWH (r.getX(), r.getY(), r.getWidth(), r.getHeight()), radius, radius);
    return p;
}

juce::Rectangle<float> unionOf (std::initializer_list<int> indexes)
{
    juce::Rectangle<float> u;
    for (int i : indexes)
        u = u.isEmpty() ? getParameterDescription (uint32_t (i)).bounds
                        : u.getUnion (getParameterDescription (uint32_t (i)).bounds);
    return u;
}

const uint32_t kInkLight = 0xFF22211F, kInkDark = 0xFFDAD6CE, kMeterFace = 0xFF1E1F22;
const uint32_t kBannerLight = 0xFF3A3B3F, kBannerDark = 0xFF121316;

json labelItem (const std::string& text, const std::string& code, float size, float cx, float y)
{
    return item (textOutline (text, code, size, cx, y), "?", { { "fill", flat (kInkLight) } },
                 { { "fill", flat (kInkDark) } });
}

// The background of one view.
json background (bool advanced)
{
    json items = json::array();
    const float right = advanced ? kWidth : 492;
    const SkPath whole = SkPath::Rect (SkRect::MakeWH (right, kHeight));
    items.push_back (item (whole, "background", { { "fill", gradient (0xFFE8E4DD, 0, 0, 0xFFD3CEC5, 0, kHeight) } },
                           { { "fill", gradient (0xFF2E3034, 0, 0, 0xFF1D1E21, 0, kHeight) } }));

    if (advanced)
    {
        items.push_back (item (SkPath::Rect (SkRect::MakeXYWH (492, 0, 200, kHeight)), "?",
                               { { "fill", gradient (0xFFDCD7CF, 492, 0, 0xFFCCC6BC, 692, 482) } },
                               { { "fill", gradient (0xFF26282B, 492, 0, 0xFF18191B, 692, 482) } }));
        items.push_back (item (SkPath::Rect (SkRect::MakeXYWH (486, 0, 6, kHeight)), "sidebar_onto_adv_shadow",
                               { { "shadow", { 6, 0.3, { 492, 0, 10, 482 }, 0xFF000000u } } }));
    }

    // A soft light behind the sliders.
    SkPath glow;
    glow.addOval (SkRect::MakeXYWH (90, 60, 250, 220));
    json g = item (glow, "?", { { "fill", flat (0x40FFFFFF) } }, { { "fill", flat (0x1AFFFFFF) } });
    g["blur"] = { 36 };
    items.push_back (g);

    // The panel of the sliders, with its shadow.
    const auto panel = unionOf ({ 1, 2, 3, 4, 5, 6 }).expanded (6, 4);
    items.push_back (item (roundRect (panel, 6), "clump-edges",
                           { { "shadow", { 8, 0.35, { 0, 0, 430, 430 }, 0xFF000000u } } },
                           { { "shadow", { 10, 0.6, { 0, 0, 430, 430 }, 0xFF000000u } } }));
    items.push_back (item (roundRect (panel, 6), "clump-edges",
                           { { "fill", flat (0xFFF3F0EA) }, { "stroke", { 0x33000000u, 1 } } },
                           { { "fill", flat (0xFF35383D) }, { "stroke", { 0x33FFFFFFu, 1 } } }));

    // Edges of every control of the view, and a plate where a hidden one would be.
    for (const auto& row : parameterDescriptions)
    {
        if (row.pane >= 2 && ! advanced)
            continue;
        if (row.pane != 0) // the sliders have grooves
            items.push_back (item (roundRect (row.bounds.reduced (0.5f), 4), "parameter-edges",
                                   { { "stroke", { 0x26000000u, 1 } } }, { { "stroke", { 0x30FFFFFFu, 1 } } }));
        json plate = item (
            roundRect (row.bounds.reduced (3), 3), "?",
            { { "fill", flat (0x14000000) }, { "stroke", { 0x40000000u, 1 } }, { "dash", { { 4, 3 }, 0 } } },
            { { "fill", flat (0x14FFFFFF) }, { "stroke", { 0x40FFFFFFu, 1 } }, { "dash", { { 4, 3 }, 0 } } });
        plate["hideIfParametersVisible"] = { row.index };
        items.push_back (plate);
    }

    // Slider grooves.
    for (const auto& row : parameterDescriptions)
        if (row.pane == 0)
            items.push_back (item (roundRect (row.outlineBounds + row.bounds.getPosition(), 5), "?",
                                   { { "fill", flat (0x12000000) }, { "stroke", { 0x2E000000u, 1 } } },
                                   { { "fill", flat (0x33000000) }, { "stroke", { 0x24FFFFFFu, 1 } } }));

    // Meter wells beside the sliders, the same in both themes; the displays' plates cover their whole
    // rectangle, so that nothing a display draws reaches past its plate. The needle meter has a dark
    // face in both themes.
    for (const auto& [id, meter] : meterDescriptions)
    {
        if (meter.isMeter)
            items.push_back (item (roundRect ({ meter.bounds.getRight() - 9, meter.bounds.getY() + 89, 5, 220 }, 2),
                                   "?", { { "fill", flat (0xFF17181A) } }));
        else if (meter.elementKind == 1)
            items.push_back (item (roundRect (meter.bounds, 4), "?", { { "fill", flat (kMeterFace) } }));
        else if (advanced || meter.bounds.getRight() <= 492)
            items.push_back (item (roundRect (meter.bounds, 4), "?", { { "fill", flat (0x1A000000) } },
                                   { { "fill", flat (0x40000000) } }));
    }

    // The divider between main area and side strip, and the strip's shadow.
    SkPath divider;
    divider.moveTo (430.5f, 8).lineTo (430.5f, 474);
    items.push_back (item (divider, "divider", { { "stroke", { 0x59000000u, 1 } }, { "dash", { { 2, 2 }, 1 } } },
                           { { "stroke", { 0x59FFFFFFu, 1 } }, { "dash", { { 2, 2 }, 1 } } }));
    items.push_back (item (SkPath::Rect (SkRect::MakeXYWH (424, 0, 6, kHeight)), "main_onto_sidebar_shadow",
                           { { "shadow", { 6, 0.3, { 430, 0, 10, 482 }, 0xFF000000u } } }));

    // A rough hand-drawn underline of the stage group.
    SkPath underline;
    underline.moveTo (unionOf ({ 2, 3, 4 }).getX() + 6, 363).lineTo (unionOf ({ 2, 3, 4 }).getRight() - 6, 363);
    json rough = item (underline, "?", { { "stroke", { 0x66000000u, 1.5 } }, { "dash", { { 6, 2 }, 0 } } },
                       { { "stroke", { 0x66FFFFFFu, 1.5 } }, { "dash", { { 6, 2 }, 0 } } });
    rough["shake"] = { 8, 1.2 };
    items.push_back (rough);

    // A dark footer under the banner toolbar, whose glyphs are white in both themes.
    juce::Rectangle<float> banner;
    for (const auto& [id, button] : toolbarButtonLayout)
        if (button.toolbar == 2)
            banner = banner.isEmpty() ? button.bounds : banner.getUnion (button.bounds);
    items.push_back (item (roundRect (banner.expanded (4, 0).withHeight (kHeight + 6 - banner.getY()), 5), "?",
                           { { "fill", flat (kBannerLight) } }, { { "fill", flat (kBannerDark) } }));
    // The same dark under each task button of the side column, whose glyphs are white too.
    for (const auto& [id, button] : toolbarButtonLayout)
        if (button.toolbar == 0)
            items.push_back (item (roundRect (button.bounds, 5), "?", { { "fill", flat (kBannerLight) } },
                                   { { "fill", flat (kBannerDark) } }));

    if (advanced)
    {
        // Shown only while both trims are hidden.
        json both = item (roundRect ({ 540, 452, 104, 30 }, 4), "?", { { "fill", flat (0x22000000) } },
                          { { "fill", flat (0x22FFFFFF) } });
        both["hideIfParametersVisible"] = { 10, 11 };
        items.push_back (both);
    }
    return items;
}

constexpr float kGroupBaseline = 356;

// Whether a control's name is drawn by the control itself: only the sliders have room for it inside
// their bounds, to which the editor clips a control's drawing. The others are named by the layout.
bool namedByControl (const TKVParameterDescription& row)
{
    return row.pane == 0;
}

// The sliders' names share one size per language: the largest up to 11 at which each fits the
// lane between the edge bands of its neighbours (the sliders' bounds overlap by 10, and a locked
// neighbour hatches its own 6 at its edges).
float sliderNameSize (const std::string& code)
{
    constexpr float largest = 11, lane = 34;
    float size = largest;
    for (const auto& row : parameterDescriptions)
        if (namedByControl (row))
        {
            const float width = textOutline (artwork::parameterLabels[size_t (row.index)].at (code), code, largest, 0,
                                             0)
                                    .getBounds()
                                    .width();
            size = std::min (size, largest * lane / width);
        }
    return size;
}

// The name of a control, in ink. Sliders: in the panel's free band above the groove. The needle
// meter's mode box: under the box, since the meter sits right above it; the others above their
// box, the side column's inside the column, clear of the shadow at its left edge.
json controlName (const TKVParameterDescription& row, const std::string& code)
{
    const std::string& text = artwork::parameterLabels[size_t (row.index)].at (code);
    if (namedByControl (row))
        return labelItem (text, code, sliderNameSize (code), row.bounds.getCentreX(), row.bounds.getY() + 80);
    float size = 10;
    if (row.pane == 1)
        if (const float width = textOutline (text, code, size, 0, 0).getBounds().width(); width > 48)
            size *= 48 / width;
    const float y = row.index == 7 ? row.bounds.getBottom() + 12 : row.bounds.getY() - 4;
    return labelItem (text, code, size, row.bounds.getCentreX(), y);
}

json groupLabels (const std::string& code, bool advanced)
{
    json items = json::array();
    const float stageCentre = unionOf ({ 2, 3, 4 }).getCentreX();
    items.push_back (labelItem (artwork::groupLabels[0].at (code), code, 10,
                                getParameterDescription (1).bounds.getCentreX(), kGroupBaseline));
    items.push_back (labelItem (artwork::groupLabels[0].at (code), code, 10,
                                getParameterDescription (6).bounds.getCentreX(), kGroupBaseline));
    items.push_back (labelItem (artwork::groupLabels[1].at (code), code, 11, stageCentre, kGroupBaseline));
    items.push_back (labelItem (artwork::groupLabels[2].at (code), code, 10,
                                getParameterDescription (5).bounds.getCentreX(), kGroupBaseline));
    // Below the meter, its mode box and the mode box's label, clear of the task button above the meter.
    items.push_back (labelItem (artwork::groupLabels[3].at (code), code, 10, 461, 172));
    if (advanced)
    {
        items.push_back (labelItem (artwork::advancedGroupLabels[0].at (code), code, 12, 592, 198));
        // Beside the two trims: above them the labels of each fill the gap under the ordering list.
        items.push_back (labelItem (artwork::advancedGroupLabels[1].at (code), code, 10, 663, 474));
    }
    for (const auto& row : parameterDescriptions)
        if (! namedByControl (row) && (advanced || row.pane < 2))
            items.push_back (controlName (row, code));
    return items;
}

json parameterLabel (int index, const std::string& code)
{
    const auto& row = getParameterDescription (uint32_t (index));
    return namedByControl (row) ? json::array ({ controlName (row, code) }) : json::array();
}

// Tick marks and numbers at the slider's scale positions.
json parameterBackground (int index)
{
    const auto& row = getParameterDescription (uint32_t (index));
    json items = json::array();
    // The groove's lanes beside the meter wells are too narrow for a number, so the numbers stand
    // in the groove's middle just under their ticks (the thumb passes over them), the ticks at its
    // inner edges.
    const auto groove = row.outlineBounds + row.bounds.getPosition();
    for (const auto& mark : row.scaleLabels)
    {
        const float y = (mark.top + mark.bottom) * 0.5f;
        SkPath tick;
        tick.moveTo (groove.getX() + 2, y).lineTo (groove.getX() + 6, y);
        tick.moveTo (groove.getRight() - 6, y).lineTo (groove.getRight() - 2, y);
        items.push_back (item (tick, "?", { { "stroke", { 0x80000000u, 1 } } }, { { "stroke", { 0x80FFFFFFu, 1 } } }));
        char text[16];
        std::snprintf (text, sizeof (text), "%g", double (mark.value));
        items.push_back (labelItem (text, "en", 8, groove.getCentreX(), y + 8));
    }
    return items;
}

// Value names: the product's own texts in English, the stage names joined
// for the orderings, and the few others below.
std::string valueName (int index, int value, const std::string& code)
{
    const auto& row = getParameterDescription (uint32_t (index));
    if (index == 9)
    {
        static const int orders[6][3] = { { 0, 1, 2 }, { 0, 2, 1 }, { 1, 0, 2 }, { 1, 2, 0 }, { 2, 0, 1 }, { 2, 1, 0 } };
        std::string s;
        for (int k = 0; k < 3; ++k)
            s += (k ? " > " : "") + artwork::hudLabels[0][size_t (orders[value][k])].at (code);
        return s;
    }
    if (index == 0)
        return artwork::texts ("Off", "끔", "オフ", "Desl.", "Arrêt", "Off", "Apag.", "إيقاف", "关", "關", "כבוי")
                   .at (code)
            + "|"
            + artwork::texts ("On", "켬", "オン", "Lig.", "Marche", "On", "Enc.", "تشغيل", "开", "開", "פועל").at (code);
    return code == "en" ? row.valueStrings.at (size_t (value)) : std::string();
}

json valueNames (int index, int value, const std::string& code)
{
    const auto& row = getParameterDescription (uint32_t (index));
    std::string text = valueName (index, value, code);
    if (index == 0)
        text = value == 0 ? text.substr (0, text.find ('|')) : text.substr (text.find ('|') + 1);
    if (text.empty())
        return nullptr;
    const auto area = size_t (value) < row.valueAreas.size() ? row.valueAreas[size_t (value)] : row.bounds;
    return json::array ({ labelItem (text, code, 9, area.getCentreX(), area.getCentreY() + 3) });
}

// One HUD button face's label: the text in ink on the HUD's light face, and an undrawn box of the
// same height for every label, so that the button, which centres the drawing's bounds, puts every
// baseline at the same height.
json hudLabel (const std::string& text, const std::string& code)
{
    constexpr float cx = 100, y = 400;
    const SkPath outline = textOutline (text, code, 10, cx, y);
    const SkRect b = outline.getBounds();
    const SkPath box = SkPath::Rect (SkRect::MakeLTRB (b.fLeft, y - 11, b.fRight, y + 4));
    return json::array ({ item (box, "?", json::object()), item (outline, "?", { { "fill", flat (kInkLight) } }) });
}

json armFlag()
{
    SkPath flag;
    flag.moveTo (8, 4).lineTo (8, 26).moveTo (8, 4);
    flag.cubicTo (14, 1, 18, 8, 26, 5).lineTo (26, 15).cubicTo (18, 18, 14, 11, 8, 14).close();
    return json::array ({ item (
        flag, "?",
        { { "fill", gradient (0xFFE2452F, 8, 4, 0xFFA8231A, 26, 15) }, { "stroke", { 0xFF5A140Eu, 1.25 } } }) });
}

json description (bool englishOnly)
{
    json doc = json::object();
    auto languages = englishOnly
        ? std::vector<std::string> { "en" }
        : std::vector<std::string> (artwork::languageCodes.begin() + 1, artwork::languageCodes.end());
    if (englishOnly)
    {
        doc["bg"] = background (false);
        doc["bg-adv"] = background (true);
        for (int i = 0; i < 12; ++i)
            if (! getParameterDescription (uint32_t (i)).scaleLabels.empty())
                doc["param-bgs"][std::to_string (i)] = parameterBackground (i);
        doc["flags"]["arm"] = armFlag();
    }
    for (const auto& code : languages)
    {
        doc["clump-labels"][code] = groupLabels (code, false);
        doc["clump-labels-adv"][code] = groupLabels (code, true);
        for (int i = 0; i < 12; ++i)
            doc["param-labels"][std::to_string (i)][code] = parameterLabel (i, code);
        for (int i : { 0, 7, 9 })
            for (size_t v = 0; v < getParameterDescription (uint32_t (i)).valueStrings.size(); ++v)
                if (auto names = valueNames (i, int (v), code); ! names.is_null())
                    doc["param-string-translations"][std::to_string (i)][std::to_string (v)][code] = names;
        // Row 0 steps the ordering, row 1 the meter mode.
        for (int v = 0; v < 6; ++v)
            doc["hud-controls"]["0"][std::to_string (v)][code] = hudLabel (valueName (9, v, code), code);
        for (size_t c = 0; c < artwork::hudLabels[1].size(); ++c)
            doc["hud-controls"]["1"][std::to_string (c)][code] = hudLabel (artwork::hudLabels[1][c].at (code), code);
    }
    if (englishOnly)
        doc["md5"] = "00000000000000000000000000000000";
    return doc;
}

std::string gzip (const std::string& text, const char* name)
{
    z_stream z {};
    if (deflateInit2 (&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error ("deflateInit2");
    gz_header header {};
    header.name = reinterpret_cast<Bytef*> (const_cast<char*> (name));
    header.os = 3;
    deflateSetHeader (&z, &header);
    std::string out (deflateBound (&z, uLong (text.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*> (const_cast<char*> (text.data()));
    z.avail_in = uInt (text.size());
    z.next_out = reinterpret_cast<Bytef*> (out.data());
    z.avail_out = uInt (out.size());
    if (deflate (&z, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error ("deflate");
    out.resize (z.total_out);
    deflateEnd (&z);
    return out;
}

void write (const std::string& path, const std::string& bytes)
{
    std::ofstream f (path, std::ios::binary);
    f << bytes;
    if (! f)
        throw std::runtime_error ("cannot write " + path);
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::cerr << "usage: make_artwork <latin font> <cjk font> <description.gz> <overlay.gz>\n";
        return 2;
    }
    try
    {
        latinFace = SkTypeface::MakeFromFile (argv[1]);
        cjkFace = SkTypeface::MakeFromFile (argv[2]);
        if (! latinFace || ! cjkFace)
            throw std::runtime_error ("cannot open the fonts");
        write (argv[3], gzip (description (true).dump(), "code.json"));
        write (argv[4], gzip (description (false).dump(), "0712_i18n.json"));
    }
    catch (const std::exception& e)
    {
        std::cerr << "make_artwork: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
