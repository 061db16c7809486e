#pragma once
// GPU context of Skia's GPU back end. This layer draws on the CPU only: MakeGL() always returns
// null, so callers stay on their raster path (upload raster pixels to GL textures themselves).
#include "platform/skia/SkRefCnt.h"
#include <cstddef>

class GrRecordingContext : public SkRefCnt
{
};

class GrDirectContext : public GrRecordingContext
{
public:
    static sk_sp<GrDirectContext> MakeGL() { return nullptr; }
    size_t getResourceCacheLimit() const { return 0; }
    void setResourceCacheLimit (size_t) {}
    void resetContext (uint32_t = 0xffffffff) {}

private:
    GrDirectContext() = default;
};
