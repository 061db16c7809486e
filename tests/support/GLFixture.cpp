#include "support/GLFixture.h"
#include "support/GLTestWindow.h"

namespace qmrtest
{
void GLFixture::SetUpTestSuite()
{
    // JUCE for the whole process, with Mesa's driver kept mapped, so that the leak checker can
    // name what the driver keeps to the end.
    GLTestWindow::initialiseJuce();
    DesktopFixture::SetUpTestSuite();
}
} // namespace qmrtest
