/*
 * Both MXCSR writes depend on the same comparison, so the destructor only undoes a change the
 * constructor actually made.
 */
#include "dsp/vector/vQMR_FlushDenormalsGuard.h"

#include "dsp/vector/vQMR_simd.h"

vQMR_FlushDenormalsGuard::vQMR_FlushDenormalsGuard()
    : saved (vQMR_simd->readMxcsr()),
      applied (saved | vQMR_simd->getDenormalsMask())
{
    if (applied != saved)
        vQMR_simd->writeMxcsr (applied);
}

vQMR_FlushDenormalsGuard::~vQMR_FlushDenormalsGuard()
{
    if (applied != saved)
        vQMR_simd->writeMxcsr (saved);
}
