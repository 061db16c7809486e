// A host asks the built deliverables for their editor: both say they have one, and it opens at
// the editor's size inside the host's window and closes again.
#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst2.x/aeffectx.h>

#include "support/DesktopTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <memory>
#include <thread>

namespace juce
{
// JUCE's own one-message step of the message loop (Linux).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr int editorWidth = 492, editorHeight = 482;

class PluginEditor : public desktoptest::DesktopTest
{
protected:
    static void pump (int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
        while (std::chrono::steady_clock::now() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
};

VstIntPtr hostCallback (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    switch (opcode)
    {
        case audioMasterVersion: return 2400;
        case audioMasterGetSampleRate: return 48000;
        case audioMasterGetBlockSize: return 512;
        default: return 0;
    }
}
} // namespace

TEST_F (PluginEditor, TheVst3GivesItsEditorToTheHost)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, QMR_VST3_PATH);
    ASSERT_EQ (types.size(), 1);
    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    instance->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (instance->hasEditor());

    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pump (200);
        EXPECT_EQ (editor->getWidth(), editorWidth);
        EXPECT_EQ (editor->getHeight(), editorHeight);
        editor.reset();
        pump (20);
    }
    instance->releaseResources();
}

TEST_F (PluginEditor, TheVst2OpensItsEditorInTheHostsWindow)
{
    void* library = dlopen (QMR_VST2_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    using MainProc = AEffect* (*) (audioMasterCallback);
    auto main = reinterpret_cast<MainProc> (dlsym (library, "VSTPluginMain"));
    ASSERT_NE (main, nullptr);
    AEffect* effect = main (&hostCallback);
    ASSERT_NE (effect, nullptr);
    auto dispatch = [effect] (int opcode, void* ptr = nullptr) {
        return effect->dispatcher (effect, opcode, 0, 0, ptr, 0.0f);
    };
    dispatch (effOpen);
    EXPECT_NE (effect->flags & effFlagsHasEditor, 0);

    juce::Component host;
    host.setSize (editorWidth, editorHeight);
    host.addToDesktop (0);
    host.setVisible (true);
    ASSERT_NE (host.getPeer(), nullptr);
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ (dispatch (effEditOpen, host.getPeer()->getNativeHandle()), 1);
        ERect* rect = nullptr;
        EXPECT_NE (dispatch (effEditGetRect, &rect), 0);
        ASSERT_NE (rect, nullptr);
        EXPECT_EQ (rect->right - rect->left, editorWidth);
        EXPECT_EQ (rect->bottom - rect->top, editorHeight);
        for (int i = 0; i < 10; ++i)
        {
            dispatch (effEditIdle);
            pump (20);
        }
        dispatch (effEditClose);
        pump (20);
    }
    dispatch (effClose);
    dlclose (library);
}
