/*
 * Turns typed characters into a parameter value. parseTypedText checks each character as it comes
 * and adds what fits to typedText; commitTypedEntry later copies that text, parses it, clears the
 * entry and applies the result inside a key gesture. List entries go through parseListEntry, which
 * counts from 1, and the other kinds through parseEntryValue, which reads names, notes, numbers,
 * ratios and tempo fractions. Both parsers answer with an empty optional when the text names no
 * value, and then the parameter is left alone.
 */
#include "ui/toolkit/controls/TKVControl.h"

#include "product/range/TKVParameterRange.h"
#include "ui/toolkit/controls/TKVControlGestureRollback.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <regex>

namespace juce
{

using TKVControlInternal::GestureRollback;

namespace
{
// Whole-text patterns of typed entry by kind.
const std::regex* entryPattern (int kind, bool tempoEntry)
{
    // The patterns also accept unfinished entries, such as a lone "-" or "1/", because
    // parseTypedText tests the text as it grows. The tempo pattern takes a single separator, so
    // "1/4T" fits and "1.5/4" does not.
    static const std::regex tempoNumbers (R"(^\-?\d*[\.\/]?\d*[KkTtDd]?$)");
    static const std::regex numbers (R"(^\-?\d*\.?\d*[Kk]?$)");
    static const std::regex numbersOrNotes (R"(^\-?\d*\.?\d*[Kk]?$|^[A-Ga-g][#b]?\-?\d*$)");
    static const std::regex ratios (R"(^\d*\/?\d*$)");
    switch (kind)
    {
        case 1: return tempoEntry ? &tempoNumbers : &numbers;
        case 3: return &numbersOrNotes;
        case 4: return &ratios;
        default: return nullptr;
    }
}

// A note name as a frequency in hertz; empty outside notes 0..143.
std::optional<double> noteFrequency (const String& text)
{
    // Without an octave these values stand as they are, so "A" is note 69. The caller must have
    // checked for a letter A to G, because the letter indexes the table directly.
    static const int letterValues[] = { 69, 71, 60, 62, 64, 65, 67 }; // A to G
    const auto first = CharacterFunctions::toUpperCase (text[0]);
    int64 note = letterValues[first - 'A'];
    // An accidental counts only in second place: "b4" is a plain B, "bb4" is B flat.
    if (text.lastIndexOfChar ('#') == 1)
        ++note;
    else if (text.lastIndexOfChar ('b') == 1)
        --note;

    if (text.containsAnyOf ("0123456789"))
    {
        int start = text.length();
        while (start > 0 && CharacterFunctions::isDigit (text[start - 1]))
            --start;
        const String digits = text.substring (start);
        if (digits.trimCharactersAtStart ("0").length() > 6)
            return std::nullopt; // no octave that long names a note
        // "C5" gives 60 + 60 - 48 = 72, and "C-1" gives 60 - 12 - 48 = 0, the lowest note
        // accepted.
        int64 octave = digits.getLargeIntValue();
        if (start > 0 && text[start - 1] == '-')
            octave = -octave;
        // Octaves outside -1..10 land outside the note range below.
        note += 12 * octave - 48;
    }
    if (note < 0 || note > 143)
        return std::nullopt;
    // The factor is the twelfth root of two, so twelve notes up double the frequency: note 81
    // gives 880 Hz.
    return 440.0 * std::pow (1.0594630943592953, static_cast<double> (note - 69));
}

// The sorted entry values as a list index: the bounds beyond them, else the
// nearer neighbour (the lower on a tie).
float entryIndex (const std::vector<float>& entries, float v, float minimum, float maximum) noexcept
{
    if (v < entries.front())
        return minimum;
    if (v > entries.back())
        return maximum;
    // The checks above keep v within the list, so the search finds an element. With entries 10, 20
    // and 40, a value of 30 is a tie and takes index 1, while 31 takes index 2.
    const auto above = std::lower_bound (entries.begin(), entries.end(), v);
    auto chosen = above;
    if (*above != v && above != entries.begin())
    {
        const auto below = above - 1;
        if (v - *below <= *above - v)
            chosen = below;
    }
    return static_cast<float> (chosen - entries.begin());
}
} // namespace

//==============================================================================
TKVControl::TypedText::TypedText() : mText (std::make_shared<const String>())
{
}

void TKVControl::TypedText::set (const String& text)
{
    // Equal text causes no callback. New text is stored before onChange runs, so a listener that
    // calls get() already sees it.
    if (*mText.load() == text)
        return;
    mText.store (std::make_shared<const String> (text));
    if (onChange)
        onChange (text);
}

String TKVControl::TypedText::get() const
{
    return *mText.load();
}

bool TKVControl::TypedText::isEmpty() const
{
    return mText.load()->isEmpty();
}

//==============================================================================
void TKVControl::appendTypedText (const String& text)
{
    typedText.set (typedText.get() + text);
    cursorPhase.store (0.0f);
    markDirty();
    textDirty.store (true);
    needsUpdate.store (true);
}

void TKVControl::cancelTypedEntry()
{
    if (options.typedEntryKind == 0)
        return;
    typedText.set ({});
    // List entries lose their text too, but request no redraw here.
    if (options.typedEntryKind == 2)
        return;
    painter->changed.store (true);
    markDirty();
    textDirty.store (true);
    needsUpdate.store (true);
}

// Returns true when the character is used up, false when the caller may still use it.
bool TKVControl::parseTypedText (juce_wchar character)
{
    const String typed = typedText.get();
    const int kind = options.typedEntryKind;
    if (typed.isEmpty())
    {
        if (character == '`')
        {
            commitTypedEntry();
            moveKeyboardFocusToSibling (false);
            return true;
        }
        // Tapping works only while the entry is empty, since a later T can be the suffix of a
        // tempo fraction.
        if ((character == 't' || character == 'T') && options.tapEnabled)
        {
            tap (keySource, static_cast<double> (Time::currentTimeMillis()));
            return true;
        }
    }

    if (kind == 2 && CharacterFunctions::isDigit (character))
    {
        float highest = getParameterMaximum (index);
        const auto& hidden = description.hiddenEntries;
        if (! hidden.empty())
        {
            // Finds the last entry that is not hidden; -1 stays if all are hidden.
            highest = -1.0f;
            for (size_t i = hidden.size(); i-- > 0;)
                if (! hidden[i])
                {
                    highest = static_cast<float> (i);
                    break;
                }
        }
        appendTypedText (String::charToString (character));
        // Typed numbers start at 1. With highest at 8 they end at 9, so one digit settles the
        // entry; with highest at 9 there is a 10, so the commit has to wait.
        if (highest + 1.0f > 9.0f)
        {
            digitPending = true; // a second digit may follow
            digitTime = std::chrono::steady_clock::now();
        }
        else
        {
            commitTypedEntry();
        }
        return true;
    }

    if (character == 0 || (typed.isEmpty() && CharacterFunctions::isWhitespace (character)))
        return false;

    const auto* pattern = entryPattern (kind, tempoEntry);
    const String appended = String::charToString (character);
    if (pattern != nullptr && std::regex_match ((typed + appended).toStdString(), *pattern))
    {
        appendTypedText (appended);
        return true;
    }
    // A character that does not fit is swallowed while text is open, leaving that text unchanged.
    return typed.isNotEmpty();
}

std::optional<float> TKVControl::parseEntryValue (const String& text) const
{
    // A matching entry pattern wins over any reading as a number. Its position already is the
    // value, so it bypasses entryIndex.
    const std::string whole = text.toStdString();
    for (size_t i = 0; i < description.entryPatterns.size(); ++i)
        if (std::regex_match (whole, description.entryPatterns[i]))
            return static_cast<float> (i);

    std::optional<double> number;
    if (text.isNotEmpty() && String ("ABCDEFGabcdefg").containsChar (text[0]))
    {
        number = noteFrequency (text);
    }
    else if (text.containsAnyOf ("0123456789"))
    {
        if (! text.containsChar ('/'))
        {
            // The suffix means thousands: "2.5k" becomes 2500.
            const int k = text.indexOfIgnoreCase ("k");
            number = k < 0 ? text.getDoubleValue() : text.substring (0, k).getDoubleValue() * 1000.0;
        }
        else
        {
            StringArray parts;
            parts.addTokens (text, "/", "\"");
            if (parts.size() != 2)
            {
                number = text.getDoubleValue();
            }
            else if (tempoEntry && tempoValid && tempo != 0.0)
            {
                // 240 / tempo is the length of four beats in seconds. At tempo 120, "1/4" is 0.25
                // * 2 = 0.5 s, which gives 2 Hz or 500 ms; "1/8D" is 0.1875 * 2 = 0.375 s.
                double o = parts[0].getDoubleValue() / parts[1].getDoubleValue();
                const auto last = CharacterFunctions::toUpperCase (parts[1].getLastCharacter());
                if (last == 'T')
                    o *= 2.0 / 3.0;
                else if (last == 'D')
                    o *= 1.5;
                const double seconds = o * 240.0 / tempo;
                // Tested before the reciprocal, which would turn the endless time of "1/0" into 0
                // Hz and slip past the finite check below.
                if (! std::isfinite (o))
                    number.reset();
                else if (description.unitCode == TKVUnitCode::hertz)
                    number = seconds > 0.0 ? std::optional<double> (1.0 / seconds) : std::nullopt;
                else if (description.unitCode == TKVUnitCode::milliseconds)
                    number = seconds * 1000.0;
                else
                    number = seconds;
            }
            else
            {
                number = parts[0].getDoubleValue() / parts[1].getDoubleValue();
            }
        }
    }

    // "0/0", "1/0" and the like are no value at all.
    if (! number || ! std::isfinite (*number))
        return std::nullopt;
    // Converting a double beyond the float range is undefined, hence the clamp first.
    auto real = static_cast<float> (
        std::clamp (*number, -static_cast<double> (FLT_MAX), static_cast<double> (FLT_MAX)));
    if (! description.entryValues.empty())
        real = entryIndex (description.entryValues, real, getParameterMinimum (index), getParameterMaximum (index));
    return real;
}

std::optional<float> TKVControl::parseListEntry (const String& text) const
{
    const float minimum = getParameterMinimum (index);
    const float maximum = getParameterMaximum (index);
    const double typed = text.getDoubleValue() - 1.0;
    // "3" means entry 2, and "0" ends up at entry 0. The cap keeps very long digit runs to a
    // moderate number.
    const float wanted = snapToLegalValue (index, typed > 0.0 ? static_cast<float> (std::min (typed, 1.0e9)) : 0.0f);
    if (parameter->isValueAllowed (wanted))
        return wanted;

    std::optional<float> below, above;
    for (float i = wanted - 1.0f; i >= minimum; i -= 1.0f)
        if (parameter->isValueAllowed (i))
        {
            below = i;
            break;
        }
    for (float i = wanted + 1.0f; i <= maximum; i += 1.0f)
        if (parameter->isValueAllowed (i))
        {
            above = i;
            break;
        }
    // The nearer allowed entry wins and a tie goes up: for 4, allowed entries 3 and 5 give 5, but
    // 3 and 6 give 3.
    if (below && above)
        return wanted - *below < *above - wanted ? below : above;
    return below ? below : above;
}

void TKVControl::applyTypedValue (float realValue)
{
    if (mMomentaryGesture)
    {
        mMomentaryGesture = false; // the previous one ends before the next begins
        endKeyGesture();
    }
    // Ends the key gesture on the way out, also when setRealValue throws.
    GestureRollback rollback { *this };
    beginKeyGesture();
    setRealValue (realValue, true);
    if (description.momentary == 1)
    {
        // Held until the key goes up.
        rollback.armed = false;
        mMomentaryGesture = true;
    }
}

bool TKVControl::commitTypedEntry()
{
    const String text = typedText.get();
    const int kind = options.typedEntryKind;
    if (text.isEmpty() || (kind != 1 && kind != 2 && kind != 3 && kind != 4))
        return false;

    digitPending = false;
    const auto found = kind == 2 ? parseListEntry (text) : parseEntryValue (text);
    // The entry is cleared before the value is applied, so code reacting to the new value finds no
    // text left.
    cancelTypedEntry();
    if (found)
    {
        applyTypedValue (*found);
        if (kind == 2)
            triggerAnimation (painter->animations, listAnimation);
    }
    // Text that named no value still counts as handled, as it has been cleared.
    return true;
}

} // namespace juce
