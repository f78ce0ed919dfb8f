/*
 * Builds the two strips of the pop-up mixer and links its four controls to one group of the model.
 * showFor cleans the name, checks that the model has the group and hands a new mixer to an
 * asynchronous menu. The constructor loads each slider from the group's properties, and from then
 * on every change goes back through a lookup by the stored name. resized computes the strip
 * rectangles that paint later fills, so the two must agree on the space kept for the titles.
 */
#include "views/PitchTrackMixControls.h"

#include "model/core/Identifiers.h"
#include "ui/LyraxColourIds.h"

namespace
{
constexpr int border = 5;       // around the strips, and inside each strip
constexpr int stripGap = 3;     // between the two strips
constexpr int titleHeight = 31; // strip title, above the pan slider
constexpr int panHeight = 30;
constexpr int panToFader = 2;
constexpr int titleStripHeight = 24;
} // namespace

PitchTrackMixControls::PitchTrackMixControls (PitchModel& model, const juce::String& trackName)
    : juce::PopupMenu::CustomComponent (false),
      m_model (model),
      m_trackName (trackName)
{
    addAndMakeVisible (m_midiVolume);
    addAndMakeVisible (m_midiPan);
    addAndMakeVisible (m_audioVolume);
    addAndMakeVisible (m_audioPan);

    // This index serves only the first read of the values; the callbacks that attach installs do
    // not keep it.
    const auto index = m_model.GetIndexOfGroup (m_trackName);
    attach<&PitchModel::SetAudioPlayVolume> (m_audioVolume, IDs::AudioPlayVol, index);
    attach<&PitchModel::SetAudioPlayPan> (m_audioPan, IDs::AudioPlayPan, index);
    attach<&PitchModel::SetMidiVolume> (m_midiVolume, IDs::MidiVol, index);
    attach<&PitchModel::SetMidiPan> (m_midiPan, IDs::MidiPan, index);

    m_audioVolume.setTooltip ("Audio volume (double-click for unity gain)");
    m_midiVolume.setTooltip ("MIDI volume (double-click for unity gain)");
    m_audioPan.setTooltip ("Audio pan (double-click to center)");
    m_midiPan.setTooltip ("MIDI pan (double-click to center)");

    lookAndFeelChanged();
}

template <void (PitchModel::*setter) (int, float)>
void PitchTrackMixControls::attach (juce::Slider& slider, const juce::Identifier& property, int index)
{
    // Set silently and before the callback exists, so opening the pop-up writes nothing back to
    // the model.
    slider.setValue (static_cast<double> (m_model.getGroupPropertyFloat (index, property)), juce::dontSendNotification);

    slider.onValueChange = [this, &slider] {
        // Found again at every change: the track may have been renamed or removed, and
        // another may stand at its old index.
        const auto current = m_model.GetIndexOfGroup (m_trackName);
        if (current >= 0)
            (m_model.*setter) (current, static_cast<float> (slider.getValue()));
    };
}

void PitchTrackMixControls::showFor (PitchModel& model, const juce::String& trackName, juce::Component& target)
{
    // The cleaned name is used both for this check and inside the mixer, whose later lookups must
    // match it.
    const auto name = PitchModel::SanatizeRegionSeqName (trackName);
    if (model.GetIndexOfGroup (name) < 0)
        return;

    juce::PopupMenu menu;
    menu.addCustomItem (-1, std::make_unique<PitchTrackMixControls> (model, name), nullptr, {});
    // The call returns at once and the local menu goes out of scope; the open menu window keeps
    // the mixer alive.
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (&target)
                            .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::upwards));
}

void PitchTrackMixControls::getIdealSize (int& idealWidthOut, int& idealHeightOut)
{
    idealWidthOut = idealWidth;
    idealHeightOut = idealHeight;
}

// The constructor calls this too, so the controls run their own handling once before any theme
// change arrives.
void PitchTrackMixControls::lookAndFeelChanged()
{
    m_audioVolume.lookAndFeelChanged();
    m_audioPan.lookAndFeelChanged();
    m_midiVolume.lookAndFeelChanged();
    m_midiPan.lookAndFeelChanged();
    repaint();
}

void PitchTrackMixControls::resized()
{
    // At the ideal 150 by 180, width is 140 and height 170. The audio strip is 67 wide from x 5,
    // the MIDI strip 67 wide from x 78, which leaves 6 pixels between them: half of the width is
    // 70, and stripGap comes off on both sides of that middle.
    const auto width = juce::jmax (0, getWidth() - 2 * border);
    const auto height = juce::jmax (0, getHeight() - 2 * border);

    const auto half = width / 2;
    m_audioArea = { border, border, juce::jmax (0, half - stripGap), height };
    // Limiting the gap to what is left keeps the MIDI width from going negative in a very narrow
    // component.
    const auto gap = juce::jmin (stripGap, width - half);
    m_midiArea = { border + half + gap, border, width - half - gap, height };

    auto layoutStrip = [] (juce::Rectangle<int> area, juce::Slider& pan, juce::Slider& volume) {
        const auto x = area.getX() + border;
        const auto innerWidth = juce::jmax (0, area.getWidth() - 2 * border);
        auto y = area.getY();
        auto rest = area.getHeight();

        // Cuts the next slice from the top and never takes more than remains, so in a low
        // component the later controls shrink to height 0 instead of getting negative bounds.
        auto take = [&y, &rest] (int wanted) {
            const auto taken = juce::jmin (wanted, rest);
            const auto top = y;
            y += taken;
            rest -= taken;
            return std::make_pair (top, taken);
        };

        // With a strip from y 5 and 170 high, the title takes 31, the pan slider stands at 36 with
        // height 30, and the fader gets the last 107 pixels from 68.
        take (titleHeight);
        const auto [panTop, panTaken] = take (panHeight);
        pan.setBounds (x, panTop, innerWidth, panTaken);
        take (panToFader);
        const auto [volumeTop, volumeTaken] = take (rest);
        volume.setBounds (x, volumeTop, innerWidth, volumeTaken);
    };

    layoutStrip (m_audioArea, m_audioPan, m_audioVolume);
    layoutStrip (m_midiArea, m_midiPan, m_midiVolume);
}

void PitchTrackMixControls::paint (juce::Graphics& g)
{
    g.fillAll (findColour (LyraxColourIds::headerColourId));
    paintChannelBg (g, m_audioArea, juce::translate ("Audio"));
    paintChannelBg (g, m_midiArea, juce::translate ("MIDI"));
}

void PitchTrackMixControls::paintChannelBg (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title) const
{
    const auto base = findColour (LyraxColourIds::headerColourId);
    const auto centreX = static_cast<float> (area.getCentreX());
    g.setGradientFill (juce::ColourGradient (base.brighter (0.1f), centreX, static_cast<float> (area.getY()),
                                             base.darker (0.05f), centreX, static_cast<float> (area.getBottom()), false));
    g.fillRect (area);

    const auto titleStrip = area.withHeight (juce::jmin (titleStripHeight, area.getHeight()));
    // The cast selects the overload that takes 0 to 255; 0x66 is 40 percent, so the gradient shows
    // through the title band.
    g.setColour (findColour (LyraxColourIds::accentColourId).withAlpha (static_cast<juce::uint8> (0x66)));
    g.fillRect (titleStrip);

    g.setColour (findColour (LyraxColourIds::textColourId));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawFittedText (title, titleStrip, juce::Justification::centred, 1);
}
