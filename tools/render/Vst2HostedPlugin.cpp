/*
 * Loads a VST 2.4 library and drives its effect through the dispatcher and function pointers. The
 * constructor stores the object in the effect's user field, which is how the free callback finds
 * its way back to answer queries about rate, block size, transport and window size. Audio needs
 * prepare first: it sets the format, sizes the buffers and resumes the plug-in, and process then
 * sends the block's MIDI, renders and moves the transport on. The editor lives inside a host
 * window that exists only between openEditor and closeEditor.
 */
#include "tools/render/Vst2HostedPlugin.h"

#include "tools/render/X11HostWindow.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>

namespace qmr::render
{

namespace
{
using MainProc = AEffect* (*) (audioMasterCallback);

VstIntPtr hostCallback (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    juce::ignoreUnused (opt);
    auto* self = effect != nullptr ? static_cast<Vst2HostedPlugin*> (effect->user) : nullptr;

    switch (opcode)
    {
        case audioMasterVersion: return 2400;
        case audioMasterCurrentId: return 0;
        case audioMasterGetSampleRate: return self != nullptr ? (VstIntPtr) self->getHostSampleRate() : 48000;
        case audioMasterGetBlockSize: return self != nullptr ? (VstIntPtr) self->getHostBlockSize() : 512;
        case audioMasterGetCurrentProcessLevel: return 4; // offline
        // The plug-in gets a pointer into the host's own buffer, which the next query overwrites;
        // 0 means no transport.
        case audioMasterGetTime: return self != nullptr ? (VstIntPtr) self->getTimeInfo() : 0;
        case audioMasterGetVendorString: std::strcpy (static_cast<char*> (ptr), "Quillmoor tools"); return 1;
        case audioMasterGetProductString: std::strcpy (static_cast<char*> (ptr), "qmr-render"); return 1;
        case audioMasterGetVendorVersion: return 1;
        case audioMasterIOChanged: return 1;
        case audioMasterCanDo: return ptr != nullptr && std::strcmp (static_cast<const char*> (ptr), "sizeWindow") == 0;
        // The width arrives in index and the height in value.
        case audioMasterSizeWindow: return self != nullptr && self->sizeEditorWindow (index, (int) value);
        default: return 0;
    }
}

#if defined(__SANITIZE_ADDRESS__)
// The library stays mapped after dlclose, so that the leak checker can name its frames.
constexpr int keepLoadedFlag = RTLD_NODELETE;
#else
constexpr int keepLoadedFlag = 0;
#endif

// Terminates the buffer at its last byte, so text that fills it completely still ends inside it.
// The buffer must not be empty.
juce::String readString (std::vector<char>& buffer)
{
    buffer.back() = 0;
    return juce::String::fromUTF8 (buffer.data());
}
} // namespace

Vst2HostedPlugin::Vst2HostedPlugin (const juce::File& library)
{
    // RTLD_NOW resolves the library's functions here, so a missing symbol fails the load instead
    // of a later call. RTLD_LOCAL keeps its symbols from serving libraries loaded afterwards.
    mLibrary = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL | keepLoadedFlag);
    if (mLibrary == nullptr)
        throw std::runtime_error (std::string ("cannot open the VST 2.4 library: ") + dlerror());

    auto main = reinterpret_cast<MainProc> (dlsym (mLibrary, "VSTPluginMain"));
    if (main == nullptr)
        main = reinterpret_cast<MainProc> (dlsym (mLibrary, "main"));
    if (main == nullptr)
    {
        // The destructor does not run when a constructor throws, so the handle must be closed
        // here.
        dlclose (mLibrary);
        throw std::runtime_error ("the library exports no VSTPluginMain: " + library.getFullPathName().toStdString());
    }

    // The user field is not set until this returns. A query made meanwhile with a null effect gets
    // the fixed answers, 48000 Hz and 512 samples.
    mEffect = main (&hostCallback);
    if (mEffect == nullptr || mEffect->magic != kEffectMagic)
    {
        dlclose (mLibrary);
        throw std::runtime_error ("VSTPluginMain returned no valid effect");
    }

    // Set before effOpen, since the plug-in may call the host back while it opens.
    mEffect->user = this;
    dispatch (effOpen);

    // Read before any parameter or state is set, so these are the plug-in's starting values;
    // getParameterInfo reports them as the defaults.
    mDefaults.resize ((size_t) std::max (0, (int) mEffect->numParams));
    for (size_t i = 0; i < mDefaults.size(); ++i)
        mDefaults[i] = mEffect->getParameter (mEffect, (int) i);
}

// The order matters: the editor goes first, then processing is suspended, then the effect is
// closed. The library is unmapped last because all the earlier calls run code inside it.
Vst2HostedPlugin::~Vst2HostedPlugin()
{
    closeEditor();
    release();
    if (mEffect != nullptr)
        dispatch (effClose);
    mEffect = nullptr;
    if (mLibrary != nullptr)
        dlclose (mLibrary);
}

intptr_t Vst2HostedPlugin::dispatch (int opcode, int index, intptr_t value, void* ptr, float opt)
{
    return mEffect->dispatcher (mEffect, opcode, index, value, ptr, opt);
}

juce::String Vst2HostedPlugin::getName()
{
    std::vector<char> buffer (256, 0);
    dispatch (effGetEffectName, 0, 0, buffer.data());
    return readString (buffer);
}

juce::String Vst2HostedPlugin::getProgramName()
{
    std::vector<char> buffer (256, 0);
    dispatch (effGetProgramName, 0, 0, buffer.data());
    return readString (buffer);
}

void Vst2HostedPlugin::prepare (double sampleRate, int maxBlockSize, int numChannels)
{
    // Rate and block size are changed only while the plug-in is suspended. If the channel check
    // below throws, it stays suspended and process refuses to run.
    release();
    if (numChannels > mEffect->numInputs || numChannels > mEffect->numOutputs)
        throw std::runtime_error ("the plug-in does not support " + std::to_string (numChannels) + " channels");

    mSampleRate = sampleRate;
    mBlockSize = maxBlockSize;
    mNumChannels = numChannels;
    // The rate travels in the float argument, the block size in the integer one.
    dispatch (effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
    dispatch (effSetBlockSize, 0, maxBlockSize);
    dispatch (effSetProcessPrecision, 0, kVstProcessPrecision32);

    // Room for a full block of events: VstEvents ends in a flexible array.
    mMaxEvents = (size_t) std::max (maxBlockSize, 1) * 4;
    // A maximum block of 512 gives room for 2048 events. This header holds the pointers, and
    // mEventStorage the records they point to.
    mEventHeader.assign (sizeof (VstEvents) + mMaxEvents * sizeof (VstEvent*), 0);
    mEventStorage.assign (mMaxEvents * sizeof (VstMidiEvent), 0);
    mScratch.setSize (std::max (1, (int) mEffect->numInputs), maxBlockSize);
    mOutputBuffer.setSize (std::max (1, (int) mEffect->numOutputs), maxBlockSize);
    // Only the lengths are fixed here; process fills in the pointers for each block.
    mInputs.assign ((size_t) mEffect->numInputs, nullptr);
    mOutputs.assign ((size_t) mEffect->numOutputs, nullptr);

    // Resumed last, once the format is known to the plug-in and the buffers are ready.
    dispatch (effMainsChanged, 0, 1);
    mResumed = true;
}

void Vst2HostedPlugin::release()
{
    // The flag makes repeated calls harmless and pairs each suspend with an earlier resume.
    if (mResumed)
        dispatch (effMainsChanged, 0, 0);
    mResumed = false;
}

int Vst2HostedPlugin::getLatencySamples()
{
    return (int) mEffect->initialDelay;
}

int Vst2HostedPlugin::getNumParameters()
{
    return (int) mEffect->numParams;
}

void Vst2HostedPlugin::reset()
{
    if (! mResumed)
        return;
    // Suspending and resuming serves as the reset. The format from prepare and the transport
    // position are left alone.
    dispatch (effMainsChanged, 0, 0);
    dispatch (effMainsChanged, 0, 1);
}

void Vst2HostedPlugin::setBypass (bool bypassed)
{
    dispatch (effSetBypass, 0, bypassed ? 1 : 0);
}

// Restarts the position at zero and allocates the record that getTimeInfo fills. A tempo of zero
// or less switches the transport off.
void Vst2HostedPlugin::setTransport (double bpm)
{
    mTransportBpm = bpm;
    mTransportSamples = 0.0;
    mTimeInfo.assign (sizeof (VstTimeInfo), 0);
}

const void* Vst2HostedPlugin::getTimeInfo()
{
    if (mTransportBpm <= 0.0)
        return nullptr;
    auto* info = reinterpret_cast<VstTimeInfo*> (mTimeInfo.data());
    std::memset (info, 0, sizeof (VstTimeInfo));
    info->samplePos = mTransportSamples;
    info->sampleRate = mSampleRate;
    info->tempo = mTransportBpm;
    // Position in quarter notes: 72000 samples at 48000 Hz are 1.5 seconds, which at 120 bpm gives
    // 3.0.
    info->ppqPos = mTransportSamples / mSampleRate * mTransportBpm / 60.0;
    info->timeSigNumerator = 4;
    info->timeSigDenominator = 4;
    info->flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
    return info;
}

void Vst2HostedPlugin::checkIndex (int index) const
{
    if (! juce::isPositiveAndBelow (index, (int) mEffect->numParams))
        throw std::runtime_error ("no parameter with index " + std::to_string (index));
}

ParameterInfo Vst2HostedPlugin::getParameterInfo (int index)
{
    checkIndex (index);
    ParameterInfo info;
    std::vector<char> buffer (256, 0);
    info.id = juce::String (index);
    dispatch (effGetParamName, index, 0, buffer.data());
    info.name = readString (buffer);
    // Cleared so that no part of the name shows up as the value text if the plug-in writes
    // nothing.
    std::fill (buffer.begin(), buffer.end(), 0);
    dispatch (effGetParamDisplay, index, 0, buffer.data());
    info.text = readString (buffer);
    info.defaultValue = mDefaults[(size_t) index];
    info.value = mEffect->getParameter (mEffect, index);
    info.numSteps = 0;
    info.automatable = dispatch (effCanBeAutomated, index) != 0;
    return info;
}

void Vst2HostedPlugin::setParameter (int index, float normalisedValue)
{
    checkIndex (index);
    mEffect->setParameter (mEffect, index, juce::jlimit (0.0f, 1.0f, normalisedValue));
}

bool Vst2HostedPlugin::setParameterFromText (int index, const juce::String& text)
{
    checkIndex (index);
    // The opcode takes a writable pointer, so the text is copied, with one extra byte for the
    // terminator.
    std::vector<char> buffer ((size_t) text.getNumBytesAsUTF8() + 1, 0);
    text.copyToUTF8 (buffer.data(), buffer.size());
    return dispatch (effString2Parameter, index, 0, buffer.data()) != 0;
}

void Vst2HostedPlugin::sendMidi (const juce::MidiBuffer& midi)
{
    auto* events = reinterpret_cast<VstEvents*> (mEventHeader.data());
    auto* storage = reinterpret_cast<VstMidiEvent*> (mEventStorage.data());
    int count = 0;
    for (const auto metadata : midi)
    {
        // Messages longer than three bytes, such as most SysEx, are skipped, and so are events
        // beyond the room made in prepare.
        if ((size_t) count == mMaxEvents || metadata.numBytes > 3)
            continue;
        auto& e = storage[count];
        std::memset (&e, 0, sizeof (e));
        e.type = kVstMidiType;
        e.byteSize = (int) sizeof (VstMidiEvent);
        // Positions must already be relative to the block, as RenderSession delivers them.
        e.deltaFrames = metadata.samplePosition;
        std::memcpy (e.midiData, metadata.data, (size_t) metadata.numBytes);
        events->events[count] = reinterpret_cast<VstEvent*> (&e);
        ++count;
    }
    events->numEvents = count;
    if (count > 0)
        dispatch (effProcessEvents, 0, 0, events);
}

void Vst2HostedPlugin::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    const int frames = buffer.getNumSamples();
    if (! mResumed || frames > mBlockSize || buffer.getNumChannels() != mNumChannels)
        throw std::runtime_error ("process called with a block the plug-in was not prepared for");

    // Events go in before the audio call they belong to. Their storage is a member, so it stays
    // valid while the plug-in renders.
    sendMidi (midi);

    // Channels the host does not feed are silent; outputs beyond ours go to scratch.
    mScratch.clear();
    // With one channel on a plug-in with two inputs, input 0 reads the caller's buffer and input 1
    // the silent scratch.
    for (size_t c = 0; c < mInputs.size(); ++c)
        mInputs[c] = (int) c < mNumChannels ? buffer.getWritePointer ((int) c) : mScratch.getWritePointer ((int) c);
    for (size_t c = 0; c < mOutputs.size(); ++c)
        mOutputs[c] = mOutputBuffer.getWritePointer ((int) c);

    mEffect->processReplacing (mEffect, mInputs.data(), mOutputs.data(), frames);
    // Advanced after rendering, so a time query during the block sees the position of its first
    // sample.
    mTransportSamples += frames;

    for (int c = 0; c < mNumChannels; ++c)
        buffer.copyFrom (c, 0, mOutputBuffer, c, 0, frames);
}

juce::MemoryBlock Vst2HostedPlugin::getState()
{
    void* data = nullptr;
    // Index 0 asks for the whole bank. The plug-in owns the memory it returns, so the bytes are
    // copied out below.
    const auto size = dispatch (effGetChunk, 0, 0, &data);
    if (size <= 0 || data == nullptr)
        return {};
    return juce::MemoryBlock (data, (size_t) size);
}

void Vst2HostedPlugin::setState (const juce::MemoryBlock& state)
{
    // The opcode wants a writable pointer, and the caller's state is const.
    juce::MemoryBlock copy (state);
    dispatch (effSetChunk, 0, (intptr_t) copy.getSize(), copy.getData());
}

bool Vst2HostedPlugin::openEditor()
{
    closeEditor();
    if ((mEffect->flags & effFlagsHasEditor) == 0)
        return false;
    ERect* rect = nullptr;
    dispatch (effEditGetRect, 0, 0, &rect);
    const auto width = [] (const ERect* r) { return r != nullptr ? r->right - r->left : 0; };
    const auto height = [] (const ERect* r) { return r != nullptr ? r->bottom - r->top : 0; };
    mEditorWindow = std::make_unique<X11HostWindow> (width (rect), height (rect));
    // The plug-in builds its editor as a child of this window; if it refuses, the window is
    // dropped and no editor counts as open.
    if (dispatch (effEditOpen, 0, 0, reinterpret_cast<void*> (mEditorWindow->getHandle())) == 0)
    {
        mEditorWindow.reset();
        return false;
    }
    // The size may only be known once the editor exists.
    rect = nullptr;
    if (dispatch (effEditGetRect, 0, 0, &rect) != 0 && width (rect) > 0 && height (rect) > 0)
        mEditorWindow->setSize (width (rect), height (rect));
    return true;
}

void Vst2HostedPlugin::closeEditor()
{
    if (mEditorWindow == nullptr)
        return;
    // The plug-in takes its editor down while the parent window still exists.
    dispatch (effEditClose);
    mEditorWindow.reset();
}

void Vst2HostedPlugin::idleEditor()
{
    if (mEditorWindow == nullptr)
        return;
    dispatch (effEditIdle);
    mEditorWindow->dispatchEvents();
}

unsigned long Vst2HostedPlugin::getEditorWindow()
{
    return mEditorWindow != nullptr ? mEditorWindow->getHandle() : 0;
}

void Vst2HostedPlugin::setEditorWindowSize (int width, int height)
{
    if (mEditorWindow != nullptr)
        mEditorWindow->setSize (width, height);
}

// The result goes back to the plug-in as the callback's answer, so it learns whether its request
// was taken.
bool Vst2HostedPlugin::sizeEditorWindow (int width, int height)
{
    if (mEditorWindow == nullptr || width <= 0 || height <= 0)
        return false;
    mEditorWindow->setSize (width, height);
    return true;
}

} // namespace qmr::render
