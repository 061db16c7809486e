/*
 * Computes a real transform of N points, forward or inverse, either in one library call or in
 * small steps that a caller can spread over time. beginForward or beginInverse only stores
 * pointers and picks the first phase. Repeated step() calls then do the work until one returns
 * true, while run() completes a pending transform at once. The stepped route splits the M complex
 * points into Q sub-transforms, joins them with twiddles and converts between complex and real
 * spectrum; the inverse takes these phases backwards. Both directions share the working arrays, so
 * one object holds one transform at a time.
 */
#include "dsp/blocks/equaliser/QMRSteppedRealFFT.h"

#include <algorithm>
#include <cmath>

// Notation: N points, M = N / 2 complex points z[n] = x[2n] + i x[2n + 1],
// M = S Q, W(j) = exp (-2 pi i j / N). A complex point n = Q m + r belongs
// to sub-transform r; a bin k = k1 + S k2.

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
}

// The stepped route needs half / subLen to be an exact power of two, since the joins wrap their
// table index with & (Q - 1).
QMRSteppedRealFFT::QMRSteppedRealFFT (uint32_t n, uint32_t maxSubLength)
    : length (std::max (4u, n)),
      half (length / 2),
      subLen (std::max (2u, maxSubLength)),
      subCount (1),
      chunk (1),
      numSteps (1)
{
    // Built for every length, because run() uses it even when the transform would otherwise go in
    // steps.
    direct = std::make_unique<vQMR_FFT::FFTData<0, double>> (length);
    // One sub-transform would cover everything: subCount and numSteps stay 1 and the tables below
    // stay unallocated, so the begin methods must choose the direct phase.
    if (half <= subLen)
    {
        subLen = half;
        return;
    }
    subCount = half / subLen;
    chunk = std::max (1u, subLen / 8);
    const uint32_t realIndices = half / 2 + 1;
    // One step per sub-transform, then the chunks of both other phases, rounded up. With length
    // 8192 and subLen 512: half is 4096, subCount 8, chunk 64 and realIndices 2049, giving 8 + 8 +
    // 33 = 49 steps.
    numSteps = subCount + (subLen + chunk - 1) / chunk + (realIndices + chunk - 1) / chunk;

    twRe = QMRArray<double> (half);
    twIm = QMRArray<double> (half);
    for (uint32_t j = 0; j < half; ++j)
    {
        const double a = twoPi * (double) j / (double) length;
        twRe[j] = std::cos (a);
        twIm[j] = -std::sin (a);
    }
    zRe = QMRArray<double> (half);
    zIm = QMRArray<double> (half);
    subRe = QMRArray<double> (subLen);
    subIm = QMRArray<double> (subLen);
    subOutRe = QMRArray<double> (subLen);
    subOutIm = QMRArray<double> (subLen);
    sub = std::make_unique<vQMR_FFT::FFTData<1, double>> (subLen);
    pointRe = QMRArray<double> (subCount);
    pointIm = QMRArray<double> (subCount);
    qRe = QMRArray<double> (subCount);
    qIm = QMRArray<double> (subCount);
    for (uint32_t j = 0; j < subCount; ++j)
    {
        const double a = twoPi * (double) j / (double) subCount;
        qRe[j] = std::cos (a);
        qIm[j] = -std::sin (a);
    }
}

// W(j) as c + i s. The table holds half a turn, and W(j + N / 2) = -W(j) gives the rest: for N =
// 16, j = 11 reads entry 3 and negates it.
void QMRSteppedRealFFT::twiddle (uint64_t j, double& c, double& s) const noexcept
{
    if (j >= length)
        j %= length;
    if (j < half)
    {
        c = twRe[j];
        s = twIm[j];
    }
    else
    {
        c = -twRe[j - half];
        s = -twIm[j - half];
    }
}

// Nothing is copied here. The steps read the input in the first phase only, but run() may read it
// again from the start, so it must stay unchanged until the transform is done.
void QMRSteppedRealFFT::beginForward (const double* in, double* re, double* im) noexcept
{
    forward = true;
    input = in;
    outRe = re;
    outIm = im;
    phase = subCount == 1 ? Phase::direct : Phase::subTransforms;
    index = 0;
}

// The spectrum must likewise stay in place until done; the output is complete only then, as its
// samples are written interleaved by the last phase.
void QMRSteppedRealFFT::beginInverse (const double* re, const double* im, double* out) noexcept
{
    forward = false;
    inRe = re;
    inIm = im;
    output = out;
    phase = subCount == 1 ? Phase::direct : Phase::finish;
    index = 0;
}

// Can be called midway through the steps: partial results are dropped and the whole transform is
// computed again from the stored pointers, overwriting any output already written.
void QMRSteppedRealFFT::run() noexcept
{
    if (phase == Phase::done)
        return;
    phase = Phase::direct;
    step();
}

// Returns true once the transform is complete, and on further calls. index counts sub-transforms,
// columns or bins according to the phase, so it returns to 0 at each change of phase.
bool QMRSteppedRealFFT::step() noexcept
{
    const uint32_t realIndices = half / 2 + 1;
    switch (phase)
    {
        case Phase::done: return true;

        case Phase::direct:
            if (forward)
                vQMR_FFT::forwardRealDouble (direct, input, outRe, outIm);
            else
                vQMR_FFT::inverseRealDouble (direct, inRe, inIm, output);
            phase = Phase::done;
            return true;

        case Phase::subTransforms:
            if (forward)
                subTransformForward (index);
            else
                subTransformInverse (index);
            if (++index < subCount)
                return false;
            index = 0;
            phase = forward ? Phase::join : Phase::done;
            return phase == Phase::done;

        case Phase::join:
        {
            const uint32_t end = std::min (subLen, index + chunk);
            if (forward)
                joinForward (index, end);
            else
                joinInverse (index, end);
            index = end;
            if (index < subLen)
                return false;
            index = 0;
            phase = forward ? Phase::finish : Phase::subTransforms;
            return false;
        }

        case Phase::finish:
        {
            // Clipped because the range rarely divides evenly: 2049 indices in chunks of 64 leave
            // a single one for the last step.
            const uint32_t end = std::min (realIndices, index + chunk);
            if (forward)
                realPostProcess (index, end);
            else
                realPreProcess (index, end);
            index = end;
            if (index < realIndices)
                return false;
            index = 0;
            phase = forward ? Phase::done : Phase::join;
            return phase == Phase::done;
        }
    }
    return true;
}

// A_r[k1] = sum over m of z[Q m + r] W_S^(k1 m), stored at r S + k1.
void QMRSteppedRealFFT::subTransformForward (uint32_t r) noexcept
{
    // Takes every Q-th complex point from r on. With Q = 8 and r = 3 these are points 3, 11, 19
    // and so on, that is the real samples 6 and 7, 22 and 23, 38 and 39.
    for (uint32_t m = 0; m < subLen; ++m)
    {
        const size_t n = (size_t) subCount * m + r;
        subRe[m] = input[2 * n];
        subIm[m] = input[2 * n + 1];
    }
    vQMR_FFT::forwardComplexDouble (sub, subRe.data(), subIm.data(), subOutRe.data(), subOutIm.data());
    std::copy (subOutRe.begin(), subOutRe.end(), zRe.data() + (size_t) r * subLen);
    std::copy (subOutIm.begin(), subOutIm.end(), zIm.data() + (size_t) r * subLen);
}

// z[Q m + r] = (1 / S) sum over k1 of T_r[k1] W_S^(-k1 m), T_r at r S + k1.
void QMRSteppedRealFFT::subTransformInverse (uint32_t r) noexcept
{
    std::copy (zRe.data() + (size_t) r * subLen, zRe.data() + (size_t) (r + 1) * subLen, subRe.begin());
    std::copy (zIm.data() + (size_t) r * subLen, zIm.data() + (size_t) (r + 1) * subLen, subIm.begin());
    vQMR_FFT::inverseComplexDouble (sub, subRe.data(), subIm.data(), subOutRe.data(), subOutIm.data());
    for (uint32_t m = 0; m < subLen; ++m)
    {
        const size_t n = (size_t) subCount * m + r;
        output[2 * n] = subOutRe[m];
        output[2 * n + 1] = subOutIm[m];
    }
}

// Z[k1 + S k2] = sum over r of W_Q^(k2 r) W_M^(k1 r) A_r[k1]. For each k1 the
// inputs and outputs occupy the same Q slots k1 + S j.
void QMRSteppedRealFFT::joinForward (uint32_t first, uint32_t end) noexcept
{
    const uint32_t Q = subCount, S = subLen;
    double* tRe = pointRe.data();
    double* tIm = pointIm.data();
    // Columns don't depend on each other, so a step may end after any k1.
    for (uint32_t k1 = first; k1 < end; ++k1)
    {
        for (uint32_t r = 0; r < Q; ++r)
        {
            double c, s;
            // W_M^(k1 r) equals W(2 k1 r), as the table is in units of N = 2M.
            twiddle (2ull * k1 * r, c, s);
            const double a = zRe[(size_t) r * S + k1], b = zIm[(size_t) r * S + k1];
            tRe[r] = a * c - b * s;
            // The column is gathered in full before any result is stored, since the results
            // overwrite the same slots.
            tIm[r] = a * s + b * c;
        }
        for (uint32_t k2 = 0; k2 < Q; ++k2)
        {
            double accRe = 0.0, accIm = 0.0;
            // j follows k2 r mod Q without multiplying: for Q = 8 and k2 = 3 it runs 0, 3, 6, 1,
            // 4, 7, 2, 5.
            for (uint32_t r = 0, j = 0; r < Q; ++r, j = (j + k2) & (Q - 1))
            {
                const double c = qRe[j], s = qIm[j];
                accRe += tRe[r] * c - tIm[r] * s;
                accIm += tRe[r] * s + tIm[r] * c;
            }
            zRe[(size_t) k2 * S + k1] = accRe;
            zIm[(size_t) k2 * S + k1] = accIm;
        }
    }
}

// T_r[k1] = (1 / Q) W_M^(-k1 r) sum over k2 of Z[k1 + S k2] W_Q^(-k2 r).
void QMRSteppedRealFFT::joinInverse (uint32_t first, uint32_t end) noexcept
{
    const uint32_t Q = subCount, S = subLen;
    // With the 1 / S of the sub-transforms this makes up the 1 / M of the full complex inverse.
    const double scale = 1.0 / (double) Q;
    double* tRe = pointRe.data();
    double* tIm = pointIm.data();
    for (uint32_t k1 = first; k1 < end; ++k1)
    {
        for (uint32_t k2 = 0; k2 < Q; ++k2)
        {
            tRe[k2] = zRe[(size_t) k2 * S + k1];
            tIm[k2] = zIm[(size_t) k2 * S + k1];
        }
        for (uint32_t r = 0; r < Q; ++r)
        {
            double accRe = 0.0, accIm = 0.0;
            for (uint32_t k2 = 0, j = 0; k2 < Q; ++k2, j = (j + r) & (Q - 1))
            {
                // times conj W_Q^(k2 r)
                const double c = qRe[j], s = qIm[j];
                accRe += tRe[k2] * c + tIm[k2] * s;
                accIm += tIm[k2] * c - tRe[k2] * s;
            }
            double c, s;
            // The twiddle comes after the sum here, conjugated, to undo the forward join, which
            // applies it before.
            twiddle (2ull * k1 * r, c, s);
            zRe[(size_t) r * S + k1] = scale * (accRe * c + accIm * s);
            zIm[(size_t) r * S + k1] = scale * (accIm * c - accRe * s);
        }
    }
}

// X[k] = E + W(k) O with E = (Z[k] + conj Z[M-k]) / 2 and
// O = -i (Z[k] - conj Z[M-k]) / 2; X[M-k] = conj (E - W(k) O).
void QMRSteppedRealFFT::realPostProcess (uint32_t first, uint32_t end) noexcept
{
    const uint32_t M = half;
    // Each k also yields bin M - k, so the range up to M / 2 covers all M bins. The z arrays are
    // only read, which lets the pairs be spread over several steps.
    for (uint32_t k = first; k < end; ++k)
    {
        if (k == 0)
        {
            // Bins 0 and M are both real, so they share slot 0: bin 0 in the real part, bin M in
            // the imaginary part.
            outRe[0] = zRe[0] + zIm[0];
            outIm[0] = zRe[0] - zIm[0];
            continue;
        }
        const double ar = zRe[k], ai = zIm[k];
        const double br = zRe[M - k], bi = -zIm[M - k];
        const double eRe = 0.5 * (ar + br), eIm = 0.5 * (ai + bi);
        // -i (a - b) / 2
        const double oRe = 0.5 * (ai - bi), oIm = -0.5 * (ar - br);
        const double c = twRe[k], s = twIm[k];
        const double wRe = oRe * c - oIm * s, wIm = oRe * s + oIm * c;
        outRe[k] = eRe + wRe;
        outIm[k] = eIm + wIm;
        // At k = M / 2 the bin is its own partner and is already written.
        if (k != M - k)
        {
            outRe[M - k] = eRe - wRe;
            outIm[M - k] = -(eIm - wIm);
        }
    }
}

// Z[k] = E + i O with E = (X[k] + conj X[M-k]) / 2 and
// O = conj W(k) (X[k] - conj X[M-k]) / 2; Z[M-k] = conj E + i conj O.
void QMRSteppedRealFFT::realPreProcess (uint32_t first, uint32_t end) noexcept
{
    const uint32_t M = half;
    for (uint32_t k = first; k < end; ++k)
    {
        if (k == 0)
        {
            // Undoes the packing of slot 0: z = 7 + 3i went forward to 10 and 4, and (10 + 4) / 2
            // = 7, (10 - 4) / 2 = 3 bring it back.
            const double x0 = inRe[0], xm = inIm[0];
            zRe[0] = 0.5 * (x0 + xm);
            zIm[0] = 0.5 * (x0 - xm);
            continue;
        }
        const double ar = inRe[k], ai = inIm[k];
        const double br = inRe[M - k], bi = -inIm[M - k];
        const double eRe = 0.5 * (ar + br), eIm = 0.5 * (ai + bi);
        const double dRe = 0.5 * (ar - br), dIm = 0.5 * (ai - bi);
        const double c = twRe[k], s = -twIm[k]; // conj W(k)
        const double oRe = dRe * c - dIm * s, oIm = dRe * s + dIm * c;
        // Adding i O puts -oIm in the real part and oRe in the imaginary part.
        zRe[k] = eRe - oIm;
        zIm[k] = eIm + oRe;
        if (k != M - k)
        {
            zRe[M - k] = eRe + oIm;
            zIm[M - k] = -eIm + oRe;
        }
    }
}
