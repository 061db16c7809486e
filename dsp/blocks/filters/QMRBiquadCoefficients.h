#pragma once

// One designed second-order section, un-normalised:
// H(z) = (num0 + num1 z^-1 + num2 z^-2) / (den0 + den1 z^-1 + den2 z^-2).
// A first-order section has num2 = den2 = 0.
struct QMRBiquadCoefficients
{
    double num0 = 1.0;
    double num1 = 0.0;
    double num2 = 0.0;
    double den0 = 1.0;
    double den1 = 0.0;
    double den2 = 0.0;
};

// The designs of designFilter.
enum QMRFilterType : int
{
    butterworthLowPass = 0,
    butterworthHighPass = 1,
    linkwitzRileyLowPass = 2,
    linkwitzRileyHighPass = 3,
    lowShelf = 4,
    highShelf = 5,
    peaking = 6,
    bandPass = 7,
    allPassFirstOrder = 8,
    gain = 9,
    lowPass = 10,
    highPass = 11,
    notch = 12
};

// One design request.
struct QMRFilterSpec
{
    double freq = 1000.0;
    double gainDb = 0.0;
    double Q = 0.7071067811865476;
    double order = 2.0;
    int type = lowPass;
    bool invert = false;
};
