#pragma once

#include "tools/render/HostedPlugin.h"

#include <atomic>
#include <thread>

namespace qmr::render
{

// A plug-in's editor opened as a host opens it, with audio running: from construction to
// destruction an audio thread plays the input once and then silence through the plug-in,
// block by block at the pace of the sample rate. Everything else runs on the message thread
// (the caller's, which must be JUCE's).
class EditorSession
{
public:
    // The plug-in must be prepared for this rate, block size and the input's channels; both
    // must outlive the session.
    EditorSession (HostedPlugin& plugin, const juce::AudioBuffer<float>& input, double sampleRate, int blockSize);
    ~EditorSession();

    // Opens the editor and runs the event loops until its window is there; throws
    // std::runtime_error when the plug-in has no editor or its window does not come.
    void open();
    void close();
    bool isOpen() const { return mOpen; }

    // Runs the host's and the plug-in's event loops for this long.
    void pump (double seconds);

    // The editor's window in the host's window (empty while closed), as the X server has it.
    juce::Rectangle<int> getEditorBounds() const;
    // Resizes the host's window as a user would, and lets the editor answer.
    void requestSize (int width, int height);
    // The editor's pixels once it has drawn and eleven pictures in a row, 50 ms apart, are equal
    // (meters and animations at rest), or the last picture after the timeout; null when it
    // cannot be taken.
    juce::Image captureSettled (double timeoutSeconds = 10.0);

    // Blocks processed so far, and whether processing failed.
    long getBlocksProcessed() const { return mBlocks.load(); }
    bool audioFailed() const { return mAudioFailed.load(); }

private:
    void playAudio (const juce::AudioBuffer<float>& input, double sampleRate, int blockSize);

    HostedPlugin& mPlugin;
    bool mOpen = false;
    std::atomic<bool> mRunning { true }, mAudioFailed { false };
    std::atomic<long> mBlocks { 0 };
    std::thread mAudio;
};

} // namespace qmr::render
