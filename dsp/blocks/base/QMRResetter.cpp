/*
 * Keeps plain pointers to blocks that add and remove themselves, and resets them in that order.
 */
#include "dsp/blocks/base/QMRResetter.h"

#include "dsp/blocks/base/QMRResettable.h"

#include <algorithm>

void QMRResetter::add (QMRResettable* member)
{
    members.push_back (member);
}

void QMRResetter::remove (QMRResettable* member) noexcept
{
    const auto it = std::find (members.begin(), members.end(), member);
    if (it != members.end())
        members.erase (it);
}

void QMRResetter::resetAll()
{
    // No reset may add or remove a member, since changing the vector can invalidate this loop's
    // iterators.
    for (auto* member : members)
        member->reset();
}
