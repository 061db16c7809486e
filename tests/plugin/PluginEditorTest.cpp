// A host asks the built deliverables for their editor: both say they have one, and it opens at
// the editor's size inside the host's window and closes again.
#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst2.x/aeffectx.h>

#include "support/DesktopFixture.h"
#include "support/EventWait.h"
#include "support/TreePaths.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace juce
{
// JUCE's own one-message step of the message loop (Linux).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// The editor's size in pixels at its default scale, expected from both formats.
constexpr int editorWidth = 492, editorHeight = 482;

class PluginEditor : public qmrtest::DesktopFixture
{
protected:
    // Runs the message loop on the calling thread for about ms milliseconds. It sleeps only when
    // the queue is empty, so a burst of messages is handled without gaps. The time is checked
    // between messages, so a slow handler can make the call last longer.
    static void pump (int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
        while (std::chrono::steady_clock::now() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
};

// The least a VST 2.4 host answers: its version as 2400, the sample rate and the block size. Other
// opcodes get 0, which a plug-in reads as not supported.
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
    // The description at index 0 is used next, so the test has to stop here if the file gave none.
    ASSERT_EQ (types.size(), 1);
    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    instance->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (instance->hasEditor());

    // The second round shows that closing the editor leaves the instance able to open another.
    for (int round = 0; round < 2; ++round)
    {
        // The caller owns the editor. It is declared inside the loop, so it is gone before the
        // instance it belongs to.
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        // The window is built and sized through messages, so the size is read only after they have
        // had time to run.
        pump (200);
        EXPECT_EQ (editor->getWidth(), editorWidth);
        EXPECT_EQ (editor->getHeight(), editorHeight);
        editor.reset();
        // Lets messages left over from the closing run before the next round or the release.
        pump (20);
    }
    instance->releaseResources();
}

TEST_F (PluginEditor, TheVst2OpensItsEditorInTheHostsWindow)
{
    // RTLD_NOW makes an unresolved symbol fail here with a message instead of at a later call.
    // RTLD_LOCAL keeps the library's symbols from resolving those of libraries loaded afterwards.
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

    // The host's window is a JUCE component in this process. Its peer exists only once it is on
    // the desktop, and the peer's native handle is the X11 window the editor opens into.
    juce::Component host;
    host.setSize (editorWidth, editorHeight);
    host.addToDesktop (0);
    host.setVisible (true);
    ASSERT_NE (host.getPeer(), nullptr);
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ (dispatch (effEditOpen, host.getPeer()->getNativeHandle()), 1);
        // The plug-in writes the address of its own rectangle here. The test reads it and does not
        // free it.
        ERect* rect = nullptr;
        EXPECT_NE (dispatch (effEditGetRect, &rect), 0);
        ASSERT_NE (rect, nullptr);
        EXPECT_EQ (rect->right - rect->left, editorWidth);
        EXPECT_EQ (rect->bottom - rect->top, editorHeight);
        // Ten turns of 20 ms give the editor about 200 ms of idle calls and messages before it is
        // closed.
        for (int i = 0; i < 10; ++i)
        {
            dispatch (effEditIdle);
            pump (20);
        }
        dispatch (effEditClose);
        pump (20);
    }
    // The order matters: the editor closes first, effClose then ends the effect, and the library
    // is unloaded last because effect's code lives in it.
    dispatch (effClose);
    dlclose (library);
}

namespace
{
// The sizes a host that can size its window hears from the plug-in.
std::vector<std::pair<int, int>> sizeWindowRequests;

// A host that can size its window. It says yes to the "sizeWindow" question and records the
// requests, with the width in index and the height in value. The rest goes to hostCallback. The
// callback has no context of the test's own, so the sizes go to a variable at namespace scope.
VstIntPtr sizingHostCallback (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    if (opcode == audioMasterCanDo && ptr != nullptr && std::strcmp (static_cast<const char*> (ptr), "sizeWindow") == 0)
        return 1;
    if (opcode == audioMasterSizeWindow)
    {
        sizeWindowRequests.emplace_back (index, (int) value);
        return 1;
    }
    return hostCallback (effect, opcode, index, value, ptr, opt);
}
} // namespace

TEST_F (PluginEditor, TheVst2WindowInAHostsBareParentIsTheSizeItReports)
{
    // As Linux hosts embed a VST 2.4 editor: a bare 1 x 1 parent window of their own, the
    // editor opened into it, its rect asked after the open and the parent sized to it; the
    // host then follows the configure events of the parent's children. Every size it sees is
    // the editor's.
    void* library = dlopen (QMR_VST2_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    using MainProc = AEffect* (*) (audioMasterCallback);
    auto main = reinterpret_cast<MainProc> (dlsym (library, "VSTPluginMain"));
    ASSERT_NE (main, nullptr);
    // Cleared before the entry point is called, since the plug-in may use the callback from then
    // on, and the list outlives one run of the test.
    sizeWindowRequests.clear();
    AEffect* effect = main (&sizingHostCallback);
    ASSERT_NE (effect, nullptr);
    auto dispatch = [effect] (int opcode, VstIntPtr value = 0, void* ptr = nullptr) {
        return effect->dispatcher (effect, opcode, 0, value, ptr, 0.0f);
    };
    dispatch (effOpen);
    // Asks for the rectangle anew at each call, so the same check works before, during and after
    // the opening. No rectangle counts as 0 x 0, which fails the comparison instead of reading
    // through null.
    auto rectSize = [&] {
        ERect* rect = nullptr;
        dispatch (effEditGetRect, 0, &rect);
        // ERect holds 16-bit fields, but their difference is an int, so this pair has the same
        // type as editorSize.
        return rect != nullptr ? std::pair { rect->right - rect->left, rect->bottom - rect->top } : std::pair { 0, 0 };
    };
    const std::pair editorSize { editorWidth, editorHeight };
    EXPECT_EQ (rectSize(), editorSize) << "before the open";

    // A connection of the test's own, apart from JUCE's. The events selected on it are read below
    // and are not taken by the message loop in pump.
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const Window parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
    // Asks for events about the parent's children, before the editor opens, so that the first
    // configure event is not missed.
    XSelectInput (display, parent, SubstructureNotifyMask);
    XMapWindow (display, parent);
    // The plug-in may reach the window over another connection, so the server must have created it
    // before the editor is opened.
    XSync (display, False);

    // The display goes in value, and the window's id itself goes in ptr, not the address of a
    // variable.
    ASSERT_EQ (dispatch (effEditOpen, (VstIntPtr) display, (void*) parent), 1);
    const auto opened = rectSize();
    EXPECT_EQ (opened, editorSize) << "after the open";
    XResizeWindow (display, parent, (unsigned) opened.first, (unsigned) opened.second);
    XSync (display, False);

    // Until the editor's window is configured in the parent, then some more rounds of idle
    // time for any size the editor takes after that.
    std::vector<std::pair<int, int>> childSizes;
    // One turn of a host's loop: idle the editor, run its messages, then drain the events that
    // have arrived. XPending is asked first because XNextEvent blocks on an empty queue.
    auto idle = [&] {
        dispatch (effEditIdle);
        pump (5);
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            // The event window is the parent and the configured window is another one, so this is
            // a child's size and not the parent's own.
            if (event.type == ConfigureNotify && event.xconfigure.event == parent && event.xconfigure.window != parent)
                childSizes.emplace_back (event.xconfigure.width, event.xconfigure.height);
        }
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (qmrtest::kEventWaitMs);
    while (childSizes.empty() && std::chrono::steady_clock::now() < deadline)
        idle();
    ASSERT_FALSE (childSizes.empty()) << "the editor's window was not configured in the parent";
    // Forty more turns of at least 5 ms, about 200 ms, in which a late resize would add a wrong
    // size to the list.
    for (int i = 0; i < 40; ++i)
        idle();
    EXPECT_EQ (rectSize(), editorSize) << "once open";
    for (const auto& size : childSizes)
        EXPECT_EQ (size, editorSize) << "configure event of the editor's window";
    // The plug-in need not ask for a size at all. The check is that no request names another size.
    for (const auto& size : sizeWindowRequests)
        EXPECT_EQ (size, editorSize) << "audioMasterSizeWindow";

    // Asks the server for the real window, whatever the plug-in reported. The parent must have
    // exactly one child, so the first entry is the editor's window. Xlib allocates the array, and
    // it is freed once the id has been used.
    Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned numChildren = 0;
    ASSERT_TRUE (XQueryTree (display, parent, &root, &parentOfParent, &children, &numChildren));
    ASSERT_EQ (numChildren, 1u);
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, children[0], &attributes);
    XFree (children);
    EXPECT_EQ (std::pair (attributes.width, attributes.height), editorSize) << "the editor's window";

    // The editor closes before its parent is destroyed, since destroying an X11 window also
    // destroys the windows inside it.
    dispatch (effEditClose);
    pump (20);
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
    dispatch (effClose);
    dlclose (library);
}
