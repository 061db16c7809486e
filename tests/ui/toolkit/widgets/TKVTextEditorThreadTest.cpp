// The text editor and the scroll bar edited on the message thread while their painters draw on
// another thread, as the render thread does.
#include "tests/ui/toolkit/TKVTextEditorTestSupport.h"
#include "support/TKVTextTestSupport.h"

#include "ui/toolkit/widgets/TKVScrollBar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace juce;
using namespace editortest;

// Every editor call stays on this thread, while the second thread touches only the painter.
TEST (EditorThreads, TypingAndQueriesWhileThePainterDraws)
{
    ScopedJuceInitialiser_GUI gui;
    FakeClipboard clipboard;
    TKVTextEditor editor;
    editor.setSize (160, 24);
    // Two characters are underlined from the start, so the underline is set before the painter
    // draws its first frame.
    editor.setTemporaryUnderlining ({ Range<int> (0, 2) });
    std::atomic<bool> done { false };
    std::atomic<int> frames { 0 };

    // The raster is created inside the thread, so its canvas is never shared; only the painter and
    // the two atomics are.
    std::thread render ([&] {
        sktest::Raster r (160, 24);
        while (! done.load())
        {
            editor.getPainter()->paint (r.canvas());
            frames.fetch_add (1);
        }
    });

    // The second and third texts are multi-byte UTF-8, which is why they go through
    // String::fromUTF8.
    const char* texts[] = { "Warm tape", "\xd8\xb4\xd8\xb1\xd9\x8a\xd8\xb7", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e" };
    for (int i = 0; i < 120; ++i)
    {
        editor.keyPressed (typed (juce_wchar ('a' + i % 26)));
        if (i % 10 == 0)
            editor.keyPressed (key (KeyPress::leftKey, shift));
        // Replaces the whole text at i = 0, 17, 34 and so on, cycling through the three: i = 34
        // picks index 2, i = 51 index 0 again.
        if (i % 17 == 0)
            editor.setText (String::fromUTF8 (texts[(i / 17) % 3]));
        editor.getCharIndexForPoint ({ i % 160, 12 });
        editor.getTextBounds ({ 0, 3 });
        editor.getCaretRectangle();
        editor.updateFrame (false);
        EXPECT_NE (editor.getPainter()->paragraph.load(), editor.getParagraph()) << "the painter draws a copy";
    }
    // The edits can finish before 20 frames are drawn, so wait before setting done, or the count
    // checked below could fall short.
    while (frames.load() < 20)
        std::this_thread::yield();
    done.store (true);
    // The thread holds references to these locals, and destroying a joinable std::thread
    // terminates the program.
    render.join();
    EXPECT_GE (frames.load(), 20);
}

TEST (EditorThreads, ScrollBarGeometryUnderItsLock)
{
    ScopedJuceInitialiser_GUI gui;
    TKVScrollBar bar (true);
    bar.setSize (8, 300);
    bar.setRangeLimits (0, 3000);
    // 300 of 3000 units is a tenth, which on 300 pixels gives the 30 pixel thumb checked below.
    bar.setCurrentRange ({ 0, 300 });
    std::atomic<bool> done { false };
    std::atomic<int> frames { 0 }, torn { 0 };

    std::thread render ([&] {
        sktest::Raster r (8, 300);
        while (! done.load())
        {
            bar.getPainter()->paint (r.canvas());
            // One copy is taken, so the fields compared come from the same read; a thumb size of 0
            // is passed over.
            const auto g = bar.getPainter()->getGeometry();
            // Every record written is whole: the thumb is 30 pixels and inside the area.
            if (g.thumbSize != 0 && (g.thumbSize != 30 || g.thumbStart + g.thumbSize > g.areaSize))
                torn.fetch_add (1);
            frames.fetch_add (1);
        }
    });
    for (int i = 0; i < 2000; ++i)
    {
        // Start stays below 2700, so start + 300 never passes the limit of 3000 and the thumb
        // keeps its size while it moves: i = 72 gives 2664, i = 73 wraps to 1.
        const double start = (i * 37) % 2700;
        bar.setCurrentRange ({ start, start + 300 });
        bar.getPainter()->hovered.store (i % 2 == 0);
    }
    while (frames.load() < 20)
        std::this_thread::yield();
    done.store (true);
    render.join();
    EXPECT_EQ (torn.load(), 0);
}
