/*
 * Checks that a table turning magnitudes into alpha values from 0 to 255 agrees with the formula
 * it stands for. The first test pins computeAlpha to worked values, and the second then uses
 * computeAlpha as the reference for lookUpAlpha, over ranges of very different size and position.
 */
#include "analysis/constantq/MagnitudeAlphaTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using lyrax::MagnitudeAlphaTable;

TEST (MagnitudeAlphaTable, ComputesAlphaFromTheCompressedNormalisedMagnitude)
{
    // With a range of 0 to 1, normalising leaves the magnitude as it is. The result is cut off,
    // not rounded: 195.8 gives 195.
    const MagnitudeAlphaTable table (0.0f, 1.0f);
    EXPECT_EQ (table.computeAlpha (0.0f), 0);
    EXPECT_EQ (table.computeAlpha (1.0f), 255);
    // log10 (26) / log10 (251) = 0.5896, √ = 0.7679, · 255 = 195.8
    EXPECT_EQ (table.computeAlpha (0.1f), 195);
    // Values that normalise below 2^-16 count as 0.
    EXPECT_EQ (table.computeAlpha (1e-8f), 0);

    // No contrast: every pixel transparent.
    const MagnitudeAlphaTable flat (0.3f, 0.3f);
    EXPECT_EQ (flat.computeAlpha (0.3f), 0);
    EXPECT_EQ (flat.lookUpAlpha (0.3f), 0);
}

TEST (MagnitudeAlphaTable, LookUpAgreesWithTheFormulaEverywhere)
{
    struct Case
    {
        float minimum, maximum;
    };
    std::mt19937 random (3);
    // The range from 0.25 to 0.2500001 is only three float steps wide, as neighbouring floats
    // there lie 2^-25 apart.
    for (const Case c : { Case { 0.0f, 1.0f }, Case { 0.0f, 37.5f }, Case { 1e-6f, 2e-3f }, Case { 0.25f, 0.2500001f },
                          Case { 0.0f, 1e-30f }, Case { 3.0f, 3000.0f } })
    {
        SCOPED_TRACE (testing::Message() << c.minimum << " to " << c.maximum);
        const MagnitudeAlphaTable table (c.minimum, c.maximum);

        std::uniform_real_distribution<double> logPosition (0.0, 1.0);
        for (int i = 0; i < 20000; ++i)
        {
            // Spread over decades as well as linearly.
            const double t = logPosition (random);
            const float linear = c.minimum + static_cast<float> (t) * (c.maximum - c.minimum);
            // The ratio needs a minimum above 0. Without one the values fall from the maximum at t
            // = 0 towards 1e-7 of it, well past the 2^-16 cut-off.
            const float logarithmic = c.minimum > 0.0f ? c.minimum * std::pow (c.maximum / c.minimum, static_cast<float> (t))
                                                       : c.maximum * std::pow (1e-7f, static_cast<float> (t));
            for (float m : { linear, logarithmic })
            {
                // Rounding in the float arithmetic above can land just outside the range.
                m = std::clamp (m, c.minimum, c.maximum);
                ASSERT_EQ (table.lookUpAlpha (m), table.computeAlpha (m)) << m;
            }
        }
        // The random draws need not hit the exact ends of the range.
        EXPECT_EQ (table.lookUpAlpha (c.minimum), table.computeAlpha (c.minimum));
        EXPECT_EQ (table.lookUpAlpha (c.maximum), table.computeAlpha (c.maximum));
    }
}
