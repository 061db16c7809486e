#pragma once
// A GL texture described for Skia's GPU back end. This layer has no GPU surfaces: the type exists
// so that callers keep their GPU branches (SkSurface::MakeFromBackendTexture returns null).
#include "platform/skia/GrTypes.h"
#include <cstdint>

struct GrGLTextureInfo
{
    uint32_t fTarget = 0;
    uint32_t fID = 0;
    uint32_t fFormat = 0;
};

class GrBackendTexture
{
public:
    GrBackendTexture() = default;
    GrBackendTexture (int w, int h, GrMipmapped mips, const GrGLTextureInfo& info)
        : fWidth (w),
          fHeight (h),
          fMipmapped (mips),
          fInfo (info)
    {
    }
    int width() const { return fWidth; }
    int height() const { return fHeight; }
    bool isValid() const { return fWidth > 0 && fHeight > 0 && fInfo.fID != 0; }

private:
    int fWidth = 0, fHeight = 0;
    GrMipmapped fMipmapped = GrMipmapped::kNo;
    GrGLTextureInfo fInfo;
};
