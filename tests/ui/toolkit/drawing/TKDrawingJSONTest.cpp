// The shared description, its weak caches, and the translation overlay.
#include "tests/ui/toolkit/DrawingTestSupport.h"

#include "product/TKVParameterDescription.h"
#include "resources/TKVEmbeddedArtwork.h"
#include "ui/toolkit/drawing/TKDrawingData.h"
#include "ui/toolkit/drawing/TKDrawingJSON.h"
#include "ui/toolkit/drawing/TKVHelpers.h"
#include "support/TreePaths.h"

#include <gtest/gtest.h>

using juce::TKDrawingJSON;
using json = nlohmann::json;
namespace Lang = juce::TKVLanguage;

namespace
{
json decompress (const std::string& bytes)
{
    return juce::decompressJson (bytes.data(), bytes.size());
}

// Each failure here, from bad JSON to a null pointer, comes back as a null value and not as an
// exception, so a caller can test the result with is_null().
TEST (DecompressJson, ParsesAGzipStreamAndGivesNullOtherwise)
{
    EXPECT_EQ (decompress (drawingtest::gzip (R"({"a": [1, "\u00e9"]})")), json::parse (R"({"a": [1, "é"]})"));
    EXPECT_TRUE (decompress (drawingtest::gzip ("{\"a\": ")).is_null()); // bad JSON
    EXPECT_TRUE (decompress ("not a gzip stream at all").is_null());
    // A gzip stream ends with eight bytes of checksum and length. After twelve bytes these are
    // gone, and whatever could be inflated up to there is not accepted.
    EXPECT_TRUE (decompress (drawingtest::gzip ("{}").substr (0, 12)).is_null()); // cut short
    EXPECT_TRUE (juce::decompressJson (nullptr, 0).is_null());
}

TEST (EmbeddedDescription, IsAGzipStreamNamedCodeJson)
{
    const auto* d = TKVEmbeddedArtwork::description;
    ASSERT_GT (TKVEmbeddedArtwork::descriptionSize, 20u);
    EXPECT_EQ (d[0], 0x1f);
    EXPECT_EQ (d[1], 0x8b);
    ASSERT_NE (d[3] & 0x08, 0); // a file name follows the header
    // The fixed gzip header takes ten bytes, and with no extra field before it the zero-terminated
    // name starts right there.
    EXPECT_STREQ (reinterpret_cast<const char*> (d + 10), "code.json");
}

// Every list of the document parses in both themes; the features each kind of item uses are there.
void expectDrawable (const json& node, const std::string& where, std::map<std::string, int>& features)
{
    // An array is a list of drawing items and ends the descent; everything else has to be an
    // object, whose members are walked in turn with their path kept in where for the message. The
    // counts in features add up over the whole walk, so the caller can check one map at the end.
    if (node.is_array())
    {
        for (const auto& theme : { "default", "dark" })
            EXPECT_NO_THROW (juce::parseDrawingItems (node, theme, {})) << where;
        for (const auto& item : node)
        {
            ++features[item.contains ("dark") ? "dark" : "default only"];
            for (const auto& key : { "shake", "blur", "hideIfParametersVisible" })
                features[key] += item.contains (key);
            // A fill is counted by the first element of its array, so one that starts with "f"
            // counts as "fill f", apart from "fill g"; other members count under their own name.
            // at() throws for an item without a default part.
            for (const auto& [key, value] : item.at ("default").items())
                features[key == "fill" ? std::string ("fill ") + value.at (0).get<std::string>() : key] += 1;
        }
        return;
    }
    ASSERT_TRUE (node.is_object()) << where;
    for (const auto& [key, value] : node.items())
        if (key != "md5")
            expectDrawable (value, where + "/" + key, features);
}

TEST (EmbeddedDescription, HoldsEveryViewInEnglishWithEveryItemFeature)
{
    const auto doc = TKDrawingJSON::get()->snapshot();
    ASSERT_TRUE (doc->is_object());
    for (const auto& key : { "bg", "bg-adv", "clump-labels", "clump-labels-adv", "param-labels", "param-bgs",
                             "param-string-translations", "hud-controls", "flags", "md5" })
        EXPECT_TRUE (doc->contains (key)) << key;
    // One entry means English alone: the embedded description holds no other language here, which
    // is why the rest has to come from the overlay.
    EXPECT_EQ (doc->at ("clump-labels").size(), 1u);
    EXPECT_TRUE (doc->at ("clump-labels").contains ("en"));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (doc->at ("param-labels").at (std::to_string (i)).size(), 1u) << i;
    EXPECT_FALSE (doc->at ("flags").at ("arm").empty());

    std::map<std::string, int> features;
    expectDrawable (*doc, "", features);
    // A feature that no item uses would pass the parse checks unnoticed, so each has to occur at
    // least once; operator[] gives 0 for a key that was never counted.
    for (const auto& f : { "dark", "default only", "shake", "blur", "hideIfParametersVisible", "fill f", "fill g",
                           "stroke", "dash", "shadow" })
        EXPECT_GT (features[f], 0) << f;
}

TEST (InstalledOverlay, HoldsTheOtherLanguagesAndTheGeneratorReproducesIt)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (juce::File (QMR_ARTWORK_OVERLAY).loadFileAsData (bytes));
    const json overlay = juce::decompressJson (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (overlay.is_object());
    for (const auto& code : { "ko", "ja", "pt", "fr", "it", "es", "ar", "zh-Hans", "zh-Hant", "zxx", "he" })
    {
        EXPECT_FALSE (overlay.at ("clump-labels").at (code).empty()) << code;
        EXPECT_FALSE (overlay.at ("clump-labels-adv").at (code).empty()) << code;
        // Every control has its label drawing; only the sliders draw their names themselves, the
        // layout names the others.
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ (overlay.at ("param-labels").at (std::to_string (i)).at (code).empty(),
                       parameterDescriptions[size_t (i)].pane != 0)
                << code << i;
        EXPECT_FALSE (overlay.at ("hud-controls").at ("0").at ("0").at (code).empty()) << code;
    }
    // Lists are replaced whole in a merge, so an English entry here would displace the embedded
    // one.
    EXPECT_FALSE (overlay.at ("clump-labels").contains ("en"));
    std::map<std::string, int> features;
    expectDrawable (overlay, "", features);

    // Run the generator again: byte for byte the same files.
    const juce::TemporaryFile description, again;
    juce::ChildProcess run;
    // The generator takes the two fonts first, then the path for the description and last the one
    // for the overlay.
    ASSERT_TRUE (
        run.start (juce::StringArray { QMR_MAKE_ARTWORK, QMR_ARTWORK_LATIN_FONT, QMR_ARTWORK_CJK_FONT,
                                       description.getFile().getFullPathName(), again.getFile().getFullPathName() }));
    run.waitForProcessToFinish (60000);
    EXPECT_EQ (run.getExitCode(), 0u);
    juce::MemoryBlock regenerated, embedded;
    ASSERT_TRUE (again.getFile().loadFileAsData (regenerated));
    // The packed bytes are compared, not the parsed JSON, so the compression and the gzip header
    // have to come out the same too; a changing time stamp in the header would already fail this.
    EXPECT_TRUE (regenerated == bytes);
    ASSERT_TRUE (description.getFile().loadFileAsData (embedded));
    EXPECT_TRUE (embedded == juce::MemoryBlock (TKVEmbeddedArtwork::description, TKVEmbeddedArtwork::descriptionSize));
}

TEST (TKDrawingJSONCache, TwoHoldersShareOneParseAndTheLastOneFreesIt)
{
    // Weak pointers watch the object and its document without keeping either alive, so their
    // expiry after the block shows that the cache itself holds no strong reference.
    std::weak_ptr<TKDrawingJSON> first;
    std::weak_ptr<const json> firstDocument;
    {
        const auto a = TKDrawingJSON::get();
        const auto b = TKDrawingJSON::get();
        EXPECT_EQ (a, b);
        EXPECT_EQ (a->snapshot(), b->snapshot());
        const auto data = juce::TKDrawingData::get();
        EXPECT_EQ (data, juce::TKDrawingData::get());
        // The drawing data holds a reference to the same description, so it too has to go before
        // the description can be freed.
        EXPECT_EQ (data->description, a);
        first = a;
        firstDocument = a->snapshot();
    }
    EXPECT_TRUE (first.expired());
    EXPECT_TRUE (firstDocument.expired());
    // Nothing is left to share, so get() has to build a new object, and the old weak pointer can't
    // come back to life with it.
    const auto next = TKDrawingJSON::get();
    EXPECT_FALSE (next->snapshot()->is_null()); // parsed again
    EXPECT_TRUE (first.expired());
}

TEST (TranslationOverlay, MergesObjectsReplacesArraysAndServesEveryLanguageFromOneLoad)
{
    drawingtest::TemporaryDataRoot root;
    root.writeOverlay (drawingtest::gzip (drawingtest::kValidOverlay));
    const auto description = TKDrawingJSON::fromDocument (drawingtest::baseDocument());
    const auto before = description->snapshot();

    EXPECT_EQ (juce::TKVHelpers::getParameterLabels (*description, 3, Lang::Korean, 0).items.at (0).fillColour, 5u);
    EXPECT_EQ (juce::TKVHelpers::getParameterLabels (*description, 3, Lang::Japanese, 0).items.at (0).fillColour, 6u);
    // The Korean lookup loads the overlay for all languages and the Japanese one finds it merged
    // already, hence a single read.
    EXPECT_EQ (description->overlayReads(), 1);

    const auto merged = description->snapshot();
    EXPECT_EQ (merged->at ("param-labels").at ("3").size(), 3u); // en stays beside ko and ja
    EXPECT_EQ (merged->at ("clump-labels").size(), 2u);
    EXPECT_EQ (merged->at ("bg").size(), 1u); // arrays are replaced whole
    // The merge puts a new document in place and doesn't change the one already handed out, so a
    // snapshot stays as it was for as long as its reader holds it.
    EXPECT_EQ (*before, drawingtest::baseDocument()); // an earlier reader keeps the old document
}

TEST (TranslationOverlay, EnglishNeverLoadsIt)
{
    drawingtest::TemporaryDataRoot root;
    root.writeOverlay (drawingtest::gzip (drawingtest::kValidOverlay));
    const auto description = TKDrawingJSON::fromDocument (drawingtest::baseDocument());
    EXPECT_EQ (juce::TKVHelpers::getParameterLabels (*description, 3, Lang::English, 0).items.size(), 1u);
    // A valid overlay is in place, so zero reads shows that the English lookup didn't try it, not
    // that there was nothing to read.
    EXPECT_EQ (description->overlayReads(), 0);
    EXPECT_FALSE (description->translationsLoaded());
}

TEST (TranslationOverlay, DamagedOrMissingFilesLeaveTheDescriptionAndNeverThrowIntoAPaint)
{
    const std::vector<std::pair<const char*, std::string>> files {
        { "corrupt gzip", "\x1f\x8b\x08\x00garbage that does not inflate" },
        { "not gzip", "{\"clump-labels\": {}}" },
        { "empty", "" },
        { "bad JSON", drawingtest::gzip ("{\"clump-labels\": ") },
        { "not an object", drawingtest::gzip ("[1, 2, 3]") },
    };
    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE (name);
        drawingtest::TemporaryDataRoot root;
        root.writeOverlay (bytes);
        const auto description = TKDrawingJSON::fromDocument (drawingtest::baseDocument());
        const juce::TKDrawingData data (description);
        // The base document has no Korean labels, and the lookup doesn't fall back to English: the
        // drawing comes out empty.
        EXPECT_TRUE (juce::buildLabelDrawing (data, Lang::Korean, 0, false, {}).items.empty());
        EXPECT_EQ (*description->snapshot(), drawingtest::baseDocument());
        // A damaged file still counts as loaded, so later paints don't try it again.
        EXPECT_TRUE (description->translationsLoaded());
    }

    drawingtest::TemporaryDataRoot root; // no file at all
    const auto description = TKDrawingJSON::fromDocument (drawingtest::baseDocument());
    EXPECT_TRUE (juce::TKVHelpers::getParameterLabels (*description, 3, Lang::Korean, 0).items.empty());
    // A missing file isn't counted as a read.
    EXPECT_EQ (description->overlayReads(), 0);
    EXPECT_EQ (*description->snapshot(), drawingtest::baseDocument());
}

TEST (TranslationOverlay, WrongTypedMembersGiveEmptyDrawingsWithoutThrowing)
{
    drawingtest::TemporaryDataRoot root;
    // The members break the expected shape at different depths: a colour name where a fill is an
    // array, a number for a list, a string for an object of languages, bounds with a single
    // number, and a stroke that is a number.
    root.writeOverlay (drawingtest::gzip (R"({"clump-labels": {"ko": [{"default": {"fill": "red"}}]},
                                               "param-labels": {"3": {"ko": 7}, "4": "oops"},
                                               "param-string-translations": {"0": {"1": {"ko": [{"default": {}, "bounds": [1]}]}}},
                                               "hud-controls": {"0": {"0": {"ko": [{"default": {"stroke": 1}}]}}}})"));
    const auto description = TKDrawingJSON::fromDocument (drawingtest::baseDocument());
    const juce::TKDrawingData data (description);
    using namespace juce::TKVHelpers;
    EXPECT_NO_THROW ({
        EXPECT_TRUE (juce::buildLabelDrawing (data, Lang::Korean, 0, false, {}).items.empty());
        EXPECT_TRUE (getParameterLabels (*description, 3, Lang::Korean, 0).items.empty());
        EXPECT_TRUE (getParameterLabels (*description, 4, Lang::Korean, 0).items.empty());
        EXPECT_TRUE (getParameterStringTranslation (*description, 0, 1, Lang::Korean, 0).items.empty());
        EXPECT_TRUE (getHUDControlLabels (*description, 0, 0, Lang::Korean).items.empty());
    });
    // The merge doesn't check types; a malformed member becomes an empty drawing only when it is
    // looked up.
    EXPECT_EQ (description->snapshot()->at ("param-labels").at ("4"), "oops"); // merged as it came
}

TEST (TranslationOverlay, AnObjectOverAListOrANumberReplacesItAndIsReadOnce)
{
    drawingtest::TemporaryDataRoot root;
    root.writeOverlay (drawingtest::gzip (R"({"bg": {"a": 1}, "param-labels": {"3": {"en": {"b": 2}}}})"));
    const auto description = TKDrawingJSON::fromDocument (drawingtest::baseDocument());
    const juce::TKDrawingData data (description);
    // The background is built without naming a language, so the load is called for explicitly
    // before it.
    EXPECT_NO_THROW (TKDrawingJSON::loadTranslationsOnce (*description, Lang::Korean));
    EXPECT_TRUE (description->translationsLoaded());
    EXPECT_TRUE (juce::buildBackgroundDrawing (data, 0, false, {}).items.empty());
    EXPECT_TRUE (juce::TKVHelpers::getParameterLabels (*description, 3, Lang::Korean, 0).items.empty());
    EXPECT_EQ (description->overlayReads(), 1);
    const auto merged = description->snapshot();
    EXPECT_EQ (merged->at ("bg"), json ({ { "a", 1 } }));
    EXPECT_EQ (merged->at ("param-labels").at ("3").at ("en"), json ({ { "b", 2 } }));
    EXPECT_EQ (merged->at ("clump-labels"), drawingtest::baseDocument().at ("clump-labels"));
}

TEST (TranslationOverlay, ALoadThatThrowsIsTriedAgain)
{
    const auto description = TKDrawingJSON::fromDocument (drawingtest::baseDocument());
    int calls = 0;
    const auto failing = [&calls] (TKDrawingJSON&) {
        ++calls;
        throw std::runtime_error ("disk went away");
    };
    // The exception reaches the caller and the load isn't marked as done, so the next call runs a
    // loader again.
    EXPECT_THROW (TKDrawingJSON::loadTranslationsOnce (*description, Lang::Korean, failing), std::runtime_error);
    EXPECT_FALSE (description->translationsLoaded());
    TKDrawingJSON::loadTranslationsOnce (*description, Lang::Korean, [&calls] (TKDrawingJSON&) { ++calls; });
    EXPECT_TRUE (description->translationsLoaded());
    // This loader would throw if it ran. The count therefore stays at 2: the call that failed and
    // the one that succeeded.
    TKDrawingJSON::loadTranslationsOnce (*description, Lang::Korean, failing); // done: not called
    EXPECT_EQ (calls, 2);
}

} // namespace
