#pragma once

#include "analysis/ViewableLayer.h"

/** The base of the image layers: a rendered image whose rows are frequency bands (or
    matrix rows) and whose columns are time bins of the analysed audio.

    The image is shared: GetImage() hands out a further owner, and copies of a layer
    share it, so drawing costs no per-pixel work once the image is rendered.
*/
class SpectrogramBase : public ViewableLayer
{
public:
    ~SpectrogramBase() override;

    bool HasImage() const override;
    /** The image, or an empty pointer until one is rendered. */
    std::shared_ptr<juce::Image> GetImage() override;

    /** The number of frequency rows the layer describes. */
    virtual int GetNumberOfFrequencyBins() const = 0;
    /** Image rows per semitone. */
    virtual int GetBinsPerNote() const = 0;
    /** The image column of a time in seconds from the start of the analysed audio;
        never negative, not limited to the image width. */
    virtual int ConvertTimeInSecsToBin (double seconds) const = 0;
    /** Seconds per image column. */
    virtual double GetBinDurationSecs() const = 0;
    virtual bool CanRegenerateSpectrogram() const;

protected:
    SpectrogramBase (const juce::String& layerName, juce::Colour colour);
    SpectrogramBase (const SpectrogramBase&) = default;

    /** Turns seconds × rate / step into a column: nearest, halves to even; negative
        times give 0. */
    static int timeToColumn (double seconds, double sampleRate, double samplesPerColumn);

    std::shared_ptr<juce::Image> image;
};
