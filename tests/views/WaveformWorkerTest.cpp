// The real worker thread under churn: sources created, re-formatted, suspended and
// destroyed, views attaching, zooming and letting go, while the worker scans. Run under
// the thread and address sanitizers; afterwards every byte is back in the budgets.

#include "tests/support/MessagePump.h"
#include "tests/views/WaveformTestSupport.h"
#include "views/waveform/Renderer.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

using namespace lyrax::waveform;
using namespace lyrax::waveform::test;

namespace
{
// ChangeBroadcaster calls its listeners on the message thread, which is also the thread of the
// test, so a plain int is enough.
struct Counter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++messages; }
    int messages = 0;
};
} // namespace

TEST (WaveformWorker, SourcesComeAndGoWhileItScansAndViewsDraw)
{
    // The budgets are reached through static functions and may already be in use, so the test
    // compares with the level at its start instead of zero.
    const auto overviewBefore = MemoryBudget::overview().getUsed();
    const auto detailBefore = MemoryBudget::detail().getUsed();
    {
        // All that this test creates lives in this block and is destroyed before the budgets are
        // compared.
        auto worker = std::make_shared<Worker>();
        const auto log = std::make_shared<ReadLog>();
        juce::Component row;
        row.setBounds (0, 0, 300, 80);
        juce::Image image (juce::Image::RGB, 300, 80, true);
        Counter counter;

        std::vector<std::shared_ptr<Source>> sources;
        std::vector<std::unique_ptr<Renderer>> renderers;
        // The fixed seed repeats the same sequence of actions in every run; the timing of the
        // worker thread still varies.
        juce::Random random (20240611);

        // Takes the format from the source's status, so the source must be initialised first. Each
        // reader writes to the same log.
        const auto newReader = [&] (const Source& source) {
            const auto status = source.getStatus();
            return std::make_unique<MemoryReader> (status.sampleRate, status.numChannels, status.length, sine (status.sampleRate, 440.0, 0.8f), log);
        };
        // Needs a source in the list. The first three rounds each add one, and removal requires
        // more than three, so the count never falls below three again.
        const auto anySource = [&]() -> Source& { return *sources[static_cast<size_t> (random.nextInt (static_cast<int> (sources.size())))]; };

        for (int round = 0; round < 1500; ++round)
        {
            // Actions 6 and 7 draw. So do 1 and 3 when they may not remove anything, that is, with
            // three sources or a single view left.
            const auto action = random.nextInt (8);
            if (action == 0 || sources.size() < 3)
            {
                auto source = std::make_shared<Source> (worker);
                source->addChangeListener (&counter);
                // Mono or stereo, from 0 to 19 * 44100 + 999 = 838899 samples, so empty sources
                // and uneven lengths occur too.
                source->initialise (44100.0, 1 + random.nextInt (2), random.nextInt (20) * 44100 + random.nextInt (1000));
                source->attachReader (newReader (*source));
                sources.push_back (std::move (source));
            }
            else if (action == 1 && sources.size() > 3)
            {
                const auto index = static_cast<size_t> (random.nextInt (static_cast<int> (sources.size())));
                // Detached first, because a source that a view still holds can outlive its place
                // in the list.
                sources[index]->removeChangeListener (&counter);
                sources.erase (sources.begin() + static_cast<long> (index)); // views may still draw it
            }
            else if (action == 2 || renderers.empty())
            {
                renderers.push_back (std::make_unique<Renderer> (&row));
            }
            else if (action == 3 && renderers.size() > 1)
            {
                renderers.erase (renderers.begin() + random.nextInt (static_cast<int> (renderers.size())));
            }
            else if (action == 4)
            {
                // Access withdrawn and given back, as the ARA cache does.
                auto& source = anySource();
                source.suspend();
                // Otherwise the source stays suspended with no new reader, and later draws may
                // meet it in that state.
                if (random.nextBool())
                    source.attachReader (newReader (source));
            }
            else if (action == 5)
            {
                auto& source = anySource();
                if (random.nextBool())
                {
                    source.holdForContentChange();
                    source.moveToFrontOfQueue();
                }
                else
                {
                    // Suspended before the format changes; the new reader comes last because
                    // newReader reads the new status.
                    source.suspend();
                    source.initialise (48000.0, 1 + random.nextInt (2), random.nextInt (10) * 48000);
                    source.attachReader (newReader (source));
                }
            }
            else
            {
                // A view draws a window somewhere between the whole source and a few samples.
                auto& renderer = *renderers[static_cast<size_t> (random.nextInt (static_cast<int> (renderers.size())))];
                const auto start = random.nextDouble() * 10.0;
                // The exponent runs from -4 to 1, so a window spans 0.0001 to 10 seconds, at 44100
                // Hz from about 4 to 441000 samples. The start does not depend on the source's
                // length, so a window can also lie past its end.
                const auto length = std::pow (10.0, -4.0 + 5.0 * random.nextDouble());
                juce::Graphics g (image);
                g.setColour (juce::Colours::white);
                renderer.draw (g, anySource(), { 0.0f, 0.0f, 300.0f, 80.0f }, { 0.0f, 0.0f, 300.0f, 80.0f }, start, start + length);
            }

            if (round % 5 == 0)
                lyrax::test::pumpMessages (2); // change messages are delivered; the worker gets ahead
        }

        // Views let go; a few scans may finish meanwhile.
        renderers.clear();
        lyrax::test::pumpMessages (20);
        for (auto& source : sources)
            source->removeChangeListener (&counter);
        sources.clear();
        EXPECT_GT (log->count(), 0);
    }
    EXPECT_EQ (MemoryBudget::overview().getUsed(), overviewBefore);
    EXPECT_EQ (MemoryBudget::detail().getUsed(), detailBefore);
}
