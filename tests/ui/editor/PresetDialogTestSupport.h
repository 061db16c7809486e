#pragma once
// The preset dialogs against a real preset controller on temporary folders, in a desktop window,
// stacked and closed as the editor does: a close request pops dialog levels later, from the
// message loop, and the dialog below is built again from its request.
#include "DesktopFormFixture.h"
#include "core/PresetTestSupport.h"
#include "ui/toolkit/MessagePump.h"

#include "ui/editor/TKVPresetModal.h"
#include "ui/toolkit/widgets/TKVComponentWithLabel.h"
#include "ui/toolkit/widgets/TKVTextButton.h"
#include "ui/toolkit/widgets/TKVTextButtonRow.h"
#include "ui/toolkit/widgets/TKVTextEditorWithLabel.h"

#include <memory>
#include <string>
#include <vector>

namespace dialogtest
{
// Made-up presets: a factory file of two sections and a user file of two sections.
inline const std::string factoryText = R"({"MXK7": {"favorite": "fa-1", "sections": [
    {"section": "Mix Bus", "presets": [
        {"name": "Glue", "note": "Gentle", "uuid": "fa-1", "values": {"2": 120}},
        {"name": "Pump", "note": "", "uuid": "fa-2", "values": {"2": 180}}]},
    {"section": "Drums", "presets": [{"name": "Snap", "uuid": "fa-3", "values": {"3": 150}}]}]}})";

inline const std::string userText = R"({"MXK7": {"sections": [
    {"section": "User", "presets": [
        {"name": "Warm Keys", "note": "Soft top", "url": "", "uuid": "us-1", "values": {"1": 2}},
        {"name": "Loud Bass", "note": "", "url": "", "uuid": "us-2", "values": {"6": -3}}]},
    {"section": "Live", "presets": [{"name": "Stage Vox", "note": "", "url": "", "uuid": "us-3", "values": {}}]}]}})";

inline juce::TKVPresetController::Values legalValues()
{
    return { 1.0f, 3.5f, 140.0f, 90.0f, 100.0f, 120.0f, -2.0f, 1.0f, 70.0f, 2.0f, 0.0f, 0.0f };
}

inline const juce::String settingsLink = "https://www.quillmoor.com/mx-704/3.14.0?in=3.5&c=140";

class DialogFixture : public formtest::DesktopFormFixture
{
protected:
    void SetUp() override
    {
        folders.writeFactory (factoryText);
        folders.writeUser (userText);
        restart();
    }

    void TearDown() override
    {
        closeAll();
        formtest::DesktopFormFixture::TearDown();
    }

    // A controller read afresh from the files, as after a restart of the plug-in.
    void restart()
    {
        closeAll();
        controller = std::make_shared<juce::TKVPresetController> (&processor);
        folders.attach (*controller);
        controller->initialisePresetFiles();
    }

    // Shows the dialog of a request as the editor would (a push onto its modal stack).
    juce::TKVPresetModal* open (const juce::TKVModalViewer::ModalSettings& request)
    {
        stack.push_back (request);
        rebuild();
        return dialog.get();
    }

    void closeAll()
    {
        stack.clear();
        rebuild();
    }

    juce::TKVModalViewer::ModalSettings request (int kind, const juce::String& uuid) const
    {
        auto r = juce::makeDialogRequest (kind);
        r.settings[juce::TKVPresetModal::uuidKey] = uuid;
        return r;
    }

    // Runs the message loop until the deferred closes are done.
    void settle() { messagepump::pump (60); }

    // Typed through the peer into the focused component, one character at a time.
    void type (const juce::String& text)
    {
        for (const juce::juce_wchar c : text)
            press (juce::KeyPress (int (c), juce::ModifierKeys(), c));
    }
    bool pressReturn() { return press (juce::KeyPress (juce::KeyPress::returnKey)); }

    // The centre of a component in window coordinates.
    juce::Point<float> centreOf (juce::Component& c)
    {
        return window.getLocalArea (&c, c.getLocalBounds()).getCentre().toFloat();
    }
    void clickButton (int index)
    {
        click (
            centreOf (*static_cast<juce::TKVTextButtonRow&> (*dialog->getItems().back()).getButton (size_t (index))));
    }

    static juce::TKVTextEditor& editorOf (juce::Component* c) { return dynamic_cast<juce::TKVTextEditor&> (*c); }

    const juce::TKVPreset* find (const juce::String& name) const
    {
        for (const auto& p : controller->getPresets())
            if (p.name == name)
                return &p;
        return nullptr;
    }
    int count (const juce::String& name) const
    {
        int n = 0;
        for (const auto& p : controller->getPresets())
            n += p.name == name ? 1 : 0;
        return n;
    }

    presettest::Folders folders;
    presettest::Processor processor;
    std::shared_ptr<juce::TKVPresetController> controller;
    std::vector<juce::TKVModalViewer::ModalSettings> stack;
    std::shared_ptr<juce::TKVPresetModal> dialog;
    std::vector<unsigned> closes;
    int builds = 0;

private:
    // The dialog on top of the stack, built afresh from its request.
    void rebuild()
    {
        if (dialog != nullptr)
            window.removeChildComponent (dialog.get());
        dialog.reset();
        if (stack.empty())
            return;
        dialog = juce::createPresetModal (controller, legalValues(), settingsLink, stack.back(), 492);
        if (dialog == nullptr)
        {
            stack.pop_back();
            return;
        }
        ++builds;
        dialog->closeRequested.connect (&receiver, &Receiver::closed);
        dialog->dialogRequested.connect (&receiver, &Receiver::requested);
        receiver.fixture = this;
        dialog->setBounds (0, 0, 455, 446);
        if (window.isOnDesktop())
            window.addAndMakeVisible (*dialog);
        else
            show (*dialog);
    }

    struct Receiver : TKVSignals::Trackable
    {
        // Deferred, as the editor defers: the dialog is still emitting.
        void closed (unsigned n)
        {
            fixture->closes.push_back (n);
            juce::MessageManager::callAsync ([f = fixture, n] {
                for (unsigned i = 0; i < n && ! f->stack.empty(); ++i)
                    f->stack.pop_back();
                f->rebuild();
            });
        }
        void requested (juce::TKVModalViewer::ModalSettings r)
        {
            // The covered dialog comes back as it was left.
            if (! fixture->stack.empty() && fixture->dialog != nullptr)
                fixture->stack.back() = fixture->dialog->getRequestAsShown();
            juce::MessageManager::callAsync ([f = fixture, r] {
                f->stack.push_back (r);
                f->rebuild();
            });
        }
        DialogFixture* fixture = nullptr;
    };
    Receiver receiver;
};
} // namespace dialogtest
