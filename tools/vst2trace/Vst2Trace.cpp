// A VST 2.4 module that loads another one and passes every call through, writing what the
// host asks and what each block carries (transport, process level, checksums of the input
// and output) to a log, one file per instance. For host checks by hand:
//
//   QMR_TRACE_TARGET=<the real module> QMR_TRACE_LOG=<folder> <host loading this module>
#include <pluginterfaces/vst2.x/aeffectx.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
using Effect = AEffect;
using HostCallback = audioMasterCallback;

// One traced plug-in. The host holds the address of `outer`, and `inner` is the target's own
// effect. Both lead back here, through outer.object and inner->user, so the callbacks of either
// side find their instance.
struct Instance
{
    Effect outer {};
    Effect* inner = nullptr;
    HostCallback host = nullptr;
    FILE* log = nullptr;
    long blocks = 0;
};

// The instance under construction on this thread. The target may call the host from its entry
// point, before inner->user can be set; being per thread, it keeps two simultaneous creations
// apart.
thread_local Instance* creating = nullptr;
std::atomic<int> instanceCount { 0 };

// Hashes the samples' bit patterns channel after channel, so equal sums mean, barring a collision,
// bit-identical audio; 0.0 and -0.0 give different sums. Null channels are skipped.
uint64_t checksum (float* const* channels, int32_t numChannels, int32_t n)
{
    uint64_t h = 1469598103934665603ull;
    for (int32_t c = 0; c < numChannels; ++c)
        if (channels[c] != nullptr)
            for (int32_t i = 0; i < n; ++i)
            {
                uint32_t bits;
                std::memcpy (&bits, channels[c] + i, sizeof bits);
                h = (h ^ bits) * 1099511628211ull;
            }
    return h;
}

Instance* instanceOf (Effect* inner)
{
    if (inner != nullptr && inner->user != nullptr)
        return static_cast<Instance*> (inner->user);
    return creating;
}

// Hosts read these fields straight from the struct rather than through a call, so they have to be
// copied whenever the target may have changed them, for example its delay.
void syncFields (Instance& self)
{
    auto& o = self.outer;
    const auto& i = *self.inner;
    o.numPrograms = i.numPrograms;
    o.numParams = i.numParams;
    o.numInputs = i.numInputs;
    o.numOutputs = i.numOutputs;
    o.flags = i.flags & ~effFlagsCanDoubleReplacing; // no double processing through here
    o.initialDelay = i.initialDelay;
    o.uniqueID = i.uniqueID;
    o.version = i.version;
}

// Takes the target's calls to the host. The host knows only `outer`, so that address replaces the
// target's own in the call.
intptr_t hostCallback (Effect* inner, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    auto* self = instanceOf (inner);
    if (self == nullptr || self->host == nullptr)
        return 0;
    const auto result = self->host (&self->outer, opcode, index, value, ptr, opt);
    if (self->log != nullptr)
    {
        if (opcode == audioMasterGetTime)
        {
            // For this opcode the result is a pointer to the host's time information, or null when
            // it has none.
            const auto* t = reinterpret_cast<const VstTimeInfo*> (result);
            if (t != nullptr)
                std::fprintf (self->log, "  time pos %.0f flags 0x%x\n", t->samplePos, t->flags);
            else
                std::fprintf (self->log, "  time none\n");
        }
        else if (opcode == audioMasterGetCurrentProcessLevel)
            std::fprintf (self->log, "  level %ld\n", (long) result);
        else
            std::fprintf (self->log, "  host %d %d %ld -> %ld\n", opcode, index, (long) value, (long) result);
    }
    return result;
}

intptr_t dispatcher (Effect* outer, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    auto& self = *static_cast<Instance*> (outer->object);
    const auto result = self.inner->dispatcher (self.inner, opcode, index, value, ptr, opt);
    syncFields (self);
    if (self.log != nullptr)
    {
        std::fprintf (self.log, "dispatch %d %d %ld %g -> %ld delay %d", opcode, index, (long) value, (double) opt,
                      (long) result, self.inner->initialDelay);
        // The target answers this opcode by storing a pointer to its rectangle where `ptr` points,
        // so it can be read only after the call.
        if (opcode == effEditGetRect && ptr != nullptr && *static_cast<ERect**> (ptr) != nullptr)
        {
            const auto* r = *static_cast<ERect**> (ptr);
            std::fprintf (self.log, " rect %d %d %d %d", r->top, r->left, r->bottom, r->right);
        }
        std::fputc ('\n', self.log);
        // Flushed at each dispatch, so the log is on file up to the last one, with the block lines
        // before it, even if the process then dies.
        std::fflush (self.log);
    }
    if (opcode == effClose)
    {
        if (self.log != nullptr)
            std::fclose (self.log);
        // `outer` is part of the instance, so the host's effect pointer ends here too; the result
        // is already in a local variable.
        delete &self;
    }
    return result;
}

void processReplacing (Effect* outer, float** in, float** out, int32_t n)
{
    auto& self = *static_cast<Instance*> (outer->object);
    // Summed before the call because a host may pass the same buffers as input and output, and the
    // target would then have overwritten the input.
    const auto inSum = checksum (in, self.inner->numInputs, n);
    self.inner->processReplacing (self.inner, in, out, n);
    if (self.log != nullptr)
        std::fprintf (self.log, "block %ld n %d in %016llx out %016llx\n", self.blocks, n, (unsigned long long) inSum,
                      (unsigned long long) checksum (out, self.inner->numOutputs, n));
    ++self.blocks;
}

void setParameter (Effect* outer, int32_t index, float value)
{
    auto& self = *static_cast<Instance*> (outer->object);
    if (self.log != nullptr)
        std::fprintf (self.log, "set %d %g\n", index, (double) value);
    self.inner->setParameter (self.inner, index, value);
}

float getParameter (Effect* outer, int32_t index)
{
    auto& self = *static_cast<Instance*> (outer->object);
    return self.inner->getParameter (self.inner, index);
}
} // namespace

// Loads the target, creates its effect and hands the host a wrapper around it. Returns null, which
// tells the host that loading failed, when the target is not named, cannot be loaded, has no entry
// point or makes no effect.
extern "C" __attribute__ ((visibility ("default"))) Effect* VSTPluginMain (HostCallback host)
{
    const char* target = std::getenv ("QMR_TRACE_TARGET");
    if (target == nullptr)
        return nullptr;
    // RTLD_LOCAL keeps the target's symbols out of the global scope, as it exports the same entry
    // point name as this module.
    void* library = dlopen (target, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    auto main = reinterpret_cast<Effect* (*) (HostCallback)> (dlsym (library, "VSTPluginMain"));
    if (main == nullptr)
        return nullptr;
    auto* self = new Instance;
    self->host = host;
    if (const char* folder = std::getenv ("QMR_TRACE_LOG"))
    {
        // The process ID and the counter keep names apart across processes and instances: process
        // 1234 writes trace-1234-0.log, then trace-1234-1.log. Without a folder or an openable
        // file `log` stays null and calls are passed on unlogged.
        const auto path = std::string (folder) + "/trace-" + std::to_string (getpid()) + "-"
            + std::to_string (instanceCount.fetch_add (1)) + ".log";
        self->log = std::fopen (path.c_str(), "w");
    }
    creating = self;
    self->inner = main (&hostCallback);
    creating = nullptr;
    if (self->inner == nullptr)
    {
        delete self;
        return nullptr;
    }
    self->inner->user = self;
    // The whole struct is copied first, so that fields not named here keep the target's values,
    // and then the entry points are replaced. syncFields() comes last to clear the double
    // precision flag, which the copy brought along.
    self->outer = *self->inner;
    self->outer.dispatcher = &dispatcher;
    self->outer.process = &processReplacing;
    self->outer.processReplacing = &processReplacing;
    self->outer.processDoubleReplacing = nullptr;
    self->outer.setParameter = &setParameter;
    self->outer.getParameter = &getParameter;
    self->outer.object = self;
    self->outer.user = nullptr;
    syncFields (*self);
    return &self->outer;
}
