#pragma once

// Core of our IPP layer: base types, status codes, library start-up and
// version, and aligned allocation. Only the subset the DSP code calls.

#include <cstddef>

extern "C"
{
    typedef unsigned char Ipp8u;
    typedef int Ipp32s;
    typedef unsigned int Ipp32u;
    typedef float Ipp32f;
    typedef double Ipp64f;

    typedef struct
    {
        Ipp32f re;
        Ipp32f im;
    } Ipp32fc;
    typedef struct
    {
        Ipp64f re;
        Ipp64f im;
    } Ipp64fc;

    // Negative values are errors (the call did nothing), positive values are
    // warnings (the call completed).
    typedef int IppStatus;

    enum
    {
        ippStsIIROrderErr = -25,
        ippStsThresholdErr = -18,
        ippStsContextMatchErr = -17,
        ippStsFftFlagErr = -16,
        ippStsFftOrderErr = -15,
        ippStsDivByZeroErr = -10,
        ippStsMemAllocErr = -9,
        ippStsNullPtrErr = -8,
        ippStsSizeErr = -6,
        ippStsBadArgErr = -5,
        ippStsErr = -2,
        ippStsNoErr = 0,
        ippStsSqrtNegArg = 3,
        ippStsDivByZero = 6,
        ippStsLnZeroArg = 7,
        ippStsLnNegArg = 8
    };

    typedef enum
    {
        ippAlgHintNone = 0,
        ippAlgHintFast = 1,
        ippAlgHintAccurate = 2
    } IppHintAlgorithm;

    typedef struct
    {
        int major;
        int minor;
        int majorBuild;
        int build;
        char targetCpu[4];
        const char* Name;
        const char* Version;
        const char* BuildDate;
    } IppLibraryVersion;

    // Selects the code paths for this CPU. Always succeeds unless a test says otherwise.
    IppStatus ippInit (void);

    // The version record of the library (2021.7), or null when a test removed it.
    const IppLibraryVersion* ippGetLibVersion (void);

    // 64-byte aligned blocks; null for len <= 0 or on failure. Free with ippFree.
    void* ippMalloc (int len);
    void ippFree (void* ptr);
}
