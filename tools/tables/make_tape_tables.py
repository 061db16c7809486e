#!/usr/bin/env python3
"""Generates the constant tables of the tube-and-tape stages.

Only some entries of these tables are known. Every table is filled by one
shape-preserving monotone cubic (piecewise cubic Hermite with Fritsch-Carlson
slopes) through all known entries, with these rules:

- Transfer tables (4097 entries, input x = -2 + i/1024): knots at x = -2, -1,
  0, 1, 2 with the value 0 at 0. On [-1, 0] and [0, 1] the cubic is the pure
  odd term y(+-1) * |x|^3 with the sign of the side, so the residue is 0 at 0
  with no linear or square term; the slope at x = +-1 is therefore 3 y(+-1).
  The end slopes at +-2 are the three-point Fritsch-Carlson end estimates.
- Response curves A and E (8192 entries in dB): knots at the known entries.
  Where the known minimum or maximum lies beyond every known entry, one more
  knot carrying that extreme is put a tenth of the way from the most extreme
  known entry towards its neighbour whose value lies nearer the extreme (the
  only neighbour at a table end), rounded to a whole index.
- Response curves B, C, D (from A) and F (from E): only their minimum and
  maximum are known. They take the shape of their template curve, with the
  values above 0 dB scaled by max/max(template) and those below by
  min/min(template), so that both extremes are met exactly.
- Level gain tables (55 entries in dB): knots at every 6th entry.

Usage: make_tape_tables.py <output .cpp>
"""

import math
import sys


def pchip_slopes(xs, ys, fixed=None):
    """Fritsch-Carlson slopes; fixed maps a knot index to a given slope."""
    n = len(xs)
    h = [xs[i + 1] - xs[i] for i in range(n - 1)]
    d = [(ys[i + 1] - ys[i]) / h[i] for i in range(n - 1)]
    m = [0.0] * n
    for i in range(1, n - 1):
        if d[i - 1] * d[i] <= 0.0:
            m[i] = 0.0
        else:
            w1 = 2.0 * h[i] + h[i - 1]
            w2 = h[i] + 2.0 * h[i - 1]
            m[i] = (w1 + w2) / (w1 / d[i - 1] + w2 / d[i])

    def end(h0, h1, d0, d1):
        if n == 2:
            return d0
        s = ((2.0 * h0 + h1) * d0 - h0 * d1) / (h0 + h1)
        if s * d0 <= 0.0:
            return 0.0
        if d0 * d1 <= 0.0 and abs(s) > abs(3.0 * d0):
            return 3.0 * d0
        return s

    m[0] = end(h[0], h[1] if n > 2 else 0.0, d[0], d[1] if n > 2 else 0.0)
    m[-1] = end(h[-1], h[-2] if n > 2 else 0.0, d[-1], d[-2] if n > 2 else 0.0)
    if fixed:
        for i, s in fixed.items():
            m[i] = s
    # Keep every interval monotone (alpha^2 + beta^2 <= 9) without touching
    # fixed slopes where the other end can give way.
    for i in range(n - 1):
        if d[i] == 0.0:
            if not (fixed and i in fixed):
                m[i] = 0.0
            if not (fixed and i + 1 in fixed):
                m[i + 1] = 0.0
            continue
        a = m[i] / d[i]
        b = m[i + 1] / d[i]
        if a * a + b * b > 9.0:
            t = 3.0 / math.sqrt(a * a + b * b)
            if not (fixed and i in fixed):
                m[i] = t * a * d[i]
            if not (fixed and i + 1 in fixed):
                m[i + 1] = t * b * d[i]
    return m


def hermite(xs, ys, ms, x):
    if x <= xs[0]:
        return ys[0]
    if x >= xs[-1]:
        return ys[-1]
    i = 0
    while xs[i + 1] < x:
        i += 1
    h = xs[i + 1] - xs[i]
    t = (x - xs[i]) / h
    t2 = t * t
    t3 = t2 * t
    return ((2 * t3 - 3 * t2 + 1) * ys[i] + (t3 - 2 * t2 + t) * h * ms[i]
            + (-2 * t3 + 3 * t2) * ys[i + 1] + (t3 - t2) * h * ms[i + 1])


def sample(knots, length, fixed=None):
    xs = [float(k) for k, _ in knots]
    ys = [float(v) for _, v in knots]
    ms = pchip_slopes(xs, ys, fixed)
    out = [hermite(xs, ys, ms, float(i)) for i in range(length)]
    for k, v in knots:  # known entries exactly
        out[k] = float(v)
    return out


def with_extremes(known, lo, hi):
    knots = sorted(known.items())
    keys = [k for k, _ in knots]
    vals = [v for _, v in knots]
    extra = {}
    for target, pick in ((hi, max), (lo, min)):
        best = pick(vals)
        if (target > best) if pick is max else (target < best):
            i = vals.index(best)
            neighbours = [j for j in (i - 1, i + 1) if 0 <= j < len(keys)]
            j = min(neighbours, key=lambda q: abs(vals[q] - target))
            pos = int(round(keys[i] + 0.1 * (keys[j] - keys[i])))
            extra[pos] = target
    merged = dict(known)
    merged.update(extra)
    return sorted(merged.items())


CURVE_LENGTH = 8192
CURVE_A = {0: -2.197, 8: 1.432, 43: 0.4262, 1365: -1.527, 2048: -2.752, 4096: -9.33, 8191: -58.91}
CURVE_E = {0: -8.37, 16: 1.232, 43: 3.847, 1365: -1.68, 2048: -3.686, 4096: -22.05, 8191: -89.14}
EXTREMES = {  # lowest, highest
    'A': (-59.39, 1.449), 'B': (-64.5, 2.336), 'C': (-66.3, 1.36),
    'D': (-66.57, 1.274), 'E': (-94.06, 3.934), 'F': (-95.61, 4.198),
}

TRANSFER = [  # values at x = -2, -1, 1, 2
    (0.791925, 0.114591, -0.118496, -0.782477),
    (0.962885, 0.184773, -0.149978, -0.908219),
    (0.802016, 0.107605, -0.11521, -0.833976),
    (0.874353, 0.159555, -0.152124, -0.865527),
]

LEVEL_GAIN = [  # set 1..3, tables A, B, C, entries k = 0, 6, ..., 54
    [[26, 24.1, 17.2, 14.4, 10.4, 7.12, 2.21, -2.43, -3.1, -3.097],
     [-10.3, -9.63, 0.119, 1.71, 4.92, 4.4, 9.17, 8.91, 7.39, 7.395],
     [14.2, 11, 5.45, -3.25, -25, 3.2, 1.34, 0.378, 0.0701, 0.07013]],
    [[24.3, 16.2, 15.8, 11.6, 4.68, 4.77, 2.2, 2.85, 0.895, 0.8946],
     [-31.3, -14.8, -20.1, -10.2, -1.85, -1.52, -3.54, -2.88, -0.581, -0.5813],
     [18.9, 13.5, 6.5, 9.53, 1.03, -0.162, 0.722, -0.0521, -0.501, -0.5012]],
    [[7.12, 3.55, 2.04, -1.75, -4.18, -8.37, -9.13, -3.67, 3.5, 3.274],
     [-5.1, 0.232, -1.17, 1.54, 0.649, 2.94, -0.787, -6.82, -4.83, -3.581],
     [22.5, 22.8, 18.5, 11.5, 1.27, 8.57, 12, -12.9, -1.56, 1.951]],
]


def response_curves():
    a = sample(with_extremes(CURVE_A, *EXTREMES['A']), CURVE_LENGTH)
    e = sample(with_extremes(CURVE_E, *EXTREMES['E']), CURVE_LENGTH)

    def scaled(template, name):
        lo, hi = EXTREMES[name]
        tlo, thi = min(template), max(template)
        out = [v * (hi / thi) if v > 0 else v * (lo / tlo) for v in template]
        out[template.index(thi)] = hi
        out[template.index(tlo)] = lo
        return out

    return [a, scaled(a, 'B'), scaled(a, 'C'), scaled(a, 'D'), e, scaled(e, 'F')]


def transfer_table(values):
    ym2, ym1, y1, y2 = values
    knots = [(0, ym2), (1024, ym1), (2048, 0.0), (3072, y1), (4096, y2)]
    per_entry = 1.0 / 1024.0
    # Slopes per entry: -ym1 * x^3 has -3 ym1 at x = -1, y1 * x^3 has 3 y1 at 1.
    fixed = {1: -3.0 * ym1 * per_entry, 2: 0.0, 3: 3.0 * y1 * per_entry}
    table = sample(knots, 4097, fixed)
    # The two inner intervals are the pure odd cubic.
    for i in range(1024, 3073):
        x = (i - 2048) / 1024.0
        table[i] = (-ym1 * x ** 3) if x < 0 else (y1 * x ** 3) if x > 0 else 0.0
    return table


def level_tables():
    out = []
    for s in LEVEL_GAIN:
        out.append([sample([(6 * k, v) for k, v in enumerate(t)], 55) for t in s])
    return out


def emit(name, values, f, indent='    '):
    f.write(indent + '{ // ' + name + '\n')
    for i in range(0, len(values), 4):
        f.write(indent + '    ' + ', '.join(repr(float(v)) for v in values[i:i + 4]) + ',\n')
    f.write(indent + '},\n')


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], 'w') as f:
        f.write('// Generated by tools/tables/make_tape_tables.py; do not edit.\n')
        f.write('#include "dsp/chain/tubetape/QMR0526Tables.h"\n\n')
        f.write('const double QMR0526Tables::responseCurves[numResponseCurves][responseCurveLength] = {\n')
        for name, c in zip('ABCDEF', response_curves()):
            emit('curve ' + name, c, f)
        f.write('};\n\n')
        f.write('const double QMR0526Tables::transferTables[numTransferTables][transferTableLength] = {\n')
        for i, t in enumerate(TRANSFER):
            emit('table %d' % (i + 1), transfer_table(t), f)
        f.write('};\n\n')
        f.write('const double QMR0526Tables::levelGainTables[numLevelGainSets][3][levelGainTableLength] = {\n')
        for i, s in enumerate(level_tables()):
            f.write('    {\n')
            for name, t in zip('ABC', s):
                emit('set %d %s' % (i + 1, name), t, f, '        ')
            f.write('    },\n')
        f.write('};\n')


if __name__ == '__main__':
    main()
