#pragma once
// A legibility check over a flat scene of drawn items in paint order (editor coordinates): every
// text item must lie clear of every other drawn item except what lies wholly under it (its
// background), what an opaque background holding it hides, and items of its own owner, and its
// colour must have a WCAG 2 contrast ratio of at least 4.5:1 against each colour that can lie
// under it. An item drawn by a component that clips
// its drawing to its bounds carries them: a text must lie whole inside them, and of any other item
// only what lies inside them is drawn. Bounds are rounded out to whole device pixels at the scale,
// as anti-aliased drawing touches them.
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace legibility
{
struct Fill
{
    uint32_t from = 0, to = 0; // straight ARGB; a flat fill has from == to
    juce::Point<float> start, end; // gradient points; equal for a flat fill

    bool draws() const { return (from >> 24) != 0 || (to >> 24) != 0; }
};

struct Item
{
    std::string name;
    juce::Rectangle<float> bounds;
    bool text = false;
    Fill fill;
    uint32_t stroke = 0;
    float strokeWidth = 0;
    bool soft = false; // a blurred light or a shadow: it tints what lies under a text, never hides it
    bool obstacle = false; // drawn by its owner in colours the scene does not know: only its place counts
    std::string owner; // a text may lie in, on and under the items of its own owner
    float alpha = 1; // the layer alpha the painter draws the item with
    juce::Rectangle<float> clip; // the bounds of the component that draws it; empty: not clipped
    std::string clipName; // that component's name

    juce::Rectangle<float> drawnBounds() const { return clip.isEmpty() ? bounds : bounds.getIntersection (clip); }

    bool strokes() const { return (stroke >> 24) != 0 && strokeWidth > 0; }
    bool draws() const { return fill.draws() || strokes() || obstacle; }
};

inline Fill flat (uint32_t argb)
{
    return { argb, argb, {}, {} };
}

struct PixelRect
{
    int left = 0, top = 0, right = 0, bottom = 0;

    bool intersects (const PixelRect& o) const
    {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    bool contains (const PixelRect& o) const
    {
        return left <= o.left && top <= o.top && o.right <= right && o.bottom <= bottom;
    }
    bool empty() const { return right <= left || bottom <= top; }
};

inline PixelRect pixels (juce::Rectangle<float> r, float scale)
{
    return { int (std::floor (r.getX() * scale)), int (std::floor (r.getY() * scale)),
             int (std::ceil (r.getRight() * scale)), int (std::ceil (r.getBottom() * scale)) };
}

// Rounded inward: the pixels wholly inside.
inline PixelRect innerPixels (juce::Rectangle<float> r, float scale)
{
    return { int (std::ceil (r.getX() * scale)), int (std::ceil (r.getY() * scale)),
             int (std::floor (r.getRight() * scale)), int (std::floor (r.getBottom() * scale)) };
}

inline float channel (uint32_t argb, int shift)
{
    return float ((argb >> shift) & 0xFFu) / 255.0f;
}

inline uint32_t pack (float a, float r, float g, float b)
{
    const auto c = [] (float v) { return uint32_t (std::lround (std::clamp (v, 0.0f, 1.0f) * 255.0f)); };
    return (c (a) << 24) | (c (r) << 16) | (c (g) << 8) | c (b);
}

// src (straight alpha, times `alpha`) over an opaque dst.
inline uint32_t over (uint32_t src, uint32_t dst, float alpha = 1)
{
    const float a = channel (src, 24) * alpha;
    const auto mix = [&] (int s) { return channel (src, s) * a + channel (dst, s) * (1 - a); };
    return pack (1, mix (16), mix (8), mix (0));
}

inline uint32_t lerp (uint32_t a, uint32_t b, float t)
{
    const auto mix = [&] (int s) { return channel (a, s) + (channel (b, s) - channel (a, s)) * t; };
    return pack (mix (24), mix (16), mix (8), mix (0));
}

// The fill's colours at the corners of r.
inline std::vector<uint32_t> coloursOver (const Fill& f, juce::Rectangle<float> r)
{
    if (f.from == f.to)
        return { f.from };
    std::vector<uint32_t> out;
    const auto d = f.end - f.start;
    const float length = d.x * d.x + d.y * d.y;
    for (const auto p : { r.getTopLeft(), r.getTopRight(), r.getBottomLeft(), r.getBottomRight() })
    {
        const auto q = p - f.start;
        const float t = length > 0 ? std::clamp ((q.x * d.x + q.y * d.y) / length, 0.0f, 1.0f) : 0.0f;
        out.push_back (lerp (f.from, f.to, t));
    }
    return out;
}

inline float luminance (uint32_t argb)
{
    const auto lin = [] (float c) { return c <= 0.03928f ? c / 12.92f : std::pow ((c + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin (channel (argb, 16)) + 0.7152f * lin (channel (argb, 8)) + 0.0722f * lin (channel (argb, 0));
}

inline float contrast (uint32_t a, uint32_t b)
{
    const float x = luminance (a), y = luminance (b);
    return (std::max (x, y) + 0.05f) / (std::min (x, y) + 0.05f);
}

inline std::string hex (uint32_t argb)
{
    char s[16];
    std::snprintf (s, sizeof (s), "#%08X", argb);
    return s;
}

inline void addUnique (std::vector<uint32_t>& list, uint32_t c)
{
    if (std::find (list.begin(), list.end(), c) == list.end() && list.size() < 256)
        list.push_back (c);
}

constexpr float minimumContrast = 4.5f;
// WCAG 2 (1.4.3) sets no minimum for the texts of an inactive control; they are held at 3:1 all
// the same, so that they stay legible.
constexpr float inactiveMinimumContrast = 3.0f;

// Every failure of the scene, each naming the text, the item in its way or the colours, and `where`
// (language, theme, state, scale).
inline std::vector<std::string> check (const std::vector<Item>& scene, float scale, const std::string& where,
                                       float minimum = minimumContrast)
{
    std::vector<std::string> failures;
    const auto fail = [&] (const Item& t, const std::string& what) {
        failures.push_back (where + ": \"" + t.name + "\" " + what);
    };
    for (size_t i = 0; i < scene.size(); ++i)
    {
        const Item& t = scene[i];
        if (! t.text || ! t.fill.draws())
            continue;
        const PixelRect tb = pixels (t.bounds, scale);
        if (tb.empty())
            continue;
        if (! t.clip.isEmpty() && ! pixels (t.clip, scale).contains (tb))
        {
            fail (t, "is clipped by the bounds of \"" + t.clipName + "\"");
            continue;
        }
        // An opaque flat fill that holds the text whole hides what was drawn before it.
        size_t firstSeen = 0;
        for (size_t j = i; j-- > 0;)
            if (const Item& o = scene[j]; ! o.text && ! o.soft && ! o.obstacle && o.fill.from == o.fill.to
                && (o.fill.from >> 24) == 0xFFu && o.alpha >= 1 && pixels (o.drawnBounds(), scale).contains (tb))
            {
                firstSeen = j;
                break;
            }
        std::vector<uint32_t> under { 0xFF000000u };
        for (size_t j = firstSeen; j < scene.size(); ++j)
        {
            const Item& o = scene[j];
            if (j == i || ! o.draws())
                continue;
            const float reach = o.strokes() ? o.strokeWidth / 2 : 0.0f;
            const auto drawn = o.clip.isEmpty() ? o.bounds.expanded (reach)
                                                : o.bounds.expanded (reach).getIntersection (o.clip);
            const PixelRect ob = pixels (drawn, scale);
            if (! ob.intersects (tb))
                continue;
            const bool own = ! t.owner.empty() && o.owner == t.owner;
            if (j > i || o.text)
            {
                if (! o.soft && ! own)
                    fail (t, (j > i ? "is covered by \"" : "overlaps \"") + o.name + "\"");
                continue;
            }
            if (o.obstacle)
            {
                if (! own)
                    fail (t, "overlaps \"" + o.name + "\"");
                continue;
            }
            // Under the text: a fill that holds it whole is its background; a stroke must pass
            // outside it; anything else crosses it.
            const bool holds = pixels (o.drawnBounds(), scale).contains (tb);
            const bool strokeClear = ! o.strokes() || innerPixels (o.bounds.reduced (reach), scale).contains (tb);
            if (! o.soft && ! own && (! holds || ! strokeClear))
                fail (t, "overlaps \"" + o.name + "\"");
            if (! o.fill.draws())
                continue;
            std::vector<uint32_t> next;
            for (uint32_t c : under)
            {
                if (o.soft || ! holds)
                    addUnique (next, c);
                for (uint32_t f : coloursOver (o.fill, t.bounds))
                    addUnique (next, over (f, c, o.alpha));
            }
            under = std::move (next);
        }
        float worst = 100;
        uint32_t worstText = 0, worstUnder = 0;
        for (uint32_t c : under)
            for (uint32_t f : coloursOver (t.fill, t.bounds))
            {
                const uint32_t seen = over (f, c, t.alpha);
                if (const float r = contrast (seen, c); r < worst)
                    worst = r, worstText = seen, worstUnder = c;
            }
        if (worst < minimum)
        {
            char ratio[32];
            std::snprintf (ratio, sizeof (ratio), "%.2f:1", double (worst));
            fail (t, std::string ("has contrast ") + ratio + " (" + hex (worstText) + " on " + hex (worstUnder) + ")");
        }
    }
    return failures;
}
} // namespace legibility
