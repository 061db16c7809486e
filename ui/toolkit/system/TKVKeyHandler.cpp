/*
 * Pairs key presses with releases by keeping handled presses in a map by key code. JUCE's state
 * change does not say which key moved, so keyStateChanged asks mIsKeyDown about every held key. A
 * first press that is not handled leaves no record and gets no key-up call.
 */
#include "ui/toolkit/system/TKVKeyHandler.h"

#include <vector>

namespace juce
{

TKVKeyHandler::TKVKeyHandler()
{
    setKeyDownQuery ({});
}

TKVKeyHandler::~TKVKeyHandler() = default;

bool TKVKeyHandler::keyPressed (const KeyPress& key, Component* origin)
{
    if (! isKeyTarget (origin))
        return false;

    const auto now = Time::currentTimeMillis();
    KeyRecord record { key, now, now, false, origin };
    if (mHeldKeys.count (key.getKeyCode()) != 0)
    {
        if (swallowRepeats)
            return true;
        record.repeat = true;
    }

    // Cleared just before the call, so that only a reset made inside it counts.
    mResetDuringHandling = false;
    const bool handled = handleKeyDown (record);
    if (! handled || mResetDuringHandling)
        return handled;

    // A handled repeat replaces the record, so the key-up call then carries that repeat's
    // pressTime.
    mHeldKeys.insert_or_assign (key.getKeyCode(), record);
    return true;
}

bool TKVKeyHandler::keyStateChanged (bool isKeyDown, Component* origin)
{
    if (isKeyDown || ! isKeyTarget (origin))
        return false;

    // Taken out first, so that a key-up handler may reset or press freely.
    std::vector<KeyRecord> released;
    for (auto it = mHeldKeys.begin(); it != mHeldKeys.end();)
    {
        if (mIsKeyDown (it->first))
        {
            ++it;
            continue;
        }
        released.push_back (it->second);
        it = mHeldKeys.erase (it);
    }

    bool handled = false;
    for (auto& record : released)
    {
        record.eventTime = Time::currentTimeMillis();
        // The call stands first so that an earlier true cannot skip it.
        handled = handleKeyUp (record) || handled;
    }
    return handled;
}

void TKVKeyHandler::reset()
{
    mResetDuringHandling = true;
    mHeldKeys.clear();
}

bool TKVKeyHandler::isKeyTarget (Component* origin)
{
    // A null origin, or one that is not a TKVKeyHandler, casts to null and is refused.
    return dynamic_cast<TKVKeyHandler*> (origin) == this;
}

void TKVKeyHandler::setKeyDownQuery (KeyDownQuery query)
{
    mIsKeyDown = query ? std::move (query)
                       : KeyDownQuery ([] (int keyCode) { return KeyPress::isKeyCurrentlyDown (keyCode); });
}

bool TKVKeyHandler::handleKeyDown (const KeyRecord&)
{
    return false;
}

bool TKVKeyHandler::handleKeyUp (const KeyRecord&)
{
    return false;
}

} // namespace juce
