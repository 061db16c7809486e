/*
 * Supplies the constant data of nine tube modes and the table readers that go with it. The mode
 * data is written as one column per property, then dealt out to the modes once, on the first
 * request, and only read from then on. The readers are stateless: each maps its input to a
 * fractional index and interpolates linearly, but they differ in what happens beyond the ends,
 * where one extrapolates and the others hold the end value.
 */
#include "dsp/chain/tubetape/QMR0526TubeVoicing.h"
#include "dsp/vector/vQMR_constants.h"

#include "dsp/blocks/filters/QMRBiquadCoefficients.h"
#include "dsp/chain/tubetape/QMR0526TubeTables.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
using T = QMR0526TubeTables;

// The nine modes are index 0 to 8. Their table and curve pointers refer to QMR0526TubeTables and
// are not owned.
struct Data
{
    std::array<QMR0526TubeVoicing, 9> modes;

    Data()
    {
        using F = QMR0526TubeVoicing::Filter;
        const F m0pre[] = { { 46, 3, vQMR_constants::rootHalf, 0, lowShelf }, { 0, -1.6, 0, 0, gain } };
        const F m2pre[] = { { 3000, 5.5, 0.6, 0, highShelf },
                            { 58, -5.5, 1.4, 0, lowShelf },
                            { 0, -1.25, 0, 0, gain } };
        // Copies the filters into the fixed arrays of the voicing and records how many are in use.
        // There is no bounds check: np may be at most 4 and npost at most 3. A null list is fine
        // with a count of 0, as the loop then never reads it.
        auto set = [] (QMR0526TubeVoicing& v, const F* pre, int np, const F* post, int npost) {
            v.numPre = np;
            v.numPost = npost;
            for (int i = 0; i < np; ++i)
                v.pre[i] = pre[i];
            for (int i = 0; i < npost; ++i)
                v.post[i] = post[i];
        };
        auto& m = modes;
        set (m[0], m0pre, 2, nullptr, 0);
        const F m1pre[] = { { 125, -12, 0.5, 0, lowShelf }, { 0, -3, 0, 0, gain } };
        // The +12 dB shelf mirrors the -12 dB one ahead of the shaper; the -3 dB gain and the 500
        // Hz cut have no counterpart.
        const F m1post[] = { { 125, 12, 0.5, 0, lowShelf }, { 500, -6, 0.25, 0, peaking } };
        set (m[1], m1pre, 2, m1post, 2);
        set (m[2], m2pre, 3, nullptr, 0);
        const F m3pre[] = { { 900, -6.5, 0.15, 0, peaking },
                            { 400, 3.5, 0.65, 0, peaking },
                            { 100, -6, 0.5, 0, lowShelf } };
        // Same frequencies and Q as m3pre with each gain negated, so the colouring ahead of the
        // shaper is taken back after it. Change both lists together; m4pre and m4post form the
        // same kind of pair.
        const F m3post[] = { { 900, 6.5, 0.15, 0, peaking },
                             { 400, -3.5, 0.65, 0, peaking },
                             { 100, 6, 0.5, 0, lowShelf } };
        set (m[3], m3pre, 3, m3post, 3);
        const F m4pre[] = { { 900, -6.5, 0.15, 0, peaking },
                            { 400, 3.5, 0.65, 0, peaking },
                            { 68, 2.5, 2, 0, lowShelf } };
        const F m4post[] = { { 900, 6.5, 0.15, 0, peaking },
                             { 400, -3.5, 0.65, 0, peaking },
                             { 68, -2.5, 2, 0, lowShelf } };
        set (m[4], m4pre, 3, m4post, 3);
        set (m[5], m4pre, 3, m4post, 3);
        set (m[6], m2pre, 3, nullptr, 0);
        set (m[7], m2pre, 3, nullptr, 0);
        set (m[8], m0pre, 2, nullptr, 0);

        const double dcF[] = { 3, 3, 2.7, 10, 21, 21, 2.7, 2.7, 3 };
        const double dcO[] = { 1, 1, 1, 2, 4, 4, 1, 1, 1 };
        // Linear factors: 0.7079 is -3 dB and 0.1778 is -15 dB.
        const double trims[] = {
            1, 1, 1, 0.707945784384138, 0.707945784384138, 0.707945784384138, 0.17782794100389232, 0.17782794100389232,
            1
        };
        // For modes 1, 2 and 3 the low value lies above the high one, so the pair is a start and
        // an end, not a sorted range.
        const double lows[] = { -1, 1, 1, 0, 0, 0, 0, -1, 0 };
        const double highs[] = { 1, -1, -1, -1, 1, 1, 1, 1, 1 };
        const auto* tt = T::transferTables;
        const double* t1[] = { tt[T::table1a], tt[T::table1b], tt[T::table1b], tt[T::table1c], tt[T::table1c],
                               tt[T::table1c], tt[T::table1d], tt[T::table1e], tt[T::table1a] };
        // Mode 6 has no second table, so table2 must be tested for null before it is read.
        const double* t2[] = { tt[T::table2a], tt[T::table2b], tt[T::table2b], tt[T::table2c], tt[T::table2c],
                               tt[T::table2c], nullptr,        tt[T::table2e], tt[T::table2a] };
        const auto* rcs = T::responseCurves;
        // Mode 8 has no response curve; its null pointer must not reach readCurve().
        const double* rc[] = { rcs[0], rcs[0], rcs[1], rcs[2], rcs[2], rcs[2], rcs[3], rcs[3], nullptr };
        const double rs[] = { -0.4697152972221375, -2.9853696823120117, -2.951075315475464,
                              0.5372600555419922,  0.6429663300514221,  0.7422493100166321,
                              1.0299910306930542,  0.178808718919754,   0 };
        const double ms[] = {
            1.0026863033213806, 0.9907984749713605, 0.9907984749713605, 1.19, 1.19, 1.19, 1.19, 0.99, 1
        };
        const double ks[] = { 12.96898947580245, 21.671114414579375, 21.671114414579375,
                              6.492264457891471, 6.08635347151709,   7.1095262350592785,
                              21.4503,           18.740000000000002, 0 };
        // Each column above needs exactly one entry per mode, in mode order; a short one would be
        // read past its end here.
        for (int i = 0; i < 9; ++i)
        {
            m[i].dcFrequency = dcF[i];
            m[i].dcOrder = dcO[i];
            m[i].trim = trims[i];
            m[i].biasLow = lows[i];
            m[i].biasHigh = highs[i];
            m[i].table1 = t1[i];
            m[i].table2 = t2[i];
            m[i].response = rc[i];
            m[i].r = rs[i];
            m[i].m = ms[i];
            m[i].k = ks[i];
            m[i].flatterLevel = i == 6 || i == 7;
        }
    }
};

// Built on the first call, and the language guarantees that concurrent first calls build it once.
// Later calls only return the reference.
const Data& data()
{
    static const Data d;
    return d;
}
} // namespace

const QMR0526TubeVoicing& QMR0526TubeVoicing::forMode (int mode) noexcept
{
    return data().modes[static_cast<size_t> (mode >= 0 && mode <= 8 ? mode : 0)];
}

// An input of 0 lands on index 4095, the middle of the table. Only the index is clamped, not p, so
// outside -4 .. 4 the line through the two end entries is continued: v = 5 gives p = 9213.75,
// index 8189 and a fraction of 1024.75.
double QMR0526TubeVoicing::readTable (const double* table, double v) noexcept
{
    const double p = (v + 4.0) * 8190.0 / 8.0;
    // A non-finite p would make the integer cast undefined, so index 0 stands in; p itself still
    // enters the result, which stays non-finite.
    const double clamped = std::isfinite (p) ? std::clamp (p, 0.0, 8189.0) : 0.0;
    const auto k = static_cast<int64_t> (std::floor (clamped));
    const int64_t i = std::min<int64_t> (k, tableLength - 2);
    return table[i] + (p - static_cast<double> (i)) * (table[i + 1] - table[i]);
}

double QMR0526TubeVoicing::readCurve (const double* curve, double f) noexcept
{
    const double p = std::clamp (f * 8192.0 / 48000.0, 0.0, static_cast<double> (curveLength - 1));
    // Stopping one entry short keeps curve[i + 1] inside the table; at the top end p - i becomes 1
    // and yields the last entry exactly.
    const auto i = std::min<uint32_t> (static_cast<uint32_t> (p), curveLength - 2);
    return curve[i] + (p - i) * (curve[i + 1] - curve[i]);
}

const double* QMR0526TubeVoicing::twoBandCurve() noexcept
{
    return T::twoBandCurve;
}

// The table covers x from -4, where p is 0, to about 0.641, where p reaches 4751; x = 0 reads
// index 4095. Beyond either end the output is held flat.
double QMR0526TubeVoicing::readTwoBand (double x) noexcept
{
    const double* t = T::twoBandCurve;
    const double p = 3071.25 + 1023.75 * (x + 1.0);
    // Written as a negated test so that NaN also takes this branch and never reaches the cast.
    if (! (p > 0.0))
        return t[0];
    if (p >= twoBandLength - 1)
        return t[twoBandLength - 1];
    const auto i = static_cast<uint32_t> (p);
    return t[i] + (p - i) * (t[i + 1] - t[i]);
}

// Modes outside 0 .. 8, negative ones included, give 1 and 1, unlike forMode(), which falls back
// to mode 0.
void QMR0526TubeVoicing::compensationPair (int mode, double& a, double& b) noexcept
{
    static constexpr double as[] = { 0.9875817894935608, 0.9900097846984863, 0.99198979139328,
                                     0.8670439124107361, 0.8750198483467102, 0.8676455020904541,
                                     0.8440119624137878, 0.8949896693229675, 0.9479315280914307 };
    static constexpr double bs[] = { 0.9674495458602905, 0.9454395771026611, 0.9570470452308655,
                                     0.7472482919692993, 0.7983489632606506, 0.7192255854606628,
                                     0.8343217968940735, 0.8907718062400818, 0.8500514626502991 };
    if (mode < 0 || mode > 8)
    {
        a = b = 1.0;
        return;
    }
    a = as[mode];
    b = bs[mode];
}
