#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

namespace juce
{

// A key listener that turns JUCE's key presses and key-state changes into one
// key-down call per accepted press and one key-up call per released key, with
// the time of each. Whether a held key is still down comes from JUCE's key
// state (KeyPress::isKeyCurrentlyDown), or from a predicate a test sets.
// Message thread.
class TKVKeyHandler : public KeyListener
{
public:
    struct KeyRecord
    {
        KeyPress key;
        int64 eventTime = 0; // ms since 1970: the press, or the release in a key-up call
        int64 pressTime = 0; // ms since 1970
        bool repeat = false; // the key was already held
        Component* origin = nullptr;
    };

    // Whether the key with the JUCE key code is still down.
    using KeyDownQuery = std::function<bool (int keyCode)>;

    TKVKeyHandler();
    ~TKVKeyHandler() override;

    // Not for this handler's components: false. A press of a held key while
    // repeats are swallowed: true without a call. Otherwise calls
    // handleKeyDown; a handled press is remembered unless reset ran inside it.
    bool keyPressed (const KeyPress& key, Component* origin) override;

    // A key going up for this handler: calls handleKeyUp for every held key
    // that is no longer down, in key-code order, and forgets them; true when
    // any call reported handled.
    bool keyStateChanged (bool isKeyDown, Component* origin) override;

    // Forgets all held keys; a press being handled is not remembered.
    void reset();

    // True when the component, seen as a key handler, is this one.
    virtual bool isKeyTarget (Component* origin);

    // Replaces JUCE's key state (an empty function restores it).
    void setKeyDownQuery (KeyDownQuery query);

    const std::map<int, KeyRecord>& getHeldKeys() const noexcept { return mHeldKeys; }

    // While set, a repeated press of a held key is reported handled without a call.
    bool swallowRepeats = false;

protected:
    virtual bool handleKeyDown (const KeyRecord& record);
    virtual bool handleKeyUp (const KeyRecord& record);

private:
    bool mResetDuringHandling = false;
    std::map<int, KeyRecord> mHeldKeys;
    KeyDownQuery mIsKeyDown;
};

} // namespace juce
