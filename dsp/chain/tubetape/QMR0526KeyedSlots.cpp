/*
 * Keeps values in a vector indexed by small integer keys and notes how each one moved since the
 * last clearChanges. set and the readers go through find, which gives null for a negative key, one
 * past the end or one never created, so reads then yield 0 or false. create and set also raise a
 * shared dirty flag, which lets the any-changed query skip its scan.
 */
#include "dsp/chain/tubetape/QMR0526KeyedSlots.h"

template <typename T>
void QMR0526KeyedSlots<T>::create (int key, T initial)
{
    if (key < 0)
        return;
    // Growing may move the slots, so pointers taken from find before this no longer hold.
    if (static_cast<size_t> (key) >= slots.size())
        slots.resize (static_cast<size_t> (key) + 1);
    Slot s;
    s.value = s.previous = initial;
    s.exists = true;
    slots[static_cast<size_t> (key)] = s;
    dirty = true;
}

template <typename T>
void QMR0526KeyedSlots<T>::set (int key, T x) noexcept
{
    Slot* found = find (key);
    if (found == nullptr)
        return;
    Slot& s = *found;
    // A jump is used up by one write and reports a change even when x equals the old value.
    if (s.jump)
    {
        s.value = s.previous = x;
        s.changed = true;
        s.jump = false;
        dirty = true;
        return;
    }
    if (x == s.value)
        return;
    const T old = s.value;
    // previous is the value before the latest differing write, not the one at the last clear: 1,
    // then 3, then 2 leaves 3 here and both direction flags set.
    s.previous = old;
    s.value = x;
    s.wentUp = s.wentUp || x > old;
    s.wentDown = s.wentDown || x < old;
    s.changed = true;
    dirty = true;
}

template <typename T>
T QMR0526KeyedSlots<T>::value (int key) const noexcept
{
    const Slot* s = find (key);
    return s != nullptr ? s->value : T (0);
}

template <typename T>
bool QMR0526KeyedSlots<T>::changed (int key) const noexcept
{
    const Slot* s = find (key);
    return s != nullptr && s->changed;
}

template <typename T>
bool QMR0526KeyedSlots<T>::anyChangedIn (std::initializer_list<int> keys) const noexcept
{
    for (int k : keys)
        if (changed (k))
            return true;
    return false;
}

template <typename T>
typename QMR0526KeyedSlots<T>::Slot* QMR0526KeyedSlots<T>::find (int key) noexcept
{
    return const_cast<Slot*> (static_cast<const QMR0526KeyedSlots&> (*this).find (key));
}

template <typename T>
const typename QMR0526KeyedSlots<T>::Slot* QMR0526KeyedSlots<T>::find (int key) const noexcept
{
    if (key < 0 || static_cast<size_t> (key) >= slots.size())
        return nullptr;
    const Slot& s = slots[static_cast<size_t> (key)];
    return s.exists ? &s : nullptr;
}

template <typename T>
void QMR0526KeyedSlots<T>::clearChanges() noexcept
{
    for (auto& s : slots)
    {
        s.previous = s.value;
        s.changed = s.wentUp = s.wentDown = false;
    }
    dirty = false;
}

template class QMR0526KeyedSlots<float>;
template class QMR0526KeyedSlots<double>;
