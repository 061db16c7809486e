#pragma once

#include "ui/toolkit/base/TKVComponent.h"

#include <memory>

namespace juce
{

class TKVPresetController;

// The preset browser's title bar: a 24-pixel bar reading "Presets" whose shadow falls on the
// list below. It takes no clicks, for itself or its children.
// Threads: message thread; the painter on the render thread.
class TKVPresetToolbar : public TKVComponent
{
public:
    class Painter : public PainterBase
    {
    public:
        void paint (SkCanvas* canvas) override;
    };

    static constexpr int barHeight = 24;

    explicit TKVPresetToolbar (std::shared_ptr<TKVPresetController> controller);
    ~TKVPresetToolbar() override;

private:
    std::shared_ptr<TKVPresetController> mController;
    std::shared_ptr<Painter> mPainter;
};

} // namespace juce
