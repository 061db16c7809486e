#pragma once
// Real mouse and key sequences on parameter controls through a desktop window's peer, with the
// editor's per-frame push of the parameter value emulated.
#include "ControlTestSupport.h"
#include "support/DesktopFixture.h"
#include "ui/toolkit/controls/TKVControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace controltest
{
// window (700 x 500) at the editor's layout: each control at its row's bounds.
class ControlMouse : public qmrtest::DesktopFixture
{
protected:
    void SetUp() override
    {
        peer = showOnDesktop (window, { 50, 50, 700, 500 });
        ASSERT_NE (peer, nullptr);
    }
    void TearDown() override
    {
        window.removeAllChildren();
        window.removeFromDesktop();
    }

    std::unique_ptr<juce::TKVAudioParameter> bind (unsigned index)
    {
        auto p = makeParameter (index);
        p->addListener (&recorder);
        return p;
    }

    // Adds the control at its row's bounds and makes the first frame.
    void place (juce::TKVControl& c)
    {
        control = &c;
        c.setBounds (c.description.bounds.getSmallestIntegerContainer());
        window.addAndMakeVisible (c);
        frame();
    }

    // What the editor does each tick: pushes the parameter's value and updates the control.
    void frame()
    {
        const float v = control->parameter->getValue();
        if (v != control->value.load())
        {
            control->value.store (v);
            control->textDirty.store (true);
            juce::triggerAnimation (control->getPainter()->animations, juce::TKVControl::valueAnimation);
        }
        control->updateFrame (true);
        settle();
    }

    // Render frames until the painter's animations have finished, each followed by a tick.
    void settle()
    {
        auto& animations = control->getPainter()->animations;
        for (int i = 0; i < 120; ++i)
        {
            bool running = false;
            for (auto& a : animations)
            {
                a.tick();
                running = running || a.running.load();
            }
            control->updateFrame (true);
            if (! running)
                break;
        }
    }

    // Window coordinates of a point in the control.
    juce::Point<float> at (float x, float y) const
    {
        return control->getPosition().toFloat() + juce::Point<float> (x, y);
    }

    void send (juce::Point<float> p, int modifiers, bool down)
    {
        time += 20;
        const juce::ModifierKeys keys (modifiers);
        juce::ModifierKeys::currentModifiers = keys;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p,
                                down ? keys.withFlags (juce::ModifierKeys::leftButtonModifier) : keys,
                                down ? 0.5f : 0.0f, 0.0f, time);
    }
    void press (juce::Point<float> p, int modifiers = 0)
    {
        time += 1000; // never a double click
        send (p, modifiers, false);
        send (p, modifiers, true);
        frame();
    }
    void drag (juce::Point<float> p, int modifiers = 0)
    {
        send (p, modifiers, true);
        frame();
    }
    void release (juce::Point<float> p, int modifiers = 0)
    {
        send (p, modifiers, false);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        frame();
    }
    void click (juce::Point<float> p, int modifiers = 0)
    {
        press (p, modifiers);
        release (p, modifiers);
    }

    // A key pressed and released through the peer; the control's key handler sees the key as
    // held until the release.
    bool key (juce::TKVKeyHandler& handler, int code, int modifiers = 0)
    {
        held = code;
        handler.setKeyDownQuery ([this] (int c) { return c == held; });
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (modifiers);
        const bool used = peer->handleKeyPress (juce::KeyPress (code, juce::ModifierKeys (modifiers), 0));
        frame();
        held = 0;
        peer->handleKeyUpOrDown (false);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        frame();
        return used;
    }

    float real() const { return ::convertFrom0to1AndSnap (control->index, control->parameter->getValue()); }

    juce::Component window;
    juce::TKVControl* control = nullptr;
    Recorder recorder;
    juce::ComponentPeer* peer = nullptr;
    juce::int64 time = 1000;
    int held = 0;
};
} // namespace controltest
