#pragma once
// Immutable byte buffer, owned or wrapped. Shareable across threads.
#include "platform/skia/SkRefCnt.h"
#include <cstddef>
#include <cstdint>

class SkData : public SkRefCnt
{
public:
    using ReleaseProc = void (*) (const void* ptr, void* context);

    static sk_sp<SkData> MakeWithCopy (const void* data, size_t length);
    // Wraps without copying; proc (may be null) runs when the last reference goes.
    static sk_sp<SkData> MakeWithProc (const void* ptr, size_t length, ReleaseProc proc, void* ctx);
    static sk_sp<SkData> MakeFromFileName (const char path[]); // null when unreadable
    static sk_sp<SkData> MakeEmpty() { return MakeWithCopy (nullptr, 0); }

    const void* data() const { return fPtr; }
    const uint8_t* bytes() const { return static_cast<const uint8_t*> (fPtr); }
    size_t size() const { return fSize; }
    bool isEmpty() const { return fSize == 0; }

    ~SkData() override;

private:
    SkData (const void* ptr, size_t size, ReleaseProc proc, void* ctx)
        : fPtr (ptr),
          fSize (size),
          fProc (proc),
          fCtx (ctx)
    {
    }
    const void* fPtr;
    size_t fSize;
    ReleaseProc fProc;
    void* fCtx;
};
