/*
 * Runs a hosted plug-in's editor while audio plays through the plug-in, and captures what the
 * editor's window shows. The constructor starts a thread that processes blocks at the pace of real
 * time until the destructor stops it. Everything else runs on the caller's thread, where the
 * editor advances only while it is idled, so each wait goes through pump. Open the editor before
 * asking for a size or a capture.
 */
#include "tools/render/EditorSession.h"

#include "tools/render/X11HostWindow.h"

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace qmr::render
{

namespace
{
using Clock = std::chrono::steady_clock;

// A window that has not drawn yet shows one colour.
bool isOneColour (const juce::Image& image)
{
    // An empty capture counts as not drawn yet.
    if (image.isNull())
        return true;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto first = data.getPixelColour (0, 0);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour (x, y) != first)
                return false;
    return true;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.isNull() || b.isNull() || a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    // Compares row by row, over the visible pixels only, because the bytes that pad a row may
    // differ.
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}
} // namespace

EditorSession::EditorSession (HostedPlugin& plugin, const juce::AudioBuffer<float>& input, double sampleRate,
                              int blockSize)
    : mPlugin (plugin)
{
    // Checked before the thread starts: a throw with a running thread as member would end the
    // program.
    if (! X11HostWindow::createWindowManagerAtoms())
        throw std::runtime_error ("the editor needs an X display, and none could be opened");
    // The thread keeps a reference to input, so the caller's buffer must outlive the session.
    mAudio = std::thread ([this, &input, sampleRate, blockSize] { playAudio (input, sampleRate, blockSize); });
}

EditorSession::~EditorSession()
{
    // The editor closes while audio still runs; the thread is then told to stop and joined, as a
    // joinable std::thread must not be destroyed.
    close();
    mRunning.store (false);
    mAudio.join();
}

void EditorSession::playAudio (const juce::AudioBuffer<float>& input, double sampleRate, int blockSize)
{
    const int channels = input.getNumChannels();
    juce::AudioBuffer<float> block (channels, blockSize);
    const juce::MidiBuffer midi;
    const auto period = std::chrono::duration<double> ((double) blockSize / sampleRate);
    auto next = Clock::now();
    int position = 0;
    while (mRunning.load())
    {
        block.clear();
        // Reaches 0 after the input ends, and silence follows: 1000 samples in blocks of 512 give
        // 512, 488, then 0. The position then stands still.
        const int n = juce::jlimit (0, blockSize, input.getNumSamples() - position);
        for (int c = 0; c < channels && n > 0; ++c)
            block.copyFrom (c, 0, input, c, position, n);
        position += n;
        try
        {
            mPlugin.process (block, midi);
        }
        catch (const std::exception&)
        {
            // An exception leaving the thread would terminate the process, so the failure is kept
            // as a flag and playback ends.
            mAudioFailed.store (true);
            return;
        }
        mBlocks.fetch_add (1);
        // Deadlines advance from the previous deadline, not from now, so delays do not add up;
        // after a late block the next ones follow without sleeping until the time is made up.
        next += std::chrono::duration_cast<Clock::duration> (period);
        std::this_thread::sleep_until (next);
    }
}

void EditorSession::open()
{
    close();
    if (! mPlugin.openEditor())
        throw std::runtime_error ("the plug-in has no editor");
    // Set before the wait, so that close() still cleans up when the timeout throws.
    mOpen = true;
    const auto end = Clock::now() + std::chrono::seconds (20);
    while (getEditorBounds().isEmpty())
    {
        if (Clock::now() > end)
            throw std::runtime_error ("the editor's window did not show");
        pump (0.002);
    }
}

void EditorSession::close()
{
    if (! mOpen)
        return;
    mPlugin.closeEditor();
    mOpen = false;
    // What the closing posted (the plug-in's and the host's) is handled before the next open.
    mPlugin.idleEditor();
}

void EditorSession::pump (double seconds)
{
    const auto end = Clock::now()
        + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds));
    // Idles the editor at least once, even for 0 seconds.
    do
    {
        mPlugin.idleEditor();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    } while (Clock::now() < end);
}

juce::Rectangle<int> EditorSession::getEditorBounds() const
{
    return X11HostWindow::getEditorBounds (mPlugin.getEditorWindow());
}

void EditorSession::requestSize (int width, int height)
{
    mPlugin.setEditorWindowSize (width, height);
    pump (0.3);
}

// Waits until ten captures in a row match the one before, about half a second without change. A
// single-colour or empty capture starts the count again. On timeout the latest capture is
// returned, settled or not.
juce::Image EditorSession::captureSettled (double timeoutSeconds)
{
    const auto end = Clock::now()
        + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (timeoutSeconds));
    juce::Image last = X11HostWindow::captureEditor (mPlugin.getEditorWindow());
    int same = 0;
    while (Clock::now() < end)
    {
        pump (0.05);
        auto next = X11HostWindow::captureEditor (mPlugin.getEditorWindow());
        same = samePixels (last, next) && ! isOneColour (next) ? same + 1 : 0;
        last = std::move (next);
        if (same == 10)
            break;
    }
    return last;
}

} // namespace qmr::render
