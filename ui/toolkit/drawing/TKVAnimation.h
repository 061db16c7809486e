#pragma once

#include "core/base/TKVSignals.h"

#include <atomic>
#include <vector>

namespace juce
{

// One frame-stepped animated property of a painter, a component or the
// editor. Triggered on the message thread, advanced once per painted frame
// on the render thread (tick); painters read progress and easeFactor at any
// time. Fields that both threads touch are atomics.
class TKVAnimation
{
public:
    TKVAnimation();
    TKVAnimation (const TKVAnimation&) = delete;
    TKVAnimation& operator= (const TKVAnimation&) = delete;

    // Message thread: stores the duration; a new value recomputes step and ease factor.
    void setDurationMs (float milliseconds);

    // Render thread (or the owner's timer for its own animation): one frame.
    void tick();

    // Message thread, the owner's per-frame update: emits `finished` when the
    // animation completed since the last update, then clears skip and pending.
    void updateFrame();

    // Painters: the value to show this frame when moving from `shown` toward
    // `target`: target + (shown - target) * easeFactor while running below 1,
    // else the target.
    float approach (float shown, float target) const noexcept;

    // e^x by the series the ease base is computed with: exp(x) = exp(x + 1) / 2.7182817
    // for x < 0; for x >= 0 the Taylor series summed until a term changes the sum
    // by at most FLT_EPSILON.
    static float exponential (float x) noexcept;

    TKVSignals::Signal<void()> finished; // emitted by the owner after completion
    std::atomic<bool> running { false };
    std::atomic<float> progress { 1.0f }; // 0 .. 1
    std::atomic<float> duration { 0.0f }; // milliseconds
    std::atomic<float> step { 0.0f }; // progress per frame
    std::atomic<float> easeBase; // e^-5
    std::atomic<bool> skip { true }; // a trigger jumps to the end state
    std::atomic<bool> animate { true }; // clear: every trigger jumps to the end state
    float frameRate = 60.0f;
    std::atomic<float> easeFactor { 1.0f }; // easeBase ^ step
    int repeatCount = 0; // 0: play once
    int repeatStep = 1;
    std::atomic<bool> finishRequest { false }; // complete on the next frame
    int repeatCounter = 0;
    std::atomic<bool> pending { false }; // set by a trigger, consumed at completion
    std::atomic<bool> finishedFlag { false }; // set at completion, consumed by the owner
};

// Message thread: starts animations[index]: running and pending set; progress 0
// when skip is clear and animate set, else 1. Throws std::out_of_range for an
// index past the end.
void triggerAnimation (std::vector<TKVAnimation>& animations, unsigned index);

// Message thread: the owner's per-frame update of every animation of a list.
void updateAnimationsFrame (std::vector<TKVAnimation>& animations);

} // namespace juce
