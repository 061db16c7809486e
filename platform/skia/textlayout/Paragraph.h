#pragma once
// A laid-out block of styled text: line breaking (ICU), bidirectional reordering, font
// fallback, ellipsis, alignment, painting, range boxes and hit testing. Every text index here
// counts code points (not UTF-16 units). A paragraph is used by one thread at a time: build it
// on one thread and hand it over whole; layout() changes it.
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkHarfBuzzRun.h"
#include "platform/skia/textlayout/DartTypes.h"
#include "platform/skia/textlayout/FontCollection.h"
#include "platform/skia/textlayout/ParagraphStyle.h"
#include <string>
#include <vector>

namespace skia::textlayout
{
class Paragraph
{
public:
    struct Block
    {
        size_t start, end; // UTF-8 bytes
        TextStyle style;
    };

    void layout (SkScalar width);
    void paint (SkCanvas* canvas, SkScalar x, SkScalar y);

    SkScalar getHeight() const { return fHeight; }
    SkScalar getMinIntrinsicWidth() const { return fMinIntrinsic; }
    SkScalar getMaxIntrinsicWidth() const { return fMaxIntrinsic; }
    SkScalar getLongestLine() const { return fLongestLine; }
    bool didExceedMaxLines() const { return fExceeded; }
    size_t lineNumber() const { return fLines.size(); }
    void getLineMetrics (std::vector<LineMetrics>& metrics) const;

    std::vector<TextBox> getRectsForRange (unsigned start, unsigned end, RectHeightStyle heightStyle,
                                           RectWidthStyle widthStyle);
    PositionWithAffinity getGlyphPositionAtCoordinate (SkScalar dx, SkScalar dy);
    SkRange<size_t> getWordBoundary (unsigned offset);

    // Re-aligns the lines without breaking them again.
    void updateTextAlign (TextAlign align);

    const std::string& text() const { return fText; }

private:
    friend class ParagraphBuilder;
    Paragraph (ParagraphStyle style, sk_sp<FontCollection> fc, std::string text, std::vector<Block> blocks);

    struct Cluster
    {
        size_t run; // index into fRuns
        size_t startByte, endByte; // logical text range
        size_t startCp, endCp;
        SkScalar width = 0;
        bool whitespace = false;
        bool hardBreak = false;
        bool breakBefore = false; // a soft line break is allowed before it
    };
    struct Run
    {
        SkHarfBuzzRun shaped;
        size_t block = 0;
        bool rtl = false;
        SkScalar ascent = 0, descent = 0; // ascent negative, leading split half and half
    };
    struct Piece
    {
        size_t run;
        size_t firstCluster, lastCluster; // logical cluster indices, inclusive
        SkScalar x = 0; // left edge relative to the line's left
        SkScalar width = 0;
        std::vector<SkGlyphID> glyphs;
        std::vector<SkPoint> positions; // relative to the piece's left edge, baseline 0
        std::vector<SkScalar> clusterX; // per cluster of the piece: left edge, in logical order
    };
    struct Line
    {
        size_t firstCluster = 0, endCluster = 0; // [first, end)
        std::vector<Piece> pieces;
        SkScalar width = 0; // without trailing spaces
        SkScalar fullWidth = 0;
        SkScalar offset = 0; // alignment shift
        SkScalar top = 0, height = 0, baseline = 0, ascent = 0, descent = 0;
        bool hardBreak = false;
        bool ellipsis = false;
        size_t ellipsisRun = 0;
        size_t startCp = 0, endCp = 0;
    };

    struct CodePoints;
    struct LineBuild;

    void shapeText();
    void findStyleBlocks (CodePoints& t) const;
    void findBidiLevels (CodePoints& t) const;
    void findScripts (CodePoints& t) const;
    void findTypefaces (CodePoints& t) const;
    void findSoftBreaks (CodePoints& t) const;
    void shapeRuns (const CodePoints& t);
    Run shapeRun (const CodePoints& t, size_t first, size_t end) const;
    void addClusters (const CodePoints& t, const Run& run, size_t startByte, size_t endByte);
    void measureIntrinsicWidths();

    void breakLines();
    void buildLine (Line& line, size_t first, size_t end, bool ellipsize);
    void fitEllipsis (LineBuild& b);
    void orderPieces (LineBuild& b) const;
    void placeEllipsisPiece (LineBuild& b, Piece p);
    void placeRunPiece (LineBuild& b, Piece p) const;
    void finishLine (LineBuild& b) const;
    void alignLines();
    size_t cpOfByte (size_t byte) const;
    SkFont fontFor (const TextStyle& s, const sk_sp<SkTypeface>& tf) const;

    ParagraphStyle fStyle;
    sk_sp<FontCollection> fCollection;
    std::string fText;
    std::vector<Block> fBlocks;
    std::vector<size_t> fCpBytes; // byte offset of each code point, plus the end

    bool fShaped = false;
    std::vector<Run> fRuns;
    size_t fShapedRuns = 0;
    std::vector<Cluster> fClusters;
    std::vector<Line> fLines;
    SkScalar fWidth = 0, fHeight = 0, fLongestLine = 0, fMinIntrinsic = 0, fMaxIntrinsic = 0;
    bool fExceeded = false;
};
} // namespace skia::textlayout
