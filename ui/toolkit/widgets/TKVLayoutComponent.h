#pragma once

#include "core/TKVLanguage.h"
#include "ui/toolkit/drawing/TKDrawing.h"
#include "ui/toolkit/drawing/TKDrawingData.h"
#include "ui/toolkit/drawing/TKVTempJuceSkiaComponent.h"
#include "ui/toolkit/handover/QMRDataMover.h"

#include <memory>
#include <set>

namespace juce
{

// The layer behind the controls: the editor's background and the group
// labels for a language, a theme and a set of hidden parameters. Setters on
// the message thread; paint on whichever thread JUCE paints on. The drawings
// are rebuilt only when what they depend on changed, or while one is empty.
class TKVLayoutComponent : public TKVTempJuceSkiaComponent
{
public:
    struct Data
    {
        TKVLanguage::Language language = TKVLanguage::English;
        int theme = 0; // 0 default, 1 dark
        std::set<unsigned> hiddenParameters;
    };

    // How often paint rebuilt each drawing.
    struct BuildCounts
    {
        int background = 0;
        int labels = 0;
    };

    TKVLayoutComponent (TKVLanguage::Language language, int theme, bool advanced);

    // Message thread: publish the field, keep the others, repaint.
    void setLanguage (TKVLanguage::Language language);
    void setTheme (int theme);
    void setHiddenParameters (std::set<unsigned> hiddenParameters);

    void paintSkia (SkCanvas* canvas) override;

    // Read on the painting thread (or while nothing paints).
    const TKDrawing& getBackground() const noexcept { return mBackground; }
    const TKDrawing& getLabels() const noexcept { return mLabels; }
    const TKDrawing& getFlag() const noexcept { return mFlag; }
    BuildCounts getBuildCounts() const noexcept { return mBuildCounts; }
    bool isAdvanced() const noexcept { return mAdvanced; }

private:
    const bool mAdvanced;
    QMRDataMover<Data> mData;
    Data mBuiltFor;
    TKDrawing mBackground;
    TKDrawing mLabels;
    TKDrawing mFlag;
    std::shared_ptr<TKDrawingData> mDescription;
    BuildCounts mBuildCounts;
};

} // namespace juce
