#pragma once

// Checks shared by the drawing targets: every drawing the builders give for
// a document, painted onto a small raster, with finite bounds.

#include "FuzzSupport.h"

#include "ui/toolkit/drawing/TKDrawing.h"
#include "ui/toolkit/drawing/TKDrawingData.h"
#include "ui/toolkit/drawing/TKVHelpers.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkSurface.h"

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

namespace fuzz
{

inline bool finiteRectangle (const juce::Rectangle<float>& r)
{
    return std::isfinite (r.getX()) && std::isfinite (r.getY()) && std::isfinite (r.getWidth())
        && std::isfinite (r.getHeight());
}

// Paints the drawing onto a cleared 16 x 16 raster, clipped and scaled the
// way an editor paints a control.
inline void paintDrawing (const juce::TKDrawing& drawing)
{
    QMR_FUZZ_CHECK (finiteRectangle (juce::TKVHelpers::getDrawingBounds (drawing)));
    static std::vector<uint32_t> pixels (16 * 16);
    std::fill (pixels.begin(), pixels.end(), 0u);
    auto surface = SkSurface::MakeRasterDirect (SkImageInfo::MakeN32Premul (16, 16), pixels.data(), 16 * 4);
    QMR_FUZZ_CHECK (surface != nullptr);
    auto* canvas = surface->getCanvas();
    canvas->scale (0.05f, 0.05f);
    drawing.draw (canvas);
    canvas->flush();
}

// Every builder and look-up over the description, for one language: none
// may throw, and each drawing paints.
inline void paintEveryDrawing (juce::TKDrawingJSON& description, juce::TKVLanguage::Language language)
{
    using namespace juce;
    try
    {
        const TKDrawingData data (std::shared_ptr<TKDrawingJSON> (&description, [] (TKDrawingJSON*) {}));
        const std::set<unsigned> none, some { 1, 4, 7 };
        for (const int theme : { 0, 1 })
        {
            for (const bool advanced : { false, true })
            {
                paintDrawing (buildBackgroundDrawing (data, theme, advanced, none));
                paintDrawing (buildBackgroundDrawing (data, theme, advanced, some));
                paintDrawing (buildLabelDrawing (data, language, theme, advanced, none));
            }
            for (int parameter = 0; parameter < 12; ++parameter)
            {
                paintDrawing (TKVHelpers::getParameterLabels (description, parameter, language, theme));
                paintDrawing (TKVHelpers::getParameterBackgrounds (description, parameter, theme));
                for (int value = 0; value < 3; ++value)
                    paintDrawing (
                        TKVHelpers::getParameterStringTranslation (description, parameter, value, language, theme));
            }
        }
        paintDrawing (buildFlagDrawing (data, "arm"));
        paintDrawing (buildFlagDrawing (data, "disarm"));
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 4; ++column)
                paintDrawing (TKVHelpers::getHUDControlLabels (description, row, column, language));
    }
    catch (...)
    {
        fail ("a drawing builder threw", __FILE__, __LINE__);
    }
}

} // namespace fuzz
