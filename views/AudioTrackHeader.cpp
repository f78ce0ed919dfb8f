/*
 * Lays out a track header and ties its switches to a shared pitch model. A click flips a switch
 * first; its handler then looks up the track's index by name and writes the new state to the
 * model. Changes come back through the listener methods, which set the switches silently so that
 * no handler writes to the model again. The index is looked up at each use instead of being
 * stored, so it cannot go stale when the model's tracks change.
 */
#include "views/AudioTrackHeader.h"

#include "ui/AssetHelpers.h"
#include "ui/LyraxColourIds.h"

#include <LyraxBinaryData.h>

namespace
{
constexpr int sideMargin = 8;
constexpr int topMargin = 2;
constexpr int rowHeight = 20;
constexpr int rowGap = 5;
constexpr int switchGap = 6;
constexpr int layerSwitchGap = 8;

// Parses an embedded icon into the button and recolours it once, in the colour icons
// have now; a later theme change leaves it as it is.
void setIcon (SvgButton2& button, const char* data, int size, juce::Colour colour)
{
    button.setSvgFromMemory (data, static_cast<size_t> (size));
    // The icon pointer may be null, in which case there is nothing to recolour.
    if (auto* icon = button.getIcon())
        AssetHelpers::ApplyToggleStyle (*icon, colour);
}

// Takes up to `wanted` of what is left of a length; returns what it took.
int take (int& rest, int wanted)
{
    // With 6 left and 20 wanted it takes 6 and leaves 0. A rest at or below 0 gives 0, so sizes
    // taken this way are never negative.
    const auto taken = juce::jlimit (0, juce::jmax (rest, 0), wanted);
    rest -= taken;
    return taken;
}
} // namespace

// Sets the switches from the model before it starts to listen. Virtual calls made while this
// constructor runs reach this class's versions, so the label starts as "Track" and a derived
// header has to set its own label afterwards. The mixer button's callback runs the virtual
// getTrackName when it is called, so later it gets the derived name.
AudioTrackHeader::AudioTrackHeader (PitchModel& model, juce::String trackName, juce::Colour colour)
    : m_model (model),
      m_audioSwitch ("audio"),
      m_midiSwitch ("mixer"),
      m_mixButton ("mixer", model, [this] { return getTrackName(); }),
      m_spectrogramSwitch ("Spec", "Spec"),
      m_midiLayerSwitch ("Midi", "Midi")
{
    // The header has no parent yet, so this colour comes from the default look and feel, not from
    // one set on a parent later.
    const auto iconColour = findColour (LyraxColourIds::iconColourId);

    setIcon (m_audioSwitch, LyraxBinaryData::track_audio_svg, LyraxBinaryData::track_audio_svgSize, iconColour);
    m_audioSwitch.setClickingTogglesState (true);
    m_audioSwitch.setColour (LyraxColourIds::accentColourId, juce::Colour (playSwitchOnColour));

    setIcon (m_midiSwitch, LyraxBinaryData::track_midi_svg, LyraxBinaryData::track_midi_svgSize, iconColour);
    m_midiSwitch.setClickingTogglesState (true);
    m_midiSwitch.setColour (LyraxColourIds::accentColourId, juce::Colour (playSwitchOnColour));

    setIcon (m_mixButton, LyraxBinaryData::track_mixer_svg, LyraxBinaryData::track_mixer_svgSize, iconColour);
    // The mixer button carries no on/off state of the track, and refreshFromPitchModel leaves it
    // out, so a click must not flip it.
    m_mixButton.setClickingTogglesState (false);

    // The name has to be stored before refreshFromPitchModel below, which finds the track through
    // it.
    m_trackName = std::move (trackName);
    m_trackColour = colour;

    const auto label = GetTrackLabelName();
    m_nameLabel.setText (label, juce::dontSendNotification);
    m_nameLabel.setTooltip (label);
    addAndMakeVisible (m_nameLabel);

    m_spectrogramSwitch.setClickingTogglesState (true);
    m_midiLayerSwitch.setClickingTogglesState (true);

    refreshFromPitchModel();

    m_audioSwitch.setTooltip ("Toggle playing/muting audio playback");
    m_midiSwitch.setTooltip ("Toggle playing/muting midi playback");
    m_mixButton.setTooltip ("Display Audio & Midi mix controls");
    m_spectrogramSwitch.setTooltip ("Show the spectrogram");
    m_midiLayerSwitch.setTooltip ("Show midi notes");

    addAndMakeVisible (m_audioSwitch);
    addAndMakeVisible (m_midiSwitch);
    addAndMakeVisible (m_mixButton);
    addAndMakeVisible (m_spectrogramSwitch);
    addAndMakeVisible (m_midiLayerSwitch);

    // The button has already toggled when onClick runs, so getToggleState gives the new state, not
    // the one before the click.
    m_audioSwitch.onClick = [this] { m_model.SetPlayAudio (m_model.GetIndexOfGroup (getSequenceName()), m_audioSwitch.getToggleState()); };
    m_midiSwitch.onClick = [this] { m_model.SetPlayMidi (m_model.GetIndexOfGroup (getSequenceName()), m_midiSwitch.getToggleState()); };
    m_spectrogramSwitch.onClick = [this] { onShowLayer (&m_spectrogramSwitch, PitchModel::LayerType::Spectrogram); };
    m_midiLayerSwitch.onClick = [this] { onShowLayer (&m_midiLayerSwitch, PitchModel::LayerType::Midi); };

    m_model.addListener (this);
}

AudioTrackHeader::~AudioTrackHeader()
{
    // The model outlives the header, so a listener left behind would be called after its
    // destruction.
    m_model.removeListener (this);
}

//==============================================================================
juce::String AudioTrackHeader::GetTrackLabelName()
{
    return "Track";
}

juce::String AudioTrackHeader::getTrackName()
{
    return m_trackName;
}

juce::Colour AudioTrackHeader::getTrackColor() const
{
    return m_trackColour;
}

juce::String AudioTrackHeader::getSequenceName()
{
    return PitchModel::SanatizeRegionSeqName (getTrackName());
}

bool AudioTrackHeader::namesThisTrack (const juce::String& track)
{
    return track.equalsIgnoreCase (getSequenceName());
}

void AudioTrackHeader::refreshFromPitchModel()
{
    // One index serves all four reads, so the switches show the state of the same track.
    const auto index = m_model.GetIndexOfGroup (getSequenceName());
    m_audioSwitch.setToggleState (m_model.IsPlayAudioEnabled (index), juce::dontSendNotification);
    m_midiSwitch.setToggleState (m_model.IsPlayMidiEnabled (index), juce::dontSendNotification);
    m_spectrogramSwitch.setToggleState (m_model.IsShowingSpectrogram (index), juce::dontSendNotification);
    m_midiLayerSwitch.setToggleState (m_model.IsShowingMidi (index), juce::dontSendNotification);
}

void AudioTrackHeader::onShowLayer (juce::TextButton* button, PitchModel::LayerType layer)
{
    // The layer switches address the track by the name the header was given.
    const auto index = m_model.GetIndexOfGroup (PitchModel::SanatizeRegionSeqName (m_trackName));
    m_model.SetLayerVisibility (index, layer, button->getToggleState());
}

//==============================================================================
void AudioTrackHeader::onGroupAdded (juce::String track, const juce::String, juce::Colour, bool, bool, bool, juce::String,
                                     juce::String, bool, bool, float, float, float, float)
{
    // A header may exist before its track is in the model; this is where its switches pick up the
    // track's real state.
    if (namesThisTrack (track))
        refreshFromPitchModel();
}

void AudioTrackHeader::onLayerVisibilityChanged (juce::String track, PitchModel::LayerType, bool)
{
    // Reads all four states again instead of using the flag passed in, so one path serves both
    // layer switches.
    if (namesThisTrack (track))
        refreshFromPitchModel();
}

void AudioTrackHeader::onAlgorithmChanged (const juce::String, const juce::String)
{
    // Reading the name is all: it keeps a derived header's stored name up to date.
    getSequenceName();
}

void AudioTrackHeader::onAudioPlayStateChanged (juce::String track, bool on)
{
    if (track == getSequenceName())
        m_audioSwitch.setToggleState (on, juce::dontSendNotification);
}

void AudioTrackHeader::onMidiPlayStateChanged (juce::String track, bool on)
{
    if (track == getSequenceName())
        m_midiSwitch.setToggleState (on, juce::dontSendNotification);
}

//==============================================================================
void AudioTrackHeader::resized()
{
    // Heights and widths are handed out from a shrinking rest, so a header that is too small
    // squeezes its last parts first. The full layout needs 74 pixels of height: margins 4, three
    // rows of 20 and two gaps of 5. At a height of 60 the rest starts at 56 and the layer switches
    // get the 6 pixels left over.
    const auto width = juce::jmax (0, getWidth() - 2 * sideMargin);
    auto restHeight = juce::jmax (0, getHeight() - 2 * topMargin);
    auto y = topMargin;

    const auto labelHeight = take (restHeight, rowHeight);
    m_nameLabel.setBounds (sideMargin, y, width, labelHeight);
    y += labelHeight;
    y += take (restHeight, rowGap);

    // Audio, MIDI and mixer buttons side by side; the mixer takes what is left.
    const auto buttonsHeight = take (restHeight, rowHeight);
    // At a header width of 200 the usable width is 184 and each button gets (184 - 12) / 3 = 57.
    // They start at 8, 71 and 134; the mixer's 58 pixels include the remainder of the division and
    // end at the right margin, 192.
    const auto buttonWidth = juce::jmax (0, (width - 2 * switchGap) / 3);
    auto x = sideMargin;
    auto restWidth = width;
    const auto audioWidth = take (restWidth, buttonWidth);
    m_audioSwitch.setBounds (x, y, audioWidth, buttonsHeight);
    x += audioWidth + take (restWidth, switchGap);
    const auto midiWidth = take (restWidth, buttonWidth);
    m_midiSwitch.setBounds (x, y, midiWidth, buttonsHeight);
    x += midiWidth + take (restWidth, switchGap);
    m_mixButton.setBounds (x, y, restWidth, buttonsHeight);
    y += buttonsHeight;

    y += take (restHeight, rowGap);
    const auto layersHeight = take (restHeight, rowHeight);
    // For the same 184 pixels this gives (184 - 8) / 2 = 88, with the switches at 8 and 104. An
    // odd remainder stays empty at the right.
    const auto layerWidth = juce::jmax (0, (width - layerSwitchGap) / 2);
    x = sideMargin;
    restWidth = width;
    const auto specWidth = take (restWidth, layerWidth);
    m_spectrogramSwitch.setBounds (x, y, specWidth, layersHeight);
    x += specWidth + take (restWidth, layerSwitchGap);
    m_midiLayerSwitch.setBounds (x, y, take (restWidth, layerWidth), layersHeight);
}

void AudioTrackHeader::paint (juce::Graphics& g)
{
    const auto panel = findColour (LyraxColourIds::panelColourId);
    g.fillAll (panel);

    if (getWidth() > 0)
    {
        g.setColour (panel.darker (0.4f));
        // The darker bottom line is drawn inside the header's own height and separates it from
        // what lies below.
        g.fillRect (0, getHeight() - 1, getWidth(), 1);
    }
}
