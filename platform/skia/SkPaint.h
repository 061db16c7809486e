/*
 * Collects the settings for one drawing operation behind plain getters and setters. Colour is kept
 * as floats whichever setter is used, and converted to 8 bits when asked for. Effects are held by
 * counted pointers, so copying a paint shares them, and a null pointer means that the effect is
 * unset.
 */
#pragma once
// How to draw: colour or shader, style, stroke, effects and blend mode. A plain value
// (its effects are shared immutable objects); copies may live on any thread.
// Defaults as Skia: opaque black, fill, width 0 (hairline), miter limit 4, butt cap, miter join,
// anti-alias off, source-over.
#include "platform/skia/SkColor.h"
#include "platform/skia/SkColorFilter.h"
#include "platform/skia/SkImageFilter.h"
#include "platform/skia/SkMaskFilter.h"
#include "platform/skia/SkPathEffect.h"
#include "platform/skia/SkShader.h"

class SkPaint
{
public:
    enum Style
    {
        kFill_Style,
        kStroke_Style,
        kStrokeAndFill_Style
    };
    enum Cap
    {
        kButt_Cap,
        kRound_Cap,
        kSquare_Cap
    };
    enum Join
    {
        kMiter_Join,
        kRound_Join,
        kBevel_Join
    };

    SkPaint() = default;
    explicit SkPaint (const SkColor4f& c) : fColor (c) {}

    // Assigning a fresh paint also releases this paint's hold on its effects.
    void reset() { *this = SkPaint(); }

    SkColor getColor() const { return fColor.toSkColor(); }
    SkColor4f getColor4f() const { return fColor; }
    void setColor (SkColor c) { fColor = SkColor4f::FromColor (c); }
    // Components are stored as given, with no clamping, so getAlphaf can return a value outside 0
    // to 1.
    void setColor (const SkColor4f& c) { fColor = c; }
    void setColor4f (const SkColor4f& c) { fColor = c; }
    // Clamps before scaling so the result fits a byte, and rounds to nearest: 0.5 gives 127.5,
    // which becomes 128.
    uint8_t getAlpha() const { return uint8_t (std::lround (std::max (0.0f, std::min (1.0f, fColor.fA)) * 255.0f)); }
    float getAlphaf() const { return fColor.fA; }
    // Uses the low 8 bits, so 256 wraps to 0 rather than saturating at 255.
    void setAlpha (U8CPU a) { fColor.fA = float (a & 0xff) / 255.0f; }
    void setAlphaf (float a) { fColor.fA = std::max (0.0f, std::min (1.0f, a)); }

    Style getStyle() const { return fStyle; }
    void setStyle (Style s) { fStyle = s; }
    SkScalar getStrokeWidth() const { return fWidth; }
    // A negative or NaN width is ignored and the previous one stays.
    void setStrokeWidth (SkScalar w)
    {
        if (w >= 0)
            fWidth = w;
    }
    SkScalar getStrokeMiter() const { return fMiter; }
    Cap getStrokeCap() const { return fCap; }
    void setStrokeCap (Cap c) { fCap = c; }
    Join getStrokeJoin() const { return fJoin; }
    void setStrokeJoin (Join j) { fJoin = j; }

    bool isAntiAlias() const { return fAntiAlias; }
    void setAntiAlias (bool aa) { fAntiAlias = aa; }

    SkBlendMode asBlendMode() const { return fBlend; }
    void setBlendMode (SkBlendMode m) { fBlend = m; }

    // This and the other get accessors for effects lend a raw pointer without adding a reference.
    // It must not be used after the paint drops the effect, unless the caller holds a reference;
    // the ref accessors return one.
    SkShader* getShader() const { return fShader.get(); }
    void setShader (sk_sp<SkShader> s) { fShader = std::move (s); }
    SkPathEffect* getPathEffect() const { return fPathEffect.get(); }
    void setPathEffect (sk_sp<SkPathEffect> e) { fPathEffect = std::move (e); }
    SkMaskFilter* getMaskFilter() const { return fMaskFilter.get(); }
    void setMaskFilter (sk_sp<SkMaskFilter> m) { fMaskFilter = std::move (m); }
    SkColorFilter* getColorFilter() const { return fColorFilter.get(); }
    sk_sp<SkColorFilter> refColorFilter() const { return fColorFilter; }
    void setColorFilter (sk_sp<SkColorFilter> c) { fColorFilter = std::move (c); }
    SkImageFilter* getImageFilter() const { return fImageFilter.get(); }
    sk_sp<SkImageFilter> refImageFilter() const { return fImageFilter; }
    void setImageFilter (sk_sp<SkImageFilter> f) { fImageFilter = std::move (f); }

private:
    // Float components in the order red, green, blue, alpha.
    SkColor4f fColor { 0, 0, 0, 1 };
    Style fStyle = kFill_Style;
    SkScalar fWidth = 0;
    SkScalar fMiter = 4;
    Cap fCap = kButt_Cap;
    Join fJoin = kMiter_Join;
    bool fAntiAlias = false;
    SkBlendMode fBlend = SkBlendMode::kSrcOver;
    sk_sp<SkShader> fShader;
    sk_sp<SkPathEffect> fPathEffect;
    sk_sp<SkMaskFilter> fMaskFilter;
    sk_sp<SkColorFilter> fColorFilter;
    sk_sp<SkImageFilter> fImageFilter;
};
