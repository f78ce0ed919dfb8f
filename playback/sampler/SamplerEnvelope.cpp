/*
 * Moves a note's level through linear ramps, one step per call of getNextSample. setSampleRate has
 * to come before setParameters, which turns times into per-sample steps with the rate stored at
 * that moment. noteOn and noteOff choose the state, and getNextSample goes on to the next one when
 * a ramp reaches its target.
 */
#include "playback/sampler/SamplerEnvelope.h"

float SamplerEnvelope::rateFor (float seconds, float distance) const noexcept
{
    // -1 marks a stage without time: it is skipped.
    if (seconds <= 0.0f || sampleRate <= 0.0)
        return -1.0f;
    // A distance of 1 in 0.08 s at 44100 Hz gives 1 / 3528 per sample.
    return static_cast<float> (distance / (seconds * sampleRate));
}

void SamplerEnvelope::setParameters (const Parameters& newParameters) noexcept
{
    parameters = newParameters;
    attackRate = rateFor (parameters.attack, 1.0f);
    // Sustain 1 leaves no distance, so the rate is 0 and the tests for a rate above 0 skip the
    // decay.
    decayRate = rateFor (parameters.decay, 1.0f - parameters.sustain);
    releaseRate = rateFor (parameters.release, parameters.sustain);
}

void SamplerEnvelope::noteOn() noexcept
{
    if (attackRate > 0.0f)
    {
        state = State::attack;
    }
    else if (decayRate > 0.0f)
    {
        level = 1.0f;
        state = State::decay;
    }
    else
    {
        level = parameters.sustain;
        state = State::sustain;
    }
}

void SamplerEnvelope::noteOff() noexcept
{
    if (state == State::idle)
        return;

    if (parameters.release > 0.0f)
    {
        // Worked out again from the current level, so a note let go at 0.5 still takes the full
        // release time, in steps half as large.
        releaseRate = rateFor (parameters.release, level);
        state = State::release;
    }
    else
    {
        reset();
    }
}

void SamplerEnvelope::reset() noexcept
{
    level = 0.0f;
    state = State::idle;
}

float SamplerEnvelope::getNextSample() noexcept
{
    switch (state)
    {
        case State::idle:
            return 0.0f;

        case State::attack:
            level += attackRate;
            if (level >= 1.0f)
            {
                level = 1.0f;
                state = decayRate > 0.0f ? State::decay : State::sustain;
            }
            break;

        case State::decay:
            level -= decayRate;
            if (level <= parameters.sustain)
            {
                level = parameters.sustain;
                state = State::sustain;
            }
            break;

        case State::sustain:
            level = parameters.sustain;
            break;

        case State::release:
            level -= releaseRate;
            if (level <= 0.0f)
                reset();
            break;
    }
    return level;
}
