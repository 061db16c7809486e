#pragma once

#include <vector>

class QMRResettable;

// The blocks of one DSP object in registration order, so that one call
// returns all of them to their initial state.
class QMRResetter
{
public:
    void add (QMRResettable* member);
    // Removes the first matching entry; the others keep their order.
    void remove (QMRResettable* member) noexcept;
    // reset() of every member in registration order.
    void resetAll();

    const std::vector<QMRResettable*>& getMembers() const noexcept { return members; }

private:
    std::vector<QMRResettable*> members;
};
