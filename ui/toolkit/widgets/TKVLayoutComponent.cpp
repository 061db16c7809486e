/*
 * Paints a cached background and cached labels, rebuilding them lazily. Setters only publish a new
 * value and ask for a repaint; the next paint compares the newest data with what the drawings were
 * built for.
 */
#include "ui/toolkit/widgets/TKVLayoutComponent.h"

namespace juce
{

// mBuiltFor starts equal to the published data, so the first build is triggered by the drawings
// being empty.
TKVLayoutComponent::TKVLayoutComponent (TKVLanguage::Language language, int theme, bool advanced)
    : mAdvanced (advanced),
      mData (Data { language, theme, {} }),
      mBuiltFor { language, theme, {} },
      mDescription (TKDrawingData::get())
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    mFlag = buildFlagDrawing (*mDescription, "arm");
}

void TKVLayoutComponent::setLanguage (TKVLanguage::Language language)
{
    mData.write()->language = language;
    repaint();
}

void TKVLayoutComponent::setTheme (int theme)
{
    mData.write()->theme = theme;
    repaint();
}

void TKVLayoutComponent::setHiddenParameters (std::set<unsigned> hiddenParameters)
{
    mData.write()->hiddenParameters = std::move (hiddenParameters);
    repaint();
}

void TKVLayoutComponent::paintSkia (SkCanvas* canvas)
{
    const Data& newest = mData.read();
    const bool lookChanged = newest.theme != mBuiltFor.theme || newest.hiddenParameters != mBuiltFor.hiddenParameters;

    // A new language alone rebuilds the labels and keeps the background. A drawing that comes out
    // empty is built again on the next paint.
    if (lookChanged || newest.language != mBuiltFor.language || mLabels.items.empty())
    {
        mLabels = buildLabelDrawing (*mDescription, newest.language, newest.theme, mAdvanced, newest.hiddenParameters);
        ++mBuildCounts.labels;
    }
    if (lookChanged || mBackground.items.empty())
    {
        mBackground = buildBackgroundDrawing (*mDescription, newest.theme, mAdvanced, newest.hiddenParameters);
        ++mBuildCounts.background;
    }

    mBackground.draw (canvas);
    mLabels.draw (canvas);
    mBuiltFor = newest;
}

} // namespace juce
