// The main function of the plug-in host tests: a temporary HOME, one JUCE GUI
// initialiser with this thread as the host's message thread, and the host's own JUCE
// assertions turned into test failures. The plug-in's assertions are written to standard
// error by its own JUCE; CTest fails a run whose output shows one.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <iostream>

namespace
{
class AssertionFailingLogger : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override
    {
        std::cerr << message << std::endl;
        if (message.startsWith ("JUCE Assertion failure"))
            ADD_FAILURE() << message;
    }
};

class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        juce::Logger::setCurrentLogger (&logger);
    }

    void TearDown() override
    {
        juce::Logger::setCurrentLogger (nullptr);
        initialiser.reset();
    }

private:
    AssertionFailingLogger logger;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    char homeTemplate[] = "/tmp/lyrax-host-home-XXXXXX";
    if (mkdtemp (homeTemplate) == nullptr)
    {
        std::cerr << "Cannot make a temporary HOME folder for the tests." << std::endl;
        return 2;
    }
    const juce::String home (homeTemplate);
    setenv ("HOME", homeTemplate, 1);

    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    const auto result = RUN_ALL_TESTS();

    juce::File (home).deleteRecursively();
    return result;
}
