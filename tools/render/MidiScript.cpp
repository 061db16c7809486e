/*
 * Parses the text form of MIDI events into a juce::MidiBuffer with sample positions. The text is
 * cut into events, each event loses its comment and is split into tokens, and the kind decides how
 * many values must follow and in which range. Numbers pass through parseInt or parseTime, which
 * reject bad input instead of correcting it. The first error ends the parse with an exception, so
 * a caller never gets a partial buffer.
 */
#include "tools/render/MidiScript.h"

#include <cmath>
#include <stdexcept>

namespace qmr::render
{

namespace
{
[[noreturn]] void fail (int eventNumber, const juce::String& event, const juce::String& why)
{
    throw std::runtime_error (
        ("MIDI event " + juce::String (eventNumber) + " (\"" + event.trim() + "\"): " + why).toStdString());
}

int parseInt (const juce::String& token, int lo, int hi, int eventNumber, const juce::String& event, const char* what)
{
    // Only digits pass, so a sign, a decimal point or an empty token is refused.
    if (token.isEmpty() || ! token.containsOnly ("0123456789"))
        fail (eventNumber, event, juce::String (what) + " is not a whole number");
    // Nine digits always fit an int, so the conversion below cannot overflow. Leading zeros count
    // towards the length.
    if (token.length() > 9)
        fail (eventNumber, event, juce::String (what) + " is out of range");
    const int v = token.getIntValue();
    if (v < lo || v > hi)
        fail (eventNumber, event, juce::String (what) + " must be " + juce::String (lo) + " to " + juce::String (hi));
    return v;
}

int parseTime (const juce::String& token, double sampleRate, int eventNumber, const juce::String& event)
{
    if (token.endsWithChar ('s'))
    {
        const auto number = token.dropLastCharacters (1);
        if (number.isEmpty() || ! number.containsOnly ("0123456789.")
            || number.indexOfChar ('.') != number.lastIndexOfChar ('.'))
            fail (eventNumber, event, "bad time");
        // At 48000 Hz "0.5s" becomes 0.5 * 48000 = sample 24000. The limit below keeps the rounded
        // result within an int.
        const double samples = number.getDoubleValue() * sampleRate;
        if (! std::isfinite (samples) || samples > 2.0e9)
            fail (eventNumber, event, "time is out of range");
        return (int) std::lround (samples);
    }
    return parseInt (token, 0, 2000000000, eventNumber, event, "time");
}
} // namespace

juce::MidiBuffer MidiScript::parse (const juce::String& text, double sampleRate)
{
    juce::MidiBuffer midi;
    juce::StringArray events;
    // Line ends become ';' first, so one split serves both separators. It happens before comments
    // are removed, so a '#' comment reaches only to the next ';' or line end.
    events.addTokens (text.replaceCharacter ('\n', ';'), ";", "");

    int eventNumber = 0;
    for (auto event : events)
    {
        const int comment = event.indexOfChar ('#');
        if (comment >= 0)
            event = event.substring (0, comment);
        juce::StringArray tokens;
        tokens.addTokens (event, " \t\r", "");
        tokens.removeEmptyStrings();
        if (tokens.isEmpty())
            continue;
        // Blank and comment-only entries are skipped before this, so the number in an error counts
        // real events, not lines.
        ++eventNumber;

        if (tokens.size() < 3)
            fail (eventNumber, event, "expected <time> <kind> <channel> ...");

        const int time = parseTime (tokens[0], sampleRate, eventNumber, event);
        const auto kind = tokens[1].toLowerCase();
        const int channel = parseInt (tokens[2], 1, 16, eventNumber, event, "channel");
        auto arg = [&] (int i, int lo, int hi, const char* what) {
            if (i >= tokens.size())
                fail (eventNumber, event, juce::String ("missing ") + what);
            return parseInt (tokens[i], lo, hi, eventNumber, event, what);
        };
        // The counts include time, kind and channel: cc expects 5 tokens, those three plus
        // controller and value.
        auto expectCount = [&] (int lo, int hi) {
            if (tokens.size() < lo || tokens.size() > hi)
                fail (eventNumber, event, "wrong number of values for '" + kind + "'");
        };

        juce::MidiMessage message;
        if (kind == "cc")
        {
            expectCount (5, 5);
            message = juce::MidiMessage::controllerEvent (channel, arg (3, 0, 127, "controller"),
                                                          arg (4, 0, 127, "value"));
        }
        else if (kind == "on")
        {
            expectCount (5, 5);
            // Velocity starts at 1 because MIDI treats a note-on with velocity 0 as a note-off.
            message = juce::MidiMessage::noteOn (channel, arg (3, 0, 127, "note"),
                                                 (juce::uint8) arg (4, 1, 127, "velocity"));
        }
        else if (kind == "off")
        {
            expectCount (4, 5);
            // The release velocity is optional and becomes 0 when left out.
            const int velocity = tokens.size() > 4 ? arg (4, 0, 127, "velocity") : 0;
            message = juce::MidiMessage::noteOff (channel, arg (3, 0, 127, "note"), (juce::uint8) velocity);
        }
        else if (kind == "bend")
        {
            expectCount (4, 4);
            // Pitch bend is a 14-bit value: 0 is fully down, 8192 the centre and 16383 fully up.
            message = juce::MidiMessage::pitchWheel (channel, arg (3, 0, 16383, "value"));
        }
        else if (kind == "polyat")
        {
            expectCount (5, 5);
            message = juce::MidiMessage::aftertouchChange (channel, arg (3, 0, 127, "note"),
                                                           arg (4, 0, 127, "pressure"));
        }
        else
        {
            fail (eventNumber, event, "unknown kind '" + tokens[1] + "' (cc, on, off, bend, polyat)");
        }

        // The buffer sorts by time, so events may be written in any order; those at the same
        // sample keep their order in the text.
        midi.addEvent (message, time);
    }

    return midi;
}

} // namespace qmr::render
