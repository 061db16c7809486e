#pragma once

// The abstract random-number source of the DSP library.
class QMRRandomGeneric
{
public:
    virtual ~QMRRandomGeneric();

    // count values, each from nextDouble (min, max).
    virtual void fillUniform (double* out, unsigned count, double min, double max) = 0;
    // A uniform value in [min, max).
    virtual double nextDouble (double min, double max) = 0;
    virtual void setSeed (int seed) = 0;
};
