/*
 * Prints a failed thread check to stderr and ends the process, flushing first because abort need
 * not flush streams.
 */
#include "ui/toolkit/handover/TKVThreadCheck.h"

#include <cstdio>
#include <cstdlib>

namespace juce::TKVThreadCheck
{
void fail (const char* function, const char* expected) noexcept
{
    std::fprintf (stderr, "thread check failed: %s runs on the %s thread\n", function, expected);
    std::fflush (stderr);
    std::abort();
}
} // namespace juce::TKVThreadCheck
