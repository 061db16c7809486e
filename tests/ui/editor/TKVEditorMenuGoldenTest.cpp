// Pictures: the MIDI learn overlay composited through OpenGL over the theme's background, and a
// control's context menu as JUCE paints its window, quoting preset names in three scripts; light
// and dark, at scale 1 and 2.
#include "EditorMenuTestSupport.h"
#include "ui/toolkit/ButtonPictureSupport.h"
#include "ui/toolkit/JuceImageGolden.h"
#include "ui/toolkit/MessagePump.h"

#include <gtest/gtest.h>

using Editor = juce::TKVAudioProcessorEditor;
using buttonpicture::Case;

namespace
{
// Prefix of the picture paths given to matchesGolden. File names are appended straight to it, so
// the closing slash has to stay.
constexpr const char* goldenFolder = "tests/ui/editor/golden/";

// Theme 1 gives "_dark" and other values "_light", so (1, 2) becomes "_dark_x2". The overlay's
// picture file and its test name share this suffix, so changing it renames both.
std::string themeAndScale (int theme, int scale)
{
    return std::string (theme == 1 ? "_dark" : "_light") + "_x" + std::to_string (scale);
}

// The pair holds the theme, then the scale.
class LearnOverlayGolden : public testing::TestWithParam<std::pair<int, int>>
{
};

// MenuTest already brings the gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second testing::Test base.
class ContextMenuGolden : public menutest::MenuTest, public testing::WithParamInterface<Case>
{
protected:
    // The global scale and the shared look's theme outlive a test. Without this the next test
    // would start with the last case's values.
    void TearDown() override
    {
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        juce::TKVLookAndFeel::getShared()->setTheme (0);
        MenuTest::TearDown();
    }
};

// The factory presets' uuids by script: English, Hebrew, Japanese.
const char* const presetOfScript[] = { "f1", "f2", "f3" };
} // namespace

TEST_P (LearnOverlayGolden, MatchesGolden)
{
    const auto [theme, scale] = GetParam();
    constexpr int w = 240, h = 160;
    buttonpicture::Picture picture (w, h, { 0, theme, scale });
    buttonpicture::Panel panel;
    panel.setBounds (0, 0, w, h);
    auto overlay = std::make_shared<Editor::MidiLearnOverlay>();
    overlay->setBounds (0, 0, w, h);
    panel.addAndMakeVisible (*overlay);
    picture.window.root().addAndMakeVisible (panel);
    picture.window.step();
    const qmrtest::Pixels p = picture.window.stepAndCapture();
    // Scale 2 must give a capture 480 pixels wide. The assert ends the test before a picture of
    // the wrong width is compared.
    ASSERT_EQ (p.width, w * scale);
    const std::string name = "learn_overlay" + themeAndScale (theme, scale);
    EXPECT_TRUE (qmrtest::matchesGolden (p, goldenFolder + name + ".png")) << name;
}

INSTANTIATE_TEST_SUITE_P (Pictures, LearnOverlayGolden,
                          testing::Values (std::pair { 0, 1 }, std::pair { 0, 2 }, std::pair { 1, 1 },
                                           std::pair { 1, 2 }),
                          [] (const testing::TestParamInfo<std::pair<int, int>>& i) {
                              return "learn_overlay" + themeAndScale (i.param.first, i.param.second);
                          });

TEST_P (ContextMenuGolden, MatchesGolden)
{
    const Case c = GetParam();
    proctest::ProductProcessor processor;
    menutest::writeFactoryPresets (processor);
    processor.mPresetController->loadPresetByUuid (presetOfScript[c.script]);
    // Dark also shows the enabled preset items and a ticked lock.
    processor.mPluginState.setParameterLockStates ({ false, false, false, c.theme == 1 });
    menutest::FakeDesktop desktop;
    auto editor = open (processor);
    processor.mPresetController->setModified (c.theme == 1);
    editor->setDarkMode (c.theme);
    juce::Desktop::getInstance().setGlobalScaleFactor (float (c.scale));
    editor->setTopLeftPosition (100, 100);
    editor->addToDesktop (0);
    editor->setVisible (true);
    // Parked away from the menu near the editor, since JUCE draws the item under the pointer
    // highlighted.
    juce::Desktop::setMousePosition ({ 1900, 1060 });

    // Control 3 is the one whose lock is set above, so in dark its menu shows the ticked lock
    // item.
    auto& clip = controlAt (*editor, 3);
    const auto at = contentOf (*editor).getLocalPoint (&clip, clip.getLocalBounds().getCentre());
    auto& desktopWindows = juce::Desktop::getInstance();
    juce::Component* window = nullptr;
    // A JUCE menu closes itself when the process loses the foreground, so a window counts if it
    // appears within 2 s and the process is still in front 200 ms later. Otherwise the menu is
    // dismissed and opened again, up to five times.
    for (int attempt = 0; attempt < 5 && window == nullptr; ++attempt)
    {
        juce::PopupMenu::dismissAllActiveMenus();
        messagepump::pump (50);
        editor->toFront (true);
        // Counted after old menus were dismissed, so a higher count means the new menu's window.
        const int before = desktopWindows.getNumComponents();
        editor->showContextMenu (at, &clip);
        if (messagepump::pumpUntil ([&] { return desktopWindows.getNumComponents() > before; }, 2000))
        {
            messagepump::pump (200);
            if (juce::Process::isForegroundProcess())
                window = desktopWindows.getComponent (desktopWindows.getNumComponents() - 1);
        }
    }
    ASSERT_NE (window, nullptr) << "the menu opened";
    // JUCE snapshots an opaque component as RGB; the conversion gives ARGB pixels whatever the
    // window is.
    const auto image = window->createComponentSnapshot (window->getLocalBounds(), true, float (c.scale))
                           .convertedToFormat (juce::Image::ARGB);
    qmrtest::Pixels p;
    p.width = image.getWidth();
    p.height = image.getHeight();
    p.argb = toolkittest::wordsOf (image);
    const std::string name = buttonpicture::nameOf ("context_menu", c);
    EXPECT_TRUE (qmrtest::matchesGolden (p, goldenFolder + name + ".png")) << name;
}

INSTANTIATE_TEST_SUITE_P (Pictures, ContextMenuGolden, testing::ValuesIn (buttonpicture::cases()),
                          [] (const testing::TestParamInfo<Case>& i) {
                              return buttonpicture::nameOf ("context_menu", i.param);
                          });
