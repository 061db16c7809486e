/*
 * Joins several shaped runs end to end on one baseline and draws them as a unit. Each run is
 * shaped at the x where the previous advance stopped, so its bounds already carry its place in the
 * line. Drawing merges those bounds, derives one matrix from them and lets each run paint at the
 * origin.
 */
#include "ui/toolkit/text/TKVShapedLine.h"

#include <algorithm>
#include <cmath>

namespace juce
{
TKVShapedLine::TKVShapedLine() = default;

std::unique_ptr<TKVShapedLine> TKVShapedLine::make (const std::string& utf8, const TKVFontSpec& spec)
{
    auto line = std::make_unique<TKVShapedLine>();
    line->mRuns.reserve (1);
    line->addRun (utf8, spec);
    // Set last: the release store pairs with the acquire load in isReady, so a thread that sees
    // true also sees the finished run.
    line->setReady (true);
    return line;
}

void TKVShapedLine::addRun (const std::string& utf8, const TKVFontSpec& spec)
{
    mRuns.emplace_back();
    mRuns.back().shape (utf8, spec, mAdvance, 0.0f);
    mAdvance += mRuns.back().getBounds().width();
}

SkRect TKVShapedLine::getBounds() const
{
    if (mRuns.empty())
        return SkRect::MakeLTRB (0, 0, 0, 0);
    SkRect u = mRuns.front().getBounds();
    for (const TKVShapedText& run : mRuns)
    {
        const SkRect& b = run.getBounds();
        u = SkRect::MakeLTRB (std::min (u.fLeft, b.fLeft), std::min (u.fTop, b.fTop), std::max (u.fRight, b.fRight),
                              std::max (u.fBottom, b.fBottom));
    }
    return u;
}

SkMatrix TKVShapedLine::getTransform (float x, float y, float width, float height, float scale) const
{
    const SkRect b = getBounds();
    float tx;
    if (justification == 1)
        tx = x - b.fLeft * scale;
    else if (justification == 2)
        tx = x + width - b.fRight * scale;
    else
        tx = x + width / 2 - (b.fLeft + b.width() / 2) * scale;
    // The matrix scales before it translates, so the bounds are scaled here too: with y 0, height
    // 40, caps from -10 to 0 and scale 2, ty = 20 + 10 = 30 and the caps span 10 to 30.
    const float ty = y + height / 2 - (b.fTop + b.height() / 2) * scale;
    SkMatrix m = SkMatrix::Scale (scale, scale);
    m.postTranslate (tx, ty);
    return m;
}

void TKVShapedLine::draw (SkCanvas* canvas, float x, float y, float width, float height, float scale) const
{
    if (! isReady())
        return;
    const int depth = canvas->save();
    canvas->concat (getTransform (x, y, width, height, scale));
    // A NaN or infinite alpha becomes 0, as it has no meaningful rounding; 0.5 becomes 128.
    if (alpha != 1.0f)
        canvas->saveLayerAlpha (
            nullptr, U8CPU (std::isfinite (alpha) ? std::lround (std::clamp (alpha, 0.0f, 1.0f) * 255.0f) : 0));
    for (const TKVShapedText& run : mRuns)
        run.draw (canvas, 0.0f, 0.0f);
    // Pops the alpha layer too, if one was opened.
    canvas->restoreToCount (depth);
}
} // namespace juce
