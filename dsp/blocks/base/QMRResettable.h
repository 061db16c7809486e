#pragma once

#include <memory>

class QMRResetter;

// Root of the DSP blocks: registers with its object's resetter for its
// lifetime. Not copyable or movable, so no entry can dangle.
class QMRResettable
{
public:
    explicit QMRResettable (std::shared_ptr<QMRResetter> resetter);
    virtual ~QMRResettable();

    QMRResettable (const QMRResettable&) = delete;
    QMRResettable& operator= (const QMRResettable&) = delete;

    // Returns the block to its initial state.
    virtual void reset() = 0;

    std::shared_ptr<QMRResetter> resetter;
};
