/*
 * Runs one channel through a cascade whose design can change between blocks. Setters write only
 * the staged coefficients and raise changed; the next process call that is free to do so loads
 * them into a cascade. Without smoothing that is mainCascade. With smoothing it is secondCascade,
 * which runs beside mainCascade while weight moves from 0 to 1 and is then copied over it.
 */
#include "dsp/blocks/filters/QMRBiquad.h"

#include "dsp/blocks/filters/QMRFilterDesign.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Room for the longest design a caller may stage in one request beyond the
// cascade's own capacity (Linkwitz-Riley doubling included).
constexpr unsigned kMinDesignRoom = 8;

// The weight's ramp has produced its last sample (its flag is only dropped
// by the block after that).
template <typename T>
bool rampDone (const QMREasingFloat<T>& e) noexcept
{
    return ! e.ramping || e.rampPosition >= e.rampLength;
}
} // namespace

// The scratch buffer and second cascade get room only when smoothing is on. designVector may hold
// more sections than the cascade, and appendSections drops the excess.
template <typename T>
QMRBiquad<T>::QMRBiquad (unsigned maxSectionCount, unsigned blockSizeIn, double sampleRateIn, bool smoothIn,
                         std::shared_ptr<QMRResetter> resetterIn)
    : QMRAudioBase (blockSizeIn, sampleRateIn, std::move (resetterIn)),
      maxSections (maxSectionCount),
      smooth (smoothIn),
      staged (5 * maxSectionCount),
      scratch (smoothIn ? blockSizeIn : 0u),
      designVector (std::max (maxSectionCount, kMinDesignRoom)),
      mainCascade (maxSectionCount),
      secondCascade (smoothIn ? maxSectionCount : 0u)
{
    clearSections();
    if (smooth)
    {
        weight = std::make_unique<QMREasingFloat<T>> (blockSizeIn, sampleRateIn);
        weight->range = T (1);
        // Equals 1000 / 150 / sampleRate, the rate setSmoothingTime would set for 150 ms.
        weight->rate = static_cast<T> (6.666666666666667 / sampleRateIn);
        weight->snapPending = true;
    }
}

template <typename T>
QMRBiquad<T>::QMRBiquad (const QMRAudioParams& params, unsigned maxSectionCount, bool smoothIn)
    : QMRBiquad (maxSectionCount, params.blockSize, params.sampleRate, smoothIn, params.resetter)
{
}

template <typename T>
QMRBiquad<T>::QMRBiquad (const QMRAudioParams& params) : QMRBiquad (params, 1, false)
{
}

template <typename T>
QMRBiquad<T>::~QMRBiquad() = default;

// Resets the staged sections to pass-through (num0 = 1, the rest 0). The running cascade keeps its
// old design until a process call takes the change over.
template <typename T>
void QMRBiquad<T>::clearSections()
{
    for (uint32_t s = 0; s < maxSections; ++s)
    {
        double* c = staged.data() + 5 * s;
        c[0] = 1.0;
        c[1] = c[2] = c[3] = c[4] = 0.0;
    }
    activeSections = 0;
    changed = true;
}

template <typename T>
void QMRBiquad<T>::appendSections (const std::vector<QMRBiquadCoefficients>& sections, unsigned count)
{
    // Sections past the vector's end or past maxSections are dropped without notice. den0 must not
    // be zero, as every coefficient is divided by it.
    count = std::min<unsigned> (count, static_cast<unsigned> (sections.size()));
    for (unsigned i = 0; i < count && static_cast<uint32_t> (activeSections) < maxSections; ++i)
    {
        const QMRBiquadCoefficients& s = sections[i];
        double* c = staged.data() + 5 * activeSections;
        c[0] = s.num0 / s.den0;
        c[1] = s.num1 / s.den0;
        c[2] = s.num2 / s.den0;
        c[3] = s.den1 / s.den0;
        c[4] = s.den2 / s.den0;
        ++activeSections;
    }
    changed = true;
}

template <typename T>
void QMRBiquad<T>::appendDesign (double freq, double gainDb, double Q, double order, int type, bool invert)
{
    const unsigned count = designFilter (designVector, sampleRate, freq, gainDb, Q, order, type, invert);
    appendSections (designVector, count);
}

template <typename T>
void QMRBiquad<T>::setFilter (double freq, double gainDb, double Q, double order, int type)
{
    clearSections();
    appendDesign (freq, gainDb, Q, order, type, false);
}

// Copies the staged design only, not filter state or a crossfade. other must be a different
// object, since clearing this one first would leave nothing to copy.
template <typename T>
void QMRBiquad<T>::copySectionsFrom (const QMRBiquad& other)
{
    clearSections();
    const auto count = std::min<uint32_t> (static_cast<uint32_t> (other.activeSections), maxSections);
    std::memcpy (staged.data(), other.staged.data(), 5 * count * sizeof (double));
    activeSections = static_cast<int32_t> (count);
    changed = true;
}

template <typename T>
void QMRBiquad<T>::loadStaged (vQMR_biquad::Vectorized<T>& cascade)
{
    cascade.setCoefficients (static_cast<uint32_t> (activeSections), staged.data());
}

template <typename T>
void QMRBiquad<T>::reset()
{
    // Mid-crossfade, secondCascade holds the newer design, so it becomes the main one before the
    // states are cleared. changed is left alone: a design still staged is picked up by the next
    // process call.
    if (smooth && ! rampDone (*weight))
    {
        // End a running crossfade on the new design.
        mainCascade = secondCascade;
        weight->jumpTo (T (1));
    }
    mainCascade.reset();
    if (smooth)
    {
        secondCascade.reset();
        weight->snapPending = true;
    }
}

template <typename T>
void QMRBiquad<T>::setSmoothingTime (double ms)
{
    if (! smooth)
        return;
    weight->range = T (1);
    // The rate is per sample: 10 ms at 48000 Hz gives 1 / 480, a crossfade of 480 samples.
    weight->rate = ms == 0.0 ? std::numeric_limits<T>::infinity() : static_cast<T> (1000.0 / ms / sampleRate);
}

template <typename T>
void QMRBiquad<T>::process (T* data, unsigned n)
{
    if (smooth)
    {
        processSmoothed (data, n);
        return;
    }
    if (changed)
    {
        // The old state belongs to the old coefficients, so it is cleared before the new design
        // runs.
        mainCascade.reset();
        loadStaged (mainCascade);
        changed = false;
    }
    mainCascade.process (data, n);
    healIfNonFinite (mainCascade, data, n);
}

template <typename T>
bool QMRBiquad<T>::isSettled() const noexcept
{
    return ! changed && (! smooth || rampDone (*weight));
}

template <typename T>
bool QMRBiquad<T>::processPair (QMRBiquad& a, T* da, QMRBiquad& b, T* db, unsigned n)
{
    // The settled checks come first, so neither cascade runs while a change or crossfade is
    // pending. On false the caller still has to process both channels itself.
    if (! a.isSettled() || ! b.isSettled() || ! Cascade::processPair (a.mainCascade, da, b.mainCascade, db, n))
        return false;
    healIfNonFinite (a.mainCascade, da, n);
    healIfNonFinite (b.mainCascade, db, n);
    // Advances the weights as the settled path of processSmoothed does, keeping both routes in the
    // same state.
    for (auto* f : { &a, &b })
        if (f->smooth)
            f->weight->processBlock (n);
    return true;
}

template <typename T>
void QMRBiquad<T>::healIfNonFinite (Cascade& cascade, const T* out, unsigned n) noexcept
{
    // A non-finite state shows in every output sample, the block's last one
    // included: such a state would never recover, so it starts afresh.
    if (n > 0 && ! std::isfinite (out[n - 1]))
        cascade.reset();
}

template <typename T>
void QMRBiquad<T>::processSmoothed (T* data, unsigned n)
{
    QMREasingFloat<T>& E = *weight;
    bool started = false;
    // A design staged during a crossfade waits here until the ramp ends. Several staged in the
    // meantime collapse into the last one, as only the staged array is kept.
    if (rampDone (E) && changed)
    {
        loadStaged (secondCascade);
        secondCascade.reset();
        E.jumpTo (T (0));
        E.setTarget (T (1));
        changed = false;
        // Sends this block down the two-cascade path whatever rampDone now reports. Otherwise the
        // old cascade would run alone and, with changed already cleared, the new design would
        // never reach mainCascade.
        started = true;
    }

    if (rampDone (E) && ! started)
    {
        mainCascade.process (data, n);
        healIfNonFinite (mainCascade, data, n);
        E.processBlock (n);
        return;
    }

    T* newer = scratch.data();
    // Both cascades need the same input and work in place, so the copy must be taken before
    // mainCascade overwrites data. scratch holds blockSize samples, which is why n may not exceed
    // that.
    std::memcpy (newer, data, n * sizeof (T));
    mainCascade.process (data, n);
    secondCascade.process (newer, n);
    healIfNonFinite (mainCascade, data, n);
    healIfNonFinite (secondCascade, newer, n);
    // Has to be read before processBlock, which can finish the ramp in this very block while its
    // samples still need separate weights.
    const bool perSample = ! rampDone (E);
    E.processBlock (n);

    if (perSample)
    {
        const T* w = E.block.data();
        // With w = 0.25, an old sample of 0.2 and a new one of 0.6 give 0.3.
        for (unsigned i = 0; i < n; ++i)
            data[i] = data[i] + w[i] * (newer[i] - data[i]);
    }
    else if (E.output == T (1))
    {
        std::memcpy (data, newer, n * sizeof (T));
    }
    else if (E.output != T (0))
    {
        // The weight is constant over the block here. At exactly 0 nothing is done, because data
        // already holds the old cascade's output.
        const T w = E.output;
        for (unsigned i = 0; i < n; ++i)
            data[i] = data[i] + w * (newer[i] - data[i]);
    }

    // Copies the state along with the coefficients, so the next block continues the new filter
    // without a jump and the second cascade is free for another design.
    if (rampDone (E))
        mainCascade = secondCascade;
}

// The member definitions live in this source file, so just these two sample types can be linked.
template class QMRBiquad<float>;
template class QMRBiquad<double>;
