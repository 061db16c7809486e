#include "platform/ipp/IppInternal.h"
#include "platform/ipp/QMRFFTSplit.h"
#include "platform/ipp/ipps.h"

#include <fftw3.h>
#include <immintrin.h>

#include <dlfcn.h>

#include <algorithm>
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
    static Plan dft (int n, Complex* in, Complex* out, int sign, unsigned f)
    {
        return fftwf_plan_dft_1d (n, in, out, sign, f);
    }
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
    static Plan dft (int n, Complex* in, Complex* out, int sign, unsigned f)
    {
        return fftw_plan_dft_1d (n, in, out, sign, f);
    }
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
    // Single precision real lengths: complex transforms of the same length,
    // which take two real signals at once.
    void* pairForward = nullptr;
    void* pairInverse = nullptr;
    // The same forward transform on split arrays (run with re and im swapped
    // it is the inverse).
    void* pairSplit = nullptr;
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
        for (void* plan : { plans.forward, plans.inverse, plans.pairForward, plans.pairInverse, plans.pairSplit })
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

// Complex forward and backward plans of n points.
template <typename T>
bool makeComplexPlans (int n, void*& forward, void*& inverse)
{
    using F = Fftw<T>;
    auto* a = static_cast<typename F::Complex*> (
        F::malloc (sizeof (typename F::Complex) * static_cast<std::size_t> (n)));
    auto* b = static_cast<typename F::Complex*> (
        F::malloc (sizeof (typename F::Complex) * static_cast<std::size_t> (n)));
    bool ok = false;
    if (a != nullptr && b != nullptr)
    {
        forward = F::dft (n, a, b, FFTW_FORWARD, kPlanFlags);
        inverse = F::dft (n, a, b, FFTW_BACKWARD, kPlanFlags);
        ok = forward != nullptr && inverse != nullptr;
    }
    F::free (a);
    F::free (b);
    return ok;
}

// The forward complex plan of n points on split arrays, single precision.
bool makeSplitPlan (int n, void*& plan)
{
    auto* a = static_cast<float*> (fftwf_malloc (4 * sizeof (float) * static_cast<std::size_t> (n)));
    bool ok = false;
    if (a != nullptr)
    {
        fftwf_iodim dim { n, 1, 1 };
        plan = fftwf_plan_guru_split_dft (1, &dim, 0, nullptr, a, a + n, a + 2 * n, a + 3 * n, kPlanFlags);
        ok = plan != nullptr;
    }
    fftwf_free (a);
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
        ok = kind == Kind::real32
            ? makeRealPlans<float> (n, plans) && makeComplexPlans<float> (n, plans.pairForward, plans.pairInverse)
                && makeSplitPlan (n, plans.pairSplit)
            : kind == Kind::real64 ? makeRealPlans<double> (n, plans)
                                   : makeComplexPlans<double> (n, plans.forward, plans.inverse);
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

// The pair transforms' scratch: two complex arrays of n.
std::size_t pairScratchBytes (int n)
{
    return 2 * IppInternal::roundUp (static_cast<std::size_t> (n) * sizeof (fftwf_complex));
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
    const std::size_t scratch = kind == Kind::real32 ? std::max (realScratchBytes<float> (n), pairScratchBytes (n))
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

// Four complex values at p as their real and imaginary parts, and back.
inline void deinterleave (const float* p, __m128& re, __m128& im) noexcept
{
    const __m128 lo = _mm_loadu_ps (p), hi = _mm_loadu_ps (p + 4);
    re = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0));
    im = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1));
}

inline void storeInterleaved (float* p, __m128 re, __m128 im) noexcept
{
    _mm_storeu_ps (p, _mm_unpacklo_ps (re, im));
    _mm_storeu_ps (p + 4, _mm_unpackhi_ps (re, im));
}

inline __m128 reverse (__m128 v) noexcept
{
    return _mm_shuffle_ps (v, v, _MM_SHUFFLE (0, 1, 2, 3));
}

// z = x0 + i x1 for n samples, n a multiple of 4.
void interleave (const float* x0, const float* x1, float* z, std::size_t n) noexcept
{
    for (std::size_t t = 0; t < n; t += 4)
        storeInterleaved (z + 2 * t, _mm_loadu_ps (x0 + t), _mm_loadu_ps (x1 + t));
}

// The same moves eight values at a time, on processors with AVX2. The
// arithmetic is the same as the four-wide form's, so are the results.
const bool haveAvx2 = __builtin_cpu_supports ("avx2");

#define QMR_AVX2 __attribute__ ((target ("avx2")))

QMR_AVX2 inline void deinterleave8 (const float* p, __m256& re, __m256& im) noexcept
{
    const __m256 lo = _mm256_loadu_ps (p), hi = _mm256_loadu_ps (p + 8);
    re = _mm256_castpd_ps (
        _mm256_permute4x64_pd (_mm256_castps_pd (_mm256_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0))), 0xd8));
    im = _mm256_castpd_ps (
        _mm256_permute4x64_pd (_mm256_castps_pd (_mm256_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1))), 0xd8));
}

QMR_AVX2 inline void storeInterleaved8 (float* p, __m256 re, __m256 im) noexcept
{
    re = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (re), 0xd8));
    im = _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (im), 0xd8));
    _mm256_storeu_ps (p, _mm256_unpacklo_ps (re, im));
    _mm256_storeu_ps (p + 8, _mm256_unpackhi_ps (re, im));
}

QMR_AVX2 inline __m256 reverse8 (__m256 v) noexcept
{
    return _mm256_permutevar8x32_ps (v, _mm256_setr_epi32 (7, 6, 5, 4, 3, 2, 1, 0));
}

// n a multiple of 8.
QMR_AVX2 void interleave8 (const float* x0, const float* x1, float* z, std::size_t n) noexcept
{
    for (std::size_t t = 0; t < n; t += 8)
        storeInterleaved8 (z + 2 * t, _mm256_loadu_ps (x0 + t), _mm256_loadu_ps (x1 + t));
}

QMR_AVX2 void deinterleaveInto8 (const float* z, float* x0, float* x1, std::size_t n) noexcept
{
    for (std::size_t t = 0; t < n; t += 8)
    {
        __m256 a, b;
        deinterleave8 (z + 2 * t, a, b);
        _mm256_storeu_ps (x0 + t, a);
        _mm256_storeu_ps (x1 + t, b);
    }
}

// Both spectra from Z's bins k and n - k, from bin k on while eight fit
// below n / 2; returns the next bin.
QMR_AVX2 std::size_t splitPairBins8 (const float* b, std::size_t n, std::size_t k, float* re0, float* im0, float* re1,
                                     float* im1) noexcept
{
    const __m256 h = _mm256_set1_ps (0.5f);
    for (; k + 8 <= n / 2; k += 8)
    {
        __m256 zr, zi, mr, mi;
        deinterleave8 (b + 2 * k, zr, zi);
        deinterleave8 (b + 2 * (n - k - 7), mr, mi);
        mr = reverse8 (mr);
        mi = reverse8 (mi);
        _mm256_storeu_ps (re0 + k, _mm256_mul_ps (h, _mm256_add_ps (zr, mr)));
        _mm256_storeu_ps (im0 + k, _mm256_mul_ps (h, _mm256_sub_ps (zi, mi)));
        _mm256_storeu_ps (re1 + k, _mm256_mul_ps (h, _mm256_add_ps (zi, mi)));
        _mm256_storeu_ps (im1 + k, _mm256_mul_ps (h, _mm256_sub_ps (mr, zr)));
    }
    return k;
}

QMR_AVX2 std::size_t joinPairBins8 (const float* re0, const float* im0, const float* re1, const float* im1, float* b,
                                    std::size_t n, std::size_t k) noexcept
{
    for (; k + 8 <= n / 2; k += 8)
    {
        const __m256 r0 = _mm256_loadu_ps (re0 + k), i0 = _mm256_loadu_ps (im0 + k);
        const __m256 r1 = _mm256_loadu_ps (re1 + k), i1 = _mm256_loadu_ps (im1 + k);
        storeInterleaved8 (b + 2 * k, _mm256_sub_ps (r0, i1), _mm256_add_ps (i0, r1));
        storeInterleaved8 (b + 2 * (n - k - 7), reverse8 (_mm256_add_ps (r0, i1)), reverse8 (_mm256_sub_ps (r1, i0)));
    }
    return k;
}

// The same from Z held split, zr and zi with room for one more value: bin
// 0's partner is bin n, a copy of it. Bin 0 of each spectrum (DC, with the
// Nyquist bin in im) is set apart afterwards.
QMR_AVX2 void splitPairFromSplit8 (float* zr, float* zi, std::size_t n, float* re0, float* im0, float* re1,
                                   float* im1) noexcept
{
    const __m256 h = _mm256_set1_ps (0.5f);
    zr[n] = zr[0];
    zi[n] = zi[0];
    for (std::size_t k = 0; k < n / 2; k += 8)
    {
        const __m256 ar = _mm256_loadu_ps (zr + k), ai = _mm256_loadu_ps (zi + k);
        const __m256 mr = reverse8 (_mm256_loadu_ps (zr + n - k - 7)), mi = reverse8 (_mm256_loadu_ps (zi + n - k - 7));
        _mm256_storeu_ps (re0 + k, _mm256_mul_ps (h, _mm256_add_ps (ar, mr)));
        _mm256_storeu_ps (im0 + k, _mm256_mul_ps (h, _mm256_sub_ps (ai, mi)));
        _mm256_storeu_ps (re1 + k, _mm256_mul_ps (h, _mm256_add_ps (ai, mi)));
        _mm256_storeu_ps (im1 + k, _mm256_mul_ps (h, _mm256_sub_ps (mr, ar)));
    }
    re0[0] = zr[0];
    re1[0] = zi[0];
    im0[0] = zr[n / 2];
    im1[0] = zi[n / 2];
}

// And back: Z split, over room for one more value (bin 0's partner, unused).
QMR_AVX2 void joinPairToSplit8 (const float* re0, const float* im0, const float* re1, const float* im1, float* zr,
                                float* zi, std::size_t n) noexcept
{
    for (std::size_t k = 0; k < n / 2; k += 8)
    {
        const __m256 r0 = _mm256_loadu_ps (re0 + k), i0 = _mm256_loadu_ps (im0 + k);
        const __m256 r1 = _mm256_loadu_ps (re1 + k), i1 = _mm256_loadu_ps (im1 + k);
        _mm256_storeu_ps (zr + k, _mm256_sub_ps (r0, i1));
        _mm256_storeu_ps (zi + k, _mm256_add_ps (i0, r1));
        _mm256_storeu_ps (zr + n - k - 7, reverse8 (_mm256_add_ps (r0, i1)));
        _mm256_storeu_ps (zi + n - k - 7, reverse8 (_mm256_sub_ps (r1, i0)));
    }
    zr[0] = re0[0];
    zi[0] = re1[0];
    zr[n / 2] = im0[0];
    zi[n / 2] = im1[0];
}

// The split plan runs straight on the caller's signals when they have its
// alignment (and the lengths suit the eight-wide moves).
bool splitPairReady (const Spec& spec, std::size_t n, const float* a, const float* b) noexcept
{
    return haveAvx2 && n >= 16 && spec.plans.pairSplit != nullptr && fftwf_alignment_of (const_cast<float*> (a)) == 0
        && fftwf_alignment_of (const_cast<float*> (b)) == 0;
}

// The pair transforms' scratch: complex arrays a and b of n values each.
struct PairScratch
{
    PairScratch (Ipp8u* pBuffer, std::size_t n)
        : a (reinterpret_cast<float*> (IppInternal::alignUp (pBuffer))),
          b (a + IppInternal::roundUp (n * sizeof (fftwf_complex)) / sizeof (float))
    {
    }
    float* a;
    float* b;
};

// Two real signals as one complex one, z = x0 + i x1: Z's bins k and n - k
// give both spectra, X0 = (Z[k] + conj Z[n - k]) / 2 and
// X1 = (Z[k] - conj Z[n - k]) / 2i, and back. Lengths under 4 take the
// real transforms one by one.
IppStatus forwardPairSplit (const Ipp32f* pSrc0, const Ipp32f* pSrc1, Ipp32f* pRe0, Ipp32f* pIm0, Ipp32f* pRe1,
                            Ipp32f* pIm1, const void* handle, Ipp8u* pBuffer)
{
    const Spec* spec = nullptr;
    if (const IppStatus st = openReal<float> ({ pSrc0, pSrc1, pRe0, pIm0, pRe1, pIm1 }, handle, pBuffer, spec);
        st != ippStsNoErr)
        return st;
    const auto n = static_cast<std::size_t> (spec->n);
    if (n < 4)
    {
        forwardRealSplit (pSrc0, pRe0, pIm0, handle, pBuffer);
        return forwardRealSplit (pSrc1, pRe1, pIm1, handle, pBuffer);
    }
    const PairScratch scratch (pBuffer, n);
    float* const a = scratch.a;
    float* const b = scratch.b;
    if (splitPairReady (*spec, n, pSrc0, pSrc1))
    {
        // Z split, in the scratch (2n + 16 values of its 4n).
        float* const zr = a;
        float* const zi = a + n + 8;
        fftwf_execute_split_dft (static_cast<fftwf_plan> (spec->plans.pairSplit), const_cast<float*> (pSrc0),
                                 const_cast<float*> (pSrc1), zr, zi);
        splitPairFromSplit8 (zr, zi, n, pRe0, pIm0, pRe1, pIm1);
        for (Ipp32f* p : { pRe0, pIm0, pRe1, pIm1 })
            scale (p, n / 2, spec->scaleForward);
        return ippStsNoErr;
    }
    if (haveAvx2 && n % 8 == 0)
        interleave8 (pSrc0, pSrc1, a, n);
    else
        interleave (pSrc0, pSrc1, a, n);
    fftwf_execute_dft (static_cast<fftwf_plan> (spec->plans.pairForward), reinterpret_cast<fftwf_complex*> (a),
                       reinterpret_cast<fftwf_complex*> (b));
    const std::size_t half = n / 2;
    pRe0[0] = b[0];
    pRe1[0] = b[1];
    pIm0[0] = b[n];
    pIm1[0] = b[n + 1];
    std::size_t k = haveAvx2 ? splitPairBins8 (b, n, 1, pRe0, pIm0, pRe1, pIm1) : 1;
    const __m128 h = _mm_set1_ps (0.5f);
    for (; k + 4 <= half; k += 4)
    {
        __m128 zr, zi, mr, mi;
        deinterleave (b + 2 * k, zr, zi);
        deinterleave (b + 2 * (n - k - 3), mr, mi);
        mr = reverse (mr);
        mi = reverse (mi);
        _mm_storeu_ps (pRe0 + k, _mm_mul_ps (h, _mm_add_ps (zr, mr)));
        _mm_storeu_ps (pIm0 + k, _mm_mul_ps (h, _mm_sub_ps (zi, mi)));
        _mm_storeu_ps (pRe1 + k, _mm_mul_ps (h, _mm_add_ps (zi, mi)));
        _mm_storeu_ps (pIm1 + k, _mm_mul_ps (h, _mm_sub_ps (mr, zr)));
    }
    for (; k < half; ++k)
    {
        const float zr = b[2 * k], zi = b[2 * k + 1];
        const float mr = b[2 * (n - k)], mi = b[2 * (n - k) + 1];
        pRe0[k] = 0.5f * (zr + mr);
        pIm0[k] = 0.5f * (zi - mi);
        pRe1[k] = 0.5f * (zi + mi);
        pIm1[k] = 0.5f * (mr - zr);
    }
    for (Ipp32f* p : { pRe0, pIm0, pRe1, pIm1 })
        scale (p, half, spec->scaleForward);
    return ippStsNoErr;
}

IppStatus inversePairSplit (const Ipp32f* pRe0, const Ipp32f* pIm0, const Ipp32f* pRe1, const Ipp32f* pIm1,
                            Ipp32f* pDst0, Ipp32f* pDst1, const void* handle, Ipp8u* pBuffer)
{
    const Spec* spec = nullptr;
    if (const IppStatus st = openReal<float> ({ pRe0, pIm0, pRe1, pIm1, pDst0, pDst1 }, handle, pBuffer, spec);
        st != ippStsNoErr)
        return st;
    const auto n = static_cast<std::size_t> (spec->n);
    if (n < 4)
    {
        inverseRealSplit (pRe0, pIm0, pDst0, handle, pBuffer);
        return inverseRealSplit (pRe1, pIm1, pDst1, handle, pBuffer);
    }
    const PairScratch scratch (pBuffer, n);
    float* const a = scratch.a;
    float* const b = scratch.b;
    if (splitPairReady (*spec, n, pDst0, pDst1))
    {
        // Z split, then the forward plan on it with re and im swapped: the
        // inverse, its re in pDst0 and im in pDst1.
        float* const zr = a;
        float* const zi = a + n + 8;
        joinPairToSplit8 (pRe0, pIm0, pRe1, pIm1, zr, zi, n);
        fftwf_execute_split_dft (static_cast<fftwf_plan> (spec->plans.pairSplit), zi, zr, pDst1, pDst0);
        scale (pDst0, n, spec->scaleInverse);
        scale (pDst1, n, spec->scaleInverse);
        return ippStsNoErr;
    }
    const std::size_t half = n / 2;
    // Z = X0 + i X1 over all n bins, bins 0 and n/2 of each real.
    b[0] = pRe0[0];
    b[1] = pRe1[0];
    b[n] = pIm0[0];
    b[n + 1] = pIm1[0];
    std::size_t k = haveAvx2 ? joinPairBins8 (pRe0, pIm0, pRe1, pIm1, b, n, 1) : 1;
    for (; k + 4 <= half; k += 4)
    {
        const __m128 r0 = _mm_loadu_ps (pRe0 + k), i0 = _mm_loadu_ps (pIm0 + k);
        const __m128 r1 = _mm_loadu_ps (pRe1 + k), i1 = _mm_loadu_ps (pIm1 + k);
        storeInterleaved (b + 2 * k, _mm_sub_ps (r0, i1), _mm_add_ps (i0, r1));
        storeInterleaved (b + 2 * (n - k - 3), reverse (_mm_add_ps (r0, i1)), reverse (_mm_sub_ps (r1, i0)));
    }
    for (; k < half; ++k)
    {
        const float r0 = pRe0[k], i0 = pIm0[k], r1 = pRe1[k], i1 = pIm1[k];
        b[2 * k] = r0 - i1;
        b[2 * k + 1] = i0 + r1;
        b[2 * (n - k)] = r0 + i1;
        b[2 * (n - k) + 1] = r1 - i0;
    }
    fftwf_execute_dft (static_cast<fftwf_plan> (spec->plans.pairInverse), reinterpret_cast<fftwf_complex*> (b),
                       reinterpret_cast<fftwf_complex*> (a));
    const std::size_t wide = haveAvx2 ? n / 8 * 8 : 0;
    if (wide > 0)
        deinterleaveInto8 (a, pDst0, pDst1, wide);
    for (std::size_t t = wide; t < n; t += 4)
    {
        __m128 x0, x1;
        deinterleave (a + 2 * t, x0, x1);
        _mm_storeu_ps (pDst0 + t, x0);
        _mm_storeu_ps (pDst1 + t, x1);
    }
    scale (pDst0, n, spec->scaleInverse);
    scale (pDst1, n, spec->scaleInverse);
    return ippStsNoErr;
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

    IppStatus qmrFFTFwd_RToSplitPair_32f (const Ipp32f* pSrc0, const Ipp32f* pSrc1, Ipp32f* pRe0, Ipp32f* pIm0,
                                          Ipp32f* pRe1, Ipp32f* pIm1, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer)
    {
        return forwardPairSplit (pSrc0, pSrc1, pRe0, pIm0, pRe1, pIm1, pFFTSpec, pBuffer);
    }

    IppStatus qmrFFTInv_SplitToRPair_32f (const Ipp32f* pRe0, const Ipp32f* pIm0, const Ipp32f* pRe1,
                                          const Ipp32f* pIm1, Ipp32f* pDst0, Ipp32f* pDst1,
                                          const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer)
    {
        return inversePairSplit (pRe0, pIm0, pRe1, pIm1, pDst0, pDst1, pFFTSpec, pBuffer);
    }

    IppStatus qmrFFTInv_SplitToR_64f (const Ipp64f* pRe, const Ipp64f* pIm, Ipp64f* pDst,
                                      const IppsFFTSpec_R_64f* pFFTSpec, Ipp8u* pBuffer)
    {
        return inverseRealSplit (pRe, pIm, pDst, pFFTSpec, pBuffer);
    }
}
