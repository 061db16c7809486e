/*
 * Holds the three style numbers as a plain value that is compared field by field.
 */
#pragma once
// Weight, width and slant of a typeface request.

class SkFontStyle
{
public:
    // Named points on a continuous scale; a weight in between, such as 450, can be passed as well.
    enum Weight
    {
        kThin_Weight = 100,
        kLight_Weight = 300,
        kNormal_Weight = 400,
        kMedium_Weight = 500,
        kSemiBold_Weight = 600,
        kBold_Weight = 700,
        kExtraBold_Weight = 800,
        kBlack_Weight = 900
    };
    // The font manager treats widths as steps from 1 to 9, with 5 as normal.
    enum Width
    {
        kCondensed_Width = 3,
        kNormal_Width = 5,
        kExpanded_Width = 7
    };
    enum Slant
    {
        kUpright_Slant,
        kItalic_Slant,
        kOblique_Slant
    };

    // Values are stored unchecked, so code that uses them as an index must clamp them first.
    constexpr SkFontStyle (int weight, int width, Slant slant) : fWeight (weight), fWidth (width), fSlant (slant) {}
    constexpr SkFontStyle() : SkFontStyle (kNormal_Weight, kNormal_Width, kUpright_Slant) {}

    int weight() const { return fWeight; }
    int width() const { return fWidth; }
    Slant slant() const { return fSlant; }
    bool operator== (const SkFontStyle& o) const
    {
        return fWeight == o.fWeight && fWidth == o.fWidth && fSlant == o.fSlant;
    }
    bool operator!= (const SkFontStyle& o) const { return ! (*this == o); }

private:
    int fWeight;
    int fWidth;
    Slant fSlant;
};
