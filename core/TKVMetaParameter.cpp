/*
 * Defines the link classes' destructors out of line and the constructor, which starts both packed
 * link values at the normalised default.
 */
#include "core/TKVMetaParameter.h"

TKVMetaParameter::LinkHandler::~LinkHandler() = default;
TKVMetaParameter::LinkHandlerOwner::~LinkHandlerOwner() = default;

TKVMetaParameter::TKVMetaParameter (int32_t index, bool invertLink, float normalisedDefault)
    : mIndex (index),
      mInvertLink (invertLink),
      mLinkValues (pack (normalisedDefault, normalisedDefault))
{
}

TKVMetaParameter::~TKVMetaParameter() = default;
