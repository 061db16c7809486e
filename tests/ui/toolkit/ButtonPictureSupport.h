#pragma once
// Shared pieces of the composited pictures of buttons, the HUD and the modal viewer: a panel in
// the theme's background, the three scripts, a hover as JUCE would announce it, and the capture
// of a tree through the GL test window at a scale.
#include "support/CompositingTestWindow.h"
#include "ui/toolkit/base/TKVComponent.h"
#include "ui/toolkit/look/TKVColorPalette.h"
#include "ui/toolkit/look/TKVLookAndFeel.h"

#include "platform/skia/SkCanvas.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace buttonpicture
{
// Fills the whole component with a colour of the shared palette.
class PanelPainter : public juce::TKVSkiaComponent::PainterBase
{
public:
    explicit PanelPainter (int id) : colourId (id) {}
    void paint (SkCanvas* canvas) override { canvas->drawColor (findColour (colourId)); }
    const int colourId;
};

struct Panel : juce::TKVComponent
{
    explicit Panel (int colourId = juce::TKVColorPalette::backgroundColourId)
    {
        setPainter (std::make_shared<PanelPainter> (colourId));
    }
};

struct Script
{
    const char* name;
    const char* letter; // one character, for round buttons
    const char* word; // a button text
    const char* label; // a check-box label
};
inline const Script scripts[] = {
    { "english", "A", "Save", "Dark" },
    { "hebrew", "\xd7\x90", "\xd7\xa9\xd7\x9e\xd7\x95\xd7\xa8", "\xd7\x9b\xd7\x94\xd7\x94" }, // א, שמור, כהה
    { "japanese", "\xe3\x81\x82", "\xe4\xbf\x9d\xe5\xad\x98",
      "\xe3\x83\x80\xe3\x83\xbc\xe3\x82\xaf" }, // あ, 保存, ダーク
};

struct Case
{
    size_t script;
    int theme; // 0 light, 1 dark
    int scale;
};

inline std::string nameOf (const char* prefix, const Case& c)
{
    return std::string (prefix) + "_" + scripts[c.script].name + (c.theme == 1 ? "_dark" : "_light") + "_x"
        + std::to_string (c.scale);
}

inline std::vector<Case> cases()
{
    std::vector<Case> v;
    for (size_t s = 0; s < std::size (scripts); ++s)
        for (int theme : { 0, 1 })
            for (int scale : { 1, 2 })
                v.push_back ({ s, theme, scale });
    return v;
}

// The event JUCE sends when the pointer enters a component.
inline juce::MouseEvent enterEvent (juce::Component& c)
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time(), {}, juce::Time(), 0,
                             false);
}

// Sets the shared look and feel's theme for a test and back to light afterwards.
struct ScopedTheme
{
    explicit ScopedTheme (int theme) : lookAndFeel (juce::TKVLookAndFeel::getShared())
    {
        lookAndFeel->setTheme (theme);
    }
    ~ScopedTheme() { lookAndFeel->setTheme (0); }
    std::shared_ptr<juce::TKVLookAndFeel> lookAndFeel;
};

// The window of a picture in stepped mode at the case's scale, the case's theme and its text
// colour.
struct Picture
{
    Picture (int width, int height, const Case& c)
        : window (width, height, float (c.scale), qmrtest::CompositingTestWindow::stepped),
          theme (c.theme),
          text (theme.lookAndFeel->palette.find (juce::TKVColorPalette::textColourId).first)
    {
    }
    qmrtest::CompositingTestWindow window;
    ScopedTheme theme;
    const uint32_t text;
};

using PictureTest = testing::TestWithParam<Case>;

// Paints the window's tree twice and compares the second frame with the golden of the case.
inline void expectPicture (qmrtest::CompositingTestWindow& w, const char* prefix, const Case& c, int width,
                           const char* folder = "tests/ui/toolkit/golden/")
{
    w.step();
    const qmrtest::Pixels p = w.stepAndCapture();
    ASSERT_EQ (p.width, width * c.scale);
    const std::string name = nameOf (prefix, c);
    EXPECT_TRUE (qmrtest::matchesGolden (p, folder + name + ".png")) << name;
}

} // namespace buttonpicture
