#pragma once

#include "model/core/AAudioToPitch.h"

#include <memory>

class SpectrogramGaborator;

/** The value of one entry of the analysis results cache. An entry of the note-results
    kind holds only noteResults, an entry of the spectrogram kind only spectrogram. */
struct AnalysisResults
{
    std::shared_ptr<AAudioToPitch::OutputResults> noteResults;
    std::shared_ptr<SpectrogramGaborator> spectrogram;
};
