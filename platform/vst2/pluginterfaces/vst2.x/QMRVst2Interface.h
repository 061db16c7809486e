/*
 * Reads the fst header with a chosen set of its names turned into qmr_fst_ ones, then declares the
 * plain names again with fixed numbers and struct layouts. The order matters: renaming macros,
 * include, a matching #undef for each macro, and only then the enums and structs. A name must
 * appear in all of these places, or the compiler meets it declared twice or still renamed. The
 * size checks at the end stop the build if a struct drifts from the layout that host and plug-in
 * exchange.
 */
#ifndef QMR_VST2_INTERFACE_H
#define QMR_VST2_INTERFACE_H

// The VST 2.4 binary interface, for the plug-in wrapper and the render host.
//
// The system's fst header gives most names and structures. The names it has not
// identified come with placeholder values (100000 plus a line number), and the
// transport, MIDI and SysEx event structures lay some fields out differently
// from what hosts pass. Those names are moved out of the way while the fst header
// is read, and defined below with the values and layouts hosts use.
//
// The header may be read inside a namespace (the JUCE wrapper reads it in Vst2).

// Host callback opcodes.
#define audioMasterPinConnected qmr_fst_audioMasterPinConnected
// A macro acts on later text only, so where the fst header declares audioMasterIdle the compiler
// sees qmr_fst_audioMasterIdle. After the #undef the plain name is free, and the enum below can
// declare it as 3 without a clash.
#define audioMasterIdle qmr_fst_audioMasterIdle
#define audioMasterSetTime qmr_fst_audioMasterSetTime
#define audioMasterGetNumAutomatableParameters qmr_fst_audioMasterGetNumAutomatableParameters
#define audioMasterGetParameterQuantization qmr_fst_audioMasterGetParameterQuantization
#define audioMasterIOChanged qmr_fst_audioMasterIOChanged
#define audioMasterNeedIdle qmr_fst_audioMasterNeedIdle
#define audioMasterGetInputLatency qmr_fst_audioMasterGetInputLatency
#define audioMasterGetOutputLatency qmr_fst_audioMasterGetOutputLatency
#define audioMasterGetPreviousPlug qmr_fst_audioMasterGetPreviousPlug
#define audioMasterGetNextPlug qmr_fst_audioMasterGetNextPlug
#define audioMasterWillReplaceOrAccumulate qmr_fst_audioMasterWillReplaceOrAccumulate
#define audioMasterGetAutomationState qmr_fst_audioMasterGetAutomationState
#define audioMasterOfflineStart qmr_fst_audioMasterOfflineStart
#define audioMasterOfflineRead qmr_fst_audioMasterOfflineRead
#define audioMasterOfflineWrite qmr_fst_audioMasterOfflineWrite
#define audioMasterOfflineGetCurrentPass qmr_fst_audioMasterOfflineGetCurrentPass
#define audioMasterOfflineGetCurrentMetaPass qmr_fst_audioMasterOfflineGetCurrentMetaPass
#define audioMasterSetOutputSampleRate qmr_fst_audioMasterSetOutputSampleRate
#define audioMasterGetOutputSpeakerArrangement qmr_fst_audioMasterGetOutputSpeakerArrangement
#define audioMasterVendorSpecific qmr_fst_audioMasterVendorSpecific
#define audioMasterSetIcon qmr_fst_audioMasterSetIcon
#define audioMasterGetLanguage qmr_fst_audioMasterGetLanguage
#define audioMasterOpenWindow qmr_fst_audioMasterOpenWindow
#define audioMasterCloseWindow qmr_fst_audioMasterCloseWindow
#define audioMasterGetDirectory qmr_fst_audioMasterGetDirectory
#define audioMasterUpdateDisplay qmr_fst_audioMasterUpdateDisplay
#define audioMasterOpenFileSelector qmr_fst_audioMasterOpenFileSelector
#define audioMasterCloseFileSelector qmr_fst_audioMasterCloseFileSelector
#define audioMasterEditFile qmr_fst_audioMasterEditFile
#define audioMasterGetChunkFile qmr_fst_audioMasterGetChunkFile
#define audioMasterGetInputSpeakerArrangement qmr_fst_audioMasterGetInputSpeakerArrangement
// Plug-in dispatcher opcodes.
#define effEditDraw qmr_fst_effEditDraw
// The preprocessor replaces whole tokens, not prefixes, so each opcode needs its own line even
// within a family such as effEdit.
#define effEditMouse qmr_fst_effEditMouse
#define effEditTop qmr_fst_effEditTop
#define effEditSleep qmr_fst_effEditSleep
#define effConnectInput qmr_fst_effConnectInput
#define effConnectOutput qmr_fst_effConnectOutput
#define effSetBypass qmr_fst_effSetBypass
#define effGetTailSize qmr_fst_effGetTailSize
#define effIdle qmr_fst_effIdle
#define effKeysRequired qmr_fst_effKeysRequired
#define effBeginSetProgram qmr_fst_effBeginSetProgram
#define effEndSetProgram qmr_fst_effEndSetProgram
#define effGetNumMidiInputChannels qmr_fst_effGetNumMidiInputChannels
#define effGetNumMidiOutputChannels qmr_fst_effGetNumMidiOutputChannels
// Speaker arrangements and speakers.
#define kSpeakerArrStereoSurround qmr_fst_kSpeakerArrStereoSurround
// An arrangement added to the enum below also needs a line here and an #undef if the fst header
// declares it, otherwise it is declared twice.
#define kSpeakerArrStereoCenter qmr_fst_kSpeakerArrStereoCenter
#define kSpeakerArrStereoSide qmr_fst_kSpeakerArrStereoSide
#define kSpeakerArrStereoCLfe qmr_fst_kSpeakerArrStereoCLfe
#define kSpeakerArr30Cine qmr_fst_kSpeakerArr30Cine
#define kSpeakerArr30Music qmr_fst_kSpeakerArr30Music
#define kSpeakerArr31Cine qmr_fst_kSpeakerArr31Cine
#define kSpeakerArr31Music qmr_fst_kSpeakerArr31Music
#define kSpeakerArr40Cine qmr_fst_kSpeakerArr40Cine
#define kSpeakerArr40Music qmr_fst_kSpeakerArr40Music
#define kSpeakerArr41Cine qmr_fst_kSpeakerArr41Cine
#define kSpeakerArr41Music qmr_fst_kSpeakerArr41Music
#define kSpeakerArr50 qmr_fst_kSpeakerArr50
#define kSpeakerArr51 qmr_fst_kSpeakerArr51
#define kSpeakerArr60Cine qmr_fst_kSpeakerArr60Cine
#define kSpeakerArr60Music qmr_fst_kSpeakerArr60Music
#define kSpeakerArr61Cine qmr_fst_kSpeakerArr61Cine
#define kSpeakerArr61Music qmr_fst_kSpeakerArr61Music
#define kSpeakerArr70Cine qmr_fst_kSpeakerArr70Cine
#define kSpeakerArr70Music qmr_fst_kSpeakerArr70Music
#define kSpeakerArr71Cine qmr_fst_kSpeakerArr71Cine
#define kSpeakerArr71Music qmr_fst_kSpeakerArr71Music
#define kSpeakerArr80Cine qmr_fst_kSpeakerArr80Cine
#define kSpeakerArr80Music qmr_fst_kSpeakerArr80Music
#define kSpeakerArr81Cine qmr_fst_kSpeakerArr81Cine
#define kSpeakerArr81Music qmr_fst_kSpeakerArr81Music
#define kSpeakerC qmr_fst_kSpeakerC
#define kSpeakerLfe qmr_fst_kSpeakerLfe
#define kSpeakerLs qmr_fst_kSpeakerLs
#define kSpeakerRs qmr_fst_kSpeakerRs
#define kSpeakerLc qmr_fst_kSpeakerLc
#define kSpeakerRc qmr_fst_kSpeakerRc
#define kSpeakerS qmr_fst_kSpeakerS
#define kSpeakerSl qmr_fst_kSpeakerSl
#define kSpeakerSr qmr_fst_kSpeakerSr
#define kSpeakerTm qmr_fst_kSpeakerTm
#define kSpeakerTfl qmr_fst_kSpeakerTfl
#define kSpeakerTfc qmr_fst_kSpeakerTfc
#define kSpeakerTfr qmr_fst_kSpeakerTfr
#define kSpeakerTrl qmr_fst_kSpeakerTrl
#define kSpeakerTrc qmr_fst_kSpeakerTrc
#define kSpeakerTrr qmr_fst_kSpeakerTrr
#define kSpeakerLfe2 qmr_fst_kSpeakerLfe2
#define kSpeakerUndefined qmr_fst_kSpeakerUndefined
// Flags and constants.
#define kVstAutomationReading qmr_fst_kVstAutomationReading
#define kVstAutomationWriting qmr_fst_kVstAutomationWriting
#define kVstAutomationUnsupported qmr_fst_kVstAutomationUnsupported
#define kVstPinIsActive qmr_fst_kVstPinIsActive
#define kVstPinIsStereo qmr_fst_kVstPinIsStereo
#define kVstPinUseSpeaker qmr_fst_kVstPinUseSpeaker
#define kVstSmpte24fps qmr_fst_kVstSmpte24fps
#define kVstSmpte25fps qmr_fst_kVstSmpte25fps
#define kVstSmpte2997fps qmr_fst_kVstSmpte2997fps
#define kVstSmpte30fps qmr_fst_kVstSmpte30fps
#define kVstSmpte2997dfps qmr_fst_kVstSmpte2997dfps
#define kVstSmpte30dfps qmr_fst_kVstSmpte30dfps
#define kVstSmpteFilm16mm qmr_fst_kVstSmpteFilm16mm
#define kVstSmpteFilm35mm qmr_fst_kVstSmpteFilm35mm
#define kVstSmpte239fps qmr_fst_kVstSmpte239fps
#define kVstSmpte249fps qmr_fst_kVstSmpte249fps
#define kVstSmpte599fps qmr_fst_kVstSmpte599fps
#define kVstSmpte60fps qmr_fst_kVstSmpte60fps
#define kVstProcessLevelUser qmr_fst_kVstProcessLevelUser
#define kVstLangEnglish qmr_fst_kVstLangEnglish
// Structures laid out below.
#define VstTimeInfo qmr_fst_VstTimeInfo
// The fst header's own struct stays in place under the prefixed name. To the compiler it is a
// different type from the struct defined below, so a pointer to one does not convert to the other
// without a cast.
#define VstMidiEvent qmr_fst_VstMidiEvent
#define VstMidiSysexEvent qmr_fst_VstMidiSysexEvent
// The host opcodes' type, which holds the opcodes of both lists below.
#define AudioMasterOpcodesX qmr_fst_AudioMasterOpcodesX

// Has to stand before the include, because the header can only react to macros that are already
// defined when it is read.
#define FST2VST 1
#include <pluginterfaces/fst/fst.h>

#undef audioMasterPinConnected
#undef audioMasterIdle
#undef audioMasterSetTime
#undef audioMasterGetNumAutomatableParameters
#undef audioMasterGetParameterQuantization
#undef audioMasterIOChanged
#undef audioMasterNeedIdle
#undef audioMasterGetInputLatency
#undef audioMasterGetOutputLatency
#undef audioMasterGetPreviousPlug
#undef audioMasterGetNextPlug
#undef audioMasterWillReplaceOrAccumulate
#undef audioMasterGetAutomationState
#undef audioMasterOfflineStart
#undef audioMasterOfflineRead
#undef audioMasterOfflineWrite
#undef audioMasterOfflineGetCurrentPass
#undef audioMasterOfflineGetCurrentMetaPass
#undef audioMasterSetOutputSampleRate
#undef audioMasterGetOutputSpeakerArrangement
#undef audioMasterVendorSpecific
#undef audioMasterSetIcon
#undef audioMasterGetLanguage
#undef audioMasterOpenWindow
#undef audioMasterCloseWindow
#undef audioMasterGetDirectory
#undef audioMasterUpdateDisplay
#undef audioMasterOpenFileSelector
#undef audioMasterCloseFileSelector
#undef audioMasterEditFile
#undef audioMasterGetChunkFile
#undef audioMasterGetInputSpeakerArrangement
#undef effEditDraw
#undef effEditMouse
#undef effEditTop
#undef effEditSleep
#undef effConnectInput
#undef effConnectOutput
#undef effSetBypass
#undef effGetTailSize
#undef effIdle
#undef effKeysRequired
#undef effBeginSetProgram
#undef effEndSetProgram
#undef effGetNumMidiInputChannels
#undef effGetNumMidiOutputChannels
#undef kSpeakerArrStereoSurround
#undef kSpeakerArrStereoCenter
#undef kSpeakerArrStereoSide
#undef kSpeakerArrStereoCLfe
#undef kSpeakerArr30Cine
#undef kSpeakerArr30Music
#undef kSpeakerArr31Cine
#undef kSpeakerArr31Music
#undef kSpeakerArr40Cine
#undef kSpeakerArr40Music
#undef kSpeakerArr41Cine
#undef kSpeakerArr41Music
#undef kSpeakerArr50
#undef kSpeakerArr51
#undef kSpeakerArr60Cine
#undef kSpeakerArr60Music
#undef kSpeakerArr61Cine
#undef kSpeakerArr61Music
#undef kSpeakerArr70Cine
#undef kSpeakerArr70Music
#undef kSpeakerArr71Cine
#undef kSpeakerArr71Music
#undef kSpeakerArr80Cine
#undef kSpeakerArr80Music
#undef kSpeakerArr81Cine
#undef kSpeakerArr81Music
#undef kSpeakerC
#undef kSpeakerLfe
#undef kSpeakerLs
#undef kSpeakerRs
#undef kSpeakerLc
#undef kSpeakerRc
#undef kSpeakerS
#undef kSpeakerSl
#undef kSpeakerSr
#undef kSpeakerTm
#undef kSpeakerTfl
#undef kSpeakerTfc
#undef kSpeakerTfr
#undef kSpeakerTrl
#undef kSpeakerTrc
#undef kSpeakerTrr
#undef kSpeakerLfe2
#undef kSpeakerUndefined
#undef kVstAutomationReading
#undef kVstAutomationWriting
#undef kVstAutomationUnsupported
#undef kVstPinIsActive
#undef kVstPinIsStereo
#undef kVstPinUseSpeaker
#undef kVstSmpte24fps
#undef kVstSmpte25fps
#undef kVstSmpte2997fps
#undef kVstSmpte30fps
#undef kVstSmpte2997dfps
#undef kVstSmpte30dfps
#undef kVstSmpteFilm16mm
#undef kVstSmpteFilm35mm
#undef kVstSmpte239fps
#undef kVstSmpte249fps
#undef kVstSmpte599fps
#undef kVstSmpte60fps
#undef kVstProcessLevelUser
#undef kVstLangEnglish
#undef VstTimeInfo
#undef VstMidiEvent
#undef VstMidiSysexEvent
#undef AudioMasterOpcodesX

// A plain integer rather than an enum, since the opcodes come partly from the fst header and
// partly from the enum below; both convert to it without a cast. The include guard ignores
// namespaces, so the first include in a translation unit decides which scope all these names live
// in, and a later one adds nothing.
typedef t_fstInt32 AudioMasterOpcodesX;

// Host callback opcodes (the fst header's identified ones already hold these values).
enum
{
    // Every number is written out because it crosses a binary boundary: with implicit counting, a
    // removed or moved line would silently renumber the rest. The answer to this opcode is
    // inverted, with 0 meaning that the pin is connected.
    audioMasterPinConnected = 4,
    audioMasterIdle = 3,
    audioMasterSetTime = 9,
    audioMasterGetNumAutomatableParameters = 11,
    audioMasterGetParameterQuantization = 12,
    // Sent by the plug-in after its channel counts or latency have changed, so that the host reads
    // them again.
    audioMasterIOChanged = 13,
    audioMasterNeedIdle = 14,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,
    audioMasterGetNextPlug = 21,
    audioMasterWillReplaceOrAccumulate = 22,
    // The numbers jump here from 22 to 24 and later from 31 to 35, so they cannot serve as indices
    // into a dense table built from this list.
    audioMasterGetAutomationState = 24,
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,
    // The query for the input side is 49, not a neighbour of this one, so neither can be derived
    // from the other by adding one.
    audioMasterGetOutputSpeakerArrangement = 31,
    audioMasterVendorSpecific = 35,
    audioMasterSetIcon = 36,
    audioMasterGetLanguage = 38,
    audioMasterOpenWindow = 39,
    audioMasterCloseWindow = 40,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    // A pair with audioMasterCloseFileSelector: the close call lets the host release what it
    // allocated for the selection.
    audioMasterOpenFileSelector = 45,
    audioMasterCloseFileSelector = 46,
    audioMasterEditFile = 47,
    audioMasterGetChunkFile = 48,
    audioMasterGetInputSpeakerArrangement = 49
};

// Plug-in dispatcher opcodes.
enum
{
    // These numbers overlap with the host's: 20 is effEditTop here and audioMasterGetPreviousPlug
    // above. Only the direction of the call tells them apart, so an opcode must never be passed to
    // the other side's callback.
    effEditDraw = 16,
    effEditMouse = 17,
    effEditTop = 20,
    effEditSleep = 21,
    effConnectInput = 31,
    effConnectOutput = 32,
    effSetBypass = 44,
    // The reply is a length in samples with two special values: 0 means the plug-in gives no
    // answer, and 1 means it has no tail.
    effGetTailSize = 52,
    effIdle = 53,
    effKeysRequired = 57,
    // Sent before a program change, with effEndSetProgram after it, so the two bracket the change.
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79
};

// Speaker arrangement types (VstSpeakerArrangement::type).
enum
{
    // From 6 on, a Cine layout has an even number and its Music partner the next odd one, as with
    // 12 and 13. The entries 14 and 15 are not such a pair, so parity alone does not give the
    // variant.
    kSpeakerArrStereoSurround = 2,
    kSpeakerArrStereoCenter = 3,
    kSpeakerArrStereoSide = 4,
    kSpeakerArrStereoCLfe = 5,
    kSpeakerArr30Cine = 6,
    kSpeakerArr30Music = 7,
    kSpeakerArr31Cine = 8,
    kSpeakerArr31Music = 9,
    kSpeakerArr40Cine = 10,
    kSpeakerArr40Music = 11,
    kSpeakerArr41Cine = 12,
    kSpeakerArr41Music = 13,
    kSpeakerArr50 = 14,
    kSpeakerArr51 = 15,
    kSpeakerArr60Cine = 16,
    kSpeakerArr60Music = 17,
    kSpeakerArr61Cine = 18,
    kSpeakerArr61Music = 19,
    kSpeakerArr70Cine = 20,
    kSpeakerArr70Music = 21,
    kSpeakerArr71Cine = 22,
    kSpeakerArr71Music = 23,
    kSpeakerArr80Cine = 24,
    kSpeakerArr80Music = 25,
    kSpeakerArr81Cine = 26,
    kSpeakerArr81Music = 27
};

// Speaker types (VstSpeakerProperties::type).
enum
{
    // Counted separately from the arrangements: 3 is kSpeakerC as a speaker but
    // kSpeakerArrStereoCenter as an arrangement. The compiler does not catch a mix-up, since both
    // are plain enumerators that convert to int.
    kSpeakerC = 3,
    kSpeakerLfe = 4,
    kSpeakerLs = 5,
    kSpeakerRs = 6,
    kSpeakerLc = 7,
    kSpeakerRc = 8,
    kSpeakerS = 9,
    kSpeakerSl = 10,
    kSpeakerSr = 11,
    kSpeakerTm = 12,
    kSpeakerTfl = 13,
    kSpeakerTfc = 14,
    kSpeakerTfr = 15,
    kSpeakerTrl = 16,
    kSpeakerTrc = 17,
    kSpeakerTrr = 18,
    kSpeakerLfe2 = 19,
    // The largest 32-bit signed value, far from the small numbers above, so it cannot be mistaken
    // for one of them.
    kSpeakerUndefined = 0x7fffffff
};

// VstTimeInfo::flags beyond the fst header's, audioMasterGetAutomationState and
// VstPinProperties::flags.
enum
{
    // Single bits that may be set together: writing is 64 and reading 128, so a host doing both
    // sets 192.
    kVstAutomationWriting = 1 << 6,
    kVstAutomationReading = 1 << 7,
    // Zero has no bit to test, so compare the whole value with it; masking with it gives 0 for any
    // input.
    kVstAutomationUnsupported = 0,
    // Pin bits start again from 1 because they belong to another field. An active stereo pin has 1
    // | 2 = 3.
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2
};

// VstTimeInfo::smpteFrameRate.
enum
{
    // Zero is a real frame rate here, so a zero-filled VstTimeInfo looks like 24 fps. The flags
    // field has to say whether the rate was supplied.
    kVstSmpte24fps = 0,
    kVstSmpte25fps = 1,
    kVstSmpte2997fps = 2,
    kVstSmpte30fps = 3,
    kVstSmpte2997dfps = 4,
    kVstSmpte30dfps = 5,
    kVstSmpteFilm16mm = 6,
    kVstSmpteFilm35mm = 7,
    // The values go from 7 straight to 10, so a lookup by number must handle 8 and 9 as unknown.
    kVstSmpte239fps = 10,
    kVstSmpte249fps = 11,
    kVstSmpte599fps = 12,
    kVstSmpte60fps = 13
};

// audioMasterGetCurrentProcessLevel and audioMasterGetLanguage.
enum
{
    // Both constants are 1 but answer different questions, so they are not interchangeable in
    // meaning even though they compare equal.
    kVstProcessLevelUser = 1,
    kVstLangEnglish = 1
};

// The transport the host returns from audioMasterGetTime (88 bytes).
typedef struct
{
    // The eight doubles come first and fill 64 bytes, and the six 32-bit fields add 24, which
    // gives 88 without padding. Reordering fields can keep that size and still break hosts, so the
    // size check does not protect the order.
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    // Counted in quarter notes: at a steady 120 beats per minute and 48000 Hz, sample 96000 lies
    // at 4.0.
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    t_fstInt32 timeSigNumerator;
    t_fstInt32 timeSigDenominator;
    t_fstInt32 smpteOffset;
    t_fstInt32 smpteFrameRate;
    // Distance to the nearest MIDI clock, at 24 clocks per quarter note. At 120 beats per minute
    // and 48000 Hz, clocks are 1000 samples apart.
    t_fstInt32 samplesToNextClock;
    // Tells which of the optional fields above hold real data, so test the matching bit before
    // using one.
    t_fstInt32 flags;
} VstTimeInfo;

// A short MIDI message in a VstEvents list (32 bytes).
typedef struct
{
    t_fstInt32 type;
    t_fstInt32 byteSize;
    // Offset in samples from the start of the current block, so in a block of 512 it runs from 0
    // to 511.
    t_fstInt32 deltaFrames;
    t_fstInt32 flags;
    t_fstInt32 noteLength;
    t_fstInt32 noteOffset;
    // Plain char may be signed, in which case a note-on status 0x90 reads as -112. Convert to
    // unsigned char before comparing or shifting.
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
} VstMidiEvent;

// A SysEx message in a VstEvents list (48 bytes on 64-bit hosts).
typedef struct
{
    // The first four fields match those of VstMidiEvent, so code walking an event list can read
    // the type before it knows which struct it has.
    t_fstInt32 type;
    t_fstInt32 byteSize;
    t_fstInt32 deltaFrames;
    t_fstInt32 flags;
    t_fstInt32 dumpBytes;
    // Pointer-sized, so on 64-bit builds four bytes of padding precede it and it starts at offset
    // 24, not 20.
    t_fstPtrInt resvd1;
    // The message bytes lie outside the struct: copying the event copies only this pointer, and
    // dumpBytes gives the length.
    char* sysexDump;
    t_fstPtrInt resvd2;
} VstMidiSysexEvent;

#ifdef __cplusplus
// Kept to C++, because older C knows static_assert only through assert.h.
static_assert (sizeof (VstTimeInfo) == 88, "VstTimeInfo layout");
static_assert (sizeof (VstMidiEvent) == 32, "VstMidiEvent layout");
// With 8-byte pointers this is 16 + 32 = 48, and with 4-byte pointers 16 + 16 = 32, so one formula
// covers both builds.
static_assert (sizeof (VstMidiSysexEvent) == 16 + 4 * sizeof (void*), "VstMidiSysexEvent layout");
#endif

#endif
