#pragma once

#include <cstdint>

// Reads a sampled signal at fractional positions with a polynomial kernel:
// type 4 the 8-point Lagrange polynomial (interval p3 .. p4), type 2 a
// 6-point fifth-order polynomial (interval p2 .. p3), in its variant for
// signals oversampled by 2 when the factor is 2.
template <typename T>
class QMRInterpolator
{
public:
    using KernelFunction = T (*) (T x, const T* p);

    QMRInterpolator();
    virtual ~QMRInterpolator();

    // Chooses the kernel; types other than 2 take the 8-point kernel.
    void setKernel (int type, uint32_t factor);

    // out[i] = kernel (frac (positions[i]), samples + trunc (positions[i]) + i - offset):
    // position i is measured from sample i (positions are non-negative).
    void interpolate (const T* samples, const T* positions, T* out, uint32_t n) const;

    // One value between p[offset] and p[offset + 1] at fraction x, p the
    // first point of the kernel.
    T evaluate (T x, const T* p) const { return kernel (x, p); }

    static T kernelA (T x, const T* p);
    static T kernelB (T x, const T* p);
    static T kernelD (T x, const T* p);

    int32_t offset = 3;
    int32_t type = 4;
    KernelFunction kernel = &kernelD;
    uint32_t factor = 1;
    bool preEmphasis = false;
};

extern template class QMRInterpolator<double>;
