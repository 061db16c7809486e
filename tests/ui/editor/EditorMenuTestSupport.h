#pragma once
// Editor menus under test: a fake clipboard and browser launcher, factory presets in three
// scripts, and a menu written out as lines.
#include "EditorTestSupport.h"
#include "ui/editor/TKVMenuItemId.h"
#include "ui/toolkit/system/TKVBrowserLauncher.h"
#include "ui/toolkit/MessagePump.h"
#include "ui/toolkit/system/TKVClipboard.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace menutest
{
// Factory presets; "f1" is the default. Names in three scripts.
inline const char* const factoryPresets = R"({"MXK7": {"favorite": "f1", "sections": [
    {"section": "Mix Bus", "presets": [
        {"name": "Warm Glue", "uuid": "f1", "values": {"1": 5}},
        {"name": "\u05d3\u05d7\u05d9\u05e1\u05d4 \u05d7\u05de\u05d4", "uuid": "f2", "values": {"1": 7}},
        {"name": "\u6e29\u304b\u3044\u30c6\u30fc\u30d7", "uuid": "f3", "values": {"1": 9}}]}]}})";

inline void writeFactoryPresets (juce::TKVAudioProcessor& processor, const char* text = factoryPresets)
{
    const juce::File folder { juce::String (factoryPresetFolder()) };
    folder.createDirectory();
    folder.getChildFile ("TKPresets.json").replaceWithText (juce::String::fromUTF8 (text), false, false, nullptr);
    processor.mPresetController->loadPresetFiles();
}

// The parameter changes the host was told of.
struct HostLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back ({ index, value });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::vector<std::pair<int, float>> changes;
};

// A clipboard and a browser launcher of the test's own, restored afterwards.
struct FakeDesktop
{
    FakeDesktop()
    {
        previousClipboard = juce::TKVClipboard::setBackend ({ [this] (const juce::String& t) { clipboard = t; },
                                                              [this] {
                                                                  ++clipboardReads;
                                                                  return clipboard;
                                                              } });
        previousLauncher = juce::TKVBrowserLauncher::setLauncher (
            [this] (const juce::URL& u) { opened.push_back (u.toString (true)); });
    }
    ~FakeDesktop()
    {
        juce::TKVClipboard::setBackend (std::move (previousClipboard));
        juce::TKVBrowserLauncher::setLauncher (std::move (previousLauncher));
    }
    juce::String clipboard;
    int clipboardReads = 0;
    std::vector<juce::String> opened;
    juce::TKVClipboard::Backend previousClipboard;
    juce::TKVBrowserLauncher::Launcher previousLauncher;
};

// One line per item: "== title" for a header, "--" for a separator, "> text" for a submenu,
// else the text with its id, " x" when ticked and " off" when disabled.
inline std::vector<std::string> lines (const juce::PopupMenu& menu)
{
    std::vector<std::string> out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            out.push_back ("--");
        else if (item.customComponent != nullptr)
            out.push_back ("== " + item.customComponent->getName().toStdString());
        else if (item.subMenu != nullptr)
            out.push_back ("> " + item.text.toStdString());
        else
            out.push_back (item.text.toStdString() + " " + std::to_string (item.itemID) + (item.isTicked ? " x" : "")
                           + (item.isEnabled ? "" : " off"));
    }
    return out;
}

// The item whose text starts with the given text, searched through the submenus.
inline const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& start)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text.startsWith (start))
            return &it.getItem();
    return nullptr;
}

// Runs show and returns the menu window it opened, or null when none opened or the process lost
// the foreground meanwhile (another test's window took the focus).
inline juce::Component* menuWindowOpenedBy (const std::function<void()>& show)
{
    auto& desktop = juce::Desktop::getInstance();
    const int before = desktop.getNumComponents();
    show();
    if (! messagepump::pumpUntil ([&] { return desktop.getNumComponents() > before; }, 2000))
        return nullptr;
    messagepump::pump (100);
    if (! juce::Process::isForegroundProcess())
        return nullptr;
    return desktop.getComponent (desktop.getNumComponents() - 1);
}

class MenuTest : public editortest::EditorWithoutGLTest
{
protected:
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        EditorWithoutGLTest::TearDown();
    }
    std::unique_ptr<juce::TKVAudioProcessorEditor> open (juce::TKVAudioProcessor& p)
    {
        return std::make_unique<juce::TKVAudioProcessorEditor> (p);
    }
};
} // namespace menutest
