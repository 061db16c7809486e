// Text buttons and the modal viewer changed on the message thread while their painters run on
// a render thread, as in the editor: published data, content slots, animations, local colours
// and the dim's alpha.
#include "support/TKVTextTestSupport.h"

#include "ui/toolkit/widgets/TKVModalViewer.h"
#include "ui/toolkit/widgets/TKVTextButton.h"

#include <atomic>
#include <thread>

using namespace juce;

namespace
{
// Paints the painter on its own thread until stopped; counts the frames.
class RenderLoop
{
public:
    RenderLoop (TKVSkiaComponent::PainterBase& painter, int w, int h)
        : thread ([this, &painter, w, h] {
              sktest::Raster r (w, h);
              while (! done.load())
              {
                  r.canvas()->clear (0);
                  painter.paint (r.canvas());
                  frames.fetch_add (1);
              }
          })
    {
    }
    ~RenderLoop()
    {
        done.store (true);
        thread.join();
    }
    void waitFrames (int n) const
    {
        for (const int target = frames.load() + n; frames.load() < target;)
            std::this_thread::yield();
    }
    std::atomic<bool> done { false };
    std::atomic<int> frames { 0 };
    std::thread thread;
};
} // namespace

TEST (ButtonThreads, TheMessageThreadChangesAButtonWhileItsPainterRuns)
{
    ScopedJuceInitialiser_GUI gui;
    TKVTextButton button (3, 3);
    button.setBounds (0, 0, 80, 24);
    button.getScaffold()->geometry.bounds = button.getLocalBounds(); // before the render thread starts
    RenderLoop render (*button.getPainter(), 80, 24);

    for (int i = 0; i < 40; ++i)
    {
        button.setStateText (unsigned (i % 3), "State " + std::to_string (i), TKVFontSpec (kTextRegular, 12));
        button.setState (unsigned (i % 3), i % 2 == 0);
        button.setShape (i % 5);
        button.setOutlined (i % 2 == 1);
        button.setDropShadow (i % 3 == 0);
        button.setHoverColour (0, 0x10000000u * uint32_t (i % 16));
        if (i % 7 == 0)
            button.triggerPulse();
        if (i % 11 == 0)
        {
            auto paragraph = std::make_shared<TKVParagraph>();
            paragraph->reset (false);
            paragraph->addText ("Paragraph " + std::to_string (i), TKVFontSpec (kTextItalic, 11));
            button.setParagraph (paragraph, true);
        }
        if (i % 13 == 0)
            button.finishAnimations();
        button.updateFrame (false);
        render.waitFrames (1);
    }
    EXPECT_GE (render.frames.load(), 40);
}

TEST (ButtonThreads, TheDimAlphaChangesWhileTheViewerPaints)
{
    ScopedJuceInitialiser_GUI gui;
    TKVModalViewer viewer;
    RenderLoop render (*viewer.getPainter(), 32, 32);
    for (int i = 0; i <= 20; ++i)
    {
        viewer.getPainter()->alpha.store (float (i) / 20.0f);
        render.waitFrames (1);
    }
    EXPECT_GE (render.frames.load(), 20);
}
