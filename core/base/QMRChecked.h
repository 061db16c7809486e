#pragma once

#include <stdexcept>
#include <type_traits>
#include <utility>

// A value together with a validity flag. Reading an invalid value throws.
template <typename T>
class QMRChecked
{
public:
    using ValueType = T;

    // An invalid value.
    QMRChecked() = default;

    // A valid value. Implicit, so that a T converts where a QMRChecked<T> is expected.
    QMRChecked (const T& value) : mValue (value), mValid (true) {}
    QMRChecked (T&& value) : mValue (std::move (value)), mValid (true) {}

    // A valid value converted from a compatible type (e.g. a string literal).
    template <
        typename U,
        typename = std::enable_if_t<
            ! std::is_same_v<std::decay_t<U>,
                             QMRChecked> && ! std::is_same_v<std::decay_t<U>, T> && std::is_constructible_v<T, U&&>>>
    QMRChecked (U&& value) : mValue (std::forward<U> (value)),
                             mValid (true)
    {
    }

    bool isValid() const noexcept { return mValid; }
    explicit operator bool() const noexcept { return mValid; }

    const T& get() const
    {
        if (! mValid)
            throwInvalid();
        return mValue;
    }

    T& get()
    {
        if (! mValid)
            throwInvalid();
        return mValue;
    }

    const T& operator*() const { return get(); }
    T& operator*() { return get(); }
    const T* operator->() const { return &get(); }
    T* operator->() { return &get(); }

    // The value when valid, else the fallback; never throws.
    T getOr (const T& fallback) const { return mValid ? mValue : fallback; }

    void set (const T& value)
    {
        mValue = value;
        mValid = true;
    }

    void set (T&& value)
    {
        mValue = std::move (value);
        mValid = true;
    }

    // Marks the value invalid; the stored value is reset to a default one.
    void reset()
    {
        mValue = T {};
        mValid = false;
    }

    // Two invalid values are equal; a valid and an invalid one differ.
    friend bool operator== (const QMRChecked& a, const QMRChecked& b)
    {
        if (a.mValid != b.mValid)
            return false;
        return ! a.mValid || a.mValue == b.mValue;
    }

    friend bool operator!= (const QMRChecked& a, const QMRChecked& b) { return ! (a == b); }

private:
    [[noreturn]] static void throwInvalid() { throw std::runtime_error ("QMRChecked: value not valid"); }

    T mValue {};
    bool mValid = false;
};
