/*
 * Holds the constant settings of six tape modes and reads their response curves. Small helpers
 * turn short argument lists into filter specs and table pointers, build() assembles them into one
 * array, and that array is filled during static initialisation and only read afterwards. forMode()
 * and all() hand out references into it, so callers copy nothing and own nothing. A frequency is
 * looked up through one shared interpolation, used directly for single values and as the tail of a
 * two-at-a-time SSE2 loop that must stay in step with it.
 */
#include "dsp/chain/tubetape/QMR0526TapeVoicing.h"
#include "dsp/vector/vQMR_constants.h"

#include "dsp/chain/tubetape/QMR0526Tables.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>

namespace
{
constexpr double rootHalf = vQMR_constants::rootHalf;

// Sets fields by name, so the result does not depend on the member order of QMRFilterSpec. Order 0
// and no inversion hold for each filter in the mode table; a filter that needs either cannot be
// made through these helpers.
QMRFilterSpec spec (double freq, double gainDb, double q, int type)
{
    QMRFilterSpec s;
    s.freq = freq;
    s.gainDb = gainDb;
    s.Q = q;
    s.order = 0.0;
    s.type = type;
    s.invert = false;
    return s;
}

QMRFilterSpec ls (double f, double g, double q)
{
    return spec (f, g, q, lowShelf);
}
QMRFilterSpec hs (double f, double g, double q)
{
    return spec (f, g, q, highShelf);
}
// Only the frequency is free here: gain is fixed at 0 dB and Q at rootHalf.
QMRFilterSpec ap (double f)
{
    return spec (f, 0.0, rootHalf, allPassFirstOrder);
}
// Only the level in dB is free here; 1000 Hz and rootHalf are fixed fillers for the fields a plain
// gain shares with the other types.
QMRFilterSpec g (double db)
{
    return spec (1000.0, db, rootHalf, gain);
}
QMRFilterSpec bp (double f, double gn, double q)
{
    return spec (f, gn, q, bandPass);
}

const double* curve (int i)
{
    return QMR0526Tables::responseCurves[i];
}
// Counts from 1, unlike curve(): table (1) is row 0 and table (4) is row 3, so 0 is not a valid
// argument. The pointer refers to the table itself and is not owned.
const double* table (int i)
{
    return QMR0526Tables::transferTables[i - 1];
}

// The values are positional and follow the member order of QMR0526TapeVoicing, so a member added
// or moved there must be matched in all six entries. Modes 4 and 5 reuse the transfer tables, wow
// speeds, signal filters and noise filters of modes 2 and 3, and are the only ones with nonzero
// modulation values. The voicingEq lists differ in length: three filters for modes 2 and 4, four
// for the rest, so readers must go by the vector's size.
std::array<QMR0526TapeVoicing, QMR0526TapeVoicing::numModes> build()
{
    return { {
        { { 0.6369693875312805, 0.5685331225395203 },
          0,
          0,
          0,
          curve (0),
          0.7831943651735348,
          24,
          -1.5,
          0.4021540284156799,
          18,
          4,
          table (1),
          { ls (45, 7.5, 0.5), hs (8000, 3.5, 0.5), ap (33.27501233294305), g (-1) },
          0.9764432907104492f,
          ls (1000, -29, 0.2),
          bp (32, 0, 2),
          { ls (220, 17, rootHalf), hs (8000, 4.5, 0.5), hs (28000, -12, rootHalf) } },
        { { 0.5480371713638306, 0.5512424111366272 },
          0,
          0,
          0,
          curve (1),
          0.7119369356555523,
          18,
          -1.5,
          -0.7606961727142334,
          13.5,
          4,
          table (2),
          { ls (65, 10, 0.5), hs (1000, 5, 0.5), ap (34.162378932673576), g (-4.5) },
          2.3164234161376953f,
          ls (1000, -36, 0.5),
          bp (75, 0, 1.8),
          { ls (330, 22, 0.43), hs (8000, 3, 0.5), hs (28000, -12, rootHalf) } },
        { { 0.6753215789794922, 0.5525211691856384 },
          0,
          0,
          0,
          curve (2),
          0.8190470757744523,
          26,
          6,
          0.470485746860504,
          21,
          4,
          table (3),
          { ls (90, 12.25, 0.3), ap (30.243422255254252), g (-1.75) },
          8.547008514404297f,
          ls (1000, -45, 0.7),
          bp (50, 0, 2),
          { ls (420, 19.5, 0.5), hs (19000, 5.5, 1.3), hs (34000, -18, 1) } },
        { { 0.6063904762268066, 0.5532865524291992 },
          0,
          0,
          0,
          curve (3),
          0.7618737360858509,
          23.5,
          6.5,
          -0.0746071487665176,
          16.25,
          4,
          table (4),
          { ls (54, 12, 1), hs (1250, 1, 1), ap (57.043559951405136), g (-1.75) },
          6.835269927978516f,
          ls (2400, -42.5, 0.9),
          bp (40, 0, 0.5),
          { ls (370, 18.25, 0.6), hs (19500, 8.25, 2), hs (30000, -13, 1) } },
        { { 0.6300283074378967, 0.5341442823410034 },
          0.4,
          0.15,
          0.1,
          curve (4),
          0.9860323008334572,
          26,
          9,
          -0.7955238819122314,
          21,
          2,
          table (3),
          { ls (90, 9.25, 0.3), ap (30.243422255254252), g (-1) },
          8.547008514404297f,
          ls (1000, -45, 0.7),
          bp (50, 0, 2),
          { ls (420, 19.5, 0.5), hs (19000, 5.5, 1.3), hs (13600, -12, 1) } },
        { { 0.5608705878257751, 0.4673679769039154 },
          0.6,
          0.3,
          0.15,
          curve (5),
          0.9441294903917672,
          26.5,
          9.5,
          -0.5754297971725464,
          16.25,
          2,
          table (4),
          { ls (54, 9, 1), hs (1250, 1, 1), ap (57.043559951405136), g (-1) },
          6.835269927978516f,
          ls (2400, -42.5, 0.9),
          bp (40, 0, 0.5),
          { ls (370, 18.25, 0.6), hs (19500, 8.25, 2), hs (12000, -13, 1) } },
    } };
}

// Built during static initialisation, so never on the audio thread.
const std::array<QMR0526TapeVoicing, QMR0526TapeVoicing::numModes> voicings = build();
} // namespace

const std::array<QMR0526TapeVoicing, QMR0526TapeVoicing::numModes>& QMR0526TapeVoicing::all() noexcept
{
    return voicings;
}

// The range test comes before the cast, so -1 and 6 both select entry 0 instead of indexing
// outside the array. The reference stays valid for the life of the program.
const QMR0526TapeVoicing& QMR0526TapeVoicing::forMode (int mode) noexcept
{
    return voicings[(mode >= 0 && mode < numModes) ? static_cast<size_t> (mode) : 0];
}

namespace
{
// Turns the frequency into a fractional table index and blends the two neighbours. At speed factor
// 1, 1000 Hz gives 1000 x 8192 / 48000 = 170.67, so entry 170 plus 0.67 of the step to entry 171;
// at speed factor 2 the index halves to 85.33.
inline double interpolatedResponse (const double* curve, double frequency, double speedFactor) noexcept
{
    constexpr double last = QMR0526Tables::responseCurveLength - 1;
    const double p = std::clamp (frequency * 8192.0 / (speedFactor * 48000.0), 0.0, last);
    const auto i = static_cast<uint32_t> (p);
    // At the last index there is no right-hand neighbour, so the entry is returned before curve[i
    // + 1] is read.
    if (i >= QMR0526Tables::responseCurveLength - 1)
        return curve[QMR0526Tables::responseCurveLength - 1];
    const double t = p - i;
    return curve[i] + t * (curve[i + 1] - curve[i]);
}
} // namespace

double QMR0526TapeVoicing::responseAt (double frequency, double speedFactor) const noexcept
{
    return interpolatedResponse (responseCurve, frequency, speedFactor);
}

// Must give the same numbers as responseAt() times mix times drive whichever path a frequency
// takes, since an odd n sends its last value through the scalar loop. With n = 5, the pairs 0-1
// and 2-3 go through SSE2 and index 4 through the tail.
void QMR0526TapeVoicing::scaledResponses (const double* frequencies, uint32_t n, double speedFactor, double mix,
                                          double drive, double* out) const noexcept
{
    uint32_t k = 0;
#if defined(__SSE2__)
    // Two at a time, in the scalar form's operations and order.
    constexpr int lastIndex = static_cast<int> (QMR0526Tables::responseCurveLength) - 1;
    const double* r = responseCurve;
    const __m128d scale = _mm_set1_pd (8192.0), divisor = _mm_set1_pd (speedFactor * 48000.0);
    const __m128d zero = _mm_setzero_pd(), last = _mm_set1_pd (lastIndex);
    const __m128d m = _mm_set1_pd (mix), d = _mm_set1_pd (drive);
    for (; k + 2 <= n; k += 2)
    {
        const __m128d q = _mm_div_pd (_mm_mul_pd (_mm_loadu_pd (frequencies + k), scale), divisor);
        const __m128d p = _mm_min_pd (last, _mm_max_pd (zero, q)); // clamp (q, 0, last)
        // Truncation equals floor here because p has been clamped to 0 or more, which keeps t
        // between 0 and 1.
        const __m128i i = _mm_cvttpd_epi32 (p);
        const __m128d t = _mm_sub_pd (p, _mm_cvtepi32_pd (i));
        // The shuffle brings the second index down to the lowest lane, the only one
        // _mm_cvtsi128_si32 reads.
        const int i0 = _mm_cvtsi128_si32 (i), i1 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (i, 1));
        const __m128d a = _mm_set_pd (r[i1], r[i0]);
        // The right-hand index is capped because both lanes are read before the end test; without
        // the cap a lane at the last entry would read one past the table.
        const __m128d b = _mm_set_pd (r[std::min (i1 + 1, lastIndex)], r[std::min (i0 + 1, lastIndex)]);
        const __m128d v = _mm_add_pd (a, _mm_mul_pd (t, _mm_sub_pd (b, a)));
        // At the last entry the table value itself.
        const __m128d atEnd = _mm_cmpge_pd (p, last);
        // Branch-free choice per lane: the mask takes a where p has reached the end and v
        // elsewhere, so one lane can be at the end while the other interpolates.
        const __m128d y = _mm_or_pd (_mm_and_pd (atEnd, a), _mm_andnot_pd (atEnd, v));
        // Mix first, then drive, as in the scalar loop: another grouping could round differently.
        _mm_storeu_pd (out + k, _mm_mul_pd (_mm_mul_pd (y, m), d));
    }
#endif
    // Takes the odd last value after the SSE2 loop, or all n values when SSE2 is not compiled in.
    for (; k < n; ++k)
        out[k] = interpolatedResponse (responseCurve, frequencies[k], speedFactor) * mix * drive;
}
