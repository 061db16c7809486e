#pragma once

#include "core/CPUUsage.h"
#include "core/base/FunctionQueue.h"
#include "core/LockFreeAsyncUpdateQueue.h"
#include "core/base/QMRChecked.h"
#include "core/TKVAudioParameter.h"
#include "core/TKVParameterManager.h"
#include "core/TKVPresetController.h"
#include "core/TKVPresetHost.h"
#include "core/base/TKVSignals.h"
#include "core/base/TKVTripleBuffer.h"
#include "core/TKVUndoManager.h"
#include "dsp/blocks/metering/MeterMessaging.h"
#include "dsp/blocks/base/QMRAbstractDSP.h"
#include "dsp/blocks/base/QMRAudioBuffer.h"
#include "dsp/blocks/base/QMRPublicDSP.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace juce
{

class TKVAudioProcessorEditor;

// Layout index (0..24) to its channel set; any other index gives an empty set.
AudioChannelSet getChannelSetForLayoutIndex (int index);
// The first layout index whose set equals this one, or -1.
int getLayoutIndexForChannelSet (const AudioChannelSet& set);
// The (input, output) layout indices of the default buses.
std::pair<int, int> chooseDefaultLayout();
// JUCE channel type to the DSP's channel-type code.
int32_t getChannelTypeCode (int juceChannelType) noexcept;
// JUCE frame rate to the DSP's frame-rate code.
int32_t getFrameRateCode (AudioPlayHead::FrameRate rate) noexcept;

// The plug-in processor that every format wrapper creates.
class TKVAudioProcessor : public AudioProcessor, public TKVSignals::Trackable, public TKVPresetHost
{
public:
    static constexpr int numParameters = 12;

    enum BypassState : int32_t
    {
        bypassed = 0,
        processing = 1
    };

    enum MidiMessageType : int32_t
    {
        pitchBend = 0,
        controller = 1,
        note = 2,
        none = 3
    };

    struct MidiControlEvent
    {
        int32_t samplePosition = 0;
        MidiMessageType type = none;
        int32_t number = 0;
        float value = 0.0f;
        bool noteOn = false;
        bool isNote = false;
    };

    // {type, number} to parameter row index, keys ordered by type, then number.
    using MidiKey = std::pair<MidiMessageType, int32_t>;
    using MidiMap = std::map<MidiKey, int32_t>;

    // The audio thread's form of the MIDI map: one fixed slot per reachable
    // key (pitch bend, 128 controllers, 128 notes), so lookups and learning
    // never allocate.
    struct MidiTable
    {
        static constexpr int numSlots = 1 + 128 + 128;
        // The slot of a key, or -1 when no message can produce it.
        static int slotFor (MidiMessageType type, int32_t number) noexcept;
        static MidiKey keyFor (int slot) noexcept;

        static MidiTable fromMap (const MidiMap& map) noexcept;
        MidiMap toMap() const;

        int32_t get (MidiMessageType type, int32_t number) const noexcept;
        void set (MidiMessageType type, int32_t number, int32_t index) noexcept;
        void clear() noexcept { targets.fill (-1); }
        bool empty() const noexcept;

        std::array<int8_t, numSlots> targets = filled();

    private:
        static std::array<int8_t, numSlots> filled() noexcept
        {
            std::array<int8_t, numSlots> a {};
            a.fill (-1);
            return a;
        }
    };

    struct ParameterChange
    {
        float value = 0.0f;
        int32_t index = 0;
    };

    // Changes of one block by sample position, in arrival order per position.
    // Fixed capacity, so collecting on the audio thread never allocates; the
    // changes beyond it are dropped.
    class ChangeList
    {
    public:
        static constexpr size_t capacity = 1024;
        struct Entry
        {
            int32_t position;
            ParameterChange change;
        };

        ChangeList() { mEntries.reserve (capacity); }
        void clear() noexcept { mEntries.clear(); }
        bool add (int32_t position, ParameterChange change) noexcept;
        const std::vector<Entry>& entries() const noexcept { return mEntries; }
        // The distinct positions, ascending, starting with 0, into a vector
        // that has room for capacity + 1 entries.
        void positions (std::vector<int32_t>& out) const noexcept;

    private:
        std::vector<Entry> mEntries;
    };

    struct HostData
    {
        QMRChecked<bool> playing;
        QMRChecked<double> tempo;
        QMRChecked<int32_t> frameRate;
        QMRChecked<double> time;
        QMRChecked<double> ppqPosition;

        void clear() noexcept { *this = HostData(); }
    };

    struct DSPValueSnapshot
    {
        struct Entry
        {
            float value = 0.0f;
            bool set = false;
        };

        std::array<Entry, numParameters> current {};
        std::array<Entry, numParameters> previous {};
        BypassState bypassState = bypassed;
        bool bypassKnown = false;

        void capture (const std::array<TKVAudioParameter*, numParameters>& parameters, bool withBypass);
        void pushToDSP (QMRPublicDSP& facade) noexcept;
        void clear() noexcept { *this = DSPValueSnapshot(); }
    };

    // An immutable record of the audio set-up for the editor and the render thread.
    struct AudioParamsForUI
    {
        int32_t internalBlockSize = 0;
        int32_t blockSize = 0;
        double internalSampleRate = 0.0;
        double sampleRate = 0.0;
        int32_t inputChannels = 0;
        int32_t outputChannels = 0;
        int32_t latency = 0;
        int32_t inputLayout = -1;
        int32_t outputLayout = -1;
        std::shared_ptr<MeterMessaging> meterMessaging;
    };
    using AudioParamsForUIBuffer = TKVTripleBuffer<AudioParamsForUI>;

    // What the functions posted to the editor's rings do with the editor,
    // and how an editor is made (none without it). The editor installs these
    // once, before a processor asks for them; an empty hook does nothing.
    struct EditorHooks
    {
        AudioProcessorEditor* (*create) (TKVAudioProcessor&) = nullptr;
        void (*tempo) (TKVAudioProcessorEditor*, double ppq, double tempo) = nullptr;
        void (*sketchTransport) (TKVAudioProcessorEditor*, double ppq, double tempo) = nullptr;
        void (*sketchRedraw) (TKVAudioProcessorEditor*) = nullptr;
        void (*sketchReset) (TKVAudioProcessorEditor*) = nullptr;
    };
    static EditorHooks& editorHooks() noexcept;

    // What is not a parameter of the saved state.
    struct TKVPluginState : public TKVSignals::Trackable
    {
        TKVPluginState();
        virtual ~TKVPluginState();

        void setLastPresetRecorded (const String& uuid);
        void setAdvancedPaneIsOpen (bool open);
        void setParameterLockStates (const bool locks[12]);
        void setParameterLockStates (const std::array<bool, 12>& locks);
        void setMidiMap (MidiMap map);
        MidiMap getMidiMap();
        void restoreFromXml (const XmlElement& stored);

        // The stored text of "MidiMap" to a map; entries that no message can
        // reach or that name no parameter are dropped. Never throws.
        static MidiMap parseMidiMap (const String& text);
        static String writeMidiMap (const MidiMap& map);

        TKVSignals::Signal<void()> mMidiMapChanged;
        XmlElement mXml { "PluginState" };
        MidiMap mMidiMapCache;
        bool mMidiMapCached = false;
    };

    using FacadeFactory = std::function<std::unique_ptr<QMRPublicDSP> (const QMRAbstractDSP::HostConfig&)>;

    // makeChain builds the effect chain the DSP facade runs, at every new
    // host configuration.
    explicit TKVAudioProcessor (QMRPublicDSP::ChainFactory makeChain);
    ~TKVAudioProcessor() override;

    // AudioProcessor
    const String getName() const override;
    StringArray getAlternateDisplayNames() const override;
    String getPageFileName() const { return "DigiPageTable.xml"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void reset() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (AudioBuffer<float>& buffer, MidiBuffer& midi) override;
    void processBlockBypassed (AudioBuffer<float>& buffer, MidiBuffer& midi) override;
    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;

    AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // The one program carries the product's name: hosts list it, and an
    // unnamed program is an error to the VST3 validator.
    const String getProgramName (int index) override { return index == 0 ? getName() : String(); }
    void changeProgramName (int, const String&) override {}

    void getStateInformation (MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // A chunk larger than this is refused unread (a real one is under 1 kB).
    static constexpr int maxStateChunkBytes = 1024 * 1024;

    CurveData getResponseCurve (CurveData::Type) const override { return {}; }

    // TKVPresetHost
    const Array<AudioProcessorParameter*>& getPresetParameters() const override { return getParameters(); }
    int getPresetInputChannels() const override;
    int getPresetOutputChannels() const override;
    String getLastPresetRecorded() const override;
    std::array<bool, 12> getParameterLockStates() const override;

    // Signal receivers.
    void updateParameterDefaults();
    void midiMapUpdated();

    // MIDI.
    static MidiControlEvent parseMidiMessage (const MidiMessage& message, int samplePosition) noexcept;
    // Missing bytes of a short message read as 0.
    static MidiControlEvent parseMidiMessage (const uint8* data, int numBytes, int samplePosition) noexcept;
    std::optional<ParameterChange> lookUpMidiMapping (const MidiControlEvent& event,
                                                      const MidiTable& map) const noexcept;
    bool collectMidiParameterChange (const MidiControlEvent& event, ChangeList& changes,
                                     const MidiTable& map) const noexcept;

    void publishAudioParamsForUI();

    // Tests and tools: builds the facade in place of the product's (until the next rebuild).
    void setFacadeFactory (FacadeFactory factory) { mFacadeFactory = std::move (factory); }
    QMRPublicDSP* getFacade() const noexcept { return mDSP; }
    const MidiTable& getAudioThreadMidiMap() const noexcept { return mMidiMap; }
    const HostData& getHostData() const noexcept { return mHostData; }
    const DSPValueSnapshot& getValueSnapshot() const noexcept { return mValueSnapshot; }

    // Members in the order of construction.
    QMRPublicDSP* mDSP = nullptr;
    std::shared_ptr<QMRPublicDSP> mDSPOwner;
    std::mutex mDSPMutex;
    TKVSignals::Signal<void()> midiMapChanged;
    FunctionQueue<TKVAudioProcessorEditor> mEditorTimerQueue { true };
    FunctionQueue<TKVAudioProcessorEditor> mEditorRenderQueue { true };
    FunctionQueue<TKVAudioProcessor> mAudioQueue { false };
    std::array<AudioParamsForUIBuffer, 2> mAudioParamsForUI;
    std::unique_ptr<QMRAudioBuffer<float>> mInputCopy;
    std::unique_ptr<QMRAudioBuffer<float>> mOutputCopy;
    QMRAudioBuffer<float> mInputView;
    QMRAudioBuffer<float> mOutputView;
    std::array<TKVAudioParameter*, numParameters> mParameters {};
    std::array<TKVAudioParameterUI*, numParameters> mParametersUI {};
    TKVPluginState mPluginState;
    TKVUndoManager mUndoManager;
    TKVParameterManager mParameterManager;
    std::shared_ptr<TKVPresetController> mPresetController;
    std::shared_ptr<void> mDrawingDescription;
    std::atomic<bool> mDrawingDescriptionInitialised { false };
    std::once_flag mDrawingDescriptionOnce;
    std::shared_ptr<CPUUsage> mAudioCPUUsage;
    std::shared_ptr<CPUUsage> mRenderCPUUsage;
    HostData mHostData;
    DSPValueSnapshot mValueSnapshot;
    LockFreeAsyncUpdateQueue mAsyncUpdateQueue;
    std::atomic<bool> mMidiLearn { false };
    std::atomic<int32_t> mMidiLearnTarget { -1 };
    MidiTable mMidiMap;

private:
    // Gives the parameters a weak reference to the facade for handled links.
    struct FacadeLinkOwner : public TKVMetaParameter::LinkHandlerOwner
    {
        std::weak_ptr<QMRPublicDSP> facade;
    };

    static BusesProperties makeBusesProperties();
    void processBlockInternal (AudioBuffer<float>& buffer, MidiBuffer& midi, BypassState bypass);
    // The steps of one block, in order: the MIDI-driven changes (and a learned
    // mapping), the audio in chunks of the prepared size, the host's meter
    // parameters, the report of MIDI-driven changes.
    void collectMidiChanges (const MidiBuffer& midi, int numSamples);
    void processChunks (const AudioBuffer<float>& input, AudioBuffer<float>& output, int numSamples);
    void processChunk (int chunkStart, int chunkLength, size_t& nextChange);
    void publishHostMeters();
    void flagMidiChanges();
    void processSegment (const ChangeList::Entry* first, const ChangeList::Entry* last, int start, int length,
                         int blockOffset);
    void updateHostData();
    void applyHostDataToDSP (QMRPublicDSP& facade, int offset) noexcept;
    void postMidiChangeReport();
    void postLearnedMapping (MidiMessageType type, int32_t number, int32_t target);
    QMRAbstractDSP::HostConfig makeHostConfig (double sampleRate, int blockSize) const;

    QMRPublicDSP::ChainFactory mMakeChain;
    FacadeFactory mFacadeFactory;
    std::shared_ptr<FacadeLinkOwner> mFacadeLinkOwner;
    ChangeList mChanges;
    std::vector<int32_t> mChangePositions;
    int mPreparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TKVAudioProcessor)
};

} // namespace juce
