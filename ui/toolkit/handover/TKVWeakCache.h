#pragma once

#include "ui/toolkit/handover/TKVSpinLock.h"

#include <memory>

namespace juce
{

// A process-wide shared object that lives while someone holds it: a spin
// lock and a weak pointer. getOrCreate returns the live object, or builds a
// new one with the given function and remembers it. Any thread.
template <typename T>
class TKVWeakCache
{
public:
    TKVWeakCache() noexcept = default;
    TKVWeakCache (const TKVWeakCache&) = delete;
    TKVWeakCache& operator= (const TKVWeakCache&) = delete;

    // A builder that throws leaves the cache empty and unlocked; the
    // exception reaches the caller.
    template <typename Builder>
    std::shared_ptr<T> getOrCreate (Builder&& build)
    {
        const TKVSpinLock::Guard guard (mLock);
        if (auto live = mObject.lock())
            return live;
        std::shared_ptr<T> created = build();
        mObject = created;
        return created;
    }

    // The live object, or null; builds nothing.
    std::shared_ptr<T> get()
    {
        const TKVSpinLock::Guard guard (mLock);
        return mObject.lock();
    }

    bool isLocked() const noexcept { return mLock.isLocked(); }

private:
    TKVSpinLock mLock;
    std::weak_ptr<T> mObject;
};

} // namespace juce
