/*
 * Builds a plain control from an index or a description row, running finishConstruction once the
 * base part exists.
 */
#include "ui/toolkit/controls/TKVBlankControl.h"

namespace juce
{

TKVBlankControl::TKVBlankControl (TKVAudioParameter& p, uint32_t i, Options o) : TKVControl (p, i, o)
{
    finishConstruction();
}

TKVBlankControl::TKVBlankControl (TKVAudioParameter& p, const TKVControlDescription& row, Options o)
    : TKVControl (p, row, o)
{
    finishConstruction();
}

TKVBlankControl::~TKVBlankControl() = default;

} // namespace juce
