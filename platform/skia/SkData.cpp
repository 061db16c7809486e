#include "platform/skia/SkData.h"

#include "platform/files/QMRDataFile.h"

#include <string>
#include <cstdlib>
#include <cstring>

namespace
{
void freeProc (const void* p, void*)
{
    std::free (const_cast<void*> (p));
}
} // namespace

sk_sp<SkData> SkData::MakeWithCopy (const void* data, size_t length)
{
    void* p = std::malloc (length ? length : 1);
    if (length && data)
        std::memcpy (p, data, length);
    return sk_sp<SkData> (new SkData (p, length, freeProc, nullptr));
}

sk_sp<SkData> SkData::MakeWithProc (const void* ptr, size_t length, ReleaseProc proc, void* ctx)
{
    return sk_sp<SkData> (new SkData (ptr, length, proc, ctx));
}

sk_sp<SkData> SkData::MakeFromFileName (const char path[])
{
    if (! path)
        return nullptr;
    // Regular files only (a pipe or device would block or never end); a
    // typeface collection stays far below the limit.
    std::string bytes;
    if (QMRDataFile::read (path, size_t (1) << 30, bytes) != QMRDataFile::Status::ok)
        return nullptr;
    return MakeWithCopy (bytes.data(), bytes.size());
}

SkData::~SkData()
{
    if (fProc)
        fProc (fPtr, fCtx);
}
