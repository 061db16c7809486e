// The diagnostics panel's content: its size from one measurement, the meters it switches on, its
// paragraphs, a press, and its pictures at scale 1 and 2 in both themes as JUCE paints them.
#include "ui/editor/TextCaches.h"
#include "ui/sketch/gpu/GPUInfo.h"
#include "ui/toolkit/JuceImageGolden.h"
#include "ui/toolkit/look/TKVLookAndFeel.h"
#include "ui/toolkit/look/TKVPopupMenu.h"

#include <gtest/gtest.h>

namespace juce
{
// Declared by hand so the press test can run the message loop itself; with true it comes back at
// once when nothing is waiting, and false then tells the caller to sleep.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); // JUCE's own loop step
}

using juce::CPUUsage;
using juce::TextCaches;
using juce::TKVDiagnostic;

namespace
{
// Fixed strings, so neither the measured size nor the pictures depend on the host, the audio setup
// or the presets of the machine running the test.
TKVDiagnostic::Facts briefFacts()
{
    return {
        { "architecture", "x86_64" }, { "version", "3.14.0" },   { "format", "VST3" },
        { "sampleRate", "48" },       { "bufferSize", "256" },   { "channels", "Stereo -> Stereo" },
        { "latency", "32" },          { "scale", "1.00" },       { "numFactoryPresets", "40" },
        { "numUserPresets", "2" },    { "prefsTest", "Passed" },
    };
}

class Panel : public testing::Test
{
protected:
    void SetUp() override
    {
        // buildIdentifier hands out a reference to shared text, so the old value is kept and put
        // back in TearDown; otherwise later tests would see the fixed one.
        saved = TKVDiagnostic::buildIdentifier();
        TKVDiagnostic::buildIdentifier() = "0123abc";
        // Both meters start with an old reading of 40, so the change to -1 made by a new panel can
        // be seen.
        audio->mUsage.store (40.0f);
        render->mUsage.store (40.0f);
    }
    void TearDown() override
    {
        TKVDiagnostic::buildIdentifier() = saved;
        // A picture test may have chosen theme 0 or 1 on this look, so each test ends by setting
        // it to 2.
        laf->setTheme (2);
    }
    juce::String saved;
    // Declared before the look and the meters: JUCE is then running when the look is fetched, and
    // shuts down only after these members have let go.
    juce::ScopedJuceInitialiser_GUI gui;
    std::shared_ptr<juce::TKVLookAndFeel> laf = juce::TKVLookAndFeel::getShared();
    std::shared_ptr<CPUUsage> audio = std::make_shared<CPUUsage>();
    std::shared_ptr<CPUUsage> render = std::make_shared<CPUUsage>();
};
} // namespace

TEST_F (Panel, SwitchesBothMetersOnAfresh)
{
    // Switched off beforehand, so a true flag below can only come from the panel's constructor.
    audio->mEnabled.store (false);
    render->mEnabled.store (false);
    TextCaches panel (briefFacts(), audio, render, {});
    for (const auto& m : { audio, render })
    {
        EXPECT_TRUE (m->mEnabled.load());
        // -1 stands for no reading yet, and the rows show it as "Loading..." instead of a number.
        EXPECT_EQ (m->mUsage.load(), -1.0f);
    }
    const auto text = TKVDiagnostic::toPlainText (panel.getRuns());
    EXPECT_TRUE (text.contains ("DSP Usage: Loading...\n"));
    EXPECT_TRUE (text.contains ("Max FPS: Loading...\n"));
}

TEST_F (Panel, MeasuredOnceAndKeepsItsSize)
{
    TextCaches panel (briefFacts(), audio, render, {});
    // The content size is cut to a whole number before the margin of 4 is added, so a content
    // width of 180.6 would give 184.
    EXPECT_EQ (panel.getWidth(), int (panel.getContentWidth()) + 4);
    EXPECT_EQ (panel.getHeight(), int (panel.getContentHeight()) + 4);
    EXPECT_GT (panel.getWidth(), 100);
    EXPECT_LT (panel.getWidth(), 400);

    // Title, rows and the closing line: three paragraphs, the gaps between them 8 high.
    const auto paragraphs = TextCaches::makeParagraphs (panel.getRuns(), nullptr);
    ASSERT_EQ (paragraphs.size(), 3u);
    float height = 0.0f;
    for (auto& p : paragraphs)
    {
        // A paragraph has no height until it is laid out, and only the width the panel measured
        // with gives line breaks that add up to its content height.
        p->layout (TextCaches::measureWidth);
        height += p->getHeight();
    }
    EXPECT_FLOAT_EQ (panel.getContentHeight(), height + 2 * TextCaches::paragraphGap);
    EXPECT_EQ (paragraphs[0]->getAlignment(), 1);
    EXPECT_EQ (paragraphs[1]->getAlignment(), 0);

    const auto size = panel.getBounds();
    // One very long and one very short reading, stored after the size was taken, so a panel that
    // measured again on painting would change its bounds.
    audio->mUsage.store (12345.6f);
    render->mUsage.store (0.001f);
    toolkittest::paintAt (panel, 1.0f);
    EXPECT_EQ (panel.getBounds(), size) << "later values wrap inside the first size";
    EXPECT_TRUE (TKVDiagnostic::toPlainText (panel.getRuns()).contains ("DSP Usage: 12345.6%\n"));
}

TEST_F (Panel, MetersThatAreGoneReadAsLoading)
{
    TextCaches panel (briefFacts(), audio, render, {});
    // The fixture gives up its own references once the panel exists, so painting must not rely on
    // the test keeping the meters alive.
    audio.reset();
    render.reset();
    toolkittest::paintAt (panel, 1.0f);
    const auto text = TKVDiagnostic::toPlainText (panel.getRuns());
    EXPECT_TRUE (text.contains ("DSP Usage: Loading...\n"));
    EXPECT_TRUE (text.contains ("Max FPS: Loading...\n"));
}

TEST_F (Panel, APressCallsOnClickOnceAndHandsThePressToTheItem)
{
    int clicks = 0;
    auto content = std::make_unique<TextCaches> (briefFacts(), audio, render, [&] { ++clicks; });
    // Fetched before the move below empties the unique_ptr; the pointer stays usable only while
    // the item keeps the panel.
    auto* panel = content.get();
    juce::TKVPopupMenu::CustomComponent item (std::move (content), TKVDiagnostic::dismissDelayMs);
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f },
                                  juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, panel, panel,
                                  juce::Time::getCurrentTime(), { 10.0f, 10.0f }, juce::Time::getCurrentTime(), 1,
                                  false);
    EXPECT_FALSE (panel->isCopied());
    // Called directly, with no window or real mouse involved, so the click count and the copied
    // state are settled as soon as it returns.
    panel->mouseDown (press);
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (panel->isCopied());
    EXPECT_EQ (item.getDismissDelay(), 850);
    // Lets the item's delayed close run (it finds no menu open).
    const auto end = juce::Time::getMillisecondCounter() + 1000;
    // Pumps messages for 1000 ms, longer than the 850 ms delay, while the item is still in scope;
    // the short sleep keeps an idle queue from spinning.
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (5);
}

// The parameters are theme, scale and whether the panel was pressed before painting.
class PanelPicture : public Panel, public testing::WithParamInterface<std::tuple<int, int, bool>>
{
};

TEST_P (PanelPicture, AsJucePaintsIt)
{
    const auto [theme, scale, copied] = GetParam();
    laf->setTheme (theme);
    TextCaches panel (briefFacts(), audio, render, {});
    panel.setLookAndFeel (laf.get());
    // Stored after construction because the constructor sets both readings to -1; set any earlier,
    // the picture would show "Loading...".
    audio->mUsage.store (3.25f);
    render->mUsage.store (12.0f);
    // The panel has an empty click callback here, so the press only brings it into its copied
    // state.
    if (copied)
        panel.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {},
                                           juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &panel,
                                           &panel, juce::Time(), {}, juce::Time(), 1, false));
    // On the menu's background, as the menu window shows it.
    juce::Image image (juce::Image::ARGB, panel.getWidth() * scale, panel.getHeight() * scale, true,
                       juce::SoftwareImageType());
    {
        // The inner scope ends the Graphics, and with it all drawing, before the image is
        // compared.
        juce::Graphics g (image);
        // Only the drawing is scaled; the layout stays the same, so a 200 x 150 panel fills a 400
        // x 300 image at scale 2.
        g.addTransform (juce::AffineTransform::scale (float (scale)));
        g.fillAll (laf->findColour (juce::PopupMenu::backgroundColourId));
        panel.paintEntireComponent (g, false);
    }
    // Undone before the ASSERT below, which leaves the test at once when it fails.
    panel.setLookAndFeel (nullptr);
    ASSERT_TRUE (juce::getGPUInfo().adapterName.empty()) << "the pictures show an empty GPU row";
    // Theme 1, scale 2 and a press give "diagnostics_panel_copied_dark_x2"; theme 0 gives the
    // light name.
    toolkittest::expectMatchesGolden (std::string ("diagnostics_panel") + (copied ? "_copied" : "")
                                          + (theme == 1 ? "_dark" : "_light") + "_x" + std::to_string (scale),
                                      image, "tests/ui/editor/golden");
}

// Two themes, two scales and both press states make 8 pictures, each with its own golden name.
INSTANTIATE_TEST_SUITE_P (Pictures, PanelPicture,
                          testing::Combine (testing::Values (0, 1), testing::Values (1, 2), testing::Bool()));
