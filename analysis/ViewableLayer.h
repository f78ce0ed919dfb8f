#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <string>
#include <vector>

/** One layer that the note editor draws over a clip: an image (a spectrogram or an
    activation matrix) or an editable note layer.

    The note editor holds every layer through std::shared_ptr<ViewableLayer>, makes,
    draws and recolours layers on the message thread. A layer knows where its clip lies
    on the timeline (start and end time) and which part of the clip's material is shown
    (subsection start and end time), both in seconds. Image layers also map each image
    row, top row first, to a MIDI note.
*/
class ViewableLayer
{
public:
    virtual ~ViewableLayer();

    /** The layer name: track, "|", clip, ":", kind. */
    virtual void SetName (const juce::String& newName);
    virtual void SetBaseColor (juce::Colour colour);

    /** The MIDI note of every image row, top row first; empty without an image. */
    virtual const std::vector<int>& GetMidiNotesPerBin() const;

    virtual bool HasImage() const;
    /** The rendered image, shared; empty for layers that draw no image. */
    virtual std::shared_ptr<juce::Image> GetImage();

    /** Changes one of the layer's analysis parameters; image layers have none and
        return false. Returns true when something changed. */
    virtual bool ModifyParameter (int parameterId, float value, const std::string& text, bool flag);

    /** Where the clip lies on the timeline, in seconds. */
    virtual void SetStartEndTime (double start, double end);
    /** The shown part of the clip's material, in seconds of that material. */
    virtual void SetSubsectionStartEndTime (double start, double end);

    /** The clip moved, or its shown part changed, after the layer was made. */
    virtual void ChangeStartEndTime (double start, double end);
    virtual void ChangeSubsectionStartEndTime (double start, double end);

    const juce::String& GetName() const noexcept { return name; }
    juce::Colour GetBaseColor() const noexcept { return baseColour; }
    double GetStartTime() const noexcept { return startTime; }
    double GetEndTime() const noexcept { return endTime; }
    double GetSubsectionStartTime() const noexcept { return subsectionStartTime; }
    double GetSubsectionEndTime() const noexcept { return subsectionEndTime; }

protected:
    ViewableLayer (const juce::String& layerName, juce::Colour colour);
    ViewableLayer (const ViewableLayer&) = default;
    ViewableLayer& operator= (const ViewableLayer&) = delete;

    void setMidiNotesPerBin (std::vector<int> notes) { midiNotesPerBin = std::move (notes); }

private:
    juce::String name;
    juce::Colour baseColour;
    std::vector<int> midiNotesPerBin;
    double startTime = 0.0;
    double endTime = 0.0;
    double subsectionStartTime = 0.0;
    double subsectionEndTime = 0.0;
};
