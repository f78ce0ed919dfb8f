#pragma once

/** A sampler voice's envelope: linear ramps advanced once per output sample.

    Rates are per sample of the rate given to setSampleRate (the sampler uses the sound's
    own rate). With attack 0, decay 0 and sustain 1 a note starts at full level at once.
*/
class SamplerEnvelope
{
public:
    struct Parameters
    {
        float attack = 0.0f;  ///< seconds
        float decay = 0.0f;   ///< seconds
        float sustain = 1.0f; ///< level, 0 .. 1
        float release = 0.0f; ///< seconds
    };

    enum class State
    {
        idle,
        attack,
        decay,
        sustain,
        release
    };

    void setSampleRate (double newRate) noexcept { sampleRate = newRate; }
    void setParameters (const Parameters& newParameters) noexcept;

    /** Starts a note: attack from the current level, or decay from 1, or sustain. */
    void noteOn() noexcept;

    /** Releases from the current level, or goes silent at once without a release time. */
    void noteOff() noexcept;

    /** Back to idle at level 0. */
    void reset() noexcept;

    /** The level of the next sample. */
    float getNextSample() noexcept;

    State getState() const noexcept { return state; }

    /** Whether every next sample has the same level (sustaining), and that level. */
    bool isSteady() const noexcept { return state == State::sustain; }
    float getSustainLevel() const noexcept { return parameters.sustain; }
    bool isActive() const noexcept { return state != State::idle; }

private:
    float rateFor (float seconds, float distance) const noexcept;

    Parameters parameters;
    double sampleRate = 44100.0;
    State state = State::idle;
    float level = 0.0f;
    float attackRate = -1.0f;
    float decayRate = -1.0f;
    float releaseRate = -1.0f;
};
