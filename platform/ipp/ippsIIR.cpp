/*
 * Filters float or double samples in place through a cascade of second-order IIR sections, each
 * keeping two state values between calls. The caller asks for a byte count, supplies a buffer of
 * that size, and init lays out the header, normalised taps and spare delay storage inside it. The
 * filter and delay-line calls then work through the handle init returned, after checking its tag
 * against the sample type. Nothing is allocated here, so the buffer, and a delay line passed to
 * init, must outlive the handle. The exported C functions are thin wrappers over templates shared
 * by both precisions.
 */
#include "platform/ipp/IppInternal.h"
#include "platform/ipp/ipps.h"

#include <cstring>
#include <new>

namespace
{
// Keeps the byte count within int: at this limit the double taps and delays take 7 * 8 * 1048576 =
// 58720256 bytes before padding.
constexpr int kMaxSections = 1 << 20;

template <typename T>
struct BiquadState
{
    // Differs by sample width, so a float handle passed to a double function is rejected.
    static constexpr unsigned kMagic = sizeof (T) == 4 ? 0x51424632u : 0x51424634u;

    unsigned magic;
    int numBq;
    T* dly; // 2 per section: the caller's array, or `own`
    T* taps; // 5 per section: b0, b1, b2, a1, a2, divided by a0
    T* own; // zeroed storage when init had no delay line
};

// Must match the layout init builds: header, 5 taps per section, 2 delays per section. The extra
// kAlignment covers the bytes skipped when init aligns the caller's pointer.
template <typename T>
std::size_t stateBytes (int numBq)
{
    const auto n = static_cast<std::size_t> (numBq);
    return IppInternal::roundUp (sizeof (BiquadState<T>)) + IppInternal::roundUp (5 * n * sizeof (T))
        + IppInternal::roundUp (2 * n * sizeof (T)) + IppInternal::kAlignment;
}

template <typename T>
IppStatus getSize (int numBq, int* size)
{
    if (size == nullptr)
        return ippStsNullPtrErr;
    if (numBq <= 0 || numBq > kMaxSections)
        return ippStsIIROrderErr;
    *size = static_cast<int> (stateBytes<T> (numBq));
    return ippStsNoErr;
}

// Reads the tag through p, so callers test for null first.
template <typename T>
const BiquadState<T>* check (const void* p)
{
    auto* s = static_cast<const BiquadState<T>*> (p);
    return s->magic == BiquadState<T>::kMagic ? s : nullptr;
}

template <typename T, typename Handle>
IppStatus init (Handle** ppState, const T* pTaps, int numBq, const T* pDlyLine, Ipp8u* pBuf)
{
    if (ppState == nullptr || pTaps == nullptr || pBuf == nullptr)
        return ippStsNullPtrErr;
    if (numBq <= 0 || numBq > kMaxSections)
        return ippStsIIROrderErr;
    // Every a0 is tested before the buffer is touched, so a zero in a late section leaves no
    // half-built state. Input taps come six per section, with a0 at index 3.
    for (int k = 0; k < numBq; ++k)
        if (pTaps[6 * k + 3] == T (0))
            return ippStsDivByZeroErr;
    if (IppInternal::consumeInitFailure())
        return ippStsMemAllocErr;

    const auto n = static_cast<std::size_t> (numBq);
    // The header may start past pBuf, and it stores absolute pointers into the same buffer, so the
    // state can't be relocated by copying its bytes.
    std::uint8_t* p = IppInternal::alignUp (pBuf);
    auto* s = new (p) BiquadState<T>();
    p += IppInternal::roundUp (sizeof (BiquadState<T>));
    s->taps = reinterpret_cast<T*> (p);
    p += IppInternal::roundUp (5 * n * sizeof (T));
    s->own = reinterpret_cast<T*> (p);
    std::memset (s->own, 0, 2 * n * sizeof (T));

    for (std::size_t k = 0; k < n; ++k)
    {
        const T* t = pTaps + 6 * k;
        T* c = s->taps + 5 * k;
        // Dividing by a0 here spares the filter a division per sample: 2, 4, 2, 2, 1, 0.5 is
        // stored as 1, 2, 1, 0.5, 0.25.
        const T a0 = t[3];
        if (a0 == T (1))
        {
            c[0] = t[0], c[1] = t[1], c[2] = t[2], c[3] = t[4], c[4] = t[5];
        }
        else
        {
            c[0] = t[0] / a0, c[1] = t[1] / a0, c[2] = t[2] / a0, c[3] = t[4] / a0, c[4] = t[5] / a0;
        }
    }
    s->numBq = numBq;
    // Bound, not copied: the filter runs on the caller's memory.
    s->dly = pDlyLine != nullptr ? const_cast<T*> (pDlyLine) : s->own;
    s->magic = BiquadState<T>::kMagic;
    *ppState = reinterpret_cast<Handle*> (s);
    return ippStsNoErr;
}

template <typename T>
IppStatus filter (T* data, int len, void* handle)
{
    if (data == nullptr || handle == nullptr)
        return ippStsNullPtrErr;
    const BiquadState<T>* s = check<T> (handle);
    if (s == nullptr)
        return ippStsContextMatchErr;
    if (len <= 0)
        return ippStsSizeErr;

    T* const state = s->dly;
    const T* const taps = s->taps;
    const int sections = s->numBq;
    // One or two sections (most filters here) keep their state in registers;
    // the arithmetic is the same in every form.
    if (sections == 1 || sections == 2)
    {
        const T* c = taps;
        T z0 = state[0], z1 = state[1];
        // With one section this points just past the taps and is never read.
        const T* d = taps + 5;
        T w0 = sections == 2 ? state[2] : T (0), w1 = sections == 2 ? state[3] : T (0);
        for (int i = 0; i < len; ++i)
        {
            const T x = data[i];
            T y = x * c[0] + z0;
            // z0 takes the old z1, so it must be updated before z1. With taps 1, 0.5, 0, -0.5, 0
            // and cleared state, input 1, 0, 0 gives 1, 1, 0.5.
            z0 = (x * c[1] + z1) - y * c[3];
            z1 = x * c[2] - y * c[4];
            if (sections == 2)
            {
                const T v = y * d[0] + w0;
                w0 = (y * d[1] + w1) - v * d[3];
                w1 = y * d[2] - v * d[4];
                y = v;
            }
            data[i] = y;
        }
        // Written back once per call, so a signal split into blocks continues where the last block
        // ended.
        state[0] = z0;
        state[1] = z1;
        if (sections == 2)
        {
            state[2] = w0;
            state[3] = w1;
        }
        return ippStsNoErr;
    }
    for (int i = 0; i < len; ++i)
    {
        T x = data[i];
        // Each section's output is the next one's input, and one sample passes through the whole
        // cascade before the next is read.
        for (int k = 0; k < sections; ++k)
        {
            const T* c = taps + 5 * k;
            T* z = state + 2 * k;
            const T y = x * c[0] + z[0];
            z[0] = (x * c[1] + z[1]) - y * c[3];
            z[1] = x * c[2] - y * c[4];
            x = y;
        }
        data[i] = x;
    }
    return ippStsNoErr;
}

template <typename T>
IppStatus getDly (const void* handle, T* dst)
{
    if (handle == nullptr || dst == nullptr)
        return ippStsNullPtrErr;
    const BiquadState<T>* s = check<T> (handle);
    if (s == nullptr)
        return ippStsContextMatchErr;
    // dst may be the very array bound at init, hence memmove. It needs room for two values per
    // section.
    std::memmove (dst, s->dly, 2 * static_cast<std::size_t> (s->numBq) * sizeof (T));
    return ippStsNoErr;
}

template <typename T>
IppStatus setDly (void* handle, const T* src)
{
    if (handle == nullptr)
        return ippStsNullPtrErr;
    const BiquadState<T>* s = check<T> (handle);
    if (s == nullptr)
        return ippStsContextMatchErr;
    const std::size_t bytes = 2 * static_cast<std::size_t> (s->numBq) * sizeof (T);
    // A null src clears the history instead of being an error. Either way the write lands in the
    // caller's array if one was bound at init.
    if (src == nullptr)
        std::memset (s->dly, 0, bytes);
    else
        std::memmove (s->dly, src, bytes);
    return ippStsNoErr;
}
} // namespace

extern "C"
{
    IppStatus ippsIIRGetStateSize_BiQuad_32f (int numBq, int* pBufferSize)
    {
        // T is named here because int arguments can't deduce it.
        return getSize<Ipp32f> (numBq, pBufferSize);
    }
    IppStatus ippsIIRGetStateSize_BiQuad_64f (int numBq, int* pBufferSize)
    {
        return getSize<Ipp64f> (numBq, pBufferSize);
    }

    IppStatus ippsIIRInit_BiQuad_32f (IppsIIRState_32f** ppState, const Ipp32f* pTaps, int numBq,
                                      const Ipp32f* pDlyLine, Ipp8u* pBuf)
    {
        return init (ppState, pTaps, numBq, pDlyLine, pBuf);
    }

    IppStatus ippsIIRInit_BiQuad_64f (IppsIIRState_64f** ppState, const Ipp64f* pTaps, int numBq,
                                      const Ipp64f* pDlyLine, Ipp8u* pBuf)
    {
        return init (ppState, pTaps, numBq, pDlyLine, pBuf);
    }

    IppStatus ippsIIR_32f_I (Ipp32f* pSrcDst, int len, IppsIIRState_32f* pState)
    {
        // T is deduced from the sample pointer alone, since the handle converts to void*; the tag
        // check ties the two together.
        return filter (pSrcDst, len, pState);
    }
    IppStatus ippsIIR_64f_I (Ipp64f* pSrcDst, int len, IppsIIRState_64f* pState)
    {
        return filter (pSrcDst, len, pState);
    }

    IppStatus ippsIIRGetDlyLine_32f (const IppsIIRState_32f* pState, Ipp32f* pDlyLine)
    {
        return getDly (pState, pDlyLine);
    }
    IppStatus ippsIIRGetDlyLine_64f (const IppsIIRState_64f* pState, Ipp64f* pDlyLine)
    {
        return getDly (pState, pDlyLine);
    }
    IppStatus ippsIIRSetDlyLine_32f (IppsIIRState_32f* pState, const Ipp32f* pDlyLine)
    {
        return setDly (pState, pDlyLine);
    }
    IppStatus ippsIIRSetDlyLine_64f (IppsIIRState_64f* pState, const Ipp64f* pDlyLine)
    {
        return setDly (pState, pDlyLine);
    }
}
