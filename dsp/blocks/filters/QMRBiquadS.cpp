/*
 * Runs a cascade of second-order sections whose controls can glide. setFilter only stores targets
 * and raises modulating; the designs are made inside process from the eased control values. While
 * modulating, audio runs through the sampleFilters of the banks, and once no easing in use ramps,
 * endModulation hands their state and the last coefficients to the blockFilters that
 * processSettled uses. When a new glide starts from rest, setFilter copies the state back the
 * other way, so the live history sits in one set of filters at a time.
 */
#include "dsp/blocks/filters/QMRBiquadS.h"

#include "dsp/blocks/filters/QMRFilterDesign.h"

#include <algorithm>
#include <cmath>

namespace
{
// A section takes five values in the order num0, num1, num2, den1, den2, with den0 scaled to 1, so
// 1, 0, 0, 0, 0 passes its input unchanged. Sections past the given count are all zero and would
// silence the signal if they were run.
void setPassThrough (QMRArray<double>& set, unsigned sections)
{
    std::fill (set.begin(), set.end(), 0.0);
    for (unsigned s = 0; s < sections; ++s)
        set[5 * s] = 1.0;
}
} // namespace

template <typename T>
QMRBiquadS<T>::SectionBank::SectionBank (unsigned maxS, unsigned channels)
    : staged (5 * maxS),
      previous (5 * maxS),
      previousSections ((int32_t) maxS),
      interpolated (5 * maxS),
      interpolatedSections ((int32_t) maxS),
      numChannels (channels),
      maxSections (maxS)
{
    blockFilters.reserve (channels);
    sampleFilters.reserve (channels);
    setPassThrough (staged, 1);
    setPassThrough (previous, maxS);
    setPassThrough (interpolated, maxS);
    for (unsigned c = 0; c < channels; ++c)
    {
        blockFilters.emplace_back (maxS);
        sampleFilters.emplace_back (maxS);
        blockFilters.back().setCoefficients (1, staged.data());
        sampleFilters.back().setCoefficients (1, staged.data());
    }
}

template <typename T>
QMRBiquadS<T>::QMRBiquadS (unsigned maxS, unsigned channels, unsigned block, double rate,
                           std::shared_ptr<QMRResetter> resetter)
    : QMRAudioBaseM (QMRAudioParams (channels, block, rate, resetter)),
      maxSections (maxS),
      orders (block),
      weights (block),
      secondInput (channels),
      frequencyEasing (block, rate),
      gainEasing (block, rate),
      qEasing (block, rate),
      orderEasing (block, rate),
      firstBank (maxS, channels),
      secondBank (maxS, channels),
      design (maxS)
{
    secondInput.setSize (block);

    // Frequency is eased as a natural logarithm and turned back by the exponential op, so equal
    // steps are equal ratios. The range is two decades, about 4.605.
    const double freqRange = std::log (10000.0) - std::log (100.0);
    frequencyEasing.range = freqRange;
    frequencyEasing.rate = 2.0 * freqRange / rate;
    frequencyEasing.addUnaryOp (QMREasingFloat<double>::exponential);
    gainEasing.range = 18.0;
    gainEasing.rate = 36.0 / rate;
    qEasing.range = 18.0;
    qEasing.rate = 36.0 / rate;
    // Order is eased as ln(order + 1), which keeps order 0 finite: 0 maps to 0 and 16 maps to ln
    // 17. processModulatedOrders subtracts the 1 again.
    orderEasing.range = std::log (17.0);
    orderEasing.rate = std::log (17.0) / rate;
    orderEasing.lowerLimit = 0.0;
    orderEasing.addUnaryOp (QMREasingFloat<double>::exponential);
    for (auto* e : { &frequencyEasing, &gainEasing, &qEasing, &orderEasing })
    {
        e->jumpTo (0.0);
        e->snapPending = true;
    }
}

template <typename T>
QMRBiquadS<T>::~QMRBiquadS() = default;

// Clears the histories and the easings but keeps the coefficients and the cached designs, so the
// same filter goes on from silence.
template <typename T>
void QMRBiquadS<T>::reset()
{
    for (auto* bank : { &firstBank, &secondBank })
    {
        for (auto& f : bank->blockFilters)
            f.reset();
        for (auto& f : bank->sampleFilters)
            f.reset();
    }
    for (auto* e : { &frequencyEasing, &gainEasing, &qEasing, &orderEasing })
        e->reset();
}

template <typename T>
void QMRBiquadS<T>::setFilter (double f, double g, double q, double o, int t)
{
    // The cap lies just below half the sample rate, 23760 Hz at 48000 Hz. It comes before the
    // comparison, so repeating a request above the cap counts as unchanged.
    f = std::min (f, 0.99 * sampleRate / 2.0);
    if (f == freq && g == gainDb && q == Q && o == order && t == type)
        return;

    const bool sameType = t == type;
    freq = f;
    gainDb = g;
    Q = q;
    order = o;
    type = t;

    const double targets[4] = { std::log (std::max (f, 1.0)), g, q, std::log (o + 1.0) };
    QMREasingFloat<double>* easings[4] = { &frequencyEasing, &gainEasing, &qEasing, &orderEasing };

    if (sameType)
    {
        for (int i = 0; i < 4; ++i)
            easings[i]->setTarget (targets[i]);
        // Only a glide that starts from rest needs the copy. During a running glide the
        // sampleFilters hold the current state, and copying would put back an old one.
        if (! modulating)
        {
            for (unsigned c = 0; c < numChannels; ++c)
            {
                firstBank.sampleFilters[c].copyStateFrom (firstBank.blockFilters[c]);
                if (dualOrder)
                    secondBank.sampleFilters[c].copyStateFrom (secondBank.blockFilters[c]);
            }
        }
    }
    else
    {
        // Two types have no common path to glide along, so the controls jump and the per-sample
        // histories start empty.
        for (int i = 0; i < 4; ++i)
            easings[i]->jumpTo (targets[i]);
        for (auto* bank : { &firstBank, &secondBank })
            for (auto& sf : bank->sampleFilters)
                sf.reset();
        // Shelves and peaking run on the first bank alone and ignore the order; the other types
        // use both banks.
        dualOrder = ! (t == lowShelf || t == highShelf || t == peaking);
    }
    // Needed even after a jump, since the new coefficients are designed only on the modulating
    // path of process. If nothing ramps, that state ends with the same block.
    modulating = true;
}

template <typename T>
void QMRBiquadS<T>::designBank (SectionBank& bank, double f, double g, double q, double o)
{
    // Exact comparison is enough here, because controls at rest repeat the same values. cachedType
    // starts at 13, outside the enum, so the first design of a listed type can't match.
    if (f == bank.cachedFreq && g == bank.cachedGainDb && q == bank.cachedQ && o == bank.cachedOrder
        && type == bank.cachedType)
        return;
    // A different order means different sections, so the old histories no longer fit them.
    if (o != bank.cachedOrder)
        for (auto& sf : bank.sampleFilters)
            sf.reset();

    // Pass-through is the default that remains when designFilter returns no sections.
    setPassThrough (bank.staged, 1);
    bank.activeSections = 1;
    bank.cachedFreq = f;
    bank.cachedGainDb = g;
    bank.cachedQ = q;
    bank.cachedOrder = o;
    bank.cachedType = type;

    const unsigned count = designFilter (design, sampleRate, f, g, q, o, type, false);
    // Sections beyond maxSections are dropped, which keeps the writes within the 5 * maxSections
    // values of staged.
    for (unsigned s = 0; s < count && s < maxSections; ++s)
    {
        const auto& c = design[s];
        double* dst = bank.staged.data() + 5 * s;
        dst[0] = c.num0 / c.den0;
        dst[1] = c.num1 / c.den0;
        dst[2] = c.num2 / c.den0;
        dst[3] = c.den1 / c.den0;
        dst[4] = c.den2 / c.den0;
    }
    if (count > 0)
        bank.activeSections = (int32_t) std::min (count, maxSections);
}

// Places the even neighbour of the order in the first bank and the odd one in the second; weight
// is the share of the first. Order 2.9 gives orders 2 and 3 with weight 0.1, and order 3.1 gives 4
// and 3, again with weight 0.1. On crossing 3, only the first bank is redesigned and cleared, at a
// point where it is almost inaudible.
template <typename T>
void QMRBiquadS<T>::designFractional (double f, double g, double q, double o)
{
    // Caps the order at two per section. With 4 sections and order 10, h is 7 and phi is limited
    // to 1, so the result is order 8 alone.
    const double h = (o / 2.0 >= (double) maxSections) ? (double) (2 * maxSections - 1) : std::trunc (o);
    const double phi = std::min (o - h, 1.0);
    const bool odd = ((int64_t) h % 2) != 0;
    if (odd)
    {
        designBank (firstBank, f, g, q, h + 1.0);
        designBank (secondBank, f, g, q, h);
        weight = phi;
    }
    else
    {
        designBank (firstBank, f, g, q, h);
        designBank (secondBank, f, g, q, h + 1.0);
        weight = 1.0 - phi;
    }
}

template <typename T>
void QMRBiquadS<T>::endModulation()
{
    modulating = false;
    for (unsigned c = 0; c < numChannels; ++c)
    {
        // State and coefficients move together, so the block filters continue from the last
        // modulated sample.
        firstBank.blockFilters[c].copyStateFrom (firstBank.sampleFilters[c]);
        firstBank.blockFilters[c].setCoefficients ((uint32_t) firstBank.activeSections, firstBank.staged.data());
        if (dualOrder)
        {
            secondBank.blockFilters[c].copyStateFrom (secondBank.sampleFilters[c]);
            secondBank.blockFilters[c].setCoefficients ((uint32_t) secondBank.activeSections, secondBank.staged.data());
        }
    }
}

template <typename T>
void QMRBiquadS<T>::process (QMRAudioBuffer<T>& buffer, unsigned n)
{
    const unsigned channels = std::min (numChannels, buffer.numChannels);

    if (! modulating)
    {
        processSettled (buffer, channels, n);
        return;
    }

    frequencyEasing.processBlock (n);
    gainEasing.processBlock (n);
    qEasing.processBlock (n);
    const double* fb = frequencyEasing.block.data();
    const double* gb = gainEasing.block.data();
    const double* qb = qEasing.block.data();

    if (dualOrder)
        processModulatedOrders (buffer, channels, n, fb, gb, qb);
    else if (updateInterval > 0)
        processModulatedInterpolated (buffer, channels, n, fb, gb, qb);
    else
        processModulatedEverySample (buffer, channels, n, fb, gb, qb);

    // orderEasing is advanced only on the dual-order path. Counting it for a shelf or peaking
    // filter would keep modulation going forever after a change of order.
    const bool stillRamping = frequencyEasing.isRamping() || gainEasing.isRamping() || qEasing.isRamping()
        || (dualOrder && orderEasing.isRamping());
    if (! stillRamping)
        endModulation();
}

template <typename T>
void QMRBiquadS<T>::processSettled (QMRAudioBuffer<T>& buffer, unsigned channels, unsigned n)
{
    if (! dualOrder)
    {
        for (unsigned c = 0; c < channels; ++c)
            firstBank.blockFilters[c].process (buffer.channels[c], n);
        return;
    }

    // The first bank overwrites the buffer in place, so the second needs its own copy of the
    // input.
    secondInput.copyFrom (buffer, n, 0);
    for (unsigned c = 0; c < channels; ++c)
    {
        firstBank.blockFilters[c].process (buffer.channels[c], n);
        secondBank.blockFilters[c].process (secondInput.channels[c], n);
        for (unsigned i = 0; i < n; ++i)
        {
            const T s = secondInput.channels[c][i];
            buffer.channels[c][i] = s + (T) weight * (buffer.channels[c][i] - s);
        }
    }
}

// Both orders designed together and blended by the fractional order's weight.
template <typename T>
void QMRBiquadS<T>::processModulatedOrders (QMRAudioBuffer<T>& buffer, unsigned channels, unsigned n, const double* fb,
                                            const double* gb, const double* qb)
{
    secondInput.copyFrom (buffer, n, 0);
    orderEasing.processBlock (n);
    // orders and weights hold one block, so n must not exceed the block size given to the
    // constructor.
    for (unsigned i = 0; i < n; ++i)
        orders[i] = orderEasing.block[i] - 1.0;

    int32_t a = 0;
    for (unsigned i = 0; i < n; ++i)
    {
        // The counter starts at 0 in each block, so the first sample always gets a design. With
        // updateInterval 4 the next ones fall on samples 4, 8 and 12; with 0 or 1 every sample
        // gets one.
        if (a >= updateInterval || a == 0)
            designFractional (fb[i], gb[i], qb[i], orders[i]);
        weights[i] = weight;
        for (unsigned c = 0; c < channels; ++c)
        {
            auto& f1 = firstBank.sampleFilters[c];
            auto& f2 = secondBank.sampleFilters[c];
            f1.setCoefficients ((uint32_t) firstBank.activeSections, firstBank.staged.data());
            f2.setCoefficients ((uint32_t) secondBank.activeSections, secondBank.staged.data());
            double x1 = (double) buffer.channels[c][i];
            double x2 = (double) secondInput.channels[c][i];
            f1.processSample (&x1);
            f2.processSample (&x2);
            buffer.channels[c][i] = (T) x1;
            secondInput.channels[c][i] = (T) x2;
        }
        a = a < updateInterval ? a + 1 : 1;
    }
    // The blend uses the weight stored for each sample, because weight itself holds just the last
    // one by now.
    for (unsigned c = 0; c < channels; ++c)
        for (unsigned i = 0; i < n; ++i)
        {
            const T s = secondInput.channels[c][i];
            buffer.channels[c][i] = s + (T) weights[i] * (buffer.channels[c][i] - s);
        }
}

// A design every updateInterval + 1 samples, the coefficients interpolated in between.
template <typename T>
void QMRBiquadS<T>::processModulatedInterpolated (QMRAudioBuffer<T>& buffer, unsigned channels, unsigned n,
                                                  const double* fb, const double* gb, const double* qb)
{
    const int32_t N = updateInterval;
    int32_t i = 0;
    const uint32_t values = 5 * maxSections;
    for (unsigned k = 0; k < n; ++k)
    {
        if (i == 0)
        {
            // The old target has to be saved before designBank overwrites staged. This sample
            // still runs on the old design, and the new one is approached over the samples that
            // follow, so the sound trails the controls by one interval.
            std::copy (firstBank.staged.begin(), firstBank.staged.begin() + values, firstBank.previous.begin());
            std::copy (firstBank.staged.begin(), firstBank.staged.begin() + values, firstBank.interpolated.begin());
            firstBank.previousSections = firstBank.interpolatedSections = firstBank.activeSections;
            designBank (firstBank, fb[k], gb[k], qb[k], 0.0);
        }
        else
        {
            // With updateInterval 3 the steps are 0.25, 0.5 and 0.75, and the next pass through i
            // == 0 reaches the full design.
            const double t = (double) i / (double) (N + 1);
            for (uint32_t v = 0; v < values; ++v)
                firstBank.interpolated[v] = firstBank.previous[v] + t * (firstBank.staged[v] - firstBank.previous[v]);
            firstBank.interpolatedSections = std::max (firstBank.previousSections, firstBank.activeSections);
        }
        for (unsigned c = 0; c < channels; ++c)
        {
            auto& f1 = firstBank.sampleFilters[c];
            f1.setCoefficients ((uint32_t) firstBank.interpolatedSections, firstBank.interpolated.data());
            double x = (double) buffer.channels[c][k];
            f1.processSample (&x);
            buffer.channels[c][k] = (T) x;
        }
        i = i < N ? i + 1 : 0;
    }
}

template <typename T>
void QMRBiquadS<T>::processModulatedEverySample (QMRAudioBuffer<T>& buffer, unsigned channels, unsigned n,
                                                 const double* fb, const double* gb, const double* qb)
{
    for (unsigned k = 0; k < n; ++k)
    {
        // Order is passed as a constant 0 because this path serves only types that ignore it; a
        // changing value would clear the histories. Samples with unchanged controls cost only the
        // cache check.
        designBank (firstBank, fb[k], gb[k], qb[k], 0.0);
        for (unsigned c = 0; c < channels; ++c)
        {
            auto& f1 = firstBank.sampleFilters[c];
            f1.setCoefficients ((uint32_t) firstBank.activeSections, firstBank.staged.data());
            double x = (double) buffer.channels[c][k];
            f1.processSample (&x);
            buffer.channels[c][k] = (T) x;
        }
    }
}

// The header declares this instantiation extern, and the member definitions live here, so another
// sample type needs its own line in both places.
template class QMRBiquadS<double>;
