#pragma once
// Fixtures of the drawing tests: gzip streams, a temporary installed-data
// folder with an overlay file, and painting a drawing into pixels.
#include "product/TKVProductStrings.h"
#include "ui/toolkit/drawing/TKDrawing.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkSurface.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace drawingtest
{
inline std::string gzip (const std::string& text)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream z (out, 9, 15 + 16);
        z.write (text.data(), text.size());
    }
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

// Points the installed-data folder at a new temporary folder while alive.
struct TemporaryDataRoot
{
    juce::TemporaryFile folder;
    TemporaryDataRoot()
    {
        folder.getFile().createDirectory();
        setInstalledDataRoot (folder.getFile());
    }
    ~TemporaryDataRoot()
    {
        resetInstalledDataRoot();
        folder.getFile().deleteRecursively();
    }
    void writeOverlay (const std::string& bytes) const
    {
        const juce::File f { juce::String (translationOverlayPath()) };
        f.getParentDirectory().createDirectory();
        f.replaceWithData (bytes.data(), bytes.size());
    }
};

// The drawing painted on a cleared w x h raster; premultiplied BGRA words.
inline std::vector<uint32_t> paint (const juce::TKDrawing& drawing, int w, int h)
{
    std::vector<uint32_t> pixels (size_t (w) * size_t (h), 0);
    auto surface = SkSurface::MakeRasterDirect (SkImageInfo::MakeN32Premul (w, h), pixels.data(), size_t (w) * 4);
    drawing.draw (surface->getCanvas());
    surface->getCanvas()->flush();
    return pixels;
}

// A document with one English label of parameter 3, group labels and a background.
inline nlohmann::json baseDocument()
{
    return nlohmann::json::parse (R"({"param-labels": {"3": {"en": [{"default": {"fill": ["f", 1]}}]}},
                            "clump-labels": {"en": [{"default": {"fill": ["f", 2]}}]},
                            "bg": [{"default": {"fill": ["f", 3]}}, {"default": {"fill": ["f", 4]}}]})");
}

inline const char* const kValidOverlay =
    R"({"param-labels": {"3": {"ko": [{"default": {"fill": ["f", 5]}}], "ja": [{"default": {"fill": ["f", 6]}}]}},
                                "clump-labels": {"ko": [{"default": {"fill": ["f", 7]}}]},
                                "bg": [{"default": {"fill": ["f", 8]}}]})";

inline uint32_t at (const std::vector<uint32_t>& px, int w, int x, int y)
{
    return px[size_t (y) * size_t (w) + size_t (x)];
}
} // namespace drawingtest
