#pragma once
// The drawing description and translation overlay of this build, each read once, and the
// failures' report.
#include "ArtworkScene.h"
#include "support/TreePaths.h"

#include <numeric>

namespace legibility
{
inline const json& description()
{
    static const json doc = readGzipJson (QMR_ARTWORK_DESCRIPTION);
    return doc;
}

inline const json& overlay()
{
    static const json doc = readGzipJson (QMR_ARTWORK_OVERLAY);
    return doc;
}

inline std::string join (const std::vector<std::string>& lines)
{
    return std::accumulate (lines.begin(), lines.end(), std::string(),
                            [] (std::string a, const std::string& b) { return a + b + "\n"; });
}
} // namespace legibility
