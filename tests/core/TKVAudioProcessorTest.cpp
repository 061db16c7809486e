/*
 * Drives the plug-in processor the way a host does: it creates and prepares it, feeds audio, MIDI
 * and transport, and saves and restores state. Most audio tests install a recording facade before
 * preparation and read from its recorder the segments, parameter values and resets that reached
 * the signal chain. Parameter values and MIDI mappings are set on the processor, and a block
 * carries a new mapping over to the audio thread. Work meant for the message thread is run by
 * deliverAsync, so a test can look at the state before and after it. State tests build binary
 * chunks, well formed or damaged, and check that a chunk is either restored or leaves the earlier
 * values alone.
 */
#include "ProcessorTestSupport.h"

#include "core/XmlAttributeEntities.h"
#include "product/TKVParameterDescription.h"
#include "product/range/TKVParameterRange.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace juce;
using namespace proctest;
using P = ProductProcessor;

namespace
{
// Shared base of the processor tests. Its helpers prepare a processor with the recording facade,
// push blocks through it and add controller mappings.
class ProcessorTest : public ProcessorSuite
{
protected:
    std::unique_ptr<P> makePrepared (double rate = 48000.0, int block = 64)
    {
        auto p = std::make_unique<P>();
        // The factory has to be in place before prepareToPlay, because preparation is what builds
        // the facade. Set later, it would leave the product's own chain in use.
        p->setFacadeFactory (recordingFactory());
        p->setPlayHead (&playHead);
        p->prepareToPlay (rate, block);
        return p;
    }

    static void process (P& p, int n, MidiBuffer midi = {}, bool bypass = false)
    {
        // Sample i holds the value i in both channels, so the first sample of a recorded segment
        // tells where in the block the segment began. A length of 0 is allowed.
        AudioBuffer<float> b (2, n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                b.setSample (c, i, (float) i);
        if (bypass)
            p.processBlockBypassed (b, midi);
        else
            p.processBlock (b, midi);
    }

    static void mapController (P& p, int cc, int index)
    {
        // Adds to the stored map instead of replacing it, so several calls build up several
        // mappings. The audio thread sees the result only after midiMapUpdated, when the next
        // block starts.
        auto map = p.mPluginState.getMidiMap();
        map[{ P::controller, cc }] = index;
        p.mPluginState.setMidiMap (map);
        p.midiMapUpdated();
    }

    // Lives in the fixture and so outlasts the processors, which are locals of the tests and hold
    // a pointer to it.
    FakePlayHead playHead;
};

// A chunk around a text as it stands, parsed by nothing on the way.
MemoryBlock rawChunkOf (const std::string& text)
{
    MemoryBlock chunk;
    // The header is the magic number and the text length, both little-endian on every machine. The
    // first four bytes in memory therefore read "VC2!", as in a chunk the processor saves. No
    // terminating zero is added here.
    const uint32 header[2] = { ByteOrder::swapIfBigEndian ((uint32) 0x21324356),
                               ByteOrder::swapIfBigEndian ((uint32) text.size()) };
    chunk.append (header, sizeof (header));
    chunk.append (text.data(), text.size());
    return chunk;
}

MemoryBlock chunkOf (const String& xmlText)
{
    MemoryBlock block;
    // Goes through JUCE's parser and writer, so the chunk holds well-formed XML and not the exact
    // input text. Text that does not parse gives an empty block.
    if (auto xml = parseXML (xmlText))
        AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}
} // namespace

//==============================================================================
TEST_F (ProcessorTest, HasTwelveParametersUnderVst3AndMetersUnderAax)
{
    struct Case
    {
        AudioProcessor::WrapperType type;
        int expected;
    };
    for (const auto& c : { Case { AudioProcessor::wrapperType_VST3, 12 }, Case { AudioProcessor::wrapperType_VST, 12 },
                           Case { AudioProcessor::wrapperType_AAX, 12 + (int) aaxMeterList.size() } })
    {
        // The base class reads this setting while the processor is constructed, so it has to come
        // before the declaration of the processor and is put back right after. Otherwise
        // processors created by later tests would take over the last type.
        AudioProcessor::setTypeOfNextNewPlugin (c.type);
        P p;
        AudioProcessor::setTypeOfNextNewPlugin (AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (p.getParameters().size(), c.expected);
        for (int i = 0; i < 12; ++i)
        {
            auto* param = dynamic_cast<AudioProcessorParameterWithID*> (p.getParameters()[i]);
            ASSERT_NE (param, nullptr);
            EXPECT_EQ (param->paramID, String (i));
            // The typed list and the host's list must refer to the same objects in the same order,
            // because both are addressed by the same index.
            EXPECT_EQ (p.mParameters[(size_t) i], p.getParameters()[i]);
            EXPECT_NEAR (param->getValue(),
                         convertTo0to1 ((uint32_t) i, getParameterDescription ((uint32_t) i).defaultValue), 1e-6);
        }
        // Meters come after the twelve real parameters, so the first one has index and ID 12 and
        // the indexes of the others do not move between formats.
        if (c.type == AudioProcessor::wrapperType_AAX)
        {
            auto* meter = dynamic_cast<AudioParameterFloat*> (p.getParameters()[12]);
            ASSERT_NE (meter, nullptr);
            EXPECT_EQ (meter->paramID, "12");
            EXPECT_EQ (meter->getName (100), "Gain Reduction");
            // JUCE's meter categories start at 0x20000, and the type from the meter list is the
            // offset within them.
            EXPECT_EQ ((int) meter->getCategory(), 0x20000 + aaxMeterList[0].type);
            // AudioParameterFloat declares its override of getDefaultValue private, so the call
            // has to go through the base class.
            EXPECT_EQ (static_cast<AudioProcessorParameter*> (meter)->getDefaultValue(), 0.0f);
        }
    }
}

TEST_F (ProcessorTest, AnswersTheConstantQuestions)
{
    P p;
    EXPECT_EQ (p.getName(), "MX-704");
    EXPECT_EQ (p.getPageFileName(), "DigiPageTable.xml");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "MX-704");
    // Renaming the single program has no effect: the name asked for next is still the product's.
    p.changeProgramName (0, "Other");
    EXPECT_EQ (p.getProgramName (p.getCurrentProgram()), "MX-704");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (p.getAlternateDisplayNames().size(), (int) alternateDisplayNames.size());
}

TEST_F (ProcessorTest, LayoutIndexesAndSupportedLayouts)
{
    // The 25 layouts, 0 to 24, must convert to a channel set and back to the same index. Index 25
    // is past the end and gives a disabled set.
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ (getLayoutIndexForChannelSet (getChannelSetForLayoutIndex (i)), i);
    AudioChannelSet quad;
    // The channels are added in reverse on purpose. A channel set records which types are present
    // and not the order they came in, so the set is still recognised as layout 4.
    for (auto t : { 6, 5, 2, 1 })
        quad.addChannel ((AudioChannelSet::ChannelType) t);
    EXPECT_EQ (getLayoutIndexForChannelSet (quad), 4);
    AudioChannelSet lc;
    lc.addChannel (AudioChannelSet::left);
    lc.addChannel (AudioChannelSet::centre);
    // Left plus centre matches no listed layout, which is reported as -1 and not as the nearest
    // one.
    EXPECT_EQ (getLayoutIndexForChannelSet (lc), -1);
    EXPECT_TRUE (getChannelSetForLayoutIndex (25).isDisabled());
    // Layout 1 is stereo, so the default is stereo in and stereo out.
    EXPECT_EQ (chooseDefaultLayout(), std::make_pair (1, 1));

    P p;
    const auto layout = [] (AudioChannelSet in, AudioChannelSet out) {
        AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (p.isBusesLayoutSupported (layout (AudioChannelSet::stereo(), AudioChannelSet::stereo())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (AudioChannelSet::mono(), AudioChannelSet::mono())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (AudioChannelSet::stereo(), AudioChannelSet::mono())));
    // Two discrete channels match stereo in number but not in type, so counting channels would not
    // be enough to decide.
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (AudioChannelSet::discreteChannels (2), AudioChannelSet::stereo())));
}

TEST_F (ProcessorTest, ChannelTypeAndFrameRateCodes)
{
    // The codes follow JUCE's type numbers only in part: 1, 23 and 27 map to themselves, while 24
    // becomes 26 and 28 becomes 24. Types without a code, such as 0 and 128, give 0.
    const std::pair<int, int> types[] = { { 1, 1 },   { 23, 23 }, { 24, 26 }, { 25, 28 }, { 26, 29 },
                                          { 27, 27 }, { 28, 24 }, { 29, 25 }, { 0, 0 },   { 128, 0 } };
    for (auto [t, code] : types)
        EXPECT_EQ (getChannelTypeCode (t), code) << t;

    using FR = AudioPlayHead::FrameRate;
    // The base rate, pull-down and drop flag together choose the code: 30 alone is 6, with drop 7,
    // with pull-down 4 and with both 5. For 25 the drop flag changes nothing, as plain 25 also
    // gives 3 in the transport test. A base rate outside the list, such as 29, gives 0.
    const std::pair<FR, int> rates[] = {
        { FR().withBaseRate (24), 2 },
        { FR().withBaseRate (24).withPullDown(), 1 },
        { FR().withBaseRate (25).withDrop(), 3 },
        { FR().withBaseRate (30), 6 },
        { FR().withBaseRate (30).withDrop(), 7 },
        { FR().withBaseRate (30).withPullDown(), 4 },
        { FR().withBaseRate (30).withPullDown().withDrop(), 5 },
        { FR().withBaseRate (48), 9 },
        { FR().withBaseRate (48).withPullDown(), 8 },
        { FR().withBaseRate (60).withDrop(), 14 },
        { FR().withBaseRate (60).withPullDown().withDrop(), 12 },
        { FR().withBaseRate (100), 15 },
        { FR().withBaseRate (120), 18 },
        { FR().withBaseRate (120).withPullDown(), 16 },
        { FR().withBaseRate (29), 0 },
    };
    for (const auto& [rate, code] : rates)
        EXPECT_EQ (getFrameRateCode (rate), code) << rate.getBaseRate();
}

//==============================================================================
TEST_F (ProcessorTest, PreparationDesignsTheFirstCurvesForTheCurrentValues)
{
    // A value set before prepareToPlay (a restored state) reaches the new
    // chain there: its tape response is designed for it before any block, as
    // the first block would have designed it.
    P p;
    // Set before preparation, while no chain exists to receive it, so only prepareToPlay can bring
    // it over.
    p.mParameters[QMR0712DSP::toneSlot]->setValueNotifyingHost (0.1f);
    p.prepareToPlay (192000.0, 64);
    // No factory was installed, so the facade holds the product's real chain and the cast must
    // succeed.
    auto* chain = dynamic_cast<QMR0712DSP*> (p.getFacade()->dsp.get());
    ASSERT_NE (chain, nullptr);
    const float tone = chain->slots[QMR0712DSP::toneSlot].value;
    // Guards the test itself: were the tone equal to its default, a chain that ignored the set
    // value would pass as well.
    EXPECT_NE (tone, parameterRanges[QMR0712DSP::toneSlot].defaultValue);

    // Builds a second chain with the same host configuration, runs one silent block through it and
    // returns the kernel it designed. The flag decides whether the tone is set first or left at
    // its default.
    const auto kernelAfterOneBlock = [&] (bool setTone) {
        QMR0712DSP reference (p.getFacade()->hostConfig, 0);
        reference.reset();
        if (setTone)
            reference.setParameter (QMR0712DSP::toneSlot, tone, false);
        QMRAudioBuffer<float> in (2), out (2);
        in.setSize (64);
        out.setSize (64);
        reference.beginBlock();
        reference.process (in, out, nullptr, 64, false);
        reference.endBlock();
        // What of the design the first block began is still owed, at once.
        auto& eq = reference.tape->chain.tape.responseEq;
        eq.completeKernelLoad();
        const auto& taps = eq.kernel->taps;
        return std::vector<float> (taps.begin(), taps.end());
    };
    const auto& prepared = chain->tape->chain.tape.responseEq;
    // Preparation must have finished the design completely; a kernel still being designed would
    // leave the first blocks with another response.
    EXPECT_FALSE (prepared.isDesigning());
    const std::vector<float> taps (prepared.kernel->taps.begin(), prepared.kernel->taps.end());
    // Exact equality is expected because both chains run the same design on the same inputs. The
    // next check shows that the comparison is sensitive to the tone: a kernel designed for the
    // default must differ.
    EXPECT_EQ (taps, kernelAfterOneBlock (true));
    EXPECT_NE (taps, kernelAfterOneBlock (false));
}

TEST_F (ProcessorTest, TheProductFacadeReportsItsChainLatencyAndBypassesAligned)
{
    P p;
    p.prepareToPlay (48000.0, 256);
    ASSERT_NE (p.getFacade(), nullptr);
    // The host is told the latency of the chain itself. It must be above 0 here, or the delay
    // measured below would prove nothing.
    EXPECT_EQ (p.getLatencySamples(), p.getFacade()->dsp->getLatencySamples());
    EXPECT_GT (p.getLatencySamples(), 0);
    EXPECT_EQ (p.mAudioParamsForUI[0].read()->latency, p.getLatencySamples());

    // Host bypass: after the fade the output is the input delayed by the latency.
    MidiBuffer midi;
    AudioBuffer<float> b (2, 256);
    // Twenty silent blocks, 5120 samples, let the fade into bypass finish and flush the delay, so
    // that nothing but the impulse can appear afterwards.
    for (int k = 0; k < 20; ++k)
    {
        b.clear();
        p.processBlockBypassed (b, midi);
    }
    // The latency may span several blocks.
    const int latency = p.getLatencySamples();
    // Enough blocks to contain the delayed impulse. With a latency of 300, for example, it comes
    // out at sample 310, and 310 / 256 + 1 = 2 blocks cover 512 samples.
    const int blocks = (10 + latency) / 256 + 1;
    std::vector<std::vector<float>> out (2);
    for (int k = 0; k < blocks; ++k)
    {
        b.clear();
        if (k == 0)
        {
            // A single impulse at sample 10 in both channels, so a delay wrong by one sample is
            // visible.
            b.setSample (0, 10, 1.0f);
            b.setSample (1, 10, 1.0f);
        }
        p.processBlockBypassed (b, midi);
        for (int c = 0; c < 2; ++c)
            out[static_cast<size_t> (c)].insert (out[static_cast<size_t> (c)].end(), b.getReadPointer (c),
                                                 b.getReadPointer (c) + 256);
    }
    // The values are compared exactly: bypass has to be a pure delay with no gain error and no
    // residue around the impulse.
    for (const auto& ch : out)
        for (size_t i = 0; i < ch.size(); ++i)
            EXPECT_EQ (ch[i], i == static_cast<size_t> (10 + latency) ? 1.0f : 0.0f) << i;
}

TEST_F (ProcessorTest, PreparationReusesAnEqualConfigurationAndRebuildsOtherwise)
{
    P p;
    int built = 0;
    // Wraps the recording factory to count how many facades are built. Each of them reports a
    // latency of 32 samples.
    p.setFacadeFactory ([&built] (const QMRAbstractDSP::HostConfig& c) {
        ++built;
        return recordingFactory (32) (c);
    });
    // Before the first preparation there is no record for the interface to read, so a reader has
    // to expect a null pointer.
    EXPECT_EQ (p.mAudioParamsForUI[0].read(), nullptr);

    p.prepareToPlay (48000.0, 256);
    auto* first = p.getFacade();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (p.getLatencySamples(), 32);
    const auto* record = p.mAudioParamsForUI[0].read();
    ASSERT_NE (record, nullptr);
    EXPECT_EQ (record->sampleRate, 48000.0);
    EXPECT_EQ (record->blockSize, 256);
    EXPECT_EQ (record->inputChannels, 2);
    EXPECT_EQ (record->inputLayout, 1);
    EXPECT_EQ (record->latency, 32);
    EXPECT_NE (record->meterMessaging, nullptr);
    // The channels are described by type code, here left and right, and not merely by their
    // number.
    EXPECT_EQ (first->hostConfig.channelTypes, (std::vector<int32_t> { 1, 2 }));
    EXPECT_EQ (first->hostConfig.reservedCode, -1);

    // With the same rate, block size and layout the facade is kept and reset once instead of being
    // rebuilt. No new record goes to the interface, since nothing it shows has changed.
    p.prepareToPlay (48000.0, 256);
    EXPECT_EQ (p.getFacade(), first);
    EXPECT_EQ (built, 1);
    EXPECT_EQ (first->getResetCount(), 1u);
    EXPECT_FALSE (p.mAudioParamsForUI[0].hasNewRecord());

    // A change of block size alone is enough for a rebuild, and so is a change of sample rate
    // alone.
    p.prepareToPlay (48000.0, 128);
    EXPECT_EQ (built, 2);
    p.prepareToPlay (44100.0, 128);
    EXPECT_EQ (built, 3);
    // The second reader has not read before and still gets the latest record, 44100 with blocks of
    // 128, and not the older ones in between.
    record = p.mAudioParamsForUI[1].read();
    EXPECT_EQ (record->sampleRate, 44100.0);
    EXPECT_EQ (record->blockSize, 128);
}

TEST_F (ProcessorTest, ResetLeavesMasterOutOfThePush)
{
    auto p = makePrepared();
    auto& r = recorder (*p);
    // Drops what preparation already pushed, so the count below belongs to reset() alone.
    r.calls.clear();
    p->reset();
    // Eleven of the twelve parameters are pushed; slot 0 is the one left out.
    ASSERT_EQ (r.calls.size(), 11u);
    for (const auto& call : r.calls)
        EXPECT_NE (call.first, 0u);
    EXPECT_GE (r.resets, 1);
}

//==============================================================================
TEST_F (ProcessorTest, FreshStateChunkHoldsParametersAndPluginState)
{
    P p;
    MemoryBlock chunk;
    p.getStateInformation (chunk);
    // A chunk is an eight-byte header, the XML text and a closing zero byte, so anything
    // meaningful is longer than nine bytes.
    ASSERT_GT (chunk.getSize(), 9u);
    EXPECT_EQ (std::memcmp (chunk.getData(), "VC2!", 4), 0);
    EXPECT_EQ (static_cast<const char*> (chunk.getData())[chunk.getSize() - 1], 0);

    auto xml = AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("MYPLUGINSETTINGS"));
    EXPECT_EQ (xml->getNumAttributes(), 12);
    // Attribute names carry an underscore because an XML name may not begin with a digit. They are
    // written in index order.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (xml->getAttributeName (i), "_" + String (i));
    EXPECT_EQ (xml->getNumChildElements(), 1);
    auto* state = xml->getChildByName ("PluginState");
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getNumAttributes(), 4);
    EXPECT_EQ (state->getStringAttribute ("AdvancedPaneIsOpen"), "0");
    EXPECT_EQ (state->getStringAttribute ("InstantiationVersion"), "3.14.0");
    // The keys are sorted as text and not as numbers, so "10" and "11" stand before "2". The text
    // is compared literally, so a changed order would fail here.
    EXPECT_EQ (
        state->getStringAttribute ("ParameterLockStates"),
        R"({"0":false,"1":false,"10":false,"11":false,"2":false,"3":false,"4":false,"5":false,"6":false,"7":false,"8":false,"9":false})");
    // Without a mapping the attribute is left out entirely instead of being written as an empty
    // list.
    EXPECT_FALSE (state->hasAttribute ("MidiMap"));
}

TEST_F (ProcessorTest, StateRestoresValuesAndTheMidiMapOnTheAudioThread)
{
    auto a = makePrepared();
    a->mParameters[1]->setValueNotifyingHost (0.25f);
    // Changes the stored map only; no block has to run on this processor before its state can be
    // saved.
    mapController (*a, 7, 1);
    MemoryBlock chunk;
    a->getStateInformation (chunk);

    auto b = makePrepared();
    b->setStateInformation (chunk.getData(), (int) chunk.getSize());
    // Parameter values are restored as soon as setStateInformation returns. The audio thread's
    // table is filled by the next block, which is why a block runs before the table is checked.
    EXPECT_NEAR (b->mParameters[1]->getValue(), 0.25f, 1e-6);
    process (*b, 16);
    EXPECT_EQ (b->getAudioThreadMidiMap().get (P::controller, 7), 1);
    EXPECT_EQ (b->mPluginState.getMidiMap().size(), 1u);
}

TEST_F (ProcessorTest, BadChunksRestoreNothingWrong)
{
    P p;
    // Gives the parameter a known value, so that a chunk which slipped through would be noticed as
    // a change.
    p.mParameters[3]->setValueNotifyingHost (0.5f);
    const float before = p.mParameters[3]->getValue();

    const char junk[] = "VC2!\x05\x00\x00\x00<abc";
    // Each chunk fails at a different stage: no data, a header without text, a wrong magic number,
    // text that is not XML, a foreign root element, and last, attribute texts that are not a
    // complete finite number. "0.1x" shows that a valid beginning is not enough.
    const std::vector<std::pair<const char*, MemoryBlock>> chunks {
        { "empty", MemoryBlock() },
        { "eight bytes", MemoryBlock ("VC2!\x01\x00\x00\x00", 8) },
        { "wrong magic", MemoryBlock ("XXXX\x05\x00\x00\x00<a/>\0", 13) },
        { "not xml", MemoryBlock (junk, sizeof (junk)) },
        { "other root", chunkOf (R"(<OTHER _3="0.0"/>)") },
        { "junk text", chunkOf (R"(<MYPLUGINSETTINGS _3="abc"/>)") },
        { "nan", chunkOf (R"(<MYPLUGINSETTINGS _3="nan"/>)") },
        { "empty text", chunkOf (R"(<MYPLUGINSETTINGS _3=""/>)") },
        { "trailing junk", chunkOf (R"(<MYPLUGINSETTINGS _3="0.1x"/>)") },
    };
    for (const auto& [label, chunk] : chunks)
    {
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ (p.mParameters[3]->getValue(), before) << label;
    }

    struct Listener : AudioProcessorListener
    {
        // Keeps the last value reported for parameter 3 and ignores the others, which a restore
        // may report too.
        void audioProcessorParameterChanged (AudioProcessor*, int index, float v) override
        {
            if (index == 3)
                told = v;
        }
        void audioProcessorChanged (AudioProcessor*, const ChangeDetails&) override {}
        float told = -1.0f;
    } listener;
    p.addListener (&listener);
    // A proper number outside 0 to 1 is not rejected like the texts above but clamped: 2.0 becomes
    // 1 and -5 becomes 0. The host must be told the clamped value.
    for (const auto& [text, expected] : { std::pair { "2.0", 1.0f }, std::pair { "-5", 0.0f } })
    {
        const auto chunk = chunkOf (String (R"(<MYPLUGINSETTINGS _3=")") + text + "\"/>");
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_NEAR (p.mParameters[3]->getValue(), expected, 1e-6) << text;
        EXPECT_NEAR (listener.told, p.mParameters[3]->getValue(), 1e-6) << text;
    }
    // The listener is declared after the processor and goes away before it, so it has to be
    // removed first.
    p.removeListener (&listener);
}

TEST_F (ProcessorTest, ChunkTextThatIsNotUtf8RestoresWhatItSaves)
{
    // A damaged chunk: a stray continuation byte names the lock of row 2, and
    // a three-byte sequence is cut off by the end of the text.
    const std::string xml = "<MYPLUGINSETTINGS _1=\"0.5\"><PluginState LastPresetRecorded=\"a\xe2\x82\" "
                            "ParameterLockStates=\"{&quot;0&quot;:true,&quot;1&quot;:false,&quot;\xb2&quot;:true}\"/>"
                            "</MYPLUGINSETTINGS>";
    // The three texts place the damage in an attribute value, after the root element and in an
    // attribute name. They are sent through rawChunkOf, because a parser on the way would already
    // have repaired them.
    const std::vector<std::pair<const char*, std::string>> texts {
        { "stray byte", xml },
        { "cut-off sequence at the end", xml + "\xe2\x82" },
        // An overlong form of "L" in an attribute name lost a byte of the name at every save.
        { "overlong form in a name",
          String (xml).replace ("<PluginState ", "<PluginState Pane\xc1\x8cOpen=\"0\" ").toStdString() },
    };
    for (const auto& [label, text] : texts)
    {
        const auto chunk = rawChunkOf (text);
        P p;
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        const auto locks = p.getParameterLockStates();
        const auto recorded = p.getLastPresetRecorded();
        // 0xB2 without its top bit is 0x32, the character "2", so the damaged name still locks row
        // 2 beside row 0.
        EXPECT_TRUE (locks[0] && locks[2]) << label;

        // Saves the restored state, loads it into a second processor and saves again. Both chunks
        // must be identical: a state that still changed on the second round would lose a little
        // more with every save of the session.
        MemoryBlock saved;
        p.getStateInformation (saved);
        P q;
        q.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (q.getParameterLockStates(), locks) << label;
        EXPECT_EQ (q.getLastPresetRecorded(), recorded) << label;
        EXPECT_NEAR (q.mParameters[1]->getValue(), 0.5f, 1e-6) << label;
        MemoryBlock again;
        q.getStateInformation (again);
        EXPECT_EQ (again, saved) << label;
    }
}

TEST_F (ProcessorTest, ProcessingInstructionInsideTheStateIsRefused)
{
    // JUCE's parser would loop forever on these; "\xbc" is no UTF-8 and decodes to "<" there.
    P p;
    const float before = p.mParameters[3]->getValue();
    // The instruction stands inside the root, after a child element, behind a 0xBC byte acting as
    // "<", and between the declaration and the root. The last text is a declaration that is never
    // closed.
    for (const char* text :
         { "<MYPLUGINSETTINGS _3=\"0.1\"><?x?>text</MYPLUGINSETTINGS>",
           "<MYPLUGINSETTINGS _3=\"0.1\"><PluginState/>a<?x y?>b</MYPLUGINSETTINGS>",
           "\xbc"
           "a><?x?>e</a>",
           "<a>\xbc?x?>e</a>", "<?xml version=\"1.0\"?><?x?><MYPLUGINSETTINGS _3=\"0.1\"/>", "<?xml version=\"1.0\"" })
    {
        const auto chunk = rawChunkOf (text);
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ (p.mParameters[3]->getValue(), before) << text;
    }

    // A declaration before the root is no such instruction.
    const auto declared = rawChunkOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><MYPLUGINSETTINGS _3=\"0.1\"/>");
    p.setStateInformation (declared.getData(), (int) declared.getSize());
    // Confirms that the parameter does change when the chunk is acceptable, so the refusals above
    // cannot be explained by an attribute that is ignored in general.
    EXPECT_NE (p.mParameters[3]->getValue(), before);
}

TEST_F (ProcessorTest, TextInsideThePluginStateIsDroppedSoTheStateCanBeSaved)
{
    // JUCE's writer would dereference a null line break for <a> after the text.
    P p;
    const auto chunk = chunkOf (R"(<MYPLUGINSETTINGS _1="0.5"><PluginState Custom="x">text<a k="v">more<b/>)"
                                R"(<![CDATA[c]]></a></PluginState></MYPLUGINSETTINGS>)");
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    // Attributes survive the removal of the text, including one the plug-in has no use for.
    EXPECT_EQ (p.mPluginState.mXml.getStringAttribute ("Custom"), "x");

    // Saving is the step that the mixed content would have upset, so the state is written and
    // parsed again before it is examined.
    MemoryBlock saved;
    p.getStateInformation (saved);
    const auto xml = AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    const auto* state = xml->getChildByName ("PluginState");
    ASSERT_NE (state, nullptr);
    // getAllSubText also collects text from nested elements, so it covers the words inside "a" and
    // the CDATA section. The elements themselves and their attributes remain.
    EXPECT_EQ (state->getAllSubText(), "");
    ASSERT_NE (state->getChildByName ("a"), nullptr);
    EXPECT_EQ (state->getChildByName ("a")->getStringAttribute ("k"), "v");
    EXPECT_NE (state->getChildByName ("a")->getChildByName ("b"), nullptr);
}

TEST_F (ProcessorTest, DeeplyNestedStateIsRefusedAndTheStateStays)
{
    P p;
    // Parameter and plug-in state both get values unlike those in the chunk, so a partial restore
    // of either would show.
    p.mParameters[3]->setValueNotifyingHost (0.25f);
    const float before = p.mParameters[3]->getValue();
    p.mPluginState.mXml.setAttribute ("LastPresetRecorded", "u-1");

    // About 200 KB of nesting: deep enough to overflow the parser's stack.
    String text =
        R"(<?xml version="1.0" encoding="UTF-8"?><MYPLUGINSETTINGS _3="0.75"><PluginState LastPresetRecorded="x">)";
    // Built in one piece: appending to a String copies it each time.
    text << String::repeatedString ("<a>", 30000) << String::repeatedString ("</a>", 30000);
    text << "</PluginState></MYPLUGINSETTINGS>";
    MemoryBlock chunk;
    {
        // The stream writes into the block and trims it to its final size when it is destroyed,
        // hence the inner scope. The header integers go out little-endian, and the length includes
        // the terminating zero.
        MemoryOutputStream out (chunk, false);
        out.writeInt (0x21324356);
        out.writeInt (text.getNumBytesAsUTF8() + 1);
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    }
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    // The parameter attribute sits on the root, outside the deep nesting, and must still not be
    // applied: the chunk is refused as a whole.
    EXPECT_EQ (p.mParameters[3]->getValue(), before);
    EXPECT_EQ (p.mPluginState.mXml.getStringAttribute ("LastPresetRecorded"), "u-1");

    // A sound chunk is read as before.
    const auto sound = chunkOf (
        R"(<MYPLUGINSETTINGS _3="0.75"><PluginState LastPresetRecorded="x"/></MYPLUGINSETTINGS>)");
    p.setStateInformation (sound.getData(), (int) sound.getSize());
    EXPECT_NEAR (p.mParameters[3]->getValue(), 0.75f, 0.01f);
    EXPECT_EQ (p.mPluginState.mXml.getStringAttribute ("LastPresetRecorded"), "x");
}

TEST_F (ProcessorTest, OldStateGetsTheFirstVersionAndKeepsUnknownAttributes)
{
    P p;
    const auto chunk = chunkOf (
        R"(<MYPLUGINSETTINGS _1="0.75"><PluginState Custom="x" MidiMap="[[[1,7],1],[[1,8],99],[[7,9],2],&quot;s&quot;,[[1,10],3]]"/></MYPLUGINSETTINGS>)");
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    // The PluginState in the chunk names no version, so 3.6.4 is filled in instead of the current
    // version that a fresh processor records.
    EXPECT_EQ (p.mPluginState.mXml.getStringAttribute ("InstantiationVersion"), "3.6.4");
    EXPECT_EQ (p.mPluginState.mXml.getStringAttribute ("Custom"), "x");
    EXPECT_NEAR (p.mParameters[1]->getValue(), 0.75f, 1e-6);
    const auto map = p.mPluginState.getMidiMap();
    // One mapping is left of five entries. Parameter 99 and message type 7 do not exist, so these
    // entries are skipped. The bare string then ends the reading, and the well-formed entry for
    // controller 10 behind it is lost.
    ASSERT_EQ (map.size(), 1u);
    EXPECT_EQ (map.at ({ P::controller, 7 }), 1);

    MemoryBlock again;
    p.getStateInformation (again);
    auto xml = AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize());
    // Saving keeps the version that was filled in, so the state goes on showing its age after a
    // round trip.
    EXPECT_EQ (xml->getChildByName ("PluginState")->getStringAttribute ("InstantiationVersion"), "3.6.4");
}

TEST (PluginStateMidiMap, ParsesAndWritesTheStoredForm)
{
    using S = P::TKVPluginState;
    // An entry is [[type, number], parameter], with type 0 for pitch bend, 1 for controllers and 2
    // for notes. Entries out of range are skipped and reading goes on, while an item that is no
    // entry stops it. A repeated key takes the last value, pitch bend accepts only the number -1,
    // and 1e30, which fits no int, is skipped.
    const std::pair<const char*, P::MidiMap> cases[] = {
        { "", {} },
        { "not json", {} },
        { "{}", {} },
        { "[[[1,7],1],\"x\",[[1,8],2]]", { { { P::controller, 7 }, 1 } } },
        { "[[[1,7],1],[[1,7],4]]", { { { P::controller, 7 }, 4 } } },
        { "[[[1,7],12],[[1,7],-1],[[3,1],1],[[1,200],1],[[0,5],1],[[0,-1],6],[[2,60],0]]",
          { { { P::pitchBend, -1 }, 6 }, { { P::note, 60 }, 0 } } },
        { "[[[1,1e30],1],[[1,5],1e30],[[2,61],1]]", { { { P::note, 61 }, 1 } } },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (S::parseMidiMap (text), expected) << text;

    // The entries come out in the order of the map's keys, and an empty map is written as an empty
    // list.
    EXPECT_EQ (S::writeMidiMap ({ { { P::controller, 7 }, 1 }, { { P::note, 60 }, 0 } }), "[[[1,7],1],[[2,60],0]]");
    EXPECT_EQ (S::writeMidiMap ({}), "[]");
}

//==============================================================================
TEST (MidiParsing, TurnsMessagesIntoControlEvents)
{
    struct Case
    {
        std::vector<uint8> bytes;
        P::MidiMessageType type;
        int number;
        float value;
        bool noteOn, isNote;
    };
    // Pitch bend joins two seven-bit halves: 0 and 64 give 64 * 128 = 8192 of 16383. A note-on
    // with velocity 0 counts as a note-off, as MIDI defines it. Aftertouch has the note type but
    // is not marked as a note. Data bytes absent from a short message are taken as 0, and the
    // channel in the low half of the status byte plays no part.
    const Case cases[] = {
        { { 0xB3, 7, 127 }, P::controller, 7, 1.0f, false, false },
        { { 0xE0, 0, 64 }, P::pitchBend, -1, 8192.0f / 16383.0f, false, false },
        { { 0xE0, 127, 127 }, P::pitchBend, -1, 1.0f, false, false },
        { { 0x91, 60, 100 }, P::note, 60, 100.0f / 127.0f, true, true },
        { { 0x91, 60, 0 }, P::note, 60, 0.0f, false, true },
        { { 0x80, 60, 64 }, P::note, 60, 64.0f / 127.0f, false, true },
        { { 0xA0, 60, 30 }, P::note, 60, 30.0f / 127.0f, false, false },
        { { 0xC0, 5 }, P::none, 0, 0.0f, false, false },
        { { 0xB0 }, P::controller, 0, 0.0f, false, false },
        { { 0xB0, 9 }, P::controller, 9, 0.0f, false, false },
    };
    for (const auto& c : cases)
    {
        // The sample position is handed through unchanged, whatever the message; 5 is merely easy
        // to tell from a default of 0.
        const auto e = P::parseMidiMessage (c.bytes.data(), (int) c.bytes.size(), 5);
        SCOPED_TRACE ((int) c.bytes[0]);
        EXPECT_EQ (e.type, c.type);
        EXPECT_EQ (e.number, c.number);
        EXPECT_FLOAT_EQ (e.value, c.value);
        EXPECT_EQ (e.noteOn, c.noteOn);
        EXPECT_EQ (e.isNote, c.isNote);
        EXPECT_EQ (e.samplePosition, 5);
    }
}

TEST_F (ProcessorTest, LooksUpMappedMessages)
{
    P p;
    // The table is filled by hand and passed in, so the lookup is tested without running a block.
    P::MidiTable map;
    map.set (P::controller, 7, 1);
    map.set (P::pitchBend, -1, 5);
    map.set (P::note, 60, 0);
    map.set (P::note, 61, 1);
    map.set (P::note, 62, 2);

    const auto look = [&] (std::vector<uint8> bytes) {
        return p.lookUpMidiMapping (P::parseMidiMessage (bytes.data(), (int) bytes.size(), 0), map);
    };

    // Channels 1 and 6 both reach the mapping, since the lookup goes by message type and number
    // and not by channel.
    EXPECT_FLOAT_EQ (look ({ 0xB0, 7, 127 })->value, 1.0f);
    EXPECT_FLOAT_EQ (look ({ 0xB5, 7, 0 })->value, 0.0f);
    EXPECT_FALSE (look ({ 0xB0, 8, 64 }).has_value());
    const auto bend = look ({ 0xE0, 0, 64 });
    ASSERT_TRUE (bend.has_value());
    EXPECT_EQ (bend->index, 5);
    // The incoming value is turned into a real one, snapped to the legal grid and normalised
    // again, so the result is a position the parameter can actually hold.
    EXPECT_FLOAT_EQ (bend->value, convertTo0to1 (5, snapToLegalValue (5, convertFrom0to1 (5, 8192.0f / 16383.0f))));
    // On the power switch the kind of message decides and not the velocity: a note-on means on,
    // and a note-off means off even with velocity 100. Aftertouch has no on or off and finds no
    // mapping.
    EXPECT_FLOAT_EQ (look ({ 0x90, 60, 100 })->value, convertTo0to1 (0, 1.0f));
    EXPECT_FLOAT_EQ (look ({ 0x80, 60, 100 })->value, convertTo0to1 (0, 0.0f));
    EXPECT_FALSE (look ({ 0xA0, 60, 100 }).has_value());
    // On a continuous parameter the velocity of a note-on becomes the value, here 64/127 before
    // snapping.
    EXPECT_FLOAT_EQ (look ({ 0x90, 61, 64 })->value,
                     convertTo0to1 (1, snapToLegalValue (1, convertFrom0to1 (1, 64.0f / 127.0f))));
    // A note-off sends the real value 0 and not the normalised 0. On a range of -30 to 30 that is
    // the middle, 0.5.
    EXPECT_FLOAT_EQ (look ({ 0x80, 61, 64 })->value, convertTo0to1 (1, 0.0f));
    // The real value 0 lies outside "Comp"'s range: a note-off moves nothing.
    EXPECT_EQ (look ({ 0x80, 62, 64 }).has_value(), p.mParameters[2]->isValueAllowed (0.0f));
}

TEST_F (ProcessorTest, SegmentsAtMidiChangePositions)
{
    auto p = makePrepared (48000.0, 64);
    mapController (*p, 7, 1);
    mapController (*p, 8, 3);
    // Runs one short block so that the new mappings are in use, then clears the record it left.
    process (*p, 8);
    auto& r = recorder (*p);
    r.segments.clear();

    // The two changes at sample 10 share one cut, so 64 samples fall into 0 to 9, 10 to 29 and 30
    // to 63.
    process (*p, 64,
             midiOf ({ { 10, MidiMessage::controllerEvent (1, 7, 10) },
                       { 10, MidiMessage::controllerEvent (2, 7, 127) },
                       { 30, MidiMessage::controllerEvent (1, 8, 127) } }));
    ASSERT_EQ (r.segments.size(), 3u);
    EXPECT_EQ (r.segments[0].length, 10u);
    EXPECT_EQ (r.segments[1].length, 20u);
    EXPECT_EQ (r.segments[2].length, 34u);
    EXPECT_EQ (r.segments[1].firstSample, 10.0f);
    EXPECT_EQ (r.segments[2].firstSample, 30.0f);
    // Of two changes at the same position the later one counts: 127 replaces 10 and gives the
    // maximum.
    EXPECT_FLOAT_EQ (r.segments[1].values[1], getParameterMaximum (1));
    EXPECT_FLOAT_EQ (r.segments[2].values[3], getParameterMaximum (3));

    r.segments.clear();
    // Positions outside the block are pulled to its edges: -4 becomes 0 and 70 becomes 63. The
    // first change therefore needs no cut, and the second leaves a segment of one sample.
    process (
        *p, 64,
        midiOf ({ { -4, MidiMessage::controllerEvent (1, 7, 0) }, { 70, MidiMessage::controllerEvent (1, 8, 64) } }));
    ASSERT_EQ (r.segments.size(), 2u);
    EXPECT_EQ (r.segments[0].length, 63u);
    EXPECT_EQ (r.segments[1].length, 1u);
    EXPECT_FLOAT_EQ (r.segments[0].values[1], getParameterMinimum (1));
}

TEST_F (ProcessorTest, HandsTransportDataPerSegment)
{
    auto p = makePrepared (48000.0, 512);
    mapController (*p, 7, 1);
    AudioPlayHead::PositionInfo info;
    info.setIsPlaying (true);
    info.setBpm (120.0);
    info.setPpqPosition (2.0);
    info.setTimeInSeconds (1.0);
    info.setFrameRate (AudioPlayHead::FrameRate().withBaseRate (25));
    playHead.info = info;

    auto& r = recorder (*p);
    r.segments.clear();
    // The controller values hardly matter here; the two changes serve to cut the block at 100 and
    // 200.
    process (
        *p, 300,
        midiOf ({ { 100, MidiMessage::controllerEvent (1, 7, 5) }, { 200, MidiMessage::controllerEvent (1, 7, 6) } }));
    ASSERT_EQ (r.segments.size(), 3u);
    EXPECT_DOUBLE_EQ (r.segments[0].time, 1.0);
    // The host gives one time for the whole block, so a later segment has to add its own offset:
    // 100 samples at 48 kHz.
    EXPECT_DOUBLE_EQ (r.segments[1].time, 1.0 + 100.0 / 48000.0);
    EXPECT_DOUBLE_EQ (r.segments[2].time, 1.0 + 200.0 / 48000.0);
    // At 120 beats per minute two beats pass in a second, so 100 samples advance the position by
    // 100 / 48000 * 2 = 0.0041667 quarter notes.
    EXPECT_NEAR (r.segments[1].ppq - 2.0, 0.00416667, 1e-8);
    EXPECT_EQ (r.segments[0].frameRate, 3);
    EXPECT_TRUE (r.segments[0].playing);
    EXPECT_TRUE (p->getFacade()->transport.playing);

    // A tempo without a position leaves both unknown.
    info.setPpqPosition ({});
    playHead.info = info;
    process (*p, 16);
    EXPECT_FALSE (p->getHostData().tempo.isValid());
    EXPECT_FALSE (p->getHostData().ppqPosition.isValid());
    // The time does not depend on the musical position and stays known.
    EXPECT_TRUE (p->getHostData().time.isValid());
}

TEST_F (ProcessorTest, BypassSendsMasterOffAndKeepsTheParameter)
{
    auto p = makePrepared();
    p->mParameters[0]->setValueNotifyingHost (1.0f);
    auto& r = recorder (*p);
    r.segments.clear();
    process (*p, 32, {}, true);
    ASSERT_EQ (r.segments.size(), 1u);
    // The chain is switched off for the bypassed block only. The parameter keeps its 1, so the
    // host records no change, and the following normal block sends the 1 to the chain again.
    EXPECT_EQ (r.segments[0].values[0], 0.0f);
    EXPECT_EQ (p->mParameters[0]->getValue(), 1.0f);
    process (*p, 32);
    EXPECT_EQ (r.segments.back().values[0], 1.0f);
}

TEST_F (ProcessorTest, LongHostBlocksAreCutIntoPreparedChunks)
{
    auto p = makePrepared (48000.0, 64);
    mapController (*p, 7, 1);
    auto& r = recorder (*p);
    r.segments.clear();

    // The block is longer than the 64 samples prepared for. One channel rises and the other falls,
    // so swapped channels or misplaced chunks would be noticed.
    AudioBuffer<float> b (2, 200);
    for (int i = 0; i < 200; ++i)
        b.setSample (0, i, (float) i), b.setSample (1, i, (float) -i);
    auto midi = midiOf ({ { 150, MidiMessage::controllerEvent (1, 7, 127) } });
    p->processBlock (b, midi);

    unsigned total = 0;
    for (const auto& s : r.segments)
    {
        // No segment may exceed the prepared length, while their lengths must still add up to the
        // whole block: 64, 64, 22, 42 and 8 make 200.
        EXPECT_LE (s.length, 64u);
        total += s.length;
    }
    EXPECT_EQ (total, 200u);
    // The recording chain passes audio through, so the output has to equal the input at every
    // position, across the chunk borders as well.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ (b.getSample (0, i), (float) i) << i;
    EXPECT_EQ (b.getSample (1, 199), -199.0f);
    // The change lands at sample 150: chunk 128..191 splits at 22.
    bool found = false;
    // Looks the segment up by its first sample, 150 on the ramp, and requires the new value
    // already there and not at the next chunk.
    for (const auto& s : r.segments)
        if (s.firstSample == 150.0f)
            found = s.values[1] == getParameterMaximum (1);
    EXPECT_TRUE (found);
}

TEST_F (ProcessorTest, ZeroLengthBlocksStillApplyMidiChanges)
{
    auto p = makePrepared();
    mapController (*p, 7, 1);
    // A host may send an empty block just to deliver events. The mapping made just before is taken
    // over, the parameter moves, and the chain receives the value although no audio is processed.
    process (*p, 0, midiOf ({ { 0, MidiMessage::controllerEvent (1, 7, 127) } }));
    EXPECT_EQ (p->mParameters[1]->getValue(), 1.0f);
    EXPECT_EQ (p->getFacade()->dsp->slots[1].value, getParameterMaximum (1));
}

TEST_F (ProcessorTest, LearnsTheLastUnmappedControllerOfTheBlock)
{
    auto p = makePrepared();
    // The target is chosen before learning is turned on, so there is no moment of learning without
    // a valid one.
    p->mMidiLearnTarget = 2;
    p->mMidiLearn = true;
    process (
        *p, 64,
        midiOf ({ { 3, MidiMessage::controllerEvent (1, 21, 10) }, { 9, MidiMessage::controllerEvent (1, 22, 127) } }));
    // Both controllers were free, and the later one wins: 22 is mapped and 21 stays unmapped. Its
    // message also acts at once, so parameter 2 goes to the top.
    EXPECT_EQ (p->getAudioThreadMidiMap().get (P::controller, 22), 2);
    EXPECT_EQ (p->getAudioThreadMidiMap().get (P::controller, 21), -1);
    EXPECT_EQ (p->mParameters[2]->getValue(), 1.0f);

    int changed = 0;
    // A slot needs a trackable receiver, so a small counter object takes the place of the editor
    // here.
    struct Counter : TKVSignals::Trackable
    {
        void hit() { ++*count; }
        int* count;
    } counter;
    counter.count = &changed;
    p->midiMapChanged.connect (&counter, &Counter::hit);
    // The audio thread's table had the mapping straight after the block. The stored map and the
    // signal follow on the message thread, once for the single change.
    deliverAsync (*p);
    const auto stored = p->mPluginState.getMidiMap();
    ASSERT_EQ (stored.size(), 1u);
    EXPECT_EQ (stored.at ({ P::controller, 22 }), 2);
    EXPECT_EQ (changed, 1);

    // Learning a mapped key for another parameter moves it. The key is mapped
    // to the power switch, which takes notes only: its aftertouch changes
    // nothing there, so it is the candidate and moves to Tape.
    auto map = p->mPluginState.getMidiMap();
    map[{ P::note, 60 }] = 0;
    p->mPluginState.setMidiMap (map);
    p->midiMapUpdated();
    // Learning is off while this block brings the edited map over, so the block cannot assign
    // anything itself.
    p->mMidiLearn = false;
    process (*p, 64);
    ASSERT_EQ (p->getAudioThreadMidiMap().get (P::note, 60), 0);
    // Remembered to show that the aftertouch moves the new target and leaves the old one, the
    // power switch, where it was.
    const float power = p->mParameters[0]->getValue();
    const float tape = p->mParameters[4]->getValue();

    p->mMidiLearnTarget = 4;
    p->mMidiLearn = true;
    process (*p, 64, midiOf ({ { 0, MidiMessage::aftertouchChange (1, 60, 100) } }));
    // A key belongs to one parameter at a time, so assigning it to 4 takes it away from 0.
    EXPECT_EQ (p->getAudioThreadMidiMap().get (P::note, 60), 4);
    EXPECT_EQ (p->mParameters[0]->getValue(), power);
    EXPECT_NE (p->mParameters[4]->getValue(), tape);
    EXPECT_NEAR (p->mParameters[4]->getValue(),
                 convertTo0to1 (4, snapToLegalValue (4, convertFrom0to1 (4, 100.0f / 127.0f))), 1e-6f);
    // The move, too, reaches the stored map only with the message thread's work.
    deliverAsync (*p);
    EXPECT_EQ (p->mPluginState.getMidiMap().at ({ P::note, 60 }), 4);
}

TEST_F (ProcessorTest, ReportsMidiChangesToTheHostOnTheMessageThread)
{
    auto p = makePrepared();
    mapController (*p, 7, 1);
    struct Listener : AudioProcessorListener
    {
        void audioProcessorParameterChanged (AudioProcessor*, int index, float) override { indexes.push_back (index); }
        void audioProcessorChanged (AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (AudioProcessor*, int) override { ++gestures; }
        std::vector<int> indexes;
        int gestures = 0;
    } listener;
    p->addListener (&listener);
    // The block itself only marks the parameter as changed. The report to the host waits until
    // deliverAsync runs the pending work.
    process (*p, 64, midiOf ({ { 5, MidiMessage::controllerEvent (1, 7, 100) } }));
    deliverAsync (*p);
    // One report inside one gesture for the mapped parameter, and none for the others. The mark is
    // cleared with it, so the same change is not announced twice.
    EXPECT_EQ (listener.indexes, std::vector<int> { 1 });
    EXPECT_EQ (listener.gestures, 1);
    EXPECT_FALSE (p->mParameters[1]->mMidiChanged.load());
    p->removeListener (&listener);
}

TEST_F (ProcessorTest, DefaultChangesMoveDefaultsButNotValues)
{
    P p;
    p.mParameters[1]->setValueNotifyingHost (0.9f);
    // Sets a wrong default on purpose. The update must bring back the row's default and leave the
    // value, which belongs to the user, at 0.9.
    p.mParameters[1]->mDefaultValue = 3.0f;
    p.updateParameterDefaults();
    EXPECT_EQ (p.mParameters[1]->mDefaultValue, getParameterDescription (1).defaultValue);
    EXPECT_NEAR (p.mParameters[1]->getValue(), 0.9f, 1e-6);
}

TEST_F (ProcessorTest, BlocksBeforePreparationPassThroughUntouched)
{
    P p;
    AudioBuffer<float> b (2, 16);
    b.clear();
    b.setSample (0, 3, 0.5f);
    MidiBuffer midi;
    // There is no facade before prepareToPlay, so the block has to leave the audio as it came
    // instead of reaching for a chain.
    p.processBlock (b, midi);
    EXPECT_EQ (b.getSample (0, 3), 0.5f);
}

TEST_F (ProcessorTest, DestroysCleanlyWithWorkInFlight)
{
    // The block leaves a host report and a learned mapping pending, and nothing delivers them
    // before the processor is destroyed at the end of the round. Several rounds give such
    // leftovers a chance to cause trouble.
    for (int round = 0; round < 5; ++round)
    {
        auto p = makePrepared();
        mapController (*p, 7, 1);
        p->mMidiLearn = true;
        p->mMidiLearnTarget = 3;
        process (
            *p, 32,
            midiOf ({ { 0, MidiMessage::controllerEvent (1, 7, 1) }, { 1, MidiMessage::controllerEvent (1, 9, 1) } }));
    }
    SUCCEED();
}

TEST_F (ProcessorTest, StartsFromTheDefaultPresetClampedAndRecordsIt)
{
    const auto file = juce::File (factoryPresetFolder()).getChildFile ("TKPresets.json");
    // The folder may not exist yet, and without the file the test would only see the table's
    // defaults.
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const String uuid (defaultPresetUuid);
    ASSERT_TRUE (
        file.replaceWithText (R"({"MXK7": {"favorite": ")" + uuid
                              + R"(", "sections": [{"section": "Factory", "presets": [{"name": "Start", "uuid": ")"
                              + uuid + R"(", "values": {"1": 99.0, "6": 5.0}}]}]}})"));
    {
        // The presets are read during construction, so the file must be complete before this line.
        // The inner scope ends the processor before the file is deleted.
        P p;
        // The preset asks for 99, beyond the top of the range, and gets the maximum. For parameter
        // 6 the preset's 5 becomes both the value and the default, while parameter 2 is not in the
        // preset and keeps its row's default.
        EXPECT_EQ (p.mParameters[1]->getRealValue(), getParameterMaximum (1));
        EXPECT_NEAR (p.mParameters[6]->getRealValue(), 5.0f, 1e-4);
        EXPECT_NEAR (p.mParameters[6]->mDefaultValue, 5.0f, 1e-4);
        EXPECT_NEAR (p.mParameters[2]->getRealValue(), getParameterDescription (2).defaultValue, 1e-6);
        // The preset-uuid signal is wired before the files are read.
        EXPECT_EQ (p.getLastPresetRecorded(), uuid);
    }
    // Removed so that processors in later tests do not start from this preset.
    file.deleteFile();
}

TEST_F (ProcessorTest, EditorRingsCarryTransportOnlyWhileOpen)
{
    // The hooks are plain functions: their record is static, and starts
    // empty in every run of the test.
    static std::vector<std::pair<double, double>> tempos;
    static int redraws, resets;
    tempos.clear();
    redraws = resets = 0;
    // The hooks are shared by all processors, so the originals are copied here and put back at the
    // end of the test.
    auto& hooks = P::editorHooks();
    const auto saved = hooks;
    // The lambdas ignore the editor pointer, which is why the queues can be drained with a null
    // editor.
    hooks.tempo = [] (TKVAudioProcessorEditor*, double ppq, double tempo) { tempos.push_back ({ ppq, tempo }); };
    hooks.sketchRedraw = [] (TKVAudioProcessorEditor*) { ++redraws; };
    hooks.sketchReset = [] (TKVAudioProcessorEditor*) { ++resets; };

    auto p = makePrepared();
    AudioPlayHead::PositionInfo info;
    info.setIsPlaying (true);
    info.setBpm (90.0);
    info.setPpqPosition (4.0);
    playHead.info = info;

    process (*p, 32);
    // While the queue is closed, entries are dropped and not stored. Draining after a block
    // therefore yields nothing, and nothing old can appear once an editor opens.
    p->mEditorTimerQueue.drain (nullptr);
    EXPECT_TRUE (tempos.empty());

    p->mEditorTimerQueue.open();
    p->mEditorRenderQueue.open();
    // Stops and starts again with both queues open, so that the change of the playing state falls
    // into recorded blocks.
    info.setIsPlaying (false);
    playHead.info = info;
    process (*p, 32);
    info.setIsPlaying (true);
    playHead.info = info;
    process (*p, 32);
    p->reset();
    p->mEditorTimerQueue.drain (nullptr);
    p->mEditorRenderQueue.drain (nullptr);
    // Each of the two blocks after opening gave one tempo entry. Stop and restart together caused
    // one redraw, and reset() one reset.
    ASSERT_EQ (tempos.size(), 2u);
    EXPECT_EQ (tempos[0], std::make_pair (4.0, 90.0));
    EXPECT_EQ (redraws, 1);
    EXPECT_EQ (resets, 1);
    hooks = saved;
}

TEST_F (ProcessorTest, EntitiesInAttributesRestoreAsJuceReadsThem)
{
    struct Case
    {
        // Spliced into the element as it stands, so a case can hold any quoting, entity or second
        // attribute.
        const char* attributes; // of the PluginState element
        bool restored;
    };
    const Case cases[] = {
        { R"(LastPresetRecorded="{&quot;0&quot;:true}")", true },
        { R"(LastPresetRecorded="&AMP;&Lt;&gt;&apos;&quot;")", true },
        { R"(LastPresetRecorded="&#65;&#x42;&#X1F600;&#0;&#233;")", true },
        { R"(LastPresetRecorded='say &quot;hi&quot; "there"')", true },
        { "LastPresetRecorded=\"\x01"
          "0\" Other=\"&lt;\"",
          true },
        { R"(LastPresetRecorded="plain" Other="a&gt;b")", true },
        { R"(LastPresetRecorded="&bogus;")", false },
        { R"(LastPresetRecorded="&#xZZ;")", false },
        { R"(LastPresetRecorded="&#123456789012345;")", false },
        // Repeated names: JUCE keeps both, and the decoded value could land on the other.
        { R"(LastPresetRecorded="a" LastPresetRecorded="&amp;")", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        P p;
        // A marker that shows the outcome: it is replaced when the chunk is restored and remains
        // when the chunk is refused.
        p.mPluginState.mXml.setAttribute ("LastPresetRecorded", "kept");
        const std::string text = std::string ("<MYPLUGINSETTINGS><PluginState ") + c.attributes
            + " InstantiationVersion=\"1\"/></MYPLUGINSETTINGS>";
        // Built as a raw chunk, since going through the parser would replace the entities before
        // the processor sees them.
        const auto chunk = rawChunkOf (text);
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        if (! c.restored)
        {
            EXPECT_EQ (p.mPluginState.mXml.getStringAttribute ("LastPresetRecorded"), "kept");
            continue;
        }
        // JUCE's own parser reads the same text and supplies the expected values, so the test need
        // not spell out how each entity decodes.
        const auto juces = parseXML (String::fromUTF8 (text.c_str()));
        ASSERT_NE (juces, nullptr);
        const auto* state = juces->getChildByName ("PluginState");
        for (const char* name : { "LastPresetRecorded", "Other" })
            EXPECT_EQ (p.mPluginState.mXml.getStringAttribute (name), state->getStringAttribute (name)) << name;
    }
}

TEST_F (ProcessorTest, ChunksOverTheBoundAreRefusedAndEntityLadenOnesBelowItRestore)
{
    P p;
    p.mPluginState.mXml.setAttribute ("LastPresetRecorded", "kept");
    // Puts the given text into the lock attribute; whether the marker was replaced by "new" then
    // tells if the chunk was accepted.
    const auto chunkWith = [] (const std::string& locks) {
        return rawChunkOf (R"(<MYPLUGINSETTINGS><PluginState LastPresetRecorded="new" ParameterLockStates=")" + locks
                           + R"("/></MYPLUGINSETTINGS>)");
    };

    // Over the bound: refused unread.
    const auto large = chunkWith (std::string (P::maxStateChunkBytes, 'x'));
    p.setStateInformation (large.getData(), (int) large.getSize());
    EXPECT_EQ (p.mPluginState.mXml.getStringAttribute ("LastPresetRecorded"), "kept");

    // More values with entities than a chunk of ours has: refused.
    std::string many;
    // Counts from 0 up to and including maxValues, one attribute more than allowed. The names are
    // numbered, because repeated ones would be refused for another reason.
    for (size_t i = 0; i <= juce::XmlAttributeEntities::maxValues; ++i)
        many += " A" + std::to_string (i) + "=\"&amp;\"";
    const auto crowded = rawChunkOf (R"(<MYPLUGINSETTINGS><PluginState LastPresetRecorded="new")" + many
                                     + "/></MYPLUGINSETTINGS>");
    p.setStateInformation (crowded.getData(), (int) crowded.getSize());
    EXPECT_EQ (p.mPluginState.mXml.getStringAttribute ("LastPresetRecorded"), "kept");

    // Just below it: 160,000 entities, read in one pass.
    std::string locks;
    // An entity takes six bytes, so 160,000 of them make 960,000 bytes.
    for (int i = 0; i < 160000; ++i)
        locks += "&quot;";
    const auto laden = chunkWith (locks);
    // Makes sure that the chunk stays below the bound, so a later change of the bound fails here
    // with a clear cause.
    ASSERT_LT (laden.getSize(), (size_t) P::maxStateChunkBytes);
    p.setStateInformation (laden.getData(), (int) laden.getSize());
    EXPECT_EQ (p.mPluginState.mXml.getStringAttribute ("LastPresetRecorded"), "new");
    // Each entity shrinks to a single quote character. The result is no list of locks, so all
    // twelve parameters come out unlocked.
    EXPECT_EQ (p.mPluginState.mXml.getStringAttribute ("ParameterLockStates"), String::repeatedString ("\"", 160000));
    EXPECT_EQ (p.getParameterLockStates(), (std::array<bool, 12> {}));
}
