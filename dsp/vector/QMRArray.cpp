/*
 * Owns a block of aligned memory for plain numbers, held as a pointer and a count. An empty array
 * has a null pointer and count 0. The alignment is asked of vQMR_simd at run time, so that must be
 * set before the first array with elements is made.
 */
#include "dsp/vector/QMRArray.h"

#include "dsp/vector/vQMR_simd.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

template <typename T>
void QMRArray<T>::allocate (uint32_t n)
{
    // Only called on an empty array.
    const size_t alignment = vQMR_simd->getAlignment();
    void* storage = nullptr;
    // Throws before the members are set, so the array stays empty on failure.
    if (posix_memalign (&storage, alignment, size_t (n) * sizeof (T)) != 0 || storage == nullptr)
        throw std::bad_alloc();
    mData = static_cast<T*> (storage);
    mCount = n;
}

template <typename T>
void QMRArray<T>::release() noexcept
{
    std::free (mData);
    mData = nullptr;
    mCount = 0;
}

template <typename T>
QMRArray<T>::QMRArray (uint32_t n)
{
    if (n == 0)
        return;
    allocate (n);
    std::memset (mData, 0, size_t (n) * sizeof (T));
}

template <typename T>
QMRArray<T>::QMRArray (const QMRArray& other)
{
    if (other.mCount == 0)
        return;
    allocate (other.mCount);
    std::memcpy (mData, other.mData, size_t (mCount) * sizeof (T));
}

// Being noexcept lets a growing std::vector move arrays instead of copying them.
template <typename T>
QMRArray<T>::QMRArray (QMRArray&& other) noexcept : mCount (other.mCount),
                                                    mData (other.mData)
{
    other.mCount = 0;
    other.mData = nullptr;
}

// Equal sizes reuse the storage, so pointers into it stay valid. Otherwise the old contents go
// first, and a failed allocation leaves the array empty.
template <typename T>
QMRArray<T>& QMRArray<T>::operator= (const QMRArray& other)
{
    if (this == &other)
        return *this;
    if (mCount != other.mCount)
    {
        if (reallocate (other.mCount) == 0)
            std::memcpy (mData, other.mData, size_t (mCount) * sizeof (T));
    }
    else if (mCount != 0)
    {
        std::memcpy (mData, other.mData, size_t (mCount) * sizeof (T));
    }
    return *this;
}

template <typename T>
QMRArray<T>& QMRArray<T>::operator= (QMRArray&& other) noexcept
{
    if (this != &other)
    {
        release();
        mCount = other.mCount;
        mData = other.mData;
        other.mCount = 0;
        other.mData = nullptr;
    }
    return *this;
}

template <typename T>
QMRArray<T>::~QMRArray()
{
    if (mData != nullptr)
        std::free (mData);
    mData = nullptr;
}

// Returns 1 when the array ends up empty and 0 when it has storage. Unlike the constructor, it
// leaves the new elements unset.
template <typename T>
int QMRArray<T>::reallocate (uint32_t n)
{
    release();
    if (n == 0)
        return 1;
    allocate (n);
    return 0;
}

// The last branch counts bytes, which is right only for one-byte elements.
template <typename T>
void QMRArray<T>::fill (T value)
{
    if constexpr (std::is_same_v<T, float>)
        vQMR_simd->fillFloat (mData, value, mCount);
    else if constexpr (std::is_same_v<T, double>)
        vQMR_simd->fillDouble (mData, value, mCount);
    else if (mCount != 0)
        std::memset (mData, value, mCount);
}

template <typename T>
T& QMRArray<T>::at (uint32_t index)
{
    if (index >= mCount)
        throw std::out_of_range ("QMRArray::at() : index is out of range");
    return mData[index];
}

template <typename T>
const T& QMRArray<T>::at (uint32_t index) const
{
    if (index >= mCount)
        throw std::out_of_range ("QMRArray::at() : index is out of range");
    return mData[index];
}

// The member definitions live in this unit, so another element type needs its own line here to
// link.
template class QMRArray<float>;
template class QMRArray<double>;
template class QMRArray<uint8_t>;
