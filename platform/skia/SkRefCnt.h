/*
 * Keeps shared objects alive through a count stored in the object itself. A new object starts with
 * one reference owned by its creator; sk_sp takes over such a reference, adds one when copied and
 * drops one when destroyed. The drop that reaches zero deletes the object, so it has to live on
 * the heap.
 */
#pragma once
// Intrusive reference counting and the sk_sp smart pointer.
// Reference counts are atomic: an sk_sp may be copied and released on any thread.
#include <atomic>
#include <cstddef>
#include <utility>

class SkRefCnt
{
public:
    SkRefCnt() = default;
    SkRefCnt (const SkRefCnt&) = delete;
    SkRefCnt& operator= (const SkRefCnt&) = delete;
    virtual ~SkRefCnt() = default;

    // Relaxed order is enough because the caller already holds a reference that keeps the object
    // alive.
    void ref() const { fRefCnt.fetch_add (1, std::memory_order_relaxed); }
    void unref() const
    {
        // fetch_sub returns the old value, so 1 means this was the last reference. The
        // acquire-release order makes other threads' earlier writes visible before the delete.
        if (fRefCnt.fetch_sub (1, std::memory_order_acq_rel) == 1)
            delete this;
    }

private:
    mutable std::atomic<int> fRefCnt { 1 };
};

template <typename T>
class sk_sp
{
public:
    using element_type = T;
    constexpr sk_sp() : fPtr (nullptr) {}
    constexpr sk_sp (std::nullptr_t) : fPtr (nullptr) {}
    explicit sk_sp (T* obj) : fPtr (obj) {} // adopts a reference
    // Needed beside the template below, since a template is not used as the copy constructor.
    sk_sp (const sk_sp& o) : fPtr (o.fPtr)
    {
        if (fPtr)
            fPtr->ref();
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    sk_sp (const sk_sp<U>& o) : fPtr (o.get())
    {
        if (fPtr)
            fPtr->ref();
    }
    sk_sp (sk_sp&& o) noexcept : fPtr (o.release()) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    sk_sp (sk_sp<U>&& o) noexcept : fPtr (o.release())
    {
    }
    ~sk_sp()
    {
        if (fPtr)
            fPtr->unref();
    }

    sk_sp& operator= (std::nullptr_t)
    {
        reset();
        return *this;
    }
    sk_sp& operator= (const sk_sp& o)
    {
        // The new reference is taken before reset drops the old one, which matters when both
        // pointers hold the same object.
        if (this != &o)
            reset (o.fPtr ? (o.fPtr->ref(), o.fPtr) : nullptr);
        return *this;
    }
    sk_sp& operator= (sk_sp&& o) noexcept
    {
        // release empties o first, so moving a pointer onto itself keeps the object.
        reset (o.release());
        return *this;
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    sk_sp& operator= (sk_sp<U>&& o) noexcept
    {
        reset (o.release());
        return *this;
    }

    T& operator*() const { return *fPtr; }
    T* operator->() const { return fPtr; }
    T* get() const { return fPtr; }
    explicit operator bool() const { return fPtr != nullptr; }

    // Takes over the caller's reference to p without adding one. The new pointer is stored before
    // the old object is released, in case its destructor reaches back here.
    void reset (T* p = nullptr)
    {
        T* old = fPtr;
        fPtr = p;
        if (old)
            old->unref();
    }
    // The caller now owns the reference and has to unref it or hand it on.
    T* release()
    {
        T* p = fPtr;
        fPtr = nullptr;
        return p;
    }

private:
    T* fPtr;
};

template <typename T, typename U>
inline bool operator== (const sk_sp<T>& a, const sk_sp<U>& b)
{
    return a.get() == b.get();
}
template <typename T, typename U>
inline bool operator!= (const sk_sp<T>& a, const sk_sp<U>& b)
{
    return a.get() != b.get();
}
template <typename T>
inline bool operator== (const sk_sp<T>& a, std::nullptr_t)
{
    return ! a;
}
template <typename T>
inline bool operator!= (const sk_sp<T>& a, std::nullptr_t)
{
    return static_cast<bool> (a);
}

template <typename T, typename... Args>
sk_sp<T> sk_make_sp (Args&&... args)
{
    return sk_sp<T> (new T (std::forward<Args> (args)...));
}

// For borrowed pointers: adds a reference first, so the owner's own one is untouched when the
// result dies. Null gives an empty sk_sp.
template <typename T>
sk_sp<T> sk_ref_sp (T* obj)
{
    if (obj)
        obj->ref();
    return sk_sp<T> (obj);
}
