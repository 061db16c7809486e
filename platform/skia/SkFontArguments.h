/*
 * Carries a collection index and variation coordinates as a small value, with setters that return
 * the object so calls can be chained.
 */
#pragma once
// Arguments for cloning a typeface: collection index and variation design position.
#include "platform/skia/SkTypes.h"

struct SkFontArguments
{
    struct VariationPosition
    {
        struct Coordinate
        {
            SkFourByteTag axis;
            float value;
        };
        // Borrowed, not owned: copying the struct copies only the pointer, so the caller's array
        // must outlive each use of the arguments.
        const Coordinate* coordinates = nullptr;
        int coordinateCount = 0;
    };
    SkFontArguments& setCollectionIndex (int i)
    {
        fCollectionIndex = i;
        return *this;
    }
    SkFontArguments& setVariationDesignPosition (VariationPosition p)
    {
        fVariation = p;
        return *this;
    }
    int getCollectionIndex() const { return fCollectionIndex; }
    VariationPosition getVariationDesignPosition() const { return fVariation; }

private:
    int fCollectionIndex = 0;
    VariationPosition fVariation;
};
