// The OpenGL version the editor accepts, from the driver's GL_VERSION text.
#include "ui/editor/TKVAudioProcessorEditor.h"

#include <gtest/gtest.h>

using Editor = juce::TKVAudioProcessorEditor;

// The limit itself passes, and whatever follows the first space is ignored, such as a driver's own
// larger number. A leading space leaves nothing to read, so " 4.5" fails like the empty text.
TEST (EditorGLVersion, NeedsThreePointTwoFromTheTextBeforeTheFirstSpace)
{
    struct Case
    {
        const char* text;
        bool passes;
    };
    const Case cases[] = {
        { "3.1.0", false },
        { "3.1.0 NVIDIA 390.157", false },
        { "3.2.0", true },
        { "3.2.0 NVIDIA 525.60.11", true },
        { "3.2", true },
        { "3.3 (Core Profile) Mesa 22.3.6", true },
        { "4.5 (Core Profile) Mesa 22.3.6", true },
        { "4.6.0", true },
        { "4.6.0 Build 31.0.101.2111", true },
        { "10.0", true },
        // Read as a decimal number: 3.19 lies below 3.2.
        { "3.19", false },
        { "3.20", true },
        { "3", false },
        { "3.", false },
        { "2.1 Mesa 22.3.6", false },
        { "1.4", false },
        { "0.9.9", false },
        { "OpenGL ES 3.2 Mesa 22.3.6", false },
        { " 4.5", false },
        { "", false },
        { nullptr, false },
    };
    // An expectation, not an assertion, so one wrong row does not hide the rest; the text
    // identifies the row.
    for (const auto& c : cases)
        EXPECT_EQ (Editor::isGLVersionSupported (c.text), c.passes) << (c.text != nullptr ? c.text : "(null)");
}
