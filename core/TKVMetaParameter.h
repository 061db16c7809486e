#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

// The face of a parameter through which parameters are linked, so that one
// follows another: a leader (type 1) drives its followers while a link
// switch (type 2) is on; a handled link (type 3) leaves the decision to a
// link handler.
class TKVMetaParameter
{
public:
    enum LinkType : int32_t
    {
        noLink = 0,
        leaderLink = 1,
        switchLink = 2,
        handledLink = 3
    };

    // Decides what a follower does when one of its sources changes (type 3).
    class LinkHandler
    {
    public:
        virtual ~LinkHandler();
        virtual void handleLinkChange (TKVMetaParameter& follower, TKVMetaParameter& changedSource) = 0;
    };

    // The object that owns a link handler; parameters refer to it weakly.
    struct LinkHandlerOwner
    {
        virtual ~LinkHandlerOwner();
        std::shared_ptr<LinkHandler> mLinkHandler;
    };

    virtual ~TKVMetaParameter();

    virtual void setValueFromLink (float normalised, bool notify) = 0;
    virtual void linkedParameterChanged (unsigned changedIndex) = 0;

    // The pair {latest normalised value given to setValue, real value before it}, read as one word.
    std::pair<float, float> getLinkValues() const noexcept { return unpack (mLinkValues.load()); }
    void storeLinkValues (float normalised, float previousReal) noexcept
    {
        mLinkValues.store (pack (normalised, previousReal));
    }

    static std::uint64_t pack (float first, float second) noexcept
    {
        std::uint32_t a = 0, b = 0;
        std::memcpy (&a, &first, sizeof (a));
        std::memcpy (&b, &second, sizeof (b));
        return static_cast<std::uint64_t> (a) | (static_cast<std::uint64_t> (b) << 32);
    }

    static std::pair<float, float> unpack (std::uint64_t word) noexcept
    {
        const auto a = static_cast<std::uint32_t> (word);
        const auto b = static_cast<std::uint32_t> (word >> 32);
        float first = 0.0f, second = 0.0f;
        std::memcpy (&first, &a, sizeof (first));
        std::memcpy (&second, &b, sizeof (second));
        return { first, second };
    }

    int32_t mIndex;
    bool mInvertLink;
    int32_t mLinkType = noLink;
    std::map<int32_t, TKVMetaParameter*> mLinkTargets; // told when this one changes
    std::map<int32_t, TKVMetaParameter*> mLinkSources; // whose changes this one hears
    std::atomic<bool> mLinkEnabled { true };
    std::atomic<std::uint64_t> mLinkValues;
    std::weak_ptr<LinkHandlerOwner> mLinkHandlerOwner;

protected:
    TKVMetaParameter (int32_t index, bool invertLink, float normalisedDefault);
};
