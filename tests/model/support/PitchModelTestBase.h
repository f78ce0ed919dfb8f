#pragma once

#include "model/PitchModel.h"
#include "tests/model/support/RecordingDocController.h"
#include "tests/model/support/RecordingPitchModelListener.h"

#include <gtest/gtest.h>

namespace lyrax::test
{
/** A model with a recording document owner and a recording listener, and the drum track
    "drums" (index 0), added before recording starts. */
class PitchModelTestBase : public ::testing::Test
{
protected:
    using Lines = std::vector<std::string>;

    PitchModelTestBase();

    /** Forgets what the listener and the owner recorded so far. */
    void clearRecords();

    /** Stores fresh drum results with kThreeHits for a clip and returns them. */
    std::shared_ptr<AAudioToPitch::OutputResults> storeResults (const std::string& clip, const std::string& track = "drums");

    PitchModel model;
    RecordingDocController owner;
    RecordingPitchModelListener recorder;
};
} // namespace lyrax::test
