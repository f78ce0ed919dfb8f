/*
 * Turns components or ready images into PNG files, one folder per suite or per name the caller
 * gives. The public functions only choose the image and the folder; writeScreenshot does the file
 * work for them. A write problem is recorded as a test failure and yields an empty File, so the
 * test itself carries on.
 */
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

namespace lyrax::test
{
namespace
{
    // Suite names of parameterised tests hold a slash ("Instance/Suite").
    juce::String currentSuiteFolderName()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const juce::String suite = info != nullptr ? info->test_suite_name() : "NoTest";
        // createLegalFileName drops slashes, so replacing them first keeps the parts apart:
        // "Instance/Suite" becomes "Instance_Suite", not "InstanceSuite".
        return juce::File::createLegalFileName (suite.replaceCharacter ('/', '_'));
    }

    juce::File writeScreenshot (const juce::Image& image, const juce::String& folderName, const juce::String& name)
    {
        if (! image.isValid())
        {
            ADD_FAILURE() << "Screenshot " << name << " has no pixels.";
            return {};
        }

        const auto folder = screenshotFolder().getChildFile (folderName);
        const auto file = folder.getChildFile (juce::File::createLegalFileName (name) + ".png");

        if (const auto created = folder.createDirectory(); created.failed())
        {
            ADD_FAILURE() << "Cannot make the screenshot folder " << folder.getFullPathName() << ": "
                          << created.getErrorMessage();
            return {};
        }

        // Written beside the target and moved over it, so that a viewer never sees half a file.
        juce::TemporaryFile temporary (file);
        {
            // The inner scope closes the stream, and so flushes it, before the temporary file is
            // moved over the target.
            juce::FileOutputStream stream (temporary.getFile());
            juce::PNGImageFormat png;
            if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
            {
                ADD_FAILURE() << "Cannot write the screenshot " << file.getFullPathName();
                return {};
            }
        }

        if (! temporary.overwriteTargetFileWithTemporary())
        {
            ADD_FAILURE() << "Cannot replace the screenshot " << file.getFullPathName();
            return {};
        }
        return file;
    }
} // namespace

juce::File screenshotFolder()
{
    return juce::File (LYRAX_SCREENSHOT_DIR);
}

juce::File saveScreenshot (juce::Component& component, const juce::String& name, float scale)
{
    // The area is in unscaled component coordinates: a 400 by 300 component at scale 2 gives an
    // 800 by 600 image.
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, scale);
    return saveScreenshot (image, name);
}

juce::File saveScreenshot (const juce::Image& image, const juce::String& name)
{
    return writeScreenshot (image, currentSuiteFolderName(), name);
}

juce::File saveScreenshotIn (const juce::String& folder, juce::Component& component, const juce::String& name, float scale)
{
    // Slashes are dropped from the folder name too, so it stays one level below the screenshot
    // folder.
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, scale);
    return writeScreenshot (image, juce::File::createLegalFileName (folder), name);
}
} // namespace lyrax::test
