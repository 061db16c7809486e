#pragma once
// GPU surface enums of Skia's GPU back end. This layer has no GPU surfaces; the names exist so
// that callers keep their GPU branches.
enum GrSurfaceOrigin : int
{
    kTopLeft_GrSurfaceOrigin,
    kBottomLeft_GrSurfaceOrigin,
};

enum class GrMipmapped : bool
{
    kNo = false,
    kYes = true
};
