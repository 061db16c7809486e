/*
 * Evaluates a polynomial through neighbouring samples to read a signal between them. setKernel
 * sets type, offset and function together, as the offset says how many points lie before the
 * interval; interpolate then steps through the samples with that pair.
 */
#include "dsp/blocks/delays/QMRInterpolator.h"

#include <cmath>

template <typename T>
QMRInterpolator<T>::QMRInterpolator() = default;

template <typename T>
QMRInterpolator<T>::~QMRInterpolator() = default;

template <typename T>
void QMRInterpolator<T>::setKernel (int typeIn, uint32_t factorIn)
{
    factor = factorIn;
    // Cleared on each choice, so a caller that wants emphasis must set it afterwards.
    preEmphasis = false;
    if (typeIn == 2)
    {
        type = 2;
        offset = 2;
        kernel = factorIn == 2 ? &kernelB : &kernelA;
    }
    else
    {
        type = 4;
        offset = 3;
        kernel = &kernelD;
    }
}

template <typename T>
void QMRInterpolator<T>::interpolate (const T* samples, const T* positions, T* out, uint32_t n) const
{
    for (uint32_t i = 0; i < n; ++i)
    {
        // For i = 10, position 2.25 and offset 3 the fraction is 0.25 and the index 9, so the
        // result lies between samples 12 and 13.
        const T whole = std::trunc (positions[i]);
        const auto index = static_cast<int64_t> (whole) + static_cast<int64_t> (i) - offset;
        out[i] = kernel (positions[i] - whole, samples + index);
    }
}

template <typename T>
T QMRInterpolator<T>::kernelA (T x, const T* p)
{
    // The polynomial passes through the samples: x = 0 gives p[2], and at x = 1 the terms sum to
    // 24 (p[3] - p[2]), giving p[3].
    const T a1 = T (16) * (p[3] - p[1]) + T (2) * (p[0] - p[4]);
    const T a2 = T (16) * (p[3] + p[1]) - p[0] - T (30) * p[2] - p[4];
    const T a3 = T (66) * p[3] - T (70) * p[2] - T (33) * p[4] + T (39) * p[1] + T (7) * p[5] - T (9) * p[0];
    const T a4 = T (126) * p[2] - T (124) * p[3] + T (61) * p[4] - T (64) * p[1] - T (12) * p[5] + T (13) * p[0];
    const T a5 = T (50) * (p[3] - p[2]) + T (25) * (p[1] - p[4]) + T (5) * (p[5] - p[0]);
    return p[2] + (x / T (24)) * (a1 + x * (a2 + x * (a3 + x * (a4 + x * a5))));
}

template <typename T>
T QMRInterpolator<T>::kernelB (T x, const T* p)
{
    // Centred on the interval, z runs from -0.5 to 0.5. Sums of mirrored points feed the even
    // powers and differences the odd ones, so the kernel is symmetric in time. It does not pass
    // through the samples: at x = 0, p[2] weighs only about 0.48.
    const T z = x - T (0.5);
    const T e1 = p[2] + p[3], e2 = p[1] + p[4], e3 = p[0] + p[5];
    const T o1 = p[3] - p[2], o2 = p[4] - p[1], o3 = p[5] - p[0];
    const T q0 = T (0.40513396007145713) * e1 + T (0.09251794438424393) * e2 + T (0.0023480660357067) * e3;
    const T q1 = T (0.2834280633890669) * o1 + T (0.217032770240549) * o2 + T (0.01309294748731515) * o3;
    const T q2 = T (-0.19133768254035194) * e1 + T (0.16187844487943592) * e2 + T (0.02946017143111912) * e3;
    const T q3 = T (-0.16471626190554542) * o1 - T (0.00154547203542499) * o2 + T (0.03399271444851909) * o3;
    const T q4 = T (0.03845798729588149) * e1 - T (0.05712936104242644) * e2 + T (0.0186675092992107) * e3;
    const T q5 = T (0.04317950185225609) * o1 - T (0.01802814255926417) * o2 + T (0.00152170021558204) * o3;
    return ((((q5 * z + q4) * z + q3) * z + q2) * z + q1) * z + q0;
}

template class QMRInterpolator<double>;
