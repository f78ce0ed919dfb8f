#pragma once

#include "analysis/SpectrogramBase.h"
#include "analysis/constantq/ConstantQAnalyser.h"
#include "analysis/constantq/ConstantQCoefficients.h"
#include "analysis/constantq/ConstantQParameters.h"
#include "analysis/constantq/MagnitudeGrid.h"

#include <memory>
#include <vector>

/** The image layer that shows a clip's constant-Q spectrogram under the notes.

    A spectrogram task makes one on its own thread, where no other thread sees it yet,
    and calls ProcessAudio once: it analyses the whole clip and renders the band
    magnitudes of the 88 piano notes, nine rows per semitone at 108 bands per octave,
    into the layer's image in the layer's colour. Afterwards the layer keeps only its
    image, its row-to-note list and its parameters; it is then read (drawn, copied) on
    the message thread only. Copies share the image.

    The colour cannot change the image afterwards: SetBaseColor only stores it, and the
    track model analyses the clip again when its colour changes.
*/
class SpectrogramGaborator : public SpectrogramBase
{
public:
    SpectrogramGaborator (const juce::String& layerName, juce::Colour colour);

    /** Same name, colour, times, row-to-note list, parameters and sample count; shares
        the image (and the analyser and coefficients while they are held). */
    SpectrogramGaborator (const SpectrogramGaborator& other);
    SpectrogramGaborator& operator= (const SpectrogramGaborator&) = delete;
    ~SpectrogramGaborator() override;

    /** Time step 1024, 12 bands per octave, 96 rows, reference 440 Hz, no shift, the
        matching frequency scale at the current sample rate; drops the analyser and the
        coefficients. */
    void resetDefaultParams();

    /** Analyses samples[0 … count) and renders the image; the samples are only read
        during the call. Call it before the layer is shared with other threads.

        @param sampleRate            in Hz
        @param bandsPerOctave        a multiple of 12 gives whole rows per semitone: 108 gives nine
        @param timeStep              samples per image column; rounded down to a power of two
        @param referenceFrequency    in Hz; one band lies exactly on it
        @param shiftSemitones        moves the picture down (positive) or up (negative) by
                                     this many semitones, to the nearest band
        @param colour                the image's colour
    */
    void ProcessAudio (const float* samples, int count, double sampleRate, int bandsPerOctave, int timeStep,
                       double referenceFrequency, float shiftSemitones, juce::Colour colour);

    /** Renders bands firstBand up to endBand (exclusive; -1 for every band of the
        analyser) into the image, while the analysis's coefficients are held. */
    void renderSpectrogramToImage (int firstBand, int endBand);

    /** The row count parameter (the image's own height is the number of rendered rows). */
    int GetNumberOfFrequencyBins() const override;
    /** Bands per octave / 12. */
    int GetBinsPerNote() const override;
    /** seconds × sample rate / time step, nearest with halves to even; negative gives 0. */
    int ConvertTimeInSecsToBin (double seconds) const override;
    double GetBinDurationSecs() const override;

private:
    bool prepareImage (int rows, int columns);
    void convertMagnitudesToPixels();
    void computeMidiNotesPerBin (int firstRenderedBand, int rows);
    void dropImage();
    void releaseAnalysis();

    int numSamplesAnalysed = 0;
    double analysisSampleRate = 44100.0;
    std::unique_ptr<lyrax::MagnitudeGrid> magnitudeGrid;
    std::vector<std::shared_ptr<lyrax::ConstantQCoefficients>> coefficientStores;
    std::shared_ptr<lyrax::ConstantQAnalyser> analyser;
    lyrax::ConstantQParameters parameters;
    int timeStepSamples = 1024;
    int bandsPerOctaveCount = 12;
    int rowCount = 96;
    double referenceFrequencyHz = 440.0;
    double displayShiftSemitones = 0.0;
};
