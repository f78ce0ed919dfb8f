/*
 * Checks the progress gauge, a label beside a bar, and the site that puts such gauges into a host
 * component. The gauge tests read its two children for layout and for the pixels of the bar, which
 * changes only after the gauge is updated and the message loop has run. The site tests hold weak
 * pointers to see when an attachment is released, and count the host's children to see what is
 * shown.
 */
#include "tests/support/MessagePump.h"
#include "tests/ui/LookAndFeelTesting.h"
#include "ui/ProgressMonitorSite.h"

namespace
{
using lyrax::test::LookAndFeelTest;

// The gauge's children in their order: the label, then the bar.
juce::Label& labelOf (ProgressGaugeGuiAttachment& gauge)
{
    // Relies on the label being the first child; with a child of another type there the cast would
    // yield null.
    return *dynamic_cast<juce::Label*> (gauge.getChildComponent (0));
}

juce::Component& barOf (ProgressGaugeGuiAttachment& gauge)
{
    return *gauge.getChildComponent (1);
}

using ProgressGauge = LookAndFeelTest;

TEST_F (ProgressGauge, NamesItsJobBesideABarIn250By25)
{
    ProgressGaugeGuiAttachment gauge ("Extracting Drums", nullptr);

    EXPECT_EQ (gauge.getBounds(), juce::Rectangle<int> (0, 0, 250, 25));
    // JUCE stores a component's alpha in eight bits, so 0.95 comes back as 242 / 255, about 0.949.
    EXPECT_NEAR (gauge.getAlpha(), 0.95f, 0.005f);
    EXPECT_FALSE (gauge.indeterminate);
    EXPECT_EQ (labelOf (gauge).getText(), "Extracting Drums");
    EXPECT_EQ (labelOf (gauge).getJustificationType(), juce::Justification::centred);
    ASSERT_NE (dynamic_cast<juce::ProgressBar*> (&barOf (gauge)), nullptr);

    EXPECT_EQ (labelOf (gauge).getBounds(), juce::Rectangle<int> (3, 3, 100, 19));
    // The bar starts at 108 and ends at 242, so its width is the gauge's less 116: 250 - 116 =
    // 134.
    EXPECT_EQ (barOf (gauge).getBounds(), juce::Rectangle<int> (108, 3, 134, 19));
}

TEST_F (ProgressGauge, BelowOneHundredAndSeventeenPixelsTheBarGetsNoWidth)
{
    ProgressGaugeGuiAttachment gauge ("Computing Spectrogram", nullptr);
    // The label takes the width less 6, from 0 up to 100: 50 gives 44, and 4 would give -2 and so
    // becomes 0. The bar's width less 116 is held at 0 in the same way.
    for (const auto& [width, labelWidth, barWidth] : { std::tuple { 117, 100, 1 }, std::tuple { 116, 100, 0 }, std::tuple { 50, 44, 0 },
                                                       std::tuple { 4, 0, 0 } })
    {
        gauge.setSize (width, 25);
        EXPECT_EQ (labelOf (gauge).getWidth(), labelWidth) << width;
        EXPECT_EQ (barOf (gauge).getWidth(), barWidth) << width;
    }
}

TEST_F (ProgressGauge, AnIndeterminateGaugeShowsMovingStripesAndAPlainOneAnEmptyBar)
{
    ProgressGaugeGuiAttachment gauge ("Extracting Drums", nullptr);
    // The bar takes up a new value on its own timer.
    const auto barImage = [&] {
        lyrax::test::pumpMessages (100);
        return barOf (gauge).createComponentSnapshot (barOf (gauge).getLocalBounds());
    };
    // Counts the colours along the middle row. A plain fill with its edges needs very few, while
    // slanted stripes add many blended shades.
    const auto distinctColours = [] (const juce::Image& image) {
        std::set<juce::uint32> colours;
        for (int x = 0; x < image.getWidth(); ++x)
            colours.insert (image.getPixelAt (x, image.getHeight() / 2).getARGB());
        return colours.size();
    };

    gauge.updateProgressBar();
    EXPECT_LE (distinctColours (barImage()), 3u) << "an empty bar";

    gauge.indeterminate = true;
    // Passes the changed flag on to the bar; barImage then pumps messages so that the bar's timer
    // can act on it.
    gauge.updateProgressBar();
    EXPECT_GT (distinctColours (barImage()), 3u) << "stripes";
}

TEST_F (ProgressGauge, ASiteShowsOneAttachmentAtATimeAndReleasesTheOneBefore)
{
    juce::Component host;
    ProgressMonitorSite site ("Load Audio", "Loading Audio:", &host, true);

    auto first = std::make_shared<ProgressGaugeGuiAttachment> ("One", nullptr);
    std::weak_ptr<GuiAttachment> firstWatch = first;
    // Moving the pointer in leaves the site as the only owner, so the weak pointer expires exactly
    // when the site lets go.
    site.AddGuiAttachment (std::move (first));
    ASSERT_EQ (host.getNumChildComponents(), 1);
    auto* shown = host.getChildComponent (0);
    EXPECT_TRUE (shown->isVisible());
    EXPECT_EQ (shown->getBounds(), juce::Rectangle<int> (1, 2, 250, 25));

    site.AddGuiAttachment (std::make_shared<ProgressGaugeGuiAttachment> ("Two", nullptr));
    EXPECT_TRUE (firstWatch.expired()) << "nobody else held the first";
    ASSERT_EQ (host.getNumChildComponents(), 1);

    // Removal takes out the current attachment, whichever is passed.
    site.RemoveGuiAttachment (nullptr);
    EXPECT_EQ (host.getNumChildComponents(), 0);

    site.onJobAdded (nullptr);
    ASSERT_EQ (host.getNumChildComponents(), 1);
    // A gauge the site makes itself carries the second constructor text, not the first.
    EXPECT_EQ (labelOf (*dynamic_cast<ProgressGaugeGuiAttachment*> (host.getChildComponent (0))).getText(), "Loading Audio:");
    site.onJobRemoved (nullptr);
    EXPECT_EQ (host.getNumChildComponents(), 0);

    ProgressMonitorSite disabled ("Load Audio", "Loading Audio:", &host, false);
    disabled.onJobAdded (nullptr);
    EXPECT_EQ (host.getNumChildComponents(), 0);

    // Without a host there is nothing to inspect; the test passes if both calls simply return.
    ProgressMonitorSite withoutHost ("Load Audio", "Loading Audio:", nullptr, true);
    withoutHost.AddGuiAttachment (std::make_shared<ProgressGaugeGuiAttachment> ("Three", nullptr));
    withoutHost.RemoveGuiAttachment (nullptr);
}

TEST_F (ProgressGauge, ASiteReleasesItsAttachmentWhenItGoes)
{
    juce::Component host;
    std::weak_ptr<GuiAttachment> watch;
    {
        // The inner scope destroys the site while the host is still alive, so both effects can be
        // checked afterwards.
        ProgressMonitorSite site ("Load Audio", "Loading Audio:", &host, true);
        auto gauge = std::make_shared<ProgressGaugeGuiAttachment> ("One", nullptr);
        watch = gauge;
        site.AddGuiAttachment (std::move (gauge));
    }
    EXPECT_TRUE (watch.expired());
    EXPECT_EQ (host.getNumChildComponents(), 0);
}
} // namespace
