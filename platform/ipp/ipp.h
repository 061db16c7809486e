#pragma once

// Our IPP layer: everything the DSP code calls.
#include "platform/ipp/ippcore.h"
#include "platform/ipp/ipps.h"
