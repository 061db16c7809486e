/*
 * Turns command-line arguments into one RenderOptions value, or throws std::invalid_argument with
 * a message that says what is wrong. parse walks the arguments once from left to right; an option
 * with a value pulls in the next argument through a shared lambda, and numbers and settings go on
 * to strict helpers that check form and range. Rules that span several options are checked after
 * the loop, so they hold whatever the order of the arguments. Parameter keys and MIDI text are
 * only collected here, not looked up or interpreted.
 */
#include "tools/render/RenderOptions.h"

#include <cmath>
#include <stdexcept>

namespace qmr::render
{

namespace
{
[[noreturn]] void fail (const juce::String& why)
{
    throw std::invalid_argument (why.toStdString());
}

double parseNumber (const juce::String& option, const juce::String& text, double lo, double hi)
{
    const auto t = text.trim();
    // The character set keeps out words such as "nan" and "inf". A number too large for a double,
    // such as 1e999, passes here and is caught by the isfinite check below.
    if (t.isEmpty() || ! t.containsOnly ("0123456789.eE+-"))
        fail (option + ": '" + text + "' is not a number");
    const double v = t.getDoubleValue();
    if (! std::isfinite (v) || v < lo || v > hi)
        fail (option + ": " + text + " is out of range (" + juce::String (lo) + " to " + juce::String (hi) + ")");
    return v;
}

int parseWhole (const juce::String& option, const juce::String& text, int lo, int hi)
{
    const auto t = text.trim();
    // Signs are refused, and at most nine digits are taken so that getIntValue cannot overflow
    // before the range is checked.
    if (t.isEmpty() || ! t.containsOnly ("0123456789") || t.length() > 9)
        fail (option + ": '" + text + "' is not a whole number");
    const int v = t.getIntValue();
    if (v < lo || v > hi)
        fail (option + ": " + text + " is out of range (" + juce::String (lo) + " to " + juce::String (hi) + ")");
    return v;
}

RenderOptions::ParameterSetting parseSetting (const juce::String& option, const juce::String& text, bool isText)
{
    // The first '=' splits the text, so a value may contain more of them: "a=b=c" gives key "a"
    // and value "b=c". A position of 0 would mean an empty key, -1 no '=' at all.
    const int eq = text.indexOfChar ('=');
    if (eq <= 0)
        fail (option + ": expected ID=VALUE or NAME=VALUE, got '" + text + "'");
    RenderOptions::ParameterSetting s { text.substring (0, eq), text.substring (eq + 1), isText };
    // The number is checked here so that a bad one fails before any plug-in is loaded, but it is
    // stored as text. A --set-text value is not checked, since only the plug-in knows which texts
    // it takes.
    if (! isText)
        parseNumber (option, s.value, 0.0, 1.0);
    return s;
}
} // namespace

RenderOptions RenderOptions::parse (const juce::StringArray& args)
{
    RenderOptions o;
    bool blockGiven = false;

    // The first argument that is neither an option nor an option's value names the plug-in; a
    // second one is an error. A plug-in path that begins with '-' would be read as an option, so
    // it has to be written as "./-name".
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        // Moves i past the value, so the loop does not read it as an option. The value is taken as
        // it stands, even if it begins with '-': in "--out --rate" the output path is "--rate".
        // The reference a still names the option, which the error messages rely on.
        auto value = [&]() -> juce::String {
            if (i + 1 >= args.size())
                fail (a + " needs a value");
            return args[++i];
        };

        // Help does not stop the parse: a bad option after it still throws. It only lifts the
        // demand for a plug-in below.
        if (a == "-h" || a == "--help")
            o.showHelp = true;
        else if (a == "--in")
            o.inputPath = value();
        else if (a == "--out")
            o.outputPath = value();
        else if (a == "--rate")
            o.sampleRate = parseNumber (a, value(), 8000.0, 768000.0);
        else if (a == "--channels")
            o.numChannels = parseWhole (a, value(), 1, 2);
        else if (a == "--block")
        {
            juce::StringArray sizes;
            sizes.addTokens (value(), ",", "");
            // The first --block replaces the default list and later ones add to it: "--block 64
            // --block 128,256" gives 64, 128, 256. An empty item, as in "64,,128", is refused by
            // parseWhole.
            if (! blockGiven)
                o.blockSizes.clear();
            blockGiven = true;
            for (auto& s : sizes)
                o.blockSizes.push_back (parseWhole (a, s, 1, 65536));
        }
        else if (a == "--seconds")
            o.seconds = parseNumber (a, value(), 0.0, 3600.0);
        else if (a == "--bits")
        {
            o.bitDepth = parseWhole (a, value(), 16, 32);
            // parseWhole only checks a range, so values between the three formats, such as 20, are
            // turned away here.
            if (o.bitDepth != 16 && o.bitDepth != 24 && o.bitDepth != 32)
                fail ("--bits: use 16, 24 or 32 (float)");
        }
        else if (a == "--set")
            o.settings.push_back (parseSetting (a, value(), false));
        else if (a == "--set-text")
            o.settings.push_back (parseSetting (a, value(), true));
        else if (a == "--midi")
            o.midiText << value() << "\n";
        else if (a == "--midi-file")
        {
            const juce::File f (juce::File::getCurrentWorkingDirectory().getChildFile (value()));
            if (! f.existsAsFile())
                fail ("--midi-file: cannot read " + f.getFullPathName());
            // The added newline ends the file's last event or '#' comment, so text from a later
            // --midi or --midi-file begins a new event. Repeated options add up in the order
            // given.
            o.midiText << f.loadFileAsString() << "\n";
        }
        else if (a == "--instances")
            o.instances = parseWhole (a, value(), 1, 64);
        else if (a == "--load-state")
            o.loadStatePath = value();
        else if (a == "--save-state")
            o.saveStatePath = value();
        else if (a == "--editor")
            o.editorSeconds = parseNumber (a, value(), 0.0, 3600.0);
        else if (a == "--editor-cycles")
            o.editorCycles = parseWhole (a, value(), 1, 100000);
        else if (a == "--editor-screenshot")
            o.editorScreenshotPath = value();
        else if (a == "--editor-resize")
        {
            const auto size = value();
            // For "800x600" the 'x' is at index 3, which gives 800 and 600. Only a lower-case 'x'
            // separates, and a missing height as in "800x" fails in parseWhole as an empty number.
            const int x = size.indexOfChar ('x');
            if (x <= 0)
                fail (a + ": expected WIDTHxHEIGHT, got '" + size + "'");
            o.editorResize = juce::Point<int> (parseWhole (a, size.substring (0, x), 1, 16384),
                                               parseWhole (a, size.substring (x + 1), 1, 16384));
        }
        else if (a.startsWith ("-"))
            fail ("unknown option " + a);
        else if (o.pluginPath.isEmpty())
            o.pluginPath = a;
        else
            fail ("unexpected argument '" + a + "'");
    }

    if (o.pluginPath.isEmpty() && ! o.showHelp)
        fail ("no plug-in file given");
    // Checked after the loop so that --editor may also come last. A cycle count shows as given
    // only when it differs from the default, so "--editor-cycles 1" passes without --editor.
    if (! o.editorSeconds && (o.editorCycles != 1 || o.editorScreenshotPath.isNotEmpty() || o.editorResize))
        fail ("--editor-cycles, --editor-screenshot and --editor-resize need --editor");
    return o;
}

juce::String RenderOptions::usage()
{
    // The defaults and choices in this text are written by hand, not taken from the parser, so a
    // change to an option's default or accepted values has to be made here as well.
    return "usage: qmr-render PLUGIN [options]\n"
           "  PLUGIN                 a .vst3 bundle, a VST 2.4 .so, or lv2:URI for an installed LV2\n"
           "                         plug-in (e.g. lv2:http://calf.sourceforge.net/plugins/Compressor)\n"
           "  --in FILE.wav          input audio (default: the built-in test signal)\n"
           "  --out FILE.wav         render into this file (without it, only the plug-in is described)\n"
           "  --rate HZ              sample rate of the test signal (default 48000); must match --in\n"
           "  --channels 1|2         channel count (default: the input's, or 2)\n"
           "  --block N[,N...]       block sizes, used in turn (default 512)\n"
           "  --seconds S            length of the test signal (default 4)\n"
           "  --bits 16|24|32        output sample format (default 32, float)\n"
           "  --set KEY=VALUE        set a parameter (ID or name) to a normalised value\n"
           "  --set-text KEY=TEXT    set a parameter from a text, as typed by a user\n"
           "  --midi 'EVENTS'        MIDI events, e.g. '0 cc 1 7 100; 0.5s on 1 60 100'\n"
           "  --midi-file FILE       MIDI events from a file, one per line\n"
           "  --load-state FILE      restore the plug-in state from a file before rendering\n"
           "  --save-state FILE      save the plug-in state after rendering\n"
           "  --instances N          render through N instances at once, one thread each, and fail\n"
           "                         unless all give the first one's output (default 1)\n"
           "  --editor S             open the plug-in's editor in a window for S seconds (needs an X\n"
           "                         display), with audio running: the input once, then silence, in\n"
           "                         real time; prints the editor's size and the time to open and close\n"
           "  --editor-cycles N      open and close the editor N times (default 1)\n"
           "  --editor-resize WxH    once open, resize the host's window to W x H, as a user would, and\n"
           "                         print the size the editor keeps\n"
           "  --editor-screenshot FILE.png\n"
           "                         save a picture of the editor, once it is at rest, before it last closes\n";
}

} // namespace qmr::render
