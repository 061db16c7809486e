#pragma once
// The GL fixture of the UI tests, on the desktop fixture: JUCE for the whole process with Mesa's
// driver kept mapped (GLTestWindow::initialiseJuce), then the desktop fixture's suite set-up.
// For suites that open GL test windows or editors with their OpenGL context. Link qmr_test_gl and
// label the test GUI. Message thread.
#include "support/DesktopFixture.h"

namespace qmrtest
{
class GLFixture : public DesktopFixture
{
protected:
    static void SetUpTestSuite();
};
} // namespace qmrtest
