#pragma once

#include <cstdint>

// Reads a sampled signal at fractional positions with a polynomial kernel:
// type 4 the 8-point Lagrange polynomial (interval p3 .. p4), type 2 a
// 6-point fifth-order polynomial (interval p2 .. p3), in its variant for
// signals oversampled by 2 when the factor is 2.

// The 8-point Lagrange polynomial between p[3] and p[4] at fraction x. T is
// a floating type or any type with its arithmetic, built from a double.
template <typename T>
inline T lagrange8 (T x, const T* p)
{
    const T d1 = T (12)
        * (T (42) * p[1] - T (252) * p[2] - T (105) * p[3] + T (420) * p[4] - T (126) * p[5] + T (28) * p[6]
           - T (3) * p[7] - T (4) * p[0]);
    const T d2 = T (14)
        * (T (2) * p[0] - T (27) * p[1] + T (270) * p[2] - T (490) * p[3] + T (270) * p[4] - T (27) * p[5]
           + T (2) * p[6]);
    const T d3 = T (7)
        * (T (8) * p[0] - T (71) * p[1] + T (48) * p[2] + T (245) * p[3] - T (440) * p[4] + T (267) * p[5]
           - T (64) * p[6] + T (7) * p[7]);
    const T d4 = T (35) * (T (12) * p[1] - T (39) * p[2] + T (56) * p[3] - T (39) * p[4] + T (12) * p[5] - p[6] - p[0]);
    const T d5 = T (7)
        * (T (27) * p[2] - T (2) * p[1] - T (70) * p[3] + T (85) * p[4] - T (54) * p[5] + T (17) * p[6] - T (2) * p[7]
           - p[0]);
    const T d6 = T (7) * (p[0] - T (6) * p[1] + T (15) * p[2] - T (20) * p[3] + T (15) * p[4] - T (6) * p[5] + p[6]);
    const T d7 = T (7) * p[1] - T (21) * p[2] + T (35) * p[3] - T (35) * p[4] + T (21) * p[5] - T (7) * p[6] + p[7]
        - p[0];
    return p[3] + (x / T (5040)) * (d1 + x * (d2 + x * (d3 + x * (d4 + x * (d5 + x * (d6 + x * d7))))));
}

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
    // Inline, so that a caller's loop can run it without a call.
    static T kernelD (T x, const T* p) { return lagrange8 (x, p); }

    int32_t offset = 3;
    int32_t type = 4;
    KernelFunction kernel = &kernelD;
    uint32_t factor = 1;
    bool preEmphasis = false;
};

extern template class QMRInterpolator<double>;
