/*
 * Gives the class's defaulted destructor its definition outside the header.
 */
#include "core/QMRRandomGeneric.h"

QMRRandomGeneric::~QMRRandomGeneric() = default;
