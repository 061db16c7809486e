#pragma once
#include "support/TreePaths.h"

#include <ostream>

// The built deliverables, as a host finds them; the paths come from the
// build (QMR_VST3_PATH, QMR_VST2_PATH).
namespace qmrtest
{
struct Deliverable
{
    const char* label;
    const char* path;
};

inline void PrintTo (const Deliverable& d, std::ostream* os)
{
    *os << d.label;
}

inline const Deliverable deliverables[] = { { "VST3", QMR_VST3_PATH }, { "VST", QMR_VST2_PATH } };
} // namespace qmrtest
