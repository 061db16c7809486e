// Built with the default optimisation, which may vectorise for SSE2.
#define SCALAR_LOOPS_NAME(T) scalarLoopsVec##T
#include "ScalarLoops.inc"

// These two come from the translation unit built without the vectoriser. Its macro pastes the type
// onto scalarLoopsNoVec, so Float gives scalarLoopsNoVecFloat, and the names here must match that.
const std::vector<ScalarLoop<float>>& scalarLoopsNoVecFloat();
const std::vector<ScalarLoop<double>>& scalarLoopsNoVecDouble();

const std::vector<ScalarLoop<float>>& scalarLoopsFloat (bool vectorised)
{
    return vectorised ? scalarLoopsVecFloat() : scalarLoopsNoVecFloat();
}

const std::vector<ScalarLoop<double>>& scalarLoopsDouble (bool vectorised)
{
    return vectorised ? scalarLoopsVecDouble() : scalarLoopsNoVecDouble();
}
