#!/usr/bin/python3
"""Builds the product's typefaces from Debian's DejaVu fonts (fonts-dejavu-core) with fontTools.

Outputs (byte-for-byte reproducible for the same inputs and fontTools version):
  resources/fonts/installed/textv.ttf   variable text family, axes wght 100-900, wdth 50-100, slnt -15-0
  resources/fonts/installed/text2v.ttf  second variable text family, axis wght 100-900
  resources/fonts/TKVSymbols.ttf        numbers and symbols: digits, Latin, unit and icon glyphs in U+E000..
  resources/fonts/TKVPluginSymbols.otf  product symbols (CFF), letters A-Z as emblems
  resources/fonts/TKVCustomEmbed.otf    bold text face (CFF)

Usage: tools/fonts/make_fonts.py [--dejavu DIR] [--out REPO_ROOT]
"""
import argparse
import math
import os

from fontTools import subset
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._f_v_a_r import Axis, NamedInstance
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphCoordinates
from fontTools.ttLib.tables.TupleVariation import TupleVariation

TIMESTAMP = 3_800_000_000  # fixed head.created / head.modified (seconds since 1904)

TEXT_UNICODES = (list(range(0x20, 0x7F)) + list(range(0xA0, 0x180)) + list(range(0x2000, 0x2070))
                 + list(range(0x20A0, 0x20C0)) + [0x2122, 0x2190, 0x2191, 0x2192, 0x2193, 0x2212, 0x2260,
                                                  0x2264, 0x2265, 0x221E, 0x00B5, 0x2713, 0x2714, 0x266D, 0x266F])

NOTICE = ("Derived from DejaVu fonts (Bitstream Vera Fonts copyright (c) 2003 Bitstream, Inc.; "
          "DejaVu changes are in the public domain). Renamed and modified as the Bitstream Vera licence requires.")


def load_subset(path, unicodes, keep_layout=True):
    font = TTFont(path, recalcTimestamp=False)
    opts = subset.Options()
    opts.hinting = False
    opts.layout_features = ["kern", "liga", "tnum"] if keep_layout else []
    opts.name_IDs = [0, 13, 14]
    opts.notdef_outline = True
    opts.glyph_names = True
    opts.drop_tables += ["FFTM", "DSIG", "GDEF", "GSUB", "MATH", "LTSH", "hdmx", "VDMX", "kern"]
    sub = subset.Subsetter(opts)
    sub.populate(unicodes=unicodes)
    sub.subset(font)
    return font


def decompose_all(font):
    glyf = font["glyf"]
    for name in font.getGlyphOrder():
        g = glyf[name]
        if g.isComposite():
            coords, ends, flags = g.getCoordinates(glyf)
            ng = Glyph()
            ng.coordinates = GlyphCoordinates(coords)
            ng.endPtsOfContours = list(ends)
            ng.flags = bytearray(f & 1 for f in flags)
            ng.numberOfContours = len(ends)
            ng.program = None
            from fontTools.ttLib.tables import ttProgram
            ng.program = ttProgram.Program()
            ng.program.fromBytecode(b"")
            ng.recalcBounds(glyf)
            glyf[name] = ng
    for name in font.getGlyphOrder():
        g = glyf[name]
        if g.numberOfContours > 0:
            g.program = __import__("fontTools.ttLib.tables.ttProgram", fromlist=["Program"]).Program()
            g.program.fromBytecode(b"")


def outward_offsets(coords, ends):
    """Per point unit-ish offset along the outline's outward normal (TrueType clockwise outers)."""
    out = [(0.0, 0.0)] * len(coords)
    start = 0
    for end in ends:
        pts = coords[start:end + 1]
        n = len(pts)
        for i in range(n):
            px, py = pts[i - 1]
            cx, cy = pts[i]
            nx_, ny_ = pts[(i + 1) % n]

            def normal(ax, ay, bx, by):
                dx, dy = bx - ax, by - ay
                length = math.hypot(dx, dy)
                if length == 0:
                    return (0.0, 0.0)
                return (-dy / length, dx / length)

            n1 = normal(px, py, cx, cy)
            n2 = normal(cx, cy, nx_, ny_)
            sx, sy = n1[0] + n2[0], n1[1] + n2[1]
            length = math.hypot(sx, sy)
            if length < 1e-6:
                out[start + i] = n1
                continue
            sx, sy = sx / length, sy / length
            d = max(0.35, sx * n1[0] + sy * n1[1])
            out[start + i] = (sx / d, sy / d)
        start = end + 1
    return out


def set_names(font, family, style="Regular"):
    name = font["name"]
    src = {rec.nameID: rec.toUnicode() for rec in name.names if rec.platformID == 3}
    name.names = []
    copyright_ = src.get(0, "") + " " + NOTICE
    entries = {0: copyright_, 1: family, 2: style, 3: family + " " + style, 4: family + " " + style,
               5: "Version 1.000", 6: (family + "-" + style).replace(" ", ""),
               13: src.get(13, "Bitstream Vera licence; DejaVu changes in the public domain"),
               14: src.get(14, "https://dejavu-fonts.github.io/License.html")}
    for nid, text in entries.items():
        name.setName(text, nid, 3, 1, 0x409)
        name.setName(text, nid, 1, 0, 0)


def make_variable(src_path, out_path, family, axes):
    """axes: dict of tag -> (min, default, max); wght, wdth and slnt are supported."""
    font = load_subset(src_path, TEXT_UNICODES)
    decompose_all(font)
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    set_names(font, family)
    name = font["name"]

    fvar = newTable("fvar")
    fvar.axes = []
    axis_names = {"wght": "Weight", "wdth": "Width", "slnt": "Slant"}
    for tag, (lo, de, hi) in axes.items():
        a = Axis()
        a.axisTag = tag
        a.minValue, a.defaultValue, a.maxValue = float(lo), float(de), float(hi)
        a.axisNameID = name.addName(axis_names[tag])
        a.flags = 0
        fvar.axes.append(a)
    fvar.instances = []
    inst = NamedInstance()
    inst.subfamilyNameID = 2
    inst.coordinates = {tag: float(v[1]) for tag, v in axes.items()}
    inst.postscriptNameID = 0xFFFF
    fvar.instances.append(inst)
    font["fvar"] = fvar

    heavy, light = 60.0, 40.0
    narrow = 0.45
    slant = math.tan(math.radians(15))
    variations = {}
    for gname in font.getGlyphOrder():
        g = glyf[gname]
        adv = hmtx[gname][0]
        if g.numberOfContours > 0:
            coords = list(g.coordinates)
            ends = list(g.endPtsOfContours)
        else:
            coords, ends = [], []
        offs = outward_offsets(coords, ends) if coords else []
        npts = len(coords)
        tuples = []
        if "wght" in axes:
            bold = [(round(o[0] * heavy + heavy), round(o[1] * heavy)) for o in offs]
            bold += [(0, 0), (round(2 * heavy), 0), (0, 0), (0, 0)]
            thin = [(round(-o[0] * light - light), round(-o[1] * light)) for o in offs]
            thin += [(0, 0), (round(-2 * light), 0), (0, 0), (0, 0)]
            tuples.append(TupleVariation({"wght": (0.0, 1.0, 1.0)}, bold))
            tuples.append(TupleVariation({"wght": (-1.0, -1.0, 0.0)}, thin))
        if "wdth" in axes:
            cond = [(round(-narrow * x), 0) for (x, y) in coords]
            cond += [(0, 0), (round(-narrow * adv), 0), (0, 0), (0, 0)]
            tuples.append(TupleVariation({"wdth": (-1.0, -1.0, 0.0)}, cond))
        if "slnt" in axes and npts:
            sl = [(round(y * slant), 0) for (x, y) in coords] + [(0, 0)] * 4
            tuples.append(TupleVariation({"slnt": (-1.0, -1.0, 0.0)}, sl))
        variations[gname] = tuples
    gvar = newTable("gvar")
    gvar.version = 1
    gvar.reserved = 0
    gvar.variations = variations
    font["gvar"] = gvar
    font["head"].created = font["head"].modified = TIMESTAMP
    font["OS/2"].usWeightClass = int(axes.get("wght", (0, 400, 0))[1])
    if "GSUB" in font:
        del font["GSUB"]
    font.save(out_path)


def glyph_from_recording(rec, pen_cls, glyphset=None, transform=(1, 0, 0, 1, 0, 0)):
    pen = pen_cls()
    rec.replay(TransformPen(pen, transform))
    return pen


# Simple shapes on a pen; cw means clockwise in y-up coordinates (TrueType outer contour).
def poly(pen, pts, cw=True):
    area = sum(pts[i][0] * pts[(i + 1) % len(pts)][1] - pts[(i + 1) % len(pts)][0] * pts[i][1] for i in range(len(pts)))
    if (area < 0) != cw:
        pts = list(reversed(pts))
    pen.moveTo(tuple(map(round, pts[0])))
    for p in pts[1:]:
        pen.lineTo(tuple(map(round, p)))
    pen.closePath()


def rect(pen, x0, y0, x1, y1, cw=True):
    poly(pen, [(x0, y0), (x0, y1), (x1, y1), (x1, y0)], cw)


def circle(pen, cx, cy, r, cw=True):
    n = 8
    step = 2 * math.pi / n * (-1 if cw else 1)
    k = r / math.cos(math.pi / n)
    pen.moveTo((round(cx + r), round(cy)))
    for i in range(n):
        a0 = step * i
        am = a0 + step / 2
        a1 = a0 + step
        pen.qCurveTo((round(cx + k * math.cos(am)), round(cy + k * math.sin(am))),
                     (round(cx + r * math.cos(a1)), round(cy + r * math.sin(a1))))
    pen.closePath()


def ring(pen, cx, cy, r, w, cw=True):
    circle(pen, cx, cy, r, cw)
    circle(pen, cx, cy, r - w, not cw)


def thick_line(pen, x0, y0, x1, y1, w, cw=True):
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy) or 1
    nx, ny = -dy / length * w / 2, dx / length * w / 2
    poly(pen, [(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], cw)


def polyline(pen, pts, w, cw=True):
    for a, b in zip(pts, pts[1:]):
        thick_line(pen, a[0], a[1], b[0], b[1], w, cw)
    for p in pts[1:-1]:
        circle(pen, p[0], p[1], w / 2, cw)


def arc_points(cx, cy, r, a0, a1, n=12):
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / n)), cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / n)))
            for i in range(n + 1)]


def icon_drawers(text_glyph):
    """Map code point -> function(pen, cw) drawing an icon in a 1400-unit box on the baseline."""
    s = 1400
    c = s / 2
    w = 150
    d = {}
    d[0xE104] = lambda p, cw: ([thick_line(p, c + 430 * math.cos(a), c + 430 * math.sin(a), c + 640 * math.cos(a),
                                           c + 640 * math.sin(a), 180, cw) for a in [i * math.pi / 4 for i in range(8)]],
                               ring(p, c, c, 480, 170, cw))
    d[0xE110] = lambda p, cw: (polyline(p, arc_points(c, c - 100, 450, 160, -30), w, cw),
                               poly(p, [(c - 620, c + 60), (c - 220, c + 120), (c - 520, c + 420)], cw))
    d[0xE111] = lambda p, cw: (polyline(p, arc_points(c, c - 100, 450, 20, 210), w, cw),
                               poly(p, [(c + 620, c + 60), (c + 220, c + 120), (c + 520, c + 420)], cw))
    d[0xE113] = lambda p, cw: polyline(p, [(c - 450, c - 220), (c, c + 230), (c + 450, c - 220)], w, cw)
    d[0xE114] = lambda p, cw: polyline(p, [(c - 450, c + 220), (c, c - 230), (c + 450, c + 220)], w, cw)
    d[0xE118] = lambda p, cw: ([rect(p, 100, y - 50, s - 100, y + 50, cw) for y in (300, 700, 1100)],
                               [circle(p, x, y, 130, cw) for x, y in ((450, 300), (950, 700), (600, 1100))])
    d[0xE11B] = lambda p, cw: (rect(p, 150, 150, c - 40, 1250, cw), rect(p, c + 40, 150, s - 150, 1250, cw))
    d[0xE11C] = lambda p, cw: (ring(p, c, c, 620, 110, cw), rect(p, 100, c - 50, s - 100, c + 50, cw),
                               rect(p, c - 50, 100, c + 50, s - 100, cw))
    d[0xE11D] = lambda p, cw: (ring(p, c - 230, c, 330, 120, cw), ring(p, c + 230, c, 330, 120, cw))
    d[0xE11E] = lambda p, cw: polyline(p, [(80, c), (420, c), (560, c + 450), (800, c - 450), (940, c), (s - 80, c)], 120, cw)
    d[0xE11F] = lambda p, cw: (polyline(p, arc_points(c, c, 500, 60, 330), w, cw),
                               poly(p, [(c + 250, c + 640), (c + 520, c + 250), (c + 110, c + 260)], cw))
    d[0xE120] = lambda p, cw: (ring(p, c, c, 640, 110, cw),
                               [circle(p, c + 380 * math.cos(math.radians(a)), c + 380 * math.sin(math.radians(a)), 90, cw)
                                for a in (0, 45, 90, 135, 180)])
    d[0xE207] = lambda p, cw: (rect(p, 100, 100, s - 100, s - 100, cw), rect(p, 210, 210, s - 210, s - 210, not cw),
                               text_glyph(p, "A", 0.55, 420, 380, cw))
    d[0xE208] = lambda p, cw: (rect(p, 100, 100, s - 100, s - 100, cw), rect(p, 210, 210, s - 210, s - 210, not cw),
                               text_glyph(p, "B", 0.55, 420, 380, cw))
    d[0xE238] = lambda p, cw: poly(p, [(450, 250), (450, 1150), (1050, c)], cw)
    d[0xE23A] = lambda p, cw: (rect(p, c - 75, 450, c + 75, 1250, cw), poly(p, [(c - 350, 600), (c + 350, 600), (c, 200)], cw),
                               rect(p, 150, 80, s - 150, 200, cw))
    d[0xE23B] = lambda p, cw: (rect(p, c - 80, 150, c + 80, s - 150, cw), rect(p, 150, c - 80, s - 150, c + 80, cw))
    d[0xE80A] = lambda p, cw: poly(p, [(1000, 200), (1000, 1200), (300, c)], cw)
    d[0xE80B] = lambda p, cw: poly(p, [(400, 200), (400, 1200), (1100, c)], cw)
    d[0xE80C] = lambda p, cw: polyline(p, [(900, 150), (400, c), (900, s - 150)], 170, cw)
    d[0xE80D] = lambda p, cw: polyline(p, [(500, 150), (1000, c), (500, s - 150)], 170, cw)
    d[0xE906] = lambda p, cw: (thick_line(p, 250, 250, s - 250, s - 250, 170, cw), thick_line(p, 250, s - 250, s - 250, 250, 170, cw))
    d[0xE907] = lambda p, cw: poly(p, [(c + 600 * math.cos(math.radians(90 + i * 36)) * (1 if i % 2 == 0 else 0.45),
                                        c + 600 * math.sin(math.radians(90 + i * 36)) * (1 if i % 2 == 0 else 0.45))
                                       for i in range(10)], cw)
    return d


UNITS = {0xE800: "dB/Oct", 0xE801: "kHz", 0xE802: "Hz", 0xE803: "dB", 0xE804: "%", 0xE805: "s", 0xE806: "ms",
         0xE808: "BPM", 0xE809: "x"}


def make_symbols(src_path, out_path):
    font = load_subset(src_path, TEXT_UNICODES + [0x2022, 0x2026, 0x2714, 0x266D, 0x266F])
    decompose_all(font)
    set_names(font, "TKV Symbols")
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    cmap = font.getBestCmap()
    gs = font.getGlyphSet()
    order = list(font.getGlyphOrder())

    def record(char):
        rec = DecomposingRecordingPen(gs)
        gs[cmap[ord(char)]].draw(rec)
        return rec, hmtx[cmap[ord(char)]][0]

    def text_glyph(pen, text, scale, x, y, cw=True):
        # Draws text outlines into pen (DejaVu contours are clockwise already).
        for ch in text:
            rec, adv = record(ch)
            rec.replay(TransformPen(pen, (scale, 0, 0, scale, x, y)))
            x += adv * scale
        return x

    new = {}
    # Unit glyphs: general, style 1 (small), style 2 (small, raised).
    for cp, text in UNITS.items():
        for base, scale, rise in ((cp, 0.62, 0), (cp - 0xE800 + 0xEB00, 0.5, 0), (cp - 0xE800 + 0xEC00, 0.5, 700)):
            if cp == 0xE808 or cp == 0xE809:
                if base != cp:
                    continue
            pen = TTGlyphPen(None)
            end = text_glyph(pen, text, scale, 60, rise)
            new[base] = (pen.glyph(), int(end + 60))
    for cp, draw in icon_drawers(text_glyph).items():
        pen = TTGlyphPen(None)
        draw(pen, True)
        new[cp] = (pen.glyph(), 1400)
    # Narrow digits for stylistic set 1.
    narrow = []
    for i, ch in enumerate("0123456789"):
        rec, adv = record(ch)
        pen = TTGlyphPen(None)
        rec.replay(TransformPen(pen, (0.78, 0, 0, 1, 0, 0)))
        gname = "digit%d.ss01" % i
        glyf[gname] = pen.glyph()
        hmtx[gname] = (int(adv * 0.78), 0)
        order.append(gname)
        narrow.append((cmap[ord(ch)], gname))
    for cp, (g, adv) in sorted(new.items()):
        gname = "uni%04X" % cp
        glyf[gname] = g
        hmtx[gname] = (adv, 0)
        order.append(gname)
    font.setGlyphOrder(order)
    glyf.glyphOrder = order
    for table in font["cmap"].tables:
        if table.isUnicode():
            for cp in new:
                table.cmap[cp] = "uni%04X" % cp
    for gname in order:
        glyf[gname].recalcBounds(glyf)
        if hasattr(glyf[gname], "xMin"):
            hmtx[gname] = (hmtx[gname][0], getattr(glyf[gname], "xMin", 0))
    font["maxp"].numGlyphs = len(order)
    fea = "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\nfeature ss01 {\n"
    fea += "".join("  sub %s by %s;\n" % (a, b) for a, b in narrow) + "} ss01;\n"
    fea += "feature tnum {\n" + "".join("  sub %s by %s;\n" % (b, a) for a, b in narrow) + "} tnum;\n"
    addOpenTypeFeaturesFromString(font, fea, tables=["GSUB"])
    font["head"].created = font["head"].modified = TIMESTAMP
    font["post"].formatType = 2.0
    font.save(out_path)


def cff_font(out_path, family, style, glyphs, cmap, upem, ascent, descent, weight, cap_height, x_height):
    """glyphs: ordered dict name -> (recording or draw function, advance)."""
    fb = FontBuilder(upem, isTTF=False)
    fb.font.recalcTimestamp = False
    order = list(glyphs.keys())
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    charstrings = {}
    metrics = {}
    for name, (draw, adv) in glyphs.items():
        pen = T2CharStringPen(adv, None)
        draw(pen)
        charstrings[name] = pen.getCharString()
        metrics[name] = (adv, 0)
    ps = (family + "-" + style).replace(" ", "")
    fb.setupCFF(ps, {"FullName": family + " " + style, "Weight": style}, charstrings, {})
    lsb = {name: cs.calcBounds(None)[0] if cs.calcBounds(None) else 0 for name, cs in charstrings.items()}
    fb.setupHorizontalMetrics({name: (metrics[name][0], int(lsb[name])) for name in order})
    fb.setupHorizontalHeader(ascent=ascent, descent=-descent)
    fb.setupNameTable({"familyName": family, "styleName": style, "copyright": NOTICE,
                       "licenseDescription": "Bitstream Vera licence; DejaVu changes in the public domain"})
    fb.setupOS2(sTypoAscender=ascent, sTypoDescender=-descent, usWinAscent=ascent, usWinDescent=descent,
                usWeightClass=weight, sCapHeight=cap_height, sxHeight=x_height, version=4)
    fb.setupPost()
    fb.setupHead(unitsPerEm=upem, created=TIMESTAMP, modified=TIMESTAMP)
    fb.font["head"].created = fb.font["head"].modified = TIMESTAMP
    fb.save(out_path)


def make_plugin_symbols(out_path):
    glyphs = {".notdef": (lambda p: rect(p, 50, 0, 450, 700, False), 500), "space": (lambda p: None, 500)}
    cmap = {0x20: "space"}
    designs = {
        "A": lambda p: (ring(p, 500, 500, 450, 90, False), circle(p, 500, 500, 140, False)),
        "D": lambda p: [circle(p, x, 500, 110, False) for x in (200, 500, 800)],
        "G": lambda p: (poly(p, [(500, 950), (60, 80), (940, 80)], False), poly(p, [(500, 800), (200, 200), (800, 200)], True),
                        rect(p, 450, 380, 550, 680, False), rect(p, 450, 250, 550, 330, False)),
    }
    for i in range(26):
        ch = chr(ord("A") + i)
        draw = designs.get(ch)
        if draw is None:
            sides = 3 + i % 6
            draw = (lambda n: lambda p: poly(p, [(500 + 430 * math.cos(2 * math.pi * k / n + math.pi / 2),
                                                  500 + 430 * math.sin(2 * math.pi * k / n + math.pi / 2)) for k in range(n)],
                                             False))(sides)
        glyphs[ch] = (draw, 1000)
        cmap[ord(ch)] = ch
    cff_font(out_path, "TKV Plugin Symbols", "Regular", glyphs, cmap, 1000, 950, 50, 400, 950, 500)


def make_bold_cff(src_path, out_path):
    font = load_subset(src_path, TEXT_UNICODES, keep_layout=False)
    gs = font.getGlyphSet()
    hmtx = font["hmtx"]
    cmap = font.getBestCmap()
    upem = font["head"].unitsPerEm
    glyphs = {}
    for name in font.getGlyphOrder():
        rec = DecomposingRecordingPen(gs)
        gs[name].draw(rec)
        glyphs[name] = ((lambda r: lambda p: r.replay(p))(rec), hmtx[name][0])
    glyf = font["glyf"]
    cap = glyf[cmap[ord("H")]].yMax
    xh = glyf[cmap[ord("x")]].yMax
    cff_font(out_path, "TKV Custom Embed", "Bold", glyphs, dict(cmap), upem, font["hhea"].ascent, -font["hhea"].descent, 700,
             cap, xh)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dejavu", default="/usr/share/fonts/truetype/dejavu")
    ap.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    a = ap.parse_args()
    res = os.path.join(a.out, "resources", "fonts")
    os.makedirs(os.path.join(res, "installed"), exist_ok=True)
    sans = os.path.join(a.dejavu, "DejaVuSans.ttf")
    bold = os.path.join(a.dejavu, "DejaVuSans-Bold.ttf")
    make_variable(sans, os.path.join(res, "installed", "textv.ttf"), "TKV Text",
                  {"wght": (100, 400, 900), "wdth": (50, 100, 100), "slnt": (-15, 0, 0)})
    make_variable(sans, os.path.join(res, "installed", "text2v.ttf"), "TKV Text Two", {"wght": (100, 400, 900)})
    make_symbols(sans, os.path.join(res, "TKVSymbols.ttf"))
    make_plugin_symbols(os.path.join(res, "TKVPluginSymbols.otf"))
    make_bold_cff(bold, os.path.join(res, "TKVCustomEmbed.otf"))


if __name__ == "__main__":
    main()
