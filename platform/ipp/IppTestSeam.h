#pragma once

#include "platform/ipp/ippcore.h"

// Test hooks of the IPP layer: let tests make start-up, the version query,
// allocations and state set-up fail, so the callers' error paths can run.
// Every setting is process-wide; reset() restores normal behaviour.
namespace IppTestSeam
{
// Status that ippInit returns (ippStsNoErr normally).
void setInitStatus (IppStatus status);

// Version that ippGetLibVersion reports (2021.7 normally).
void setLibVersion (int major, int minor);

// Makes ippGetLibVersion return null.
void setLibVersionMissing (bool missing);

// The allocation after `count` successful ones fails, and so does every
// later one until reset (ippMalloc, ippsMalloc_8u). Negative: no failure.
void failAllocationsAfter (int count);

// The next `count` FFT and IIR initialisations fail with ippStsMemAllocErr.
void failNextInits (int count);

void reset();
} // namespace IppTestSeam
