#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

// Keyed, change-tracked parameter slots of the tube-and-tape stages. The
// keys are created at construction; writes to them never allocate.
template <typename T>
class QMR0526KeyedSlots
{
public:
    struct Slot
    {
        T value = 0;
        T previous = 0;
        bool changed = true;
        bool jump = false;
        bool wentUp = false;
        bool wentDown = false;
        bool exists = false;
    };

    // Creates a slot with an initial value, marked changed (keys from 0;
    // negative keys are ignored).
    void create (int key, T initial);

    // The slot rule: a jump takes the value without direction flags; else a
    // different value updates previous and accumulates the direction flags.
    // Unknown keys are ignored.
    void set (int key, T value) noexcept;

    T value (int key) const noexcept;
    bool changed (int key) const noexcept;
    // Changes made through set and create since clearChanges (a flag
    // written through find is seen by changed only).
    bool anyChanged (std::initializer_list<int> keys) const noexcept { return dirty && anyChangedIn (keys); }
    Slot* find (int key) noexcept;
    const Slot* find (int key) const noexcept;

    // previous = value; changed, wentUp and wentDown cleared (jump stays).
    void clearChanges() noexcept;

private:
    bool anyChangedIn (std::initializer_list<int> keys) const noexcept;

    // Indexed by key; slots that were never created do not exist.
    std::vector<Slot> slots;
    // A slot changed through set or create since clearChanges.
    bool dirty = false;
};

extern template class QMR0526KeyedSlots<float>;
extern template class QMR0526KeyedSlots<double>;
