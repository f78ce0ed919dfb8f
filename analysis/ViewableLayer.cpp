/*
 * Holds the state shared by all layers and supplies the defaults for a layer without an image,
 * which subclasses override. The clip times and subsection times are stored as given, with no
 * check of their order.
 */
#include "analysis/ViewableLayer.h"

ViewableLayer::ViewableLayer (const juce::String& layerName, juce::Colour colour)
    : name (layerName),
      baseColour (colour)
{
}

ViewableLayer::~ViewableLayer() = default;

void ViewableLayer::SetName (const juce::String& newName)
{
    name = newName;
}

void ViewableLayer::SetBaseColor (juce::Colour colour)
{
    baseColour = colour;
}

const std::vector<int>& ViewableLayer::GetMidiNotesPerBin() const
{
    return midiNotesPerBin;
}

bool ViewableLayer::HasImage() const
{
    return false;
}

std::shared_ptr<juce::Image> ViewableLayer::GetImage()
{
    return {};
}

bool ViewableLayer::ModifyParameter (int, float, const std::string&, bool)
{
    return false;
}

void ViewableLayer::SetStartEndTime (double start, double end)
{
    startTime = start;
    endTime = end;
}

void ViewableLayer::SetSubsectionStartEndTime (double start, double end)
{
    subsectionStartTime = start;
    subsectionEndTime = end;
}

void ViewableLayer::ChangeStartEndTime (double start, double end)
{
    // Goes through the virtual setter, so a subclass that overrides only SetStartEndTime also
    // handles later moves of the clip.
    SetStartEndTime (start, end);
}

void ViewableLayer::ChangeSubsectionStartEndTime (double start, double end)
{
    SetSubsectionStartEndTime (start, end);
}
