#pragma once
// Small fixtures of the toolkit tests: an editor to hang component trees on, and a painter.
#include "support/StubAudioProcessor.h"
#include "ui/toolkit/base/TKVComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <string>

namespace toolkittest
{
using Processor = teststub::StubAudioProcessor;

struct Editor : juce::AudioProcessorEditor
{
    explicit Editor (Processor& p) : juce::AudioProcessorEditor (&p) {}
};

// Counts its paints; draws nothing.
struct CountingPainter : juce::TKVSkiaComponent::PainterBase
{
    std::atomic<int> paints { 0 };
    void paint (SkCanvas*) override { paints.fetch_add (1); }
};

inline std::unique_ptr<juce::TKVComponent> skia (const std::string& name, juce::Rectangle<int> bounds)
{
    auto c = std::make_unique<juce::TKVComponent>();
    c->setName (name);
    c->setBounds (bounds);
    return c;
}

inline std::unique_ptr<juce::Component> plain (const std::string& name, juce::Rectangle<int> bounds)
{
    auto c = std::make_unique<juce::Component> (name);
    c->setBounds (bounds);
    return c;
}
} // namespace toolkittest
