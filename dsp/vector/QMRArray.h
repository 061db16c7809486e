#pragma once

#include <cstdint>
#include <type_traits>

// Owning array of plain numbers (float, double, bytes) whose storage is
// aligned to the alignment of the process-wide kernel object, read at every
// allocation. count and data change together: an empty array has count 0 and
// data null. Allocation failure throws std::bad_alloc and leaves the array
// empty.
template <typename T>
class QMRArray
{
    static_assert (std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_same_v<T, uint8_t>,
                   "QMRArray holds float, double or bytes");

public:
    QMRArray() noexcept = default;
    // n zeroed elements (all bits zero); n = 0 gives an empty array.
    explicit QMRArray (uint32_t n);
    QMRArray (const QMRArray& other);
    QMRArray (QMRArray&& other) noexcept;
    // Equal counts copy into the existing storage; different counts
    // reallocate first.
    QMRArray& operator= (const QMRArray& other);
    QMRArray& operator= (QMRArray&& other) noexcept;
    ~QMRArray();

    // Releases the storage, then allocates n elements (not initialised; the
    // old contents are not kept). Returns 1 for n = 0 (the array stays empty),
    // 0 otherwise.
    int reallocate (uint32_t n);

    // Sets every element through the kernel object's fill.
    void fill (T value);

    // Throws std::out_of_range "QMRArray::at() : index is out of range" for an
    // index at or beyond the count.
    T& at (uint32_t index);
    const T& at (uint32_t index) const;

    T& operator[] (uint32_t index) noexcept { return mData[index]; }
    const T& operator[] (uint32_t index) const noexcept { return mData[index]; }

    uint32_t size() const noexcept { return mCount; }
    bool empty() const noexcept { return mCount == 0; }
    T* data() noexcept { return mData; }
    const T* data() const noexcept { return mData; }
    T* begin() noexcept { return mData; }
    T* end() noexcept { return mData + mCount; }
    const T* begin() const noexcept { return mData; }
    const T* end() const noexcept { return mData + mCount; }

private:
    void allocate (uint32_t n);
    void release() noexcept;

    uint32_t mCount = 0;
    T* mData = nullptr;
};

extern template class QMRArray<float>;
extern template class QMRArray<double>;
extern template class QMRArray<uint8_t>;
