/*
 * Steps a progress value from 0 to 1 frame by frame and derives an easing factor from the step
 * size. triggerAnimation() starts a run, tick() advances it and flags its completion, and
 * updateFrame() later turns that flag into the finished signal.
 */
#include "ui/toolkit/drawing/TKVAnimation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace juce
{

float TKVAnimation::exponential (float x) noexcept
{
    // An x of -5 climbs to 0 in five calls, so the result is 1 divided five times by 2.7182817,
    // about 0.0067.
    if (x < 0.0f)
        return exponential (x + 1.0f) / 2.7182817f;

    if (std::abs (1.0f - (x + 1.0f)) <= FLT_EPSILON)
        return 1.0f;

    float sum = 1.0f;
    float term = 1.0f;
    for (int n = 1; n < 1000; ++n)
    {
        term *= x / static_cast<float> (n);
        const float next = sum + term;
        const bool settled = std::abs (next - sum) <= FLT_EPSILON;
        sum = next;
        if (settled)
            break;
    }
    return sum;
}

TKVAnimation::TKVAnimation() : easeBase (exponential (-5.0f))
{
    setDurationMs (150.0f);
}

void TKVAnimation::setDurationMs (float milliseconds)
{
    if (duration.exchange (milliseconds) == milliseconds)
        return;
    // 150 ms at 60 frames per second are 9 frames: step is 0.111 and easeFactor e^(-5/9), about
    // 0.574.
    const float newStep = 1.0f / (milliseconds * 0.001f * frameRate);
    step.store (newStep);
    easeFactor.store (std::pow (easeBase.load(), newStep));
}

void TKVAnimation::tick()
{
    if (! running.load())
        return;

    const float current = progress.load();
    // The exact comparison holds because the step below is capped at 1.0f. Completion therefore
    // comes one tick after progress reaches 1.
    if (current == 1.0f)
    {
        if (repeatCounter < repeatCount && ! finishRequest.load())
        {
            repeatCounter += repeatStep;
            progress.store (0.0f);
            return;
        }
        // If updateFrame() has not cleared pending since the trigger, the animation stays running
        // for another tick.
        running.exchange (pending.exchange (false));
        repeatCounter = 0;
        finishedFlag.exchange (true);
        finishRequest.exchange (false);
    }
    else if (finishRequest.load())
    {
        progress.store (1.0f);
    }
    else
    {
        progress.store (std::min (current + step.load(), 1.0f));
    }
}

void TKVAnimation::updateFrame()
{
    if (finishedFlag.exchange (false))
        finished.emit();
    skip.exchange (false);
    pending.exchange (false);
}

float TKVAnimation::approach (float shown, float target) const noexcept
{
    if (running.load() && progress.load() != 1.0f)
        return target + (shown - target) * easeFactor.load();
    return target;
}

void triggerAnimation (std::vector<TKVAnimation>& animations, unsigned index)
{
    TKVAnimation& animation = animations.at (index);
    animation.running.exchange (true);
    animation.pending.exchange (true);
    // skip starts set and is cleared by updateFrame(), so a trigger before the first update jumps
    // to the end.
    const bool fromStart = ! animation.skip.load() && animation.animate.load();
    animation.progress.store (fromStart ? 0.0f : 1.0f);
}

void updateAnimationsFrame (std::vector<TKVAnimation>& animations)
{
    for (auto& animation : animations)
        animation.updateFrame();
}

} // namespace juce
