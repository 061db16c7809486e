/*
 * Enters a block in its resetter on construction and takes it out on destruction; a null resetter
 * skips both.
 */
#include "dsp/blocks/base/QMRResettable.h"

#include "dsp/blocks/base/QMRResetter.h"

QMRResettable::QMRResettable (std::shared_ptr<QMRResetter> r) : resetter (std::move (r))
{
    // The derived parts are not built yet at this point, so add may store the address but not call
    // reset.
    if (resetter != nullptr)
        resetter->add (this);
}

QMRResettable::~QMRResettable()
{
    if (resetter != nullptr)
        resetter->remove (this);
}
