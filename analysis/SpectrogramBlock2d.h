#pragma once

#include "analysis/SpectrogramBase.h"
#include "model/core/Block2d.h"

/** The image layer of one activation matrix of a clip's results: one image row per
    matrix row (matrix row 0 at the bottom) and one image column per frame.

    Made, drawn and recoloured by the note editor on the message thread. The matrix is
    shared with the analysis results and only read here. The image is rendered at the
    first GetImage() and again at every colour change; each rendering makes a new image,
    so images handed out earlier keep their colour.
*/
class SpectrogramBlock2d : public SpectrogramBase
{
public:
    /** @param baseFrequency     frequency of the lowest row in Hz
        @param numFrequencyRows  rows of the frequency layout (a multiple of the bins per note)
        @param hopSamples        audio samples per matrix column
        @param sampleRate        sample rate of the analysed audio in Hz
    */
    SpectrogramBlock2d (const juce::String& layerName, juce::Colour colour,
                        double baseFrequency, int numFrequencyRows, int hopSamples, double sampleRate);
    ~SpectrogramBlock2d() override;

    /** Sets the matrix to show, rows by frames; the next GetImage() renders it. */
    void SetMatrix (std::shared_ptr<Block2d<float>> newMatrix);

    /** Fills the row-to-note list from the frequency layout. */
    void computeMidiNotesPerBin();

    std::shared_ptr<juce::Image> GetImage() override;
    /** Stores the colour and, when an image exists, renders it again in that colour. */
    void SetBaseColor (juce::Colour colour) override;

    int GetNumberOfFrequencyBins() const override;
    int GetBinsPerNote() const override;
    /** seconds × sample rate / hop, nearest with halves to even; negative gives 0. */
    int ConvertTimeInSecsToBin (double seconds) const override;
    double GetBinDurationSecs() const override;

private:
    void renderMatrixToImage();

    std::shared_ptr<Block2d<float>> matrix;
    int binsPerNote = 1;
    double baseFrequencyHz;
    int numRows;
    int hop;
    double analysisSampleRate;
    bool needsRendering = true;
};
