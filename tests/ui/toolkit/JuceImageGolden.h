#pragma once
// Painting a component through JUCE's software renderer at a physical pixel
// scale, as JUCE paints it on a display of that scale, and comparing the
// result with a golden PNG (of tests/ui/toolkit/golden unless told). Set
// QMR_UPDATE_GOLDENS=1 to rewrite the goldens; a failing case writes
// <name>.actual.png into the build folder.
#include "support/GoldenImage.h"
#include "support/TreePaths.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace toolkittest
{
// Paints the component into a cleared image of its size times s.
inline juce::Image paintAt (juce::Component& c, float s)
{
    juce::Image target (juce::Image::ARGB, juce::jmax (1, int (std::ceil (float (c.getWidth()) * s))),
                        juce::jmax (1, int (std::ceil (float (c.getHeight()) * s))), true, juce::SoftwareImageType());
    juce::Graphics g (target);
    g.addTransform (juce::AffineTransform::scale (s));
    c.paintEntireComponent (g, false);
    return target;
}

inline std::vector<uint32_t> wordsOf (const juce::Image& image)
{
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
    std::vector<uint32_t> words (size_t (image.getWidth()) * size_t (image.getHeight()));
    for (int y = 0; y < image.getHeight(); ++y)
        std::memcpy (&words[size_t (y) * size_t (image.getWidth())], d.getLinePointer (y),
                     size_t (image.getWidth()) * 4);
    return words;
}

// Every channel within 3 of the golden's, in a golden folder of the source tree.
inline void expectMatchesGolden (const std::string& name, const juce::Image& out,
                                 const std::string& folder = "tests/ui/toolkit/golden")
{
    std::vector<uint32_t> got = wordsOf (out);
    const std::string path = std::string (qmrtest::sourceDir()) + "/" + folder + "/" + name + ".png";
    if (golden::updateRequested())
    {
        golden::savePng (path, got, out.getWidth(), out.getHeight());
        GTEST_SKIP() << "golden written";
    }
    std::vector<uint32_t> want;
    int w = 0, h = 0;
    ASSERT_TRUE (golden::loadPng (path, want, w, h)) << path;
    ASSERT_EQ (w, out.getWidth());
    ASSERT_EQ (h, out.getHeight());
    const auto d = golden::compare (want, got, 3);
    if (d.bad > 0)
        golden::savePng (std::string (qmrtest::binaryDir()) + "/" + name + ".actual.png", got, w, h);
    EXPECT_EQ (d.bad, 0) << name << ": worst channel difference " << d.worst;
}
} // namespace toolkittest
