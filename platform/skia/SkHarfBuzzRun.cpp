/*
 * Shapes one stretch of UTF-8 with HarfBuzz and converts the result from font units to pixels.
 * Direction, script and language are settled on the buffer before shaping. The glyph loop then
 * sums the advances, so positions are relative to the start of the run.
 */
#include "platform/skia/SkHarfBuzzRun.h"
#include <hb.h>

SkHarfBuzzRun SkHarfBuzzRun::Shape (const char* utf8, size_t bytes, size_t start, size_t end, const SkFont& font,
                                    uint8_t level, SkFourByteTag script, const char* language,
                                    const SkShaper::Feature* features, size_t featureCount)
{
    SkHarfBuzzRun run;
    run.font = font;
    run.level = level;
    run.start = start;
    run.end = end;
    SkTypeface* tf = font.getTypefaceOrDefault();
    hb_font_t* hbFont = tf->hbFont();
    // The run returned here has its font, level and range set but no glyphs and an advance of 0.
    if (! hbFont || end <= start)
        return run;

    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8 (buf, utf8, int (bytes), unsigned (start), int (end - start));
    // Odd bidi levels run right to left.
    hb_buffer_set_direction (buf, (level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_script_t hs = hb_script_t (script);
    if (hs == HB_SCRIPT_COMMON || hs == HB_SCRIPT_INHERITED || hs == HB_SCRIPT_UNKNOWN || script == 0)
        hb_buffer_guess_segment_properties (buf);
    else
        hb_buffer_set_script (buf, hs);
    // "C" and "POSIX" are locale names, not languages, so they are left to the guess below, which
    // fills in only properties still unset.
    if (language && *language && std::string (language) != "C" && std::string (language) != "POSIX")
        hb_buffer_set_language (buf, hb_language_from_string (language, -1));
    hb_buffer_guess_segment_properties (buf);
    hb_buffer_set_direction (buf, (level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);

    std::vector<hb_feature_t> feats;
    for (size_t i = 0; i < featureCount; ++i)
        feats.push_back ({ hb_tag_t (features[i].tag), features[i].value, unsigned (features[i].start),
                           unsigned (features[i].end) });
    hb_shape (hbFont, buf, feats.data(), unsigned (feats.size()));

    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos (buf, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions (buf, &n);
    const float upem = float (std::max (1, tf->getUnitsPerEm()));
    // With 1000 units per em, size 20 and scale 1, an advance of 500 becomes 10 pixels.
    const float sx = font.getSize() * font.getScaleX() / upem, sy = font.getSize() / upem;
    float x = 0, y = 0;
    for (unsigned i = 0; i < n; ++i)
    {
        run.glyphs.push_back (SkGlyphID (info[i].codepoint));
        run.clusters.push_back (info[i].cluster);
        // HarfBuzz has y pointing up, so y values are subtracted. The offset shifts this glyph
        // only and doesn't move the pen.
        run.positions.push_back ({ x + pos[i].x_offset * sx, y - pos[i].y_offset * sy });
        float adv = pos[i].x_advance * sx;
        run.advances.push_back (adv);
        x += adv;
        y -= pos[i].y_advance * sy;
    }
    run.advance = x;
    // info and pos point into the buffer, so it can go only after the loop.
    hb_buffer_destroy (buf);
    return run;
}
