/*
 * Opens a font held in memory with FreeType and HarfBuzz on first use and answers questions about
 * it. The queries go through load(), which does the set-up once and remembers whether it worked;
 * after a failure they give back zero, null or empty values. Outlines come from FreeType and are
 * read under a lock, while character lookup and advances use an immutable HarfBuzz font without
 * one. Both libraries are scaled so that one pixel is one font unit, and glyphPath() and
 * glyphAdvance() divide that down to em units.
 */
#include "platform/skia/SkTypeface.h"
#include "platform/skia/SkFontMgr.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>

#include <cmath>
#include <mutex>
#include <unordered_map>

// Starts out empty and is filled by load(). The face and the blob read the font bytes in place, so
// this must be destroyed before fData; the class ensures that by declaring fImpl after it.
struct SkTypeface::Impl
{
    std::once_flag once;
    // Set as the last step of load(), so true means that the fields below are complete.
    bool ok = false;
    // Guards the face once it is loaded, because FT_Load_Glyph overwrites the single glyph slot
    // that the face owns.
    std::mutex ftMutex;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_blob_t* blob = nullptr;
    hb_face_t* hbFace = nullptr;
    hb_font_t* hbFont = nullptr;
    int upem = 1000;
    int axisCount = 0;
    // One coordinate per axis, in the face's own axis order, after clamping.
    std::vector<SkFontArguments::VariationPosition::Coordinate> actual;
    FaceMetrics metrics;
    SkString family;
    SkFontStyle style;
    mutable std::mutex pathMutex;
    // Entries are not erased, and growth of an unordered_map leaves its elements in place, so
    // references returned by glyphPath() stay valid.
    std::unordered_map<SkGlyphID, SkPath> paths;

    // Users go before what they use: font, face, blob on the HarfBuzz side, then the FreeType face
    // before its library. The null tests cover a load() that stopped half way.
    ~Impl()
    {
        if (hbFont)
            hb_font_destroy (hbFont);
        if (hbFace)
            hb_face_destroy (hbFace);
        if (blob)
            hb_blob_destroy (blob);
        if (face)
            FT_Done_Face (face);
        if (library)
            FT_Done_FreeType (library);
    }
};

namespace
{
// State passed through FreeType's outline callbacks. The scale turns 26.6 units into ems, and open
// tells whether a contour still has to be closed.
struct Decompose
{
    SkPath* path;
    float scale;
    bool open = false;
};

int moveFn (const FT_Vector* to, void* u)
{
    auto* d = static_cast<Decompose*> (u);
    // FreeType reports no end of contour, so each new start closes the contour before it;
    // glyphPath() closes the last one.
    if (d->open)
        d->path->close();
    // Font outlines have y pointing up and paths have it pointing down, hence the minus sign here
    // and in the other callbacks.
    d->path->moveTo (to->x * d->scale, -to->y * d->scale);
    d->open = true;
    return 0;
}
int lineFn (const FT_Vector* to, void* u)
{
    auto* d = static_cast<Decompose*> (u);
    d->path->lineTo (to->x * d->scale, -to->y * d->scale);
    return 0;
}
int conicFn (const FT_Vector* c, const FT_Vector* to, void* u)
{
    auto* d = static_cast<Decompose*> (u);
    d->path->quadTo (c->x * d->scale, -c->y * d->scale, to->x * d->scale, -to->y * d->scale);
    return 0;
}
int cubicFn (const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u)
{
    auto* d = static_cast<Decompose*> (u);
    d->path->cubicTo (c1->x * d->scale, -c1->y * d->scale, c2->x * d->scale, -c2->y * d->scale, to->x * d->scale,
                      -to->y * d->scale);
    return 0;
}
} // namespace

SkTypeface::SkTypeface (sk_sp<SkData> data, int index,
                        std::vector<SkFontArguments::VariationPosition::Coordinate> coords)
    : fData (std::move (data)),
      fIndex (index),
      fRequested (std::move (coords)),
      fImpl (new Impl)
{
}

SkTypeface::~SkTypeface() = default;

// Runs its body once however many threads call it; the others wait and then read the same result.
// An early return leaves ok false for good, so a font that failed is not tried again.
bool SkTypeface::load() const
{
    Impl& m = *fImpl;
    std::call_once (m.once, [this, &m]() {
        if (! fData || fData->size() == 0)
            return;
        if (FT_Init_FreeType (&m.library) != 0)
            return;
        if (FT_New_Memory_Face (m.library, fData->bytes(), FT_Long (fData->size()), fIndex, &m.face) != 0)
        {
            // The destructor releases any face that is not null, so a failed open must leave null
            // here.
            m.face = nullptr;
            return;
        }
        if (! FT_IS_SCALABLE (m.face))
            return;
        m.upem = m.face->units_per_EM > 0 ? m.face->units_per_EM : 1000;

        std::vector<hb_variation_t> hbVars;
        FT_MM_Var* mm = nullptr;
        if (FT_HAS_MULTIPLE_MASTERS (m.face) && FT_Get_MM_Var (m.face, &mm) == 0)
        {
            m.axisCount = int (mm->num_axis);
            std::vector<FT_Fixed> design (mm->num_axis);
            for (FT_UInt i = 0; i < mm->num_axis; ++i)
            {
                const FT_Var_Axis& ax = mm->axis[i];
                // Axis values are 16.16 fixed point, so 26214400 / 65536 is 400.
                double v = ax.def / 65536.0;
                // A requested value is held within the axis range: 950 on an axis from 100 to 900
                // becomes 900. Tags the face does not have match nothing here, and of two requests
                // for one axis the later wins.
                for (auto& c : fRequested)
                    if (c.axis == SkFourByteTag (ax.tag))
                        v = std::max (ax.minimum / 65536.0, std::min (ax.maximum / 65536.0, double (c.value)));
                design[i] = FT_Fixed (std::lround (v * 65536.0));
                m.actual.push_back ({ SkFourByteTag (ax.tag), float (v) });
                hbVars.push_back ({ hb_tag_t (ax.tag), float (v) });
            }
            FT_Set_Var_Design_Coordinates (m.face, mm->num_axis, design.data());
            FT_Done_MM_Var (m.library, mm);
        }
        // At 72 dpi a size of upem points makes one font unit one pixel, or 64 units of 26.6.
        // Outline coordinates divided by 64 are therefore font units.
        FT_Set_Char_Size (m.face, FT_F26Dot6 (m.upem) * 64, 0, 72, 72);

        m.blob = hb_blob_create (reinterpret_cast<const char*> (fData->bytes()), unsigned (fData->size()),
                                 HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        m.hbFace = hb_face_create (m.blob, unsigned (fIndex));
        m.hbFont = hb_font_create (m.hbFace);
        // The same scale as FreeType's, so HarfBuzz advances are in font units too.
        hb_font_set_scale (m.hbFont, m.upem, m.upem);
        if (! hbVars.empty())
            hb_font_set_variations (m.hbFont, hbVars.data(), unsigned (hbVars.size()));
        // An immutable font can be shared between threads, which is what lets shaping go without a
        // lock. Variations must be set before this point.
        hb_font_make_immutable (m.hbFont);

        FaceMetrics& fm = m.metrics;
        fm.ascender = m.face->ascender;
        fm.descender = m.face->descender;
        // The height is the distance between baselines. With height 1250, ascender 900 and
        // descender -250 the gap is 1250 - 1150 = 100.
        fm.lineGap = float (m.face->height - (m.face->ascender - m.face->descender));
        if (fm.lineGap < 0)
            fm.lineGap = 0;
        fm.xMin = m.face->bbox.xMin;
        fm.yMin = m.face->bbox.yMin;
        fm.xMax = m.face->bbox.xMax;
        fm.yMax = m.face->bbox.yMax;
        fm.underlinePosition = m.face->underline_position;
        fm.underlineThickness = m.face->underline_thickness;
        fm.maxAdvance = m.face->max_advance_width;
        // Measures the top of a character's outline in font units, with the variations above
        // applied. Gives 0 when the face lacks the character.
        auto glyphTop = [&] (FT_ULong ch) -> float {
            FT_UInt g = FT_Get_Char_Index (m.face, ch);
            if (! g || FT_Load_Glyph (m.face, g, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
                return 0;
            FT_BBox b;
            FT_Outline_Get_CBox (&m.face->glyph->outline, &b);
            return b.yMax / 64.0f;
        };
        auto* os2 = static_cast<TT_OS2*> (FT_Get_Sfnt_Table (m.face, FT_SFNT_OS2));
        // FreeType marks an absent OS/2 table with version 0xFFFF. The cap height and x-height
        // fields exist only from version 2 on.
        if (os2 && os2->version != 0xFFFF)
        {
            fm.avgCharWidth = os2->xAvgCharWidth;
            if (os2->version >= 2 && os2->sCapHeight > 0)
                fm.capHeight = os2->sCapHeight;
            if (os2->version >= 2 && os2->sxHeight > 0)
                fm.xHeight = os2->sxHeight;
        }
        // Without a usable table value the heights are measured from the letters H and x.
        if (fm.capHeight <= 0)
            fm.capHeight = glyphTop ('H');
        if (fm.xHeight <= 0)
            fm.xHeight = glyphTop ('x');

        m.family = SkString (m.face->family_name ? m.face->family_name : "");
        int weight = (os2 && os2->version != 0xFFFF && os2->usWeightClass)
            ? os2->usWeightClass
            : ((m.face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400);
        int width = (os2 && os2->version != 0xFFFF && os2->usWidthClass) ? os2->usWidthClass : 5;
        // On a variable font the weight in effect replaces the one stored in the tables, so a
        // clone at 650 reports 650.
        for (auto& c : m.actual)
        {
            if (c.axis == SkSetFourByteTag ('w', 'g', 'h', 't'))
                weight = int (std::lround (c.value));
        }
        bool italic = (m.face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
        m.style = SkFontStyle (weight, width, italic ? SkFontStyle::kItalic_Slant : SkFontStyle::kUpright_Slant);
        m.ok = true;
    });
    return m.ok;
}

sk_sp<SkTypeface> SkTypeface::MakeFromFile (const char path[], int index)
{
    return MakeFromData (SkData::MakeFromFileName (path), index);
}

// Loads at once, so that bad data gives null here and not a typeface that fails later.
sk_sp<SkTypeface> SkTypeface::MakeFromData (sk_sp<SkData> data, int index)
{
    if (! data || data->size() == 0)
        return nullptr;
    sk_sp<SkTypeface> tf (new SkTypeface (std::move (data), index, {}));
    if (! tf->load())
        return nullptr;
    return tf;
}

sk_sp<SkTypeface> SkTypeface::MakeDefault()
{
    // Looked up once and kept for the life of the process, so callers may hold the raw pointer.
    static sk_sp<SkTypeface> def = []() {
        sk_sp<SkTypeface> t = SkFontMgr::RefDefault()->legacyMakeTypeface (nullptr, SkFontStyle());
        return t ? t : MakeEmpty();
    }();
    return def;
}

sk_sp<SkTypeface> SkTypeface::MakeEmpty()
{
    static sk_sp<SkTypeface> empty (new SkTypeface (nullptr, 0, {}));
    return empty;
}

// Overlays the given coordinates on those this typeface was made with and loads the result as a
// new typeface. A typeface that failed to load returns itself, as it has no axes to vary.
sk_sp<SkTypeface> SkTypeface::makeClone (const SkFontArguments& args) const
{
    if (! load())
        return sk_ref_sp (const_cast<SkTypeface*> (this));
    auto coords = fRequested;
    auto pos = args.getVariationDesignPosition();
    for (int i = 0; i < pos.coordinateCount; ++i)
    {
        bool found = false;
        // A tag already requested is replaced in place, and a new one is appended.
        for (auto& c : coords)
            if (c.axis == pos.coordinates[i].axis)
            {
                c.value = pos.coordinates[i].value;
                found = true;
            }
        if (! found)
            coords.push_back (pos.coordinates[i]);
    }
    sk_sp<SkTypeface> tf (new SkTypeface (fData, args.getCollectionIndex(), std::move (coords)));
    if (! tf->load())
        return nullptr;
    return tf;
}

bool SkTypeface::isEmpty() const
{
    return ! load();
}

void SkTypeface::getFamilyName (SkString* name) const
{
    if (name)
        *name = load() ? fImpl->family : SkString();
}

SkFontStyle SkTypeface::fontStyle() const
{
    return load() ? fImpl->style : SkFontStyle();
}

int SkTypeface::getUnitsPerEm() const
{
    return load() ? fImpl->upem : 0;
}

// Returns 0, the missing glyph, for a character the font does not map. Callers use that to test
// for coverage.
SkGlyphID SkTypeface::unicharToGlyph (SkUnichar c) const
{
    if (! load())
        return 0;
    hb_codepoint_t g = 0;
    if (! hb_font_get_nominal_glyph (fImpl->hbFont, hb_codepoint_t (c), &g))
        return 0;
    return SkGlyphID (g);
}

// The return value is the full axis count even when count is smaller, so a call with count 0 tells
// how much room is needed.
int SkTypeface::getVariationDesignPosition (SkFontArguments::VariationPosition::Coordinate coords[], int count) const
{
    if (! load())
        return 0;
    for (int i = 0; i < count && i < int (fImpl->actual.size()); ++i)
        coords[i] = fImpl->actual[size_t (i)];
    return int (fImpl->actual.size());
}

const SkTypeface::FaceMetrics& SkTypeface::faceMetrics() const
{
    static const FaceMetrics none;
    return load() ? fImpl->metrics : none;
}

hb_font_t* SkTypeface::hbFont() const
{
    return load() ? fImpl->hbFont : nullptr;
}

// Looks in the cache, builds the outline outside the cache lock and then stores it. A glyph that
// fails to load or is not an outline is cached as an empty path.
const SkPath& SkTypeface::glyphPath (SkGlyphID glyph) const
{
    static const SkPath empty;
    if (! load())
        return empty;
    Impl& m = *fImpl;
    {
        std::lock_guard<std::mutex> g (m.pathMutex);
        auto it = m.paths.find (glyph);
        if (it != m.paths.end())
            return it->second;
    }
    SkPath path;
    {
        std::lock_guard<std::mutex> g (m.ftMutex);
        if (FT_Load_Glyph (m.face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT) == 0
            && m.face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        {
            FT_Outline_Funcs funcs {};
            funcs.move_to = moveFn;
            funcs.line_to = lineFn;
            funcs.conic_to = conicFn;
            funcs.cubic_to = cubicFn;
            // With 1000 units per em the scale is 1 / 64000, so an outline x of 32000 becomes 0.5
            // em.
            Decompose d { &path, 1.0f / (64.0f * float (m.upem)) };
            FT_Outline_Decompose (&m.face->glyph->outline, &funcs, &d);
            if (d.open)
                path.close();
        }
    }
    std::lock_guard<std::mutex> g (m.pathMutex);
    // Two threads may have built the same glyph at once. emplace keeps the entry that is there
    // already, so both return the same path.
    return m.paths.emplace (glyph, std::move (path)).first->second;
}

float SkTypeface::glyphAdvance (SkGlyphID glyph) const
{
    if (! load())
        return 0;
    return float (hb_font_get_glyph_h_advance (fImpl->hbFont, glyph)) / float (fImpl->upem);
}
