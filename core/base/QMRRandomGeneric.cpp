/*
 * Defines the interface's virtual destructor out of line, giving its vtable one home.
 */
#include "core/base/QMRRandomGeneric.h"

QMRRandomGeneric::~QMRRandomGeneric() = default;
