#include "dsp/chain/tubetape/QMR0526KeyedSlots.h"

template <typename T>
void QMR0526KeyedSlots<T>::create (int key, T initial)
{
    Slot s;
    s.value = s.previous = initial;
    slots[key] = s;
}

template <typename T>
void QMR0526KeyedSlots<T>::set (int key, T x) noexcept
{
    auto it = slots.find (key);
    if (it == slots.end())
        return;
    Slot& s = it->second;
    if (s.jump)
    {
        s.value = s.previous = x;
        s.changed = true;
        s.jump = false;
        return;
    }
    if (x == s.value)
        return;
    const T old = s.value;
    s.previous = old;
    s.value = x;
    s.wentUp = s.wentUp || x > old;
    s.wentDown = s.wentDown || x < old;
    s.changed = true;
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
bool QMR0526KeyedSlots<T>::anyChanged (std::initializer_list<int> keys) const noexcept
{
    for (int k : keys)
        if (changed (k))
            return true;
    return false;
}

template <typename T>
typename QMR0526KeyedSlots<T>::Slot* QMR0526KeyedSlots<T>::find (int key) noexcept
{
    auto it = slots.find (key);
    return it == slots.end() ? nullptr : &it->second;
}

template <typename T>
const typename QMR0526KeyedSlots<T>::Slot* QMR0526KeyedSlots<T>::find (int key) const noexcept
{
    auto it = slots.find (key);
    return it == slots.end() ? nullptr : &it->second;
}

template <typename T>
void QMR0526KeyedSlots<T>::clearChanges() noexcept
{
    for (auto& entry : slots)
    {
        Slot& s = entry.second;
        s.previous = s.value;
        s.changed = s.wentUp = s.wentDown = false;
    }
}

template class QMR0526KeyedSlots<float>;
template class QMR0526KeyedSlots<double>;
