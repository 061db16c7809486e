// qmr-render: loads a plug-in, describes it, and renders audio through it.

#include "tools/render/EditorSession.h"
#include "tools/render/HostedPlugin.h"
#include "tools/render/MidiScript.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/RenderSession.h"
#include "tools/render/TestSignal.h"
#include "tools/render/X11HostWindow.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace qmr::render;

namespace
{
// A relative path is taken from the working directory; getChildFile returns an absolute one
// unchanged.
juce::File resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Reads the whole file as float samples and sets the caller's rate from it. The basic formats are
// registered, so the file need not be a WAV file.
juce::AudioBuffer<float> readWav (const juce::File& file, double& sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        throw std::runtime_error ("cannot read audio file " + file.getFullPathName().toStdString());
    // The length limit of 2^30 samples keeps the casts to int below in range.
    if (reader->lengthInSamples > (juce::int64) 1 << 30 || reader->numChannels < 1)
        throw std::runtime_error ("unsupported audio file " + file.getFullPathName().toStdString());
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    sampleRate = reader->sampleRate;
    return buffer;
}

// Writes the buffer at the given bit depth and replaces an existing file. The writer completes the
// file's header when it is destroyed at the end of this function.
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits)
{
    // JUCE's file stream appends to a file that exists, so the old one has to go first or its
    // bytes would stay in front of the new ones.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> out (stream.release());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (out.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
        throw std::runtime_error ("cannot write a WAV file with these settings");
    // The writer owns the stream from here on. Until it exists the stream stays with `out`, so
    // that the throw above still frees it; keeping both owners would delete it twice.
    out.release();
    if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
        throw std::runtime_error ("writing " + file.getFullPathName().toStdString() + " failed");
}

// Prints the plug-in's details and one line for each automatable parameter; the others are only
// counted. It runs after the settings are applied, so `value` shows them next to the default.
void describe (HostedPlugin& plugin)
{
    std::cout << "name: " << plugin.getName() << "\n"
              << "format: " << plugin.getFormatName() << "\n"
              << "latency: " << plugin.getLatencySamples() << "\n"
              << "parameters: " << plugin.getNumParameters() << "\n";
    int hidden = 0;
    for (int i = 0; i < plugin.getNumParameters(); ++i)
    {
        const auto p = plugin.getParameterInfo (i);
        if (! p.automatable)
        {
            ++hidden;
            continue;
        }
        std::cout << "param id=" << p.id << " name=\"" << p.name << "\" default=" << juce::String (p.defaultValue, 6)
                  << " value=" << juce::String (p.value, 6) << " text=\"" << p.text << "\" steps=";
        // JUCE's default step count is what a parameter without distinct steps reports, so it
        // prints as a dash, like a count of zero or less.
        if (p.numSteps <= 0 || p.numSteps == juce::AudioProcessor::getDefaultNumParameterSteps())
            std::cout << "-";
        else
            std::cout << p.numSteps;
        std::cout << "\n";
    }
    if (hidden > 0)
        std::cout << "not automatable: " << hidden << " (not listed)\n";
}

// The first sample (in any channel) where two renders differ, or -1.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Samples are the outer loop, so the result is the earliest difference in time whatever its
    // channel. The bits are compared, not the values: 0.0 and -0.0 differ, and a NaN equals one
    // with the same bits. `b` must have at least the channels and samples of `a`.
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c, i), b.getReadPointer (c, i), sizeof (float)) != 0)
                return i;
    return -1;
}

// Renders the input through `count` further instances at once, one thread
// each, and returns how many rendered anything other than `first`.
int renderOthers (const RenderOptions& o, const std::function<std::unique_ptr<HostedPlugin>()>& make,
                  const juce::AudioBuffer<float>& input, const juce::MidiBuffer& midi,
                  const juce::AudioBuffer<float>& first, int count)
{
    // The instances are all made here, one after another on the calling thread, before the first
    // render thread starts; only the rendering runs in parallel.
    std::vector<std::unique_ptr<HostedPlugin>> others;
    for (int i = 0; i < count; ++i)
        others.push_back (make());
    // Each thread writes its own element and the vector is not resized, so no lock is needed. The
    // results are read after the joins.
    std::vector<int> differences ((size_t) count, -1);
    std::vector<std::thread> threads;
    // `i` is captured by value because the loop goes on changing it while the threads run; the
    // rest is captured by reference and outlives them, as they are joined below.
    for (int i = 0; i < count; ++i)
        threads.emplace_back ([&, i] {
            const auto output = RenderSession::run (*others[(size_t) i], input, o.blockSizes, midi);
            differences[(size_t) i] = firstDifference (output, first);
        });
    for (auto& t : threads)
        t.join();
    int differing = 0;
    for (int i = 0; i < count; ++i)
        if (differences[(size_t) i] >= 0)
        {
            // Instances are counted from 1 and the first is the caller's, so others[0] is reported
            // as instance 2.
            std::cout << "instance " << i + 2 << " differs from the first at sample " << differences[(size_t) i]
                      << "\n";
            ++differing;
        }
    return differing;
}

juce::String sizeText (juce::Rectangle<int> r)
{
    return juce::String (r.getWidth()) + "x" + juce::String (r.getHeight());
}

// Opens and closes the editor as the options say, with the input playing; false on failure.
bool showEditor (HostedPlugin& plugin, const juce::AudioBuffer<float>& input, double sampleRate, const RenderOptions& o)
{
    // One session serves every cycle, so its block count and its failure flag cover the whole run.
    // Of the block sizes, only the first is used here.
    EditorSession session (plugin, input, sampleRate, o.blockSizes.front());
    double openMs = 0.0, closeMs = 0.0;
    juce::Rectangle<int> opened, resized;
    for (int cycle = 0; cycle < o.editorCycles; ++cycle)
    {
        auto start = juce::Time::getMillisecondCounterHiRes();
        session.open();
        openMs += juce::Time::getMillisecondCounterHiRes() - start;
        // Read before the resize request, so that the report can show the size the editor chose
        // next to the one it took when asked.
        opened = session.getEditorBounds();
        if (o.editorResize)
        {
            session.requestSize (o.editorResize->x, o.editorResize->y);
            resized = session.getEditorBounds();
        }
        // The optional is dereferenced without a check: run() calls this function only when it is
        // set.
        session.pump (*o.editorSeconds);
        // The picture is taken in the last cycle, while the editor is still open and after a
        // resize and the wait. Taking it falls outside both timed spans, so it does not lengthen
        // the averages.
        if (cycle == o.editorCycles - 1 && o.editorScreenshotPath.isNotEmpty())
        {
            const auto picture = session.captureSettled();
            if (picture.isNull())
                throw std::runtime_error ("cannot take a picture of the editor (is its window on the screen?)");
            const auto file = resolve (o.editorScreenshotPath);
            // As with the WAV file, the stream would append to an old picture.
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat png;
            if (! out.openedOk() || ! png.writeImageToStream (picture, out))
                throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
            std::cout << "editor screenshot: " << picture.getWidth() << "x" << picture.getHeight() << " to "
                      << file.getFullPathName() << "\n";
        }
        start = juce::Time::getMillisecondCounterHiRes();
        session.close();
        closeMs += juce::Time::getMillisecondCounterHiRes() - start;
    }
    std::cout << "editor size: " << sizeText (opened) << "\n";
    if (o.editorResize)
        std::cout << "editor size after the host asked for " << o.editorResize->x << "x" << o.editorResize->y << ": "
                  << sizeText (resized) << "\n";
    // The times are sums over the cycles: opens of 30 and 50 ms print as 40.0.
    std::cout << "editor cycles: " << o.editorCycles << ", open " << juce::String (openMs / o.editorCycles, 1)
              << " ms and close " << juce::String (closeMs / o.editorCycles, 1) << " ms on average\n"
              << "editor audio: " << session.getBlocksProcessed() << " blocks\n";
    if (session.audioFailed())
    {
        std::cerr << "qmr-render: error: processing failed while the editor was open\n";
        return false;
    }
    return true;
}

// Does the work of the command line in a fixed order: read the state and the input, make the
// plug-in, describe it, render, show the editor, save the state. Returns 1 when instances differ
// or the editor's audio fails, and throws std::runtime_error for files and settings it cannot use.
// The same first instance goes through all the steps.
int run (const RenderOptions& o)
{
    juce::MemoryBlock loadedState;
    if (o.loadStatePath.isNotEmpty())
    {
        const auto file = resolve (o.loadStatePath);
        // An empty file is refused as well, because a size of 0 means below that no state was
        // asked for.
        if (! file.existsAsFile() || ! file.loadFileAsData (loadedState) || loadedState.getSize() == 0)
            throw std::runtime_error ("cannot read the state file " + file.getFullPathName().toStdString());
    }

    double sampleRate = o.sampleRate.value_or (48000.0);
    juce::AudioBuffer<float> input;
    if (o.inputPath.isNotEmpty())
    {
        double fileRate = 0.0;
        input = readWav (resolve (o.inputPath), fileRate);
        // The tolerance lets a rate that is not a whole number pass: 44100 asked for a file at
        // 44100.3 is accepted, 48000 is not. The file's own rate is then used for everything that
        // follows.
        if (o.sampleRate && std::abs (*o.sampleRate - fileRate) > 0.5)
            throw std::runtime_error ("the input is at " + std::to_string ((int) fileRate)
                                      + " Hz; resampling is not supported");
        sampleRate = fileRate;
        if (o.numChannels && *o.numChannels != input.getNumChannels())
            throw std::runtime_error ("the input has " + std::to_string (input.getNumChannels()) + " channels, not "
                                      + std::to_string (*o.numChannels));
        if (input.getNumChannels() > 2)
            throw std::runtime_error ("inputs of more than two channels are not supported");
    }
    else
    {
        input = TestSignal::make (sampleRate, o.numChannels.value_or (2), o.seconds);
    }

    // The plug-in is prepared once, for the largest block it will get: sizes 64, 512 and 128 give
    // 512. The list must not be empty, as the iterator is dereferenced.
    const int maxBlock = *std::max_element (o.blockSizes.begin(), o.blockSizes.end());
    // An instance with the state, preparation and settings of the command line.
    const auto make = [&] {
        auto made = HostedPlugin::open (o.pluginPath);
        // The state goes in first and the settings last, so a setting on the command line wins
        // over the value the state holds for that parameter. Settings are applied in their given
        // order, so the later of two for one parameter stays.
        if (loadedState.getSize() > 0)
            made->setState (loadedState);
        made->prepare (sampleRate, maxBlock, input.getNumChannels());
        for (const auto& s : o.settings)
        {
            const int index = made->findParameter (s.key);
            if (index < 0)
                throw std::runtime_error ("no parameter with ID or name '" + s.key.toStdString() + "'");
            if (s.isText)
            {
                if (! made->setParameterFromText (index, s.value))
                    throw std::runtime_error ("the plug-in did not take the text '" + s.value.toStdString() + "'");
            }
            else
            {
                made->setParameter (index, (float) s.value.getDoubleValue());
            }
        }
        return made;
    };
    auto plugin = make();

    describe (*plugin);

    if (o.outputPath.isNotEmpty())
    {
        // Parsed with the final rate, which is the input file's when there is one and not
        // necessarily the option's.
        const auto midi = MidiScript::parse (o.midiText, sampleRate);
        const auto output = RenderSession::run (*plugin, input, o.blockSizes, midi);
        const auto file = resolve (o.outputPath);
        writeWav (file, output, sampleRate, o.bitDepth);
        std::cout << "rendered: " << output.getNumSamples() << " samples, " << output.getNumChannels() << " channels, "
                  << sampleRate << " Hz to " << file.getFullPathName() << "\n";
        // The comparison needs the first render as its reference, so further instances run only
        // when an output file is asked for. That file is already written by then and remains when
        // they differ.
        if (o.instances > 1)
        {
            const int differing = renderOthers (o, make, input, midi, output, o.instances - 1);
            std::cout << "instances: " << o.instances - differing << " of " << o.instances
                      << " rendered the first one's output\n";
            // Ends the run here: no editor is opened and no state is saved after a mismatch.
            if (differing > 0)
                return 1;
        }
    }

    if (o.editorSeconds && ! showEditor (*plugin, input, sampleRate, o))
        return 1;

    if (o.saveStatePath.isNotEmpty())
    {
        // Taken after the render and the editor, so the file holds whatever they changed in the
        // instance, not just the loaded state and the settings.
        const auto state = plugin->getState();
        const auto file = resolve (o.saveStatePath);
        // JUCE writes the data to a temporary file and then swaps it in, so a failed write leaves
        // an earlier state file as it was.
        if (! file.replaceWithData (state.getData(), state.getSize()))
            throw std::runtime_error ("cannot write the state file " + file.getFullPathName().toStdString());
        std::cout << "state: " << state.getSize() << " bytes to " << file.getFullPathName() << "\n";
    }

    plugin->release();
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    // Starts at 1 to skip the program's name. The bytes are decoded as UTF-8 explicitly because
    // juce::String's plain constructor expects ASCII, and paths may hold other characters.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;
    try
    {
        options = RenderOptions::parse (args);
    }
    catch (const std::invalid_argument& e)
    {
        // Wrong arguments exit with 2 and the usage text; failures of the run itself exit with 1.
        std::cerr << "qmr-render: " << e.what() << "\n" << RenderOptions::usage();
        return 2;
    }

    if (options.showHelp)
    {
        std::cout << RenderOptions::usage();
        return 0;
    }

#if defined(__SANITIZE_ADDRESS__)
    // Mesa's driver stays mapped after the plug-in's last context closes, so that the leak
    // checker can name its frames.
    if (options.editorSeconds)
        for (const char* driver : { "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so" })
            dlopen (driver, RTLD_NOW | RTLD_NODELETE);
#endif
    // Before JUCE opens the display.
    if (options.editorSeconds && ! X11HostWindow::createWindowManagerAtoms())
    {
        std::cerr << "qmr-render: error: --editor needs an X display, and none could be opened\n";
        return 1;
    }

    // JUCE's message manager must exist before a plug-in is made and outlast it. The plug-in is
    // local to run(), so it is gone before this object, also when an exception leaves run().
    juce::ScopedJuceInitialiser_GUI juceInit;
    try
    {
        return run (options);
    }
    catch (const std::exception& e)
    {
        std::cerr << "qmr-render: error: " << e.what() << "\n";
        return 1;
    }
}
