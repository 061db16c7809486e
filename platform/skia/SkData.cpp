#include "platform/skia/SkData.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
void freeProc(const void* p, void*) { std::free(const_cast<void*>(p)); }
} // namespace

sk_sp<SkData> SkData::MakeWithCopy(const void* data, size_t length)
{
    void* p = std::malloc(length ? length : 1);
    if (length && data) std::memcpy(p, data, length);
    return sk_sp<SkData>(new SkData(p, length, freeProc, nullptr));
}

sk_sp<SkData> SkData::MakeWithProc(const void* ptr, size_t length, ReleaseProc proc, void* ctx)
{
    return sk_sp<SkData>(new SkData(ptr, length, proc, ctx));
}

sk_sp<SkData> SkData::MakeFromFileName(const char path[])
{
    if (!path) return nullptr;
    FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    std::fseek(f, 0, SEEK_END);
    long n = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (n < 0) { std::fclose(f); return nullptr; }
    void* p = std::malloc(size_t(n) ? size_t(n) : 1);
    size_t got = std::fread(p, 1, size_t(n), f);
    std::fclose(f);
    if (got != size_t(n)) { std::free(p); return nullptr; }
    return sk_sp<SkData>(new SkData(p, size_t(n), freeProc, nullptr));
}

SkData::~SkData()
{
    if (fProc) fProc(fPtr, fCtx);
}
