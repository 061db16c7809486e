#pragma once

// A preset controller on temporary folders with a factory file and a user file, and mouse and
// key input through a desktop window's peer.
#include "../../core/PresetTestSupport.h"
#include "core/TKVPresetController.h"
#include "support/DesktopFixture.h"
#include "ui/editor/TKVPresetAlert.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace presetbrowsertest
{
// Two factory sections and one user section; names in three scripts.
inline const char* const factoryText = R"({"MXK7": {"favorite": "f2", "sections": [
    {"section": "Mix Bus", "presets": [
        {"name": "Glue", "uuid": "f1", "note": "gentle", "values": {"1": 1}},
        {"name": "Smash", "uuid": "f2", "values": {"1": 2}},
        {"name": "\u05d3\u05d7\u05d9\u05e1\u05d4 \u05e8\u05db\u05d4", "uuid": "f3", "note": "\u05dc\u05ea\u05d5\u05e3", "values": {"1": 3}}]},
    {"section": "Drums", "presets": [
        {"name": "Room", "uuid": "f4", "values": {"1": 4}},
        {"name": "\u30c9\u30e9\u30e0\u6e29\u5ea6", "uuid": "f5", "note": "\u30c6\u30fc\u30d7", "values": {"1": 5}}]}]}})";

// Unlike the factory text, this names no favourite.
inline const char* const userText = R"({"MXK7": {"sections": [{"section": "User", "presets": [
    {"name": "Vocal Lift", "uuid": "u1", "note": "airy top", "values": {"1": 6}},
    {"name": "Bass Hold", "uuid": "u2", "values": {"1": 7}},
    {"name": "\u0635\u0648\u062a \u062f\u0627\u0641\u0626", "uuid": "u3", "note": "\uc800\uc74c", "values": {"1": 8}}]}]}})";

// One user section of count presets "Preset 0" ... with uuids "u0" ..., each with the note.
inline std::string userSection (int count, const std::string& note = {})
{
    // The note is pasted into the JSON as it is, so a quote or backslash in it must already be
    // escaped. A count of 0 gives a section with an empty preset list.
    std::string text = R"({"MXK7": {"sections": [{"section": "User", "presets": [)";
    // The comma goes before each preset but the first: a count of 2 gives u0, then a comma and u1.
    for (int i = 0; i < count; ++i)
        text += std::string (i ? "," : "") + R"({"name": "Preset )" + std::to_string (i) + R"(", "note": ")" + note
            + R"(", "uuid": "u)" + std::to_string (i) + R"(", "values": {"1": 1}})";
    return text + "]}]}}";
}

// The controller with the processor that records the loaded uuid, as the plug-in state does.
struct PresetSetup
{
    PresetSetup (const char* factory = factoryText, const char* user = userText)
    {
        // A null text leaves that file unwritten, which is how a test starts without factory or
        // user presets.
        if (factory != nullptr)
            folders.writeFactory (factory);
        if (user != nullptr)
            folders.writeUser (user);
        start();
    }

    // A second call builds a new controller on the same folders and processor, so it reads what
    // the previous one left on disk.
    void start()
    {
        // The order matters: the folders are attached before loading so that the temporary files
        // are read, and recordUuid is connected before it so that a uuid announced while loading
        // reaches the processor. The log comes last and therefore holds nothing from the loading
        // itself.
        controller = std::make_shared<juce::TKVPresetController> (&processor);
        folders.attach (*controller);
        controller->mUuidChanged.connect (&processor, &presettest::Processor::recordUuid);
        controller->initialisePresetFiles();
        log = std::make_unique<presettest::SignalLog> (*controller);
    }

    // Reads the file afresh instead of asking the controller, so it shows what was really saved.
    // Only the first section is looked at, and one without a preset list gives an empty result.
    std::vector<std::string> userUuidsOnDisk() const
    {
        std::vector<std::string> out;
        const auto doc = juce::JSON::parse (folders.userFile());
        const auto* presets = doc["MXK7"]["sections"][0]["presets"].getArray();
        if (presets != nullptr)
            for (const auto& p : *presets)
                out.push_back (p["uuid"].toString().toStdString());
        return out;
    }

    unsigned current() const { return controller->getCurrentIndex().get(); }
    // The index is not checked, so the list must hold a current preset.
    std::string currentUuid() const { return controller->getPresets()[current()].uuid.toStdString(); }

    // Counts exact matches since the last start(), which begins a new log.
    int count (const std::string& entry) const { return int (std::count (log->log.begin(), log->log.end(), entry)); }

    // Members are destroyed in reverse order: the log goes first, then this hold on the
    // controller, while the processor and folders it was given still exist.
    presettest::Folders folders;
    presettest::Processor processor;
    std::shared_ptr<juce::TKVPresetController> controller;
    std::unique_ptr<presettest::SignalLog> log;
};

// Records what would have gone to the message box while it lives.
struct AlertRecorder
{
    AlertRecorder()
    {
        // The handler keeps this object's address, so the recorder must stay where it is until its
        // destructor runs.
        juce::TKVPresetAlert::setHandler ([this] (const juce::String& title, const juce::String& message) {
            messages.push_back ((title + "|" + message).toStdString());
        });
    }
    ~AlertRecorder() { juce::TKVPresetAlert::setHandler ({}); }
    std::vector<std::string> messages;
};

// A window on the desktop and the mouse through its peer.
class WindowTest : public qmrtest::DesktopFixture
{
protected:
    void openWindow (juce::Rectangle<int> bounds)
    {
        peer = showOnDesktop (window, bounds);
        // A failed assertion leaves only this function; the calling test carries on unless it
        // checks for the failure.
        ASSERT_NE (peer, nullptr);
    }

    void closeWindow()
    {
        // The children are detached, not deleted; they belong to the test.
        window.removeAllChildren();
        window.removeFromDesktop();
    }

    juce::Point<float> at (juce::Component& c, juce::Point<int> local) const
    {
        // The peer takes positions relative to the window, so a point inside a nested component is
        // converted first.
        return window.getLocalPoint (&c, local).toFloat();
    }

    void event (juce::Point<float> p, juce::ModifierKeys mods)
    {
        // Each event is 20 ms after the last, so time never stands still or runs backwards.
        time += 20;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                mods.isAnyMouseButtonDown() ? 0.5f : 0.0f, 0.0f, time);
    }

    void press (juce::Point<float> p, int button = juce::ModifierKeys::leftButtonModifier)
    {
        // The gap keeps two clicks from counting as a double click. From time 1000, the first
        // button goes down at 2040 and is released at 2060; the next goes down at 3100.
        time += 1000;
        // Moves the pointer there with no button held, so the component is hovered before it is
        // pressed.
        event (p, {});
        event (p, juce::ModifierKeys (button));
    }
    void dragTo (juce::Point<float> p, int button = juce::ModifierKeys::leftButtonModifier)
    {
        // Pass the button given to press(), or the held button appears to change mid-drag.
        event (p, juce::ModifierKeys (button));
    }
    void release (juce::Point<float> p) { event (p, {}); }
    void click (juce::Point<float> p, int button = juce::ModifierKeys::leftButtonModifier)
    {
        press (p, button);
        release (p);
    }

    bool focus (juce::Component& c)
    {
        c.grabKeyboardFocus();
        // False also when a child of the component took the focus.
        return c.hasKeyboardFocus (false);
    }

    juce::Component window;
    juce::ComponentPeer* peer = nullptr;
    juce::int64 time = 1000;
};
} // namespace presetbrowsertest
