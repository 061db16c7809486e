/*
 * Defines only the defaulted constructor and destructor; child handling comes from the base class.
 */
#include "ui/toolkit/base/TKVMetaComponentWithBackground.h"

namespace juce
{

TKVMetaComponentWithBackground::TKVMetaComponentWithBackground() = default;
TKVMetaComponentWithBackground::~TKVMetaComponentWithBackground() = default;

} // namespace juce
