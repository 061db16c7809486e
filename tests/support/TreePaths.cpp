#include "support/TreePaths.h"

#include <deque>
#include <mutex>
#include <string>
#include <utility>

namespace qmrtest
{
namespace
{
const char* keep (const char* dir, const char* relative)
{
    static std::mutex lock;
    static std::deque<std::string> paths;
    const std::lock_guard<std::mutex> hold (lock);
    std::string path = std::string (dir) + "/" + relative;
    for (const auto& known : paths)
        if (known == path)
            return known.c_str();
    return paths.emplace_back (std::move (path)).c_str();
}
} // namespace

const char* sourceDir()
{
    return QMR_SOURCE_DIR;
}
const char* binaryDir()
{
    return QMR_BINARY_DIR;
}
const char* inSourceTree (const char* relative)
{
    return keep (QMR_SOURCE_DIR, relative);
}
const char* inBuildTree (const char* relative)
{
    return keep (QMR_BINARY_DIR, relative);
}
} // namespace qmrtest
