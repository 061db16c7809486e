/*
 * Lays out styled UTF-8 text as a paragraph, paints it and answers questions about positions in
 * it. The first layout() shapes the text into runs and groups their glyphs into clusters, kept in
 * logical order. Each layout() then cuts the cluster list into lines, puts the pieces of each line
 * in visual order and aligns the lines. Painting and queries read those lines and so need a
 * layout() first. Shaping works in byte offsets and the public queries in code points, with
 * fCpBytes translating between them.
 */
#include "platform/skia/textlayout/Paragraph.h"
#include "platform/skia/SkTextBlobBuilder.h"
#include "platform/skia/SkUTF.h"

#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace skia::textlayout
{
namespace
{
// Marks an absent index: no break found yet, or a piece that stands for no clusters.
constexpr size_t kNone = size_t (-1);

// A carriage return is not a break but counts as a space, so "\r\n" is a trailing space followed
// by one break.
bool isHardBreak (SkUnichar c)
{
    return c == '\n' || c == 0x2029;
}
bool isSpace (SkUnichar c)
{
    return c == ' ' || c == '\t' || c == '\r' || u_isUWhiteSpace (UChar32 (c));
}

// Pads short names with spaces and cuts long ones at four characters. The test of s[i] stops the
// loop at the terminator.
SkFourByteTag tagOf (const SkString& name)
{
    const char* s = name.c_str();
    char t[4] = { ' ', ' ', ' ', ' ' };
    for (int i = 0; i < 4 && s[i]; ++i)
        t[i] = s[i];
    return SkSetFourByteTag (t[0], t[1], t[2], t[3]);
}
} // namespace

Paragraph::Paragraph (ParagraphStyle style, sk_sp<FontCollection> fc, std::string text, std::vector<Block> blocks)
    : fStyle (std::move (style)),
      fCollection (std::move (fc)),
      fText (std::move (text)),
      fBlocks (std::move (blocks))
{
    // Holds the byte offset of each code point plus the end of the text. A text of a one-byte and
    // a two-byte character gives 0, 1, 3.
    SkUTF::UTF8ToCodePoints (fText.data(), fText.size(), &fCpBytes);
    // The queries use fCpBytes.size() - 1 as the number of code points, which would wrap round on
    // an empty vector.
    if (fCpBytes.empty())
        fCpBytes.push_back (0);
}

// Gives the first code point that starts at or after the byte. With offsets 0, 1, 3, byte 1 gives
// 1, and byte 2, inside a character, gives 2.
size_t Paragraph::cpOfByte (size_t byte) const
{
    auto it = std::lower_bound (fCpBytes.begin(), fCpBytes.end(), byte);
    return size_t (it - fCpBytes.begin());
}

// Shared by shaping and by the metrics of an empty paragraph, so both measure with the same
// settings.
SkFont Paragraph::fontFor (const TextStyle& s, const sk_sp<SkTypeface>& tf) const
{
    SkFont f (tf, s.getFontSize());
    f.setEdging (SkFont::Edging::kAntiAlias);
    f.setSubpixel (true);
    f.setHinting (SkFontHinting::kNone);
    return f;
}

// What shaping knows of each code point: its style block, bidi level, script and typeface, and
// the byte offsets where a soft line break may fall.
struct Paragraph::CodePoints
{
    std::vector<SkUnichar> cps;
    std::vector<size_t> offs; // byte offset of each code point, plus the end
    std::vector<size_t> block;
    // Even levels run left to right, odd ones right to left.
    std::vector<uint8_t> level;
    std::vector<SkFourByteTag> script;
    std::vector<std::vector<sk_sp<SkTypeface>>> blockFaces; // these and keep own what face points to
    std::vector<sk_sp<SkTypeface>> keep;
    // Compared by address to find where a run ends.
    std::vector<SkTypeface*> face;
    std::set<size_t> softBreaks;
};

// Does the work that does not depend on the width. The order of the steps matters: the typeface
// search reads the style blocks, and the run cutter reads the results of all the steps before it.
void Paragraph::shapeText()
{
    fRuns.clear();
    fClusters.clear();
    // Set before the early return, so an empty text is not processed again on each layout.
    fShaped = true;
    CodePoints t;
    t.cps = SkUTF::UTF8ToCodePoints (fText.data(), fText.size(), &t.offs);
    if (t.cps.empty())
        return;

    // Per code point: style block, bidi level, script, typeface.
    findStyleBlocks (t);
    findBidiLevels (t);
    findScripts (t);
    findTypefaces (t);
    findSoftBreaks (t);

    // Runs of equal attributes; every hard break is a run of its own.
    shapeRuns (t);

    measureIntrinsicWidths();
    // Ellipsis runs are appended behind this count, and breakLines() cuts back to it.
    fShapedRuns = fRuns.size();
}

// Walks text and blocks together, which needs the blocks sorted by their end, a byte offset. With
// blocks ending at 3 and 7, byte 2 falls in block 0 and byte 3 in block 1. Text past the last end
// stays in the last block. A non-empty text needs at least one block, since later steps index
// fBlocks with these values.
void Paragraph::findStyleBlocks (CodePoints& t) const
{
    const size_t n = t.cps.size();
    const std::vector<size_t>& offs = t.offs;
    std::vector<size_t>& block = t.block;
    block.assign (n, 0);
    size_t b = 0;
    for (size_t i = 0; i < n; ++i)
    {
        while (b + 1 < fBlocks.size() && offs[i] >= fBlocks[b].end)
            ++b;
        block[i] = b;
    }
}

void Paragraph::findBidiLevels (CodePoints& t) const
{
    const char* utf8 = fText.data();
    const size_t bytes = fText.size();
    const size_t n = t.cps.size();
    const std::vector<size_t>& offs = t.offs;
    std::vector<uint8_t>& level = t.level;
    level.assign (n, 0);
    const uint8_t paraLevel = 0; // paragraphs run left to right
    if (auto bidi = SkShaper::MakeBiDiRunIterator (utf8, bytes, paraLevel))
    {
        size_t i = 0;
        do
        {
            // The iterator has no current run until consume() is called, hence the do loop. The
            // index i carries on from run to run, so the text is walked once.
            bidi->consume();
            size_t end = bidi->endOfCurrentRun();
            for (; i < n && offs[i] < end; ++i)
                level[i] = bidi->currentLevel();
        } while (! bidi->atEnd());
    }
    else
        std::fill (level.begin(), level.end(), paraLevel);
}

void Paragraph::findScripts (CodePoints& t) const
{
    const char* utf8 = fText.data();
    const size_t bytes = fText.size();
    const size_t n = t.cps.size();
    const std::vector<size_t>& offs = t.offs;
    std::vector<SkFourByteTag>& script = t.script;
    script.assign (n, 0);
    // Zyyy is the ISO 15924 code for characters common to several scripts.
    auto sc = SkShaper::MakeScriptRunIterator (utf8, bytes, SkSetFourByteTag ('Z', 'y', 'y', 'y'));
    size_t i = 0;
    do
    {
        sc->consume();
        size_t end = sc->endOfCurrentRun();
        for (; i < n && offs[i] < end; ++i)
            script[i] = sc->currentScript();
    } while (! sc->atEnd());
}

// Picks a typeface for each code point: first the block's own candidates in order, then character
// fallback, then the first candidate even though it lacks the glyph. Each entry ends up non-null,
// as shapeRun() needs.
void Paragraph::findTypefaces (CodePoints& t) const
{
    const size_t n = t.cps.size();
    const std::vector<SkUnichar>& cps = t.cps;
    const std::vector<size_t>& block = t.block;
    std::vector<std::vector<sk_sp<SkTypeface>>>& blockFaces = t.blockFaces;
    blockFaces.assign (fBlocks.size(), {});
    for (size_t b = 0; b < fBlocks.size(); ++b)
    {
        const TextStyle& st = fBlocks[b].style;
        // A typeface set on the style goes ahead of its families, so it wins for each character it
        // has.
        if (st.getTypeface())
            blockFaces[b].push_back (st.getTypeface());
        for (auto& tf : fCollection->findTypefaces (st.getFontFamilies(), st.getFontStyle()))
            blockFaces[b].push_back (tf);
    }
    std::vector<SkTypeface*>& face = t.face;
    face.assign (n, nullptr);
    std::vector<sk_sp<SkTypeface>>& keep = t.keep;
    for (size_t i = 0; i < n; ++i)
    {
        const auto& list = blockFaces[block[i]];
        SkUnichar c = cps[i];
        // Controls, combining marks and invisible characters follow the code point before them.
        // Choosing a face for them separately could put an accent in another run than its base
        // letter, and the shaper could not join the two.
        bool inherit = c < 0x20 || isHardBreak (c) || u_charType (UChar32 (c)) == U_NON_SPACING_MARK
            || u_hasBinaryProperty (UChar32 (c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
        // Only within one block: a new block may have other candidates, so its first character is
        // looked up afresh.
        if (inherit && i > 0 && block[i - 1] == block[i])
        {
            face[i] = face[i - 1];
            continue;
        }
        // Glyph 0 means that the face lacks the character, so the first face with a real glyph
        // wins.
        for (auto& tf : list)
            if (tf->unicharToGlyph (c))
            {
                face[i] = tf.get();
                break;
            }
        if (! face[i] && ! inherit)
        {
            const TextStyle& st = fBlocks[block[i]].style;
            if (sk_sp<SkTypeface> fb = fCollection->defaultFallback (c, st.getFontStyle(), st.getLocale()))
            {
                // face holds a bare pointer, so a reference must be kept until shaping is done.
                keep.push_back (fb);
                face[i] = fb.get();
            }
        }
        // The default typeface lives in a static, so its pointer outlasts the temporary returned
        // here.
        if (! face[i])
            face[i] = list.empty() ? SkTypeface::MakeDefault().get() : list[0].get();
    }
}

// Collects the byte offsets where ICU allows a line to break. If ICU fails the set stays empty,
// and breakLines() can still split between clusters.
void Paragraph::findSoftBreaks (CodePoints& t) const
{
    const char* utf8 = fText.data();
    const size_t bytes = fText.size();
    std::set<size_t>& softBreaks = t.softBreaks;
    std::vector<size_t> map;
    std::u16string u16 = SkUTF::ToUTF16 (utf8, bytes, &map);
    UErrorCode err = U_ZERO_ERROR;
    UBreakIterator* bi = ubrk_open (UBRK_LINE, "", reinterpret_cast<const UChar*> (u16.data()), int32_t (u16.size()),
                                    &err);
    if (U_SUCCESS (err) && bi)
    {
        // ICU counts in UTF-16 units and map turns them into bytes. The boundary at the end of the
        // text is a valid index, because map has one entry more than there are units.
        for (int32_t p = ubrk_first (bi); p != UBRK_DONE; p = ubrk_next (bi))
            softBreaks.insert (map[size_t (p)]);
        ubrk_close (bi);
    }
}

// Extends each run while block, level, script and face stay equal. A text "ab\ncd" in one style
// gives the runs [0, 2), [2, 3) and [3, 5); the break stands alone because neither loop condition
// lets it join a neighbour.
void Paragraph::shapeRuns (const CodePoints& t)
{
    const size_t n = t.cps.size();
    const std::vector<SkUnichar>& cps = t.cps;
    const std::vector<size_t>& block = t.block;
    const std::vector<uint8_t>& level = t.level;
    const std::vector<SkFourByteTag>& script = t.script;
    const std::vector<SkTypeface*>& face = t.face;
    size_t i = 0;
    while (i < n)
    {
        size_t j = i + 1;
        if (! isHardBreak (cps[i]))
            while (j < n && ! isHardBreak (cps[j]) && block[j] == block[i] && level[j] == level[i]
                   && script[j] == script[i] && face[j] == face[i])
                ++j;
        Run run = shapeRun (t, i, j);
        // Must come before the push_back: addClusters() takes fRuns.size() as the index that this
        // run is about to get.
        addClusters (t, run, t.offs[i], t.offs[j]);
        fRuns.push_back (std::move (run));
        i = j;
    }
}

// Shapes the code points [i, j). The attributes of the first one stand for all of them. When j is
// the text length, the extra last entry of offs supplies the end byte.
Paragraph::Run Paragraph::shapeRun (const CodePoints& t, size_t i, size_t j) const
{
    const char* utf8 = fText.data();
    const size_t bytes = fText.size();
    const std::vector<SkUnichar>& cps = t.cps;
    const std::vector<uint8_t>& level = t.level;
    const std::vector<SkFourByteTag>& script = t.script;
    const size_t startByte = t.offs[i], endByte = t.offs[j];
    const TextStyle& st = fBlocks[t.block[i]].style;
    Run run;
    run.block = t.block[i];
    run.rtl = (level[i] & 1) != 0;
    SkFont font = fontFor (st, sk_ref_sp (t.face[i]));
    SkFontMetrics m;
    font.getMetrics (&m);
    // Ascent is negative, as y points down, and the leading is shared equally above and below.
    // Ascent -9, descent 3 and leading 2 give -10 and 4, a height of 14.
    run.ascent = m.fAscent - m.fLeading * 0.5f;
    run.descent = m.fDescent + m.fLeading * 0.5f;
    // A break is not shaped and has no glyphs, but it keeps font and metrics, so a line that holds
    // nothing else still gets a height.
    if (isHardBreak (cps[i]))
    {
        run.shaped.font = font;
        run.shaped.level = level[i];
        run.shaped.start = startByte;
        run.shaped.end = endByte;
    }
    else
    {
        std::vector<SkShaper::Feature> feats;
        for (auto& f : st.getFontFeatures())
            feats.push_back ({ tagOf (f.fName), uint32_t (f.fValue), startByte, endByte });
        run.shaped = SkHarfBuzzRun::Shape (utf8, bytes, startByte, endByte, font, level[i], script[i],
                                           st.getLocale().c_str(), feats.data(), feats.size());
    }
    return run;
}

// Splits a run into clusters, the smallest units that lines can be cut into. Glyphs carry the byte
// offset of their text, so the distinct offsets are the cluster starts, and each cluster ends
// where the next begins. In "fia" with an fi ligature the starts 0 and 2 give the clusters [0, 2)
// and [2, 3).
void Paragraph::addClusters (const CodePoints& t, const Run& run, size_t startByte, size_t endByte)
{
    const std::vector<SkUnichar>& cps = t.cps;
    const std::set<size_t>& softBreaks = t.softBreaks;
    const size_t runIndex = fRuns.size();
    // Clusters of this run in logical order.
    std::vector<uint32_t> starts (run.shaped.clusters.begin(), run.shaped.clusters.end());
    // Adding the run's first byte gives a break, which has no glyphs, a cluster too, and leaves no
    // text at the front of a run uncovered.
    starts.push_back (uint32_t (startByte));
    // Right-to-left runs list their glyphs with falling offsets, and a letter with a separate mark
    // repeats one, so the offsets are sorted and made unique.
    std::sort (starts.begin(), starts.end());
    starts.erase (std::unique (starts.begin(), starts.end()), starts.end());
    for (size_t k = 0; k < starts.size(); ++k)
    {
        Cluster c;
        c.run = runIndex;
        c.startByte = starts[k];
        c.endByte = k + 1 < starts.size() ? starts[k + 1] : endByte;
        c.startCp = cpOfByte (c.startByte);
        c.endCp = cpOfByte (c.endByte);
        // A cluster may own several glyphs, such as a base and its marks, so their advances are
        // added up.
        for (size_t g = 0; g < run.shaped.glyphs.size(); ++g)
            if (run.shaped.clusters[g] == c.startByte)
                c.width += run.shaped.advances[g];
        c.whitespace = true;
        for (size_t cp = c.startCp; cp < c.endCp; ++cp)
            if (! isSpace (cps[cp]) && ! isHardBreak (cps[cp]))
                c.whitespace = false;
        // Looking at the first code point is enough, since a break is always a run, and so a
        // cluster, of its own.
        c.hardBreak = isHardBreak (cps[c.startCp]);
        // Only cluster starts are tested, so a break opportunity inside a ligature is ignored.
        // Byte 0 is left out because nothing comes before it.
        c.breakBefore = c.startByte > 0 && softBreaks.count (c.startByte) > 0;
        fClusters.push_back (c);
    }
}

// Intrinsic widths: whole hard lines, and the widest unbreakable piece.
void Paragraph::measureIntrinsicWidths()
{
    // With letters 10 wide and a space of 5, "ab cd" has a maximum of 45 and a minimum of 20.
    // Spaces count towards the line but not towards a word.
    fMaxIntrinsic = fMinIntrinsic = 0;
    SkScalar lineW = 0, wordW = 0;
    for (auto& c : fClusters)
    {
        if (c.hardBreak)
        {
            fMaxIntrinsic = std::max (fMaxIntrinsic, lineW);
            lineW = 0;
            wordW = 0;
            continue;
        }
        if (c.breakBefore)
            wordW = 0;
        lineW += c.width;
        if (! c.whitespace)
        {
            wordW += c.width;
            fMinIntrinsic = std::max (fMinIntrinsic, wordW);
        }
    }
    // The last line need not end in a hard break, so it is counted here.
    fMaxIntrinsic = std::max (fMaxIntrinsic, lineW);
}

// A new width only breaks and aligns again; the shaped runs and clusters are reused. Lines must be
// broken before alignLines() can stack them.
void Paragraph::layout (SkScalar width)
{
    if (! fShaped)
        shapeText();
    fWidth = width;
    breakLines();
    alignLines();
}

// Fills each line with clusters until one no longer fits, then goes back to the last allowed
// break. With letters 10 wide, a space of 5 and a width of 40, "aa bb" reaches 35 after the first
// b. The second b would make 45, so the line ends before the word "bb".
void Paragraph::breakLines()
{
    fLines.clear();
    fRuns.resize (fShapedRuns); // drop ellipsis runs of an earlier layout
    fExceeded = false;
    const size_t n = fClusters.size();
    // An ellipsis without a line limit means a single line, as otherwise no last line would exist
    // to shorten.
    const bool singleLine = fStyle.ellipsized() && fStyle.unlimited_lines();
    const size_t maxLines = singleLine ? 1 : std::max<size_t> (1, fStyle.getMaxLines());
    // Comparisons with NaN are false, so a NaN width would never break a line. It is treated as 0
    // instead.
    const SkScalar maxW = std::isnan (fWidth) ? 0 : fWidth;
    size_t i = 0;
    while (i < n && fLines.size() < maxLines)
    {
        const size_t start = i;
        SkScalar w = 0;
        size_t lastBreak = kNone, end = n;
        bool hard = false;
        for (size_t j = start; j < n; ++j)
        {
            const Cluster& c = fClusters[j];
            if (c.hardBreak)
            {
                // The break belongs to the line that it ends.
                end = j + 1;
                hard = true;
                break;
            }
            // A break at the line's own start is not recorded, since going back to it would give
            // an empty line and no progress.
            if (j > start && c.breakBefore)
                lastBreak = j;
            // Spaces never cause a break and may hang over the edge. The first cluster is taken
            // even when it is too wide, so each pass consumes something. The small tolerance
            // absorbs rounding, for instance when the width equals the sum of the advances.
            if (! c.whitespace && j > start && w + c.width > maxW + 1e-3f)
            {
                // A word too long for the line has no earlier break, so it is split before the
                // cluster that overflows.
                end = (lastBreak != kNone && lastBreak > start) ? lastBreak : j;
                break;
            }
            w += c.width;
        }
        const bool isLast = fLines.size() + 1 == maxLines;
        // Only a line cut short by the width gets an ellipsis; one that ends at a hard break does
        // not, even when text follows.
        const bool ellipsize = fStyle.ellipsized() && isLast && end < n && ! hard;
        Line line;
        buildLine (line, start, end, ellipsize);
        line.hardBreak = hard;
        fLines.push_back (std::move (line));
        i = end;
    }
    // True when clusters are left over after the last permitted line.
    fExceeded = i < n;
    // A paragraph that is empty, or ends in a line break, has an empty line at the end.
    if ((n == 0 || (i == n && fClusters[n - 1].hardBreak)) && fLines.size() < maxLines)
    {
        Line line;
        // Equal bounds past the last cluster make a line without pieces, and finishLine() supplies
        // its metrics.
        buildLine (line, n, n, false);
        fLines.push_back (std::move (line));
    }
}

// One line while it is built: its clusters, the shaped ellipsis, its pieces and the pen.
struct Paragraph::LineBuild
{
    LineBuild (Line& l, size_t f, size_t e, bool el) : line (l), first (f), end (e), visibleEnd (e), ellipsize (el) {}

    // Grows the line to hold a piece. Ascents are negative, so the smaller one reaches higher: -10
    // and 3 joined with -8 and 4 give -10 and 4. The first call replaces the zeros the line starts
    // with.
    void takeMetrics (SkScalar a, SkScalar d)
    {
        if (! haveMetrics)
        {
            line.ascent = a;
            line.descent = d;
            haveMetrics = true;
        }
        else
        {
            line.ascent = std::min (line.ascent, a);
            line.descent = std::max (line.descent, d);
        }
    }

    Line& line;
    const size_t first, end;
    // Starts at end and moves back over the hard break and over clusters that make room for the
    // ellipsis.
    size_t visibleEnd;
    const bool ellipsize;
    SkHarfBuzzRun ellipsisRun;
    size_t ellipsisBlock = 0;
    std::vector<Piece> pieces;
    // Maps each visual place, from the left, to an index in pieces.
    std::vector<int32_t> order;
    SkScalar x = 0;
    bool haveMetrics = false;
};

// Builds a line from the clusters [first, end): hides the break, fits the ellipsis, sorts the
// pieces into visual order and places them from left to right. The line's pieces are thus stored
// in visual order, which painting, range boxes and hit testing rely on.
void Paragraph::buildLine (Line& line, size_t first, size_t end, bool ellipsize)
{
    line.firstCluster = first;
    line.endCluster = end;
    LineBuild b (line, first, end, ellipsize);
    // The break stays in endCluster but is not drawn, so it gets no piece.
    while (b.visibleEnd > first && fClusters[b.visibleEnd - 1].hardBreak)
        --b.visibleEnd;

    if (ellipsize)
        fitEllipsis (b);

    // Pieces in logical order, then in visual order.
    orderPieces (b);

    line.ascent = 0;
    line.descent = 0;
    for (int32_t idx : b.order)
    {
        Piece p = b.pieces[size_t (idx)];
        p.x = b.x;
        // An ellipsis piece has no run index until placeEllipsisPiece() adds its run.
        if (p.run == kNone)
            placeEllipsisPiece (b, std::move (p));
        else
            placeRunPiece (b, std::move (p));
    }
    finishLine (b);
}

// Shapes the ellipsis and drops clusters from the end until it fits.
void Paragraph::fitEllipsis (LineBuild& b)
{
    const size_t first = b.first, end = b.end;
    size_t& visibleEnd = b.visibleEnd;
    SkHarfBuzzRun& ellipsisRun = b.ellipsisRun;
    // The ellipsis takes the font and style of the last cluster the line could hold, before any
    // are dropped.
    const size_t lastRun = fClusters[std::max (first, std::min (end, fClusters.size()) - 1)].run;
    b.ellipsisBlock = fRuns[lastRun].block;
    const SkString& e = fStyle.getEllipsis();
    SkFont font = fRuns[lastRun].shaped.font;
    // The iterator can choose a fallback font when the run's own font lacks the ellipsis
    // character.
    auto fit = SkShaper::MakeFontMgrRunIterator (e.c_str(), e.size(), font, fCollection->getFallbackManager());
    fit->consume();
    ellipsisRun = SkHarfBuzzRun::Shape (e.c_str(), e.size(), 0, e.size(), fit->currentFont(), 0, 0, "", nullptr, 0);
    SkScalar w = 0;
    for (size_t k = first; k < visibleEnd; ++k)
        w += fClusters[k].width;
    // Whitespace is dropped as well, so the ellipsis follows a visible character directly. Four
    // clusters of 10 with an ellipsis of 12 in a width of 45 need 52, so one goes and 42 fits. If
    // nothing fits, the ellipsis stands alone.
    while (visibleEnd > first && (w + ellipsisRun.advance > fWidth + 1e-3f || fClusters[visibleEnd - 1].whitespace))
    {
        w -= fClusters[visibleEnd - 1].width;
        --visibleEnd;
    }
    b.line.ellipsis = true;
}

// A piece is the part of one run that falls on this line, so a run broken over two lines gives a
// piece to each. Clusters are in logical order, so those of one run are adjacent and a change of
// run starts a new piece.
void Paragraph::orderPieces (LineBuild& b) const
{
    std::vector<Piece>& pieces = b.pieces;
    for (size_t k = b.first; k < b.visibleEnd; ++k)
    {
        if (! pieces.empty() && pieces.back().run == fClusters[k].run)
            pieces.back().lastCluster = k;
        else
        {
            Piece p;
            p.run = fClusters[k].run;
            p.firstCluster = p.lastCluster = k;
            pieces.push_back (p);
        }
    }
    std::vector<UBiDiLevel> levels;
    for (auto& p : pieces)
        levels.push_back (fRuns[p.run].shaped.level);
    if (b.ellipsize)
    {
        Piece p;
        // The ellipsis comes last in logical order at level 0, that is, left to right.
        p.run = kNone;
        p.firstCluster = p.lastCluster = kNone;
        pieces.push_back (p);
        levels.push_back (0);
    }
    b.order.assign (pieces.size(), 0);
    // Levels 0, 1, 1 give the order 0, 2, 1: the two right-to-left pieces swap places.
    if (! pieces.empty())
        ubidi_reorderVisual (levels.data(), int32_t (levels.size()), b.order.data());
}

void Paragraph::placeEllipsisPiece (LineBuild& b, Piece p)
{
    const SkHarfBuzzRun& ellipsisRun = b.ellipsisRun;
    SkScalar pen = 0;
    for (size_t g = 0; g < ellipsisRun.glyphs.size(); ++g)
    {
        p.glyphs.push_back (ellipsisRun.glyphs[g]);
        p.positions.push_back ({ ellipsisRun.positions[g].fX, ellipsisRun.positions[g].fY });
        pen += ellipsisRun.advances[g];
    }
    p.width = pen;
    b.line.ellipsisRun = b.ellipsisBlock;
    SkFontMetrics m;
    ellipsisRun.font.getMetrics (&m);
    b.takeMetrics (m.fAscent - m.fLeading * 0.5f, m.fDescent + m.fLeading * 0.5f);
    // The ellipsis covers no text, so it has no cluster positions. Range boxes and hit testing
    // recognise it by its kNone cluster index and skip it.
    p.clusterX.clear();
    // Keep the ellipsis font with the piece through its run index.
    p.firstCluster = kNone;
    b.x += p.width;
    // Store the shaped ellipsis as an extra run so painting finds its font.
    Run er;
    er.shaped = ellipsisRun;
    er.block = b.ellipsisBlock;
    er.rtl = (ellipsisRun.level & 1) != 0;
    er.ascent = m.fAscent;
    er.descent = m.fDescent;
    // This is the index that the push_back below fills. That call may move the vector's storage,
    // so no reference into fRuns may be held across it.
    p.run = fRuns.size();
    fRuns.push_back (std::move (er));
    b.line.pieces.push_back (std::move (p));
}

// Copies the glyphs of a run that belong to this line and shifts them so that the piece starts at
// x = 0. It also notes the left edge of each cluster for range boxes and hit testing.
void Paragraph::placeRunPiece (LineBuild& b, Piece p) const
{
    const Run& r = fRuns[p.run];
    b.takeMetrics (r.ascent, r.descent);
    const size_t bs = fClusters[p.firstCluster].startByte, be = fClusters[p.lastCluster].endByte;
    // pen[g] is where glyph g starts in the whole run; the extra entry holds the run's end.
    std::vector<SkScalar> pen (r.shaped.glyphs.size() + 1, 0);
    for (size_t g = 0; g < r.shaped.glyphs.size(); ++g)
        pen[g + 1] = pen[g] + r.shaped.advances[g];
    SkScalar piecePen = 0;
    // -1 marks a cluster for which no glyph has been seen yet.
    p.clusterX.assign (p.lastCluster - p.firstCluster + 1, -1);
    for (size_t g = 0; g < r.shaped.glyphs.size(); ++g)
    {
        const uint32_t cl = r.shaped.clusters[g];
        // Glyphs outside the byte range of the piece belong to another line.
        if (cl < bs || cl >= be)
            continue;
        // What is left after removing the pen is the glyph's own offset. If glyph 1 of a run with
        // advances of 10 sits at 10.5 and opens a new line, dx is 0.5 and it is drawn at 0.5.
        const SkScalar dx = r.shaped.positions[g].fX - pen[g];
        p.glyphs.push_back (r.shaped.glyphs[g]);
        p.positions.push_back ({ piecePen + dx, r.shaped.positions[g].fY });
        for (size_t k = p.firstCluster; k <= p.lastCluster; ++k)
            if (fClusters[k].startByte == cl)
            {
                SkScalar& cx = p.clusterX[k - p.firstCluster];
                // With several glyphs in one cluster the leftmost start counts.
                cx = cx < 0 ? piecePen : std::min (cx, piecePen);
            }
        piecePen += r.shaped.advances[g];
    }
    // Clusters without glyphs sit where their logical neighbour ends.
    for (size_t k = 0; k < p.clusterX.size(); ++k)
        if (p.clusterX[k] < 0)
            p.clusterX[k] = k > 0 ? p.clusterX[k - 1] + fClusters[p.firstCluster + k - 1].width : 0;
    // The sum of this piece's advances, which moves the line's pen on to the next piece.
    p.width = piecePen;
    b.x += p.width;
    b.line.pieces.push_back (std::move (p));
}

// Widths, the metrics of an empty line, height and code point range.
void Paragraph::finishLine (LineBuild& b) const
{
    Line& line = b.line;
    const size_t first = b.first, visibleEnd = b.visibleEnd;
    line.fullWidth = b.x;
    SkScalar trailing = 0;
    // Spaces at the logical end do not count towards the width used for alignment. With letters of
    // 10 and a space of 5, "ab " has a full width of 25 and a width of 20. An ellipsized line has
    // already lost them in fitEllipsis().
    if (! b.ellipsize)
        for (size_t k = visibleEnd; k > first && fClusters[k - 1].whitespace; --k)
            trailing += fClusters[k - 1].width;
    line.width = line.fullWidth - trailing;
    if (! b.haveMetrics)
    {
        // Empty line: the metrics of the break's run, or of the paragraph's text style.
        if (first < fClusters.size())
            b.takeMetrics (fRuns[fClusters[first].run].ascent, fRuns[fClusters[first].run].descent);
        else if (! fClusters.empty())
            b.takeMetrics (fRuns[fClusters.back().run].ascent, fRuns[fClusters.back().run].descent);
        else
        {
            // With no text at all, the font is looked up here just to measure it.
            const TextStyle& st = fBlocks.empty() ? fStyle.getTextStyle() : fBlocks.back().style;
            auto faces = fCollection->findTypefaces (st.getFontFamilies(), st.getFontStyle());
            SkFont f = fontFor (st, faces.empty() ? nullptr : faces[0]);
            SkFontMetrics m;
            f.getMetrics (&m);
            b.takeMetrics (m.fAscent - m.fLeading * 0.5f, m.fDescent + m.fLeading * 0.5f);
        }
    }
    line.height = line.descent - line.ascent;
    // Past the last cluster, the start is the number of code points in the text.
    line.startCp = first < fClusters.size() ? fClusters[first].startCp : fCpBytes.size() - 1;
    // Taken from the last visible cluster, so neither the break nor text hidden by the ellipsis is
    // included.
    line.endCp = visibleEnd > first ? fClusters[visibleEnd - 1].endCp : line.startCp;
}

// Stacks the lines and shifts each one sideways. It reads only finished lines, so it can run again
// without breaking them anew.
void Paragraph::alignLines()
{
    SkScalar y = 0;
    fLongestLine = 0;
    const TextAlign align = fStyle.effective_align();
    for (auto& line : fLines)
    {
        line.top = y;
        // Ascent is negative, so this moves down: top 20 with ascent -10 and descent 4 puts the
        // baseline at 30 and the next line at 34.
        line.baseline = y - line.ascent;
        y += line.height;
        line.offset = 0;
        // In an unbounded width there is no edge to align to, and the offset would become
        // infinite.
        if (std::isfinite (fWidth))
        {
            // The width leaves out trailing spaces, so the last visible character meets the edge
            // and the spaces hang beyond it.
            if (align == TextAlign::kRight)
                line.offset = fWidth - line.width;
            else if (align == TextAlign::kCenter)
                line.offset = (fWidth - line.width) * 0.5f;
        }
        fLongestLine = std::max (fLongestLine, line.width);
    }
    fHeight = y;
}

// Cheaper than a new layout: the alignment changes only the offsets, not the line breaks.
void Paragraph::updateTextAlign (TextAlign align)
{
    fStyle.setTextAlign (align);
    alignLines();
}

// Draws each piece as a blob of its own, with the origin at the left end of the piece on the
// baseline. The glyph positions in a piece are relative to that point.
void Paragraph::paint (SkCanvas* canvas, SkScalar x, SkScalar y)
{
    if (! canvas)
        return;
    for (const auto& line : fLines)
        for (const auto& p : line.pieces)
        {
            // make() returns null for a run without glyphs, so such pieces are left out.
            if (p.glyphs.empty())
                continue;
            const Run& r = fRuns[p.run];
            SkTextBlobBuilder b;
            // The returned buffer points into the builder and must be filled before make().
            const auto& buf = b.allocRunPos (r.shaped.font, int (p.glyphs.size()));
            for (size_t g = 0; g < p.glyphs.size(); ++g)
            {
                buf.glyphs[g] = p.glyphs[g];
                buf.points()[g] = p.positions[g];
            }
            sk_sp<SkTextBlob> blob = b.make();
            const TextStyle& st = fBlocks.empty() ? fStyle.getTextStyle()
                                                  : fBlocks[std::min (r.block, fBlocks.size() - 1)].style;
            SkPaint paint;
            paint.setColor (st.getColor());
            paint.setAntiAlias (true);
            canvas->drawTextBlob (blob, x + line.offset + p.x, y + line.baseline, paint);
        }
}

void Paragraph::getLineMetrics (std::vector<LineMetrics>& out) const
{
    out.clear();
    for (size_t i = 0; i < fLines.size(); ++i)
    {
        const Line& l = fLines[i];
        LineMetrics m;
        m.fStartIndex = l.startCp;
        m.fEndIndex = l.endCp;
        // endCluster still counts the hard break that endCp leaves out, so a line "ab\n" reports
        // 0, 2 and 3.
        m.fEndIncludingNewline = l.endCluster > l.firstCluster ? fClusters[l.endCluster - 1].endCp : l.endCp;
        m.fHardBreak = l.hardBreak;
        // The sign is turned, so callers get a positive distance above the baseline.
        m.fAscent = -l.ascent;
        m.fDescent = l.descent;
        m.fHeight = l.height;
        m.fWidth = l.width;
        m.fLeft = l.offset;
        m.fBaseline = l.baseline;
        m.fLineNumber = i;
        out.push_back (m);
    }
}

// Returns boxes for the code points [start, end), line by line and from left to right within a
// line. Indices past the text are clamped, and an empty or reversed range gives no boxes.
std::vector<TextBox> Paragraph::getRectsForRange (unsigned start, unsigned end, RectHeightStyle hs, RectWidthStyle)
{
    std::vector<TextBox> out;
    const size_t ncp = fCpBytes.size() - 1;
    const size_t s = std::min<size_t> (start, ncp), e = std::min<size_t> (end, ncp);
    if (s >= e)
        return out;
    for (const auto& line : fLines)
    {
        // Boxes before this index belong to earlier lines and must not be merged with this line's.
        const size_t lineFirstBox = out.size();
        for (const auto& p : line.pieces)
        {
            if (p.firstCluster == kNone)
                continue;
            const Run& r = fRuns[p.run];
            std::vector<size_t> ks;
            for (size_t k = p.firstCluster; k <= p.lastCluster; ++k)
                ks.push_back (k);
            // Clusters are stored in logical order, so a right-to-left piece is walked backwards
            // to go from left to right.
            if (r.rtl)
                std::reverse (ks.begin(), ks.end());
            for (size_t k : ks)
            {
                const Cluster& c = fClusters[k];
                if (c.hardBreak || c.endCp <= s || c.startCp >= e)
                    continue;
                const float ncps = float (c.endCp - c.startCp);
                // A range may cover only part of a ligature, which is then divided evenly. For
                // three characters 30 wide and a range holding just the second, f0 is 1/3 and f1
                // is 2/3, giving 10 to 20.
                float f0 = (float (std::max (s, c.startCp)) - float (c.startCp)) / ncps;
                float f1 = (float (std::min (e, c.endCp)) - float (c.startCp)) / ncps;
                if (r.rtl)
                {
                    // In right-to-left text the first character is on the right, so the fractions
                    // are mirrored: 0 to 1/3 becomes 2/3 to 1.
                    float t = 1 - f1;
                    f1 = 1 - f0;
                    f0 = t;
                }
                const SkScalar left = line.offset + p.x + p.clusterX[k - p.firstCluster];
                SkRect rect;
                rect.fLeft = left + c.width * f0;
                rect.fRight = left + c.width * f1;
                if (hs == RectHeightStyle::kTight)
                {
                    // The tight box follows the run's own ascent and descent, which include half
                    // the leading each; otherwise the box spans the whole line.
                    rect.fTop = line.baseline + r.ascent;
                    rect.fBottom = line.baseline + r.descent;
                }
                else
                {
                    rect.fTop = line.top;
                    rect.fBottom = line.top + line.height;
                }
                const TextDirection dir = r.rtl ? TextDirection::kRtl : TextDirection::kLtr;
                if (out.size() > lineFirstBox)
                {
                    TextBox& last = out.back();
                    // Touching boxes of one direction and height become one box. The walk goes
                    // from left to right, so only the right edge has to grow.
                    if (last.direction == dir && std::fabs (last.rect.fRight - rect.fLeft) < 0.01f
                        && last.rect.fTop == rect.fTop && last.rect.fBottom == rect.fBottom)
                    {
                        last.rect.fRight = rect.fRight;
                        continue;
                    }
                }
                out.emplace_back (rect, dir);
            }
        }
    }
    return out;
}

// Finds the text position nearest to a point. The line is chosen by dy, then its clusters are
// searched from left to right by dx.
PositionWithAffinity Paragraph::getGlyphPositionAtCoordinate (SkScalar dx, SkScalar dy)
{
    if (fLines.empty())
        return { 0, Affinity::kDownstream };
    size_t li = 0;
    // Points above the first line use the first line, and points below the last use the last.
    while (li + 1 < fLines.size() && dy >= fLines[li].top + fLines[li].height)
        ++li;
    const Line& line = fLines[li];
    struct Hit
    {
        SkScalar left, width;
        const Cluster* c;
        bool rtl;
    };
    std::vector<Hit> hits;
    for (const auto& p : line.pieces)
    {
        if (p.firstCluster == kNone)
            continue;
        const Run& r = fRuns[p.run];
        std::vector<size_t> ks;
        for (size_t k = p.firstCluster; k <= p.lastCluster; ++k)
            ks.push_back (k);
        if (r.rtl)
            std::reverse (ks.begin(), ks.end());
        for (size_t k : ks)
            if (! fClusters[k].hardBreak)
                hits.push_back (
                    { line.offset + p.x + p.clusterX[k - p.firstCluster], fClusters[k].width, &fClusters[k], r.rtl });
    }
    // A line with only a break or an ellipsis has nothing to hit, so its start is returned.
    if (hits.empty())
        return { int32_t (line.startCp), Affinity::kDownstream };
    // The left edge of a right-to-left cluster is its logical end, so the position is after it and
    // belongs to the text before; rightEdge mirrors this.
    auto leftEdge = [] (const Hit& h) {
        return h.rtl ? PositionWithAffinity (int32_t (h.c->endCp), Affinity::kUpstream)
                     : PositionWithAffinity (int32_t (h.c->startCp), Affinity::kDownstream);
    };
    auto rightEdge = [] (const Hit& h) {
        return h.rtl ? PositionWithAffinity (int32_t (h.c->startCp), Affinity::kDownstream)
                     : PositionWithAffinity (int32_t (h.c->endCp), Affinity::kUpstream);
    };
    if (dx < hits.front().left)
        return leftEdge (hits.front());
    for (const Hit& h : hits)
    {
        if (dx >= h.left + h.width)
            continue;
        const size_t ncps = h.c->endCp - h.c->startCp;
        if (ncps > 1 && h.width > 0)
        {
            // Inside a ligature: split it evenly between its characters.
            float t = (dx - h.left) / h.width;
            if (h.rtl)
                t = 1 - t;
            // For three characters 30 wide and a point 14 from the left, t is about 0.47 and 1.4
            // rounds to 1, the position after the first character.
            size_t k = size_t (std::lround (t * float (ncps)));
            return { int32_t (h.c->startCp + k), k == 0 ? Affinity::kDownstream : Affinity::kUpstream };
        }
        // A cluster of one character is split at its middle, so the nearer edge wins.
        return dx < h.left + h.width * 0.5f ? leftEdge (h) : rightEdge (h);
    }
    return rightEdge (hits.back());
}

// Finds the word segment around a code point index with ICU. It converts the index to a UTF-16
// position, asks for the boundaries and converts them back through bytes to code points.
SkRange<size_t> Paragraph::getWordBoundary (unsigned offset)
{
    const size_t ncp = fCpBytes.size() - 1;
    if (ncp == 0)
        return { 0, 0 };
    std::vector<size_t> map;
    std::u16string u16 = SkUTF::ToUTF16 (fText.data(), fText.size(), &map);
    UErrorCode err = U_ZERO_ERROR;
    UBreakIterator* bi = ubrk_open (UBRK_WORD, "", reinterpret_cast<const UChar*> (u16.data()), int32_t (u16.size()),
                                    &err);
    if (U_FAILURE (err) || ! bi)
        return { offset, offset };
    // Code point index to UTF-16 index.
    const size_t off = std::min<size_t> (offset, ncp);
    int32_t u = 0;
    // Finds the first UTF-16 unit that starts at the wanted byte. The last map entry is the byte
    // count, so an offset at the end of the text is found too.
    for (size_t i = 0; i < map.size(); ++i)
        if (map[i] >= fCpBytes[off])
        {
            u = int32_t (i);
            break;
        }
    // Takes the next boundary after the position and then the one before that, so an offset on a
    // boundary belongs to the word that follows. In "ab cd", offset 3 gives 5 and then 3. At
    // offset 5 nothing follows, so the search goes back from the end and also gives 3 to 5.
    int32_t endU = ubrk_following (bi, u);
    int32_t startU = ubrk_preceding (bi, endU == UBRK_DONE ? int32_t (u16.size()) : endU);
    if (endU == UBRK_DONE)
        endU = int32_t (u16.size());
    if (startU == UBRK_DONE)
        startU = 0;
    ubrk_close (bi);
    return { cpOfByte (map[size_t (startU)]), cpOfByte (map[size_t (endU)]) };
}
} // namespace skia::textlayout
