#include "platform/ipp/IppInternal.h"
#include "platform/ipp/QMRFFTSplit.h"
#include "platform/ipp/ipps.h"

#include <fftw3.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <new>
#include <tuple>

namespace
{
constexpr int kMaxOrder = 27;

// ---- FFTW per precision -------------------------------------------------

template <typename T>
struct Fftw;

template <>
struct Fftw<float>
{
    using Plan = fftwf_plan;
    using Complex = fftwf_complex;
    static void* malloc (std::size_t n) { return fftwf_malloc (n); }
    static void free (void* p) { fftwf_free (p); }
    static bool planned (float* p) { return IppInternal::isAligned (p) || fftwf_alignment_of (p) == 0; }
    static Plan r2c (int n, float* in, Complex* out, unsigned f) { return fftwf_plan_dft_r2c_1d (n, in, out, f); }
    static Plan c2r (int n, Complex* in, float* out, unsigned f) { return fftwf_plan_dft_c2r_1d (n, in, out, f); }
    static void execR2c (Plan p, float* in, Complex* out) { fftwf_execute_dft_r2c (p, in, out); }
    static void execC2r (Plan p, Complex* in, float* out) { fftwf_execute_dft_c2r (p, in, out); }
};

template <>
struct Fftw<double>
{
    using Plan = fftw_plan;
    using Complex = fftw_complex;
    static void* malloc (std::size_t n) { return fftw_malloc (n); }
    static void free (void* p) { fftw_free (p); }
    static bool planned (double* p) { return IppInternal::isAligned (p) || fftw_alignment_of (p) == 0; }
    static Plan r2c (int n, double* in, Complex* out, unsigned f) { return fftw_plan_dft_r2c_1d (n, in, out, f); }
    static Plan c2r (int n, Complex* in, double* out, unsigned f) { return fftw_plan_dft_c2r_1d (n, in, out, f); }
    static void execR2c (Plan p, double* in, Complex* out) { fftw_execute_dft_r2c (p, in, out); }
    static void execC2r (Plan p, Complex* in, double* out) { fftw_execute_dft_c2r (p, in, out); }
};

// Estimate planning: quick set-up and the same plan, so the same rounding,
// in every run on a given machine.
constexpr unsigned kPlanFlags = FFTW_ESTIMATE;

enum class Kind
{
    real32,
    real64,
    complex64
};

struct Plans
{
    void* forward = nullptr;
    void* inverse = nullptr;
};

// FFTW's planner is not thread-safe: every plan is made under the cache's
// lock. Plans are made once per kind and length, on scratch arrays, and then
// run with the new-array interface, which is thread-safe; a spec only refers
// to them, so freeing its memory needs no call into FFTW. The cache destroys
// the plans when this library is unloaded (every instance is gone by then),
// so loading and unloading a plug-in again and again leaks nothing.
class PlanCache
{
public:
    PlanCache() = default;
    PlanCache (const PlanCache&) = delete;
    PlanCache& operator= (const PlanCache&) = delete;

    ~PlanCache()
    {
        std::lock_guard<std::mutex> guard (lock);
        for (auto& [key, plans] : entries)
            destroy (key.first, plans);
        entries.clear();
    }

    static void destroy (Kind kind, const Plans& plans)
    {
        for (void* plan : { plans.forward, plans.inverse })
        {
            if (plan == nullptr)
                continue;
            if (kind == Kind::real32)
                fftwf_destroy_plan (static_cast<fftwf_plan> (plan));
            else
                fftw_destroy_plan (static_cast<fftw_plan> (plan));
        }
    }

    std::mutex lock;
    std::map<std::pair<Kind, int>, Plans> entries;
};

PlanCache& planCache()
{
    static PlanCache cache;
    return cache;
}

// FFTW's own planner lock (its planner hooks) also serialises planning by
// other code in the process, such as the other plug-in format or the host.
// The hooks live in the threads libraries, so those stay loaded for the rest
// of the process: unloading them with this library would leave FFTW calling
// into unmapped code at the next plan anyone makes.
void makePlannerThreadSafe()
{
    fftw_make_planner_thread_safe();
    fftwf_make_planner_thread_safe();
    for (const char* library : { "libfftw3_threads.so.3", "libfftw3f_threads.so.3" })
        dlopen (library, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

template <typename T>
bool makeRealPlans (int n, Plans& plans)
{
    using F = Fftw<T>;
    auto* in = static_cast<T*> (F::malloc (sizeof (T) * static_cast<std::size_t> (n)));
    auto* out = static_cast<typename F::Complex*> (
        F::malloc (sizeof (typename F::Complex) * static_cast<std::size_t> (n / 2 + 1)));
    bool ok = false;
    if (in != nullptr && out != nullptr)
    {
        auto fwd = F::r2c (n, in, out, kPlanFlags);
        auto inv = F::c2r (n, out, in, kPlanFlags);
        ok = fwd != nullptr && inv != nullptr;
        plans.forward = fwd;
        plans.inverse = inv;
    }
    F::free (in);
    F::free (out);
    return ok;
}

bool makeComplexPlans (int n, Plans& plans)
{
    auto* a = static_cast<fftw_complex*> (fftw_malloc (sizeof (fftw_complex) * static_cast<std::size_t> (n)));
    auto* b = static_cast<fftw_complex*> (fftw_malloc (sizeof (fftw_complex) * static_cast<std::size_t> (n)));
    bool ok = false;
    if (a != nullptr && b != nullptr)
    {
        plans.forward = fftw_plan_dft_1d (n, a, b, FFTW_FORWARD, kPlanFlags);
        plans.inverse = fftw_plan_dft_1d (n, a, b, FFTW_BACKWARD, kPlanFlags);
        ok = plans.forward != nullptr && plans.inverse != nullptr;
    }
    fftw_free (a);
    fftw_free (b);
    return ok;
}

bool plansFor (Kind kind, int n, Plans& result)
{
    static std::once_flag shared;
    std::call_once (shared, makePlannerThreadSafe);
    auto& cache = planCache();
    std::lock_guard<std::mutex> guard (cache.lock);
    const auto key = std::make_pair (kind, n);
    auto it = cache.entries.find (key);
    if (it != cache.entries.end())
    {
        result = it->second;
        return true;
    }
    Plans plans;
    bool ok = false;
    try
    {
        ok = kind == Kind::real32  ? makeRealPlans<float> (n, plans)
            : kind == Kind::real64 ? makeRealPlans<double> (n, plans)
                                   : makeComplexPlans (n, plans);
        if (ok)
            cache.entries.emplace (key, plans);
    }
    catch (const std::bad_alloc&)
    {
        ok = false;
    }
    if (ok)
        result = plans;
    else
        PlanCache::destroy (kind, plans);
    return ok;
}

// ---- spec ---------------------------------------------------------------

struct Spec
{
    unsigned magic;
    Kind kind;
    int order;
    int n;
    double scaleForward;
    double scaleInverse;
    Plans plans;
};

constexpr unsigned kSpecMagic = 0x51464654u;

template <typename T>
std::size_t realScratchBytes (int n)
{
    // Complex half spectrum (n/2 + 1 bins), then one real array of n.
    const auto count = static_cast<std::size_t> (n);
    return IppInternal::roundUp ((count / 2 + 1) * 2 * sizeof (T)) + IppInternal::roundUp (count * sizeof (T));
}

std::size_t complexScratchBytes (int n)
{
    return 2 * IppInternal::roundUp (static_cast<std::size_t> (n) * sizeof (fftw_complex));
}

bool validFlag (int flag)
{
    return flag == IPP_FFT_DIV_FWD_BY_N || flag == IPP_FFT_DIV_INV_BY_N || flag == IPP_FFT_DIV_BY_SQRTN
        || flag == IPP_FFT_NODIV_BY_ANY;
}

IppStatus getSize (Kind kind, int order, int flag, int* pSpecSize, int* pSpecBufferSize, int* pBufferSize)
{
    if (pSpecSize == nullptr || pSpecBufferSize == nullptr || pBufferSize == nullptr)
        return ippStsNullPtrErr;
    if (order < 0 || order > kMaxOrder)
        return ippStsFftOrderErr;
    if (! validFlag (flag))
        return ippStsFftFlagErr;
    const int n = 1 << order;
    const std::size_t scratch = kind == Kind::real32 ? realScratchBytes<float> (n)
        : kind == Kind::real64                       ? realScratchBytes<double> (n)
                                                     : complexScratchBytes (n);
    const std::size_t buffer = scratch + IppInternal::kAlignment;
    if (buffer > 0x7fffffffu)
        return ippStsFftOrderErr;
    *pSpecSize = static_cast<int> (IppInternal::roundUp (sizeof (Spec)) + IppInternal::kAlignment);
    *pSpecBufferSize = 0;
    *pBufferSize = static_cast<int> (buffer);
    return ippStsNoErr;
}

template <typename Handle>
IppStatus init (Kind kind, Handle** ppFFTSpec, int order, int flag, Ipp8u* pSpec)
{
    if (ppFFTSpec == nullptr || pSpec == nullptr)
        return ippStsNullPtrErr;
    if (order < 0 || order > kMaxOrder)
        return ippStsFftOrderErr;
    if (! validFlag (flag))
        return ippStsFftFlagErr;
    if (IppInternal::consumeInitFailure())
        return ippStsMemAllocErr;

    const int n = 1 << order;
    Plans plans;
    if (! plansFor (kind, n, plans))
        return ippStsMemAllocErr;

    auto* spec = new (IppInternal::alignUp (pSpec)) Spec();
    spec->kind = kind;
    spec->order = order;
    spec->n = n;
    const double invN = 1.0 / n;
    const double invSqrtN = 1.0 / std::sqrt (static_cast<double> (n));
    spec->scaleForward = flag == IPP_FFT_DIV_FWD_BY_N ? invN : flag == IPP_FFT_DIV_BY_SQRTN ? invSqrtN : 1.0;
    spec->scaleInverse = flag == IPP_FFT_DIV_INV_BY_N ? invN : flag == IPP_FFT_DIV_BY_SQRTN ? invSqrtN : 1.0;
    spec->plans = plans;
    spec->magic = kSpecMagic;
    *ppFFTSpec = reinterpret_cast<Handle*> (spec);
    return ippStsNoErr;
}

IppStatus checkSpec (const void* handle, Kind kind, const Spec*& spec)
{
    spec = static_cast<const Spec*> (handle);
    if (spec->magic != kSpecMagic || spec->kind != kind)
        return ippStsContextMatchErr;
    return ippStsNoErr;
}

template <typename T>
void scale (T* data, std::size_t count, double factor)
{
    if (factor == 1.0)
        return;
    const T s = static_cast<T> (factor);
    for (std::size_t i = 0; i < count; ++i)
        data[i] *= s;
}

// A real transform's scratch: FFTW's n / 2 + 1 bins, then an aligned real
// array of n.
template <typename T>
struct RealScratch
{
    RealScratch (Ipp8u* pBuffer, std::size_t count)
    {
        std::uint8_t* scratch = IppInternal::alignUp (pBuffer);
        bins = reinterpret_cast<typename Fftw<T>::Complex*> (scratch);
        real = reinterpret_cast<T*> (scratch + IppInternal::roundUp ((count / 2 + 1) * 2 * sizeof (T)));
    }
    T* flat() const noexcept { return reinterpret_cast<T*> (bins); }
    typename Fftw<T>::Complex* bins;
    T* real;
};

// The checks every real transform starts with: its arrays, spec and buffer.
template <typename T>
IppStatus openReal (std::initializer_list<const void*> arrays, const void* handle, const Ipp8u* pBuffer,
                    const Spec*& spec)
{
    for (const void* a : arrays)
        if (a == nullptr)
            return ippStsNullPtrErr;
    if (handle == nullptr || pBuffer == nullptr)
        return ippStsNullPtrErr;
    return checkSpec (handle, sizeof (T) == 4 ? Kind::real32 : Kind::real64, spec);
}

// pSrc forward into the scratch's bins. FFTW reads the input as it is when
// it has the planned alignment; otherwise through the aligned scratch copy.
// The input is not changed.
template <typename T>
void forwardIntoBins (const Spec& spec, const T* pSrc, const RealScratch<T>& scratch)
{
    using F = Fftw<T>;
    T* in = const_cast<T*> (pSrc);
    if (! F::planned (in))
    {
        std::memcpy (scratch.real, pSrc, static_cast<std::size_t> (spec.n) * sizeof (T));
        in = scratch.real;
    }
    F::execR2c (static_cast<typename F::Plan> (spec.plans.forward), in, scratch.bins);
}

// The scratch's bins (ours to overwrite) back into pDst, straight when it
// has the planned alignment.
template <typename T>
void inverseFromBins (const Spec& spec, const RealScratch<T>& scratch, T* pDst)
{
    using F = Fftw<T>;
    const auto count = static_cast<std::size_t> (spec.n);
    T* out = F::planned (pDst) ? pDst : scratch.real;
    F::execC2r (static_cast<typename F::Plan> (spec.plans.inverse), scratch.bins, out);
    if (out != pDst)
        std::memcpy (pDst, out, count * sizeof (T));
    scale (pDst, count, spec.scaleInverse);
}

// A real forward transform after its checks: pSrc into the scratch's bins,
// then lay (bins as n + 2 values, n, spec) writes the caller's layout.
template <typename T, typename Lay>
IppStatus forwardThen (std::initializer_list<const void*> arrays, const T* pSrc, const void* handle, Ipp8u* pBuffer,
                       Lay lay)
{
    const Spec* spec = nullptr;
    if (const IppStatus st = openReal<T> (arrays, handle, pBuffer, spec); st != ippStsNoErr)
        return st;
    const RealScratch<T> scratch (pBuffer, static_cast<std::size_t> (spec->n));
    forwardIntoBins (*spec, pSrc, scratch);
    lay (static_cast<const T*> (scratch.flat()), spec->n, *spec);
    return ippStsNoErr;
}

// A real inverse transform after its checks: fill (bins as n + 2 values, n)
// writes the caller's spectrum into the scratch's bins, then into pDst.
template <typename T, typename Fill>
IppStatus inverseAfter (std::initializer_list<const void*> arrays, T* pDst, const void* handle, Ipp8u* pBuffer,
                        Fill fill)
{
    const Spec* spec = nullptr;
    if (const IppStatus st = openReal<T> (arrays, handle, pBuffer, spec); st != ippStsNoErr)
        return st;
    const RealScratch<T> scratch (pBuffer, static_cast<std::size_t> (spec->n));
    T* flat = scratch.flat();
    // FFTW's bins 0 and n/2 are real.
    flat[1] = T (0);
    if (spec->n > 1)
        flat[spec->n + 1] = T (0);
    fill (flat, spec->n);
    inverseFromBins (*spec, scratch, pDst);
    return ippStsNoErr;
}

template <typename T>
IppStatus forwardReal (const T* pSrc, T* pDst, const void* handle, Ipp8u* pBuffer)
{
    // Perm: R0, R(n/2), then R1, I1, ... as FFTW stores bins 1 ... n/2 - 1.
    return forwardThen ({ pSrc, pDst }, pSrc, handle, pBuffer, [pDst] (const T* flat, int n, const Spec& spec) {
        const auto count = static_cast<std::size_t> (n);
        pDst[0] = flat[0];
        if (n > 1)
        {
            pDst[1] = flat[n];
            std::memcpy (pDst + 2, flat + 2, (count - 2) * sizeof (T));
        }
        scale (pDst, count, spec.scaleForward);
    });
}

template <typename T>
IppStatus inverseReal (const T* pSrc, T* pDst, const void* handle, Ipp8u* pBuffer)
{
    return inverseAfter ({ pSrc, pDst }, pDst, handle, pBuffer, [pSrc] (T* flat, int n) {
        flat[0] = pSrc[0];
        if (n > 1)
        {
            std::memcpy (flat + 2, pSrc + 2, (static_cast<std::size_t> (n) - 2) * sizeof (T));
            flat[n] = pSrc[1];
        }
    });
}

// The split forms: the same plans on the same values, the spectrum moved
// between FFTW's bins and re / im in one pass.
template <typename T>
IppStatus forwardRealSplit (const T* pSrc, T* pRe, T* pIm, const void* handle, Ipp8u* pBuffer)
{
    return forwardThen ({ pSrc, pRe, pIm }, pSrc, handle, pBuffer, [pRe, pIm] (const T* flat, int n, const Spec& spec) {
        const std::size_t half = static_cast<std::size_t> (n) / 2;
        pRe[0] = flat[0];
        pIm[0] = n > 1 ? flat[n] : T (0);
        for (std::size_t k = 1; k < half; ++k)
        {
            pRe[k] = flat[2 * k];
            pIm[k] = flat[2 * k + 1];
        }
        if (half > 0)
        {
            scale (pRe, half, spec.scaleForward);
            scale (pIm, half, spec.scaleForward);
        }
    });
}

template <typename T>
IppStatus inverseRealSplit (const T* pRe, const T* pIm, T* pDst, const void* handle, Ipp8u* pBuffer)
{
    return inverseAfter ({ pRe, pIm, pDst }, pDst, handle, pBuffer, [pRe, pIm] (T* flat, int n) {
        const std::size_t half = static_cast<std::size_t> (n) / 2;
        flat[0] = pRe[0];
        for (std::size_t k = 1; k < half; ++k)
        {
            flat[2 * k] = pRe[k];
            flat[2 * k + 1] = pIm[k];
        }
        if (n > 1)
            flat[n] = pIm[0];
    });
}

IppStatus transformComplex (const Ipp64f* pSrcRe, const Ipp64f* pSrcIm, Ipp64f* pDstRe, Ipp64f* pDstIm,
                            const void* handle, Ipp8u* pBuffer, bool forward)
{
    if (pSrcRe == nullptr || pSrcIm == nullptr || pDstRe == nullptr || pDstIm == nullptr || handle == nullptr
        || pBuffer == nullptr)
        return ippStsNullPtrErr;
    const Spec* spec = nullptr;
    if (const IppStatus st = checkSpec (handle, Kind::complex64, spec); st != ippStsNoErr)
        return st;

    const int n = spec->n;
    const auto count = static_cast<std::size_t> (n);
    std::uint8_t* scratch = IppInternal::alignUp (pBuffer);
    auto* a = reinterpret_cast<fftw_complex*> (scratch);
    auto* b = reinterpret_cast<fftw_complex*> (scratch + IppInternal::roundUp (count * sizeof (fftw_complex)));

    for (std::size_t i = 0; i < count; ++i)
    {
        a[i][0] = pSrcRe[i];
        a[i][1] = pSrcIm[i];
    }
    fftw_execute_dft (static_cast<fftw_plan> (forward ? spec->plans.forward : spec->plans.inverse), a, b);
    const double factor = forward ? spec->scaleForward : spec->scaleInverse;
    if (factor == 1.0)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            pDstRe[i] = b[i][0];
            pDstIm[i] = b[i][1];
        }
    }
    else
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            pDstRe[i] = b[i][0] * factor;
            pDstIm[i] = b[i][1] * factor;
        }
    }
    return ippStsNoErr;
}
} // namespace

extern "C"
{
    IppStatus ippsFFTGetSize_R_32f (int order, int flag, IppHintAlgorithm, int* pSpecSize, int* pSpecBufferSize,
                                    int* pBufferSize)
    {
        return getSize (Kind::real32, order, flag, pSpecSize, pSpecBufferSize, pBufferSize);
    }

    IppStatus ippsFFTGetSize_R_64f (int order, int flag, IppHintAlgorithm, int* pSpecSize, int* pSpecBufferSize,
                                    int* pBufferSize)
    {
        return getSize (Kind::real64, order, flag, pSpecSize, pSpecBufferSize, pBufferSize);
    }

    IppStatus ippsFFTGetSize_C_64f (int order, int flag, IppHintAlgorithm, int* pSpecSize, int* pSpecBufferSize,
                                    int* pBufferSize)
    {
        return getSize (Kind::complex64, order, flag, pSpecSize, pSpecBufferSize, pBufferSize);
    }

    IppStatus ippsFFTInit_R_32f (IppsFFTSpec_R_32f** ppFFTSpec, int order, int flag, IppHintAlgorithm, Ipp8u* pSpec,
                                 Ipp8u*)
    {
        return init (Kind::real32, ppFFTSpec, order, flag, pSpec);
    }

    IppStatus ippsFFTInit_R_64f (IppsFFTSpec_R_64f** ppFFTSpec, int order, int flag, IppHintAlgorithm, Ipp8u* pSpec,
                                 Ipp8u*)
    {
        return init (Kind::real64, ppFFTSpec, order, flag, pSpec);
    }

    IppStatus ippsFFTInit_C_64f (IppsFFTSpec_C_64f** ppFFTSpec, int order, int flag, IppHintAlgorithm, Ipp8u* pSpec,
                                 Ipp8u*)
    {
        return init (Kind::complex64, ppFFTSpec, order, flag, pSpec);
    }

    IppStatus ippsFFTFwd_RToPerm_32f (const Ipp32f* pSrc, Ipp32f* pDst, const IppsFFTSpec_R_32f* pFFTSpec,
                                      Ipp8u* pBuffer)
    {
        return forwardReal (pSrc, pDst, pFFTSpec, pBuffer);
    }

    IppStatus ippsFFTFwd_RToPerm_64f (const Ipp64f* pSrc, Ipp64f* pDst, const IppsFFTSpec_R_64f* pFFTSpec,
                                      Ipp8u* pBuffer)
    {
        return forwardReal (pSrc, pDst, pFFTSpec, pBuffer);
    }

    IppStatus ippsFFTInv_PermToR_32f (const Ipp32f* pSrc, Ipp32f* pDst, const IppsFFTSpec_R_32f* pFFTSpec,
                                      Ipp8u* pBuffer)
    {
        return inverseReal (pSrc, pDst, pFFTSpec, pBuffer);
    }

    IppStatus ippsFFTInv_PermToR_64f (const Ipp64f* pSrc, Ipp64f* pDst, const IppsFFTSpec_R_64f* pFFTSpec,
                                      Ipp8u* pBuffer)
    {
        return inverseReal (pSrc, pDst, pFFTSpec, pBuffer);
    }

    IppStatus ippsFFTFwd_CToC_64f (const Ipp64f* pSrcRe, const Ipp64f* pSrcIm, Ipp64f* pDstRe, Ipp64f* pDstIm,
                                   const IppsFFTSpec_C_64f* pFFTSpec, Ipp8u* pBuffer)
    {
        return transformComplex (pSrcRe, pSrcIm, pDstRe, pDstIm, pFFTSpec, pBuffer, true);
    }

    IppStatus ippsFFTInv_CToC_64f (const Ipp64f* pSrcRe, const Ipp64f* pSrcIm, Ipp64f* pDstRe, Ipp64f* pDstIm,
                                   const IppsFFTSpec_C_64f* pFFTSpec, Ipp8u* pBuffer)
    {
        return transformComplex (pSrcRe, pSrcIm, pDstRe, pDstIm, pFFTSpec, pBuffer, false);
    }

    IppStatus qmrFFTFwd_RToSplit_32f (const Ipp32f* pSrc, Ipp32f* pRe, Ipp32f* pIm, const IppsFFTSpec_R_32f* pFFTSpec,
                                      Ipp8u* pBuffer)
    {
        return forwardRealSplit (pSrc, pRe, pIm, pFFTSpec, pBuffer);
    }

    IppStatus qmrFFTFwd_RToSplit_64f (const Ipp64f* pSrc, Ipp64f* pRe, Ipp64f* pIm, const IppsFFTSpec_R_64f* pFFTSpec,
                                      Ipp8u* pBuffer)
    {
        return forwardRealSplit (pSrc, pRe, pIm, pFFTSpec, pBuffer);
    }

    IppStatus qmrFFTInv_SplitToR_32f (const Ipp32f* pRe, const Ipp32f* pIm, Ipp32f* pDst,
                                      const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer)
    {
        return inverseRealSplit (pRe, pIm, pDst, pFFTSpec, pBuffer);
    }

    IppStatus qmrFFTInv_SplitToR_64f (const Ipp64f* pRe, const Ipp64f* pIm, Ipp64f* pDst,
                                      const IppsFFTSpec_R_64f* pFFTSpec, Ipp8u* pBuffer)
    {
        return inverseRealSplit (pRe, pIm, pDst, pFFTSpec, pBuffer);
    }
}
