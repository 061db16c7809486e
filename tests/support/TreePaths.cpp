#include "support/TreePaths.h"

namespace qmrtest
{
const char* sourceDir()
{
    return QMR_SOURCE_DIR;
}
const char* binaryDir()
{
    return QMR_BINARY_DIR;
}
} // namespace qmrtest
