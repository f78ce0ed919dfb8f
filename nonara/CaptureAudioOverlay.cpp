/*
 * Draws the capture panel and keeps it in step with the host's transport. Two flags, armed and
 * playback seen, select the instructions, the waiting text or the running text. SetCaptureArmed
 * sets both afresh, onIsPlayingChanged can only raise the second, and paint reads them. The
 * progress bar joins as a child once a shown, armed panel has seen playback, and its place comes
 * from the same static helper on every layout.
 */
#include "nonara/CaptureAudioOverlay.h"

#include "ui/LyraxColourIds.h"

namespace
{
// Half of titleBoxWidth, so a title box centred on x = 185 starts exactly at the left edge.
constexpr int titleBoxHalfWidth = 185;
constexpr int titleBoxHalfHeight = 75;
constexpr int titleBoxWidth = 370;
constexpr int titleBoxHeight = 40;
constexpr int stepsIndent = 175;  // left of the centre
constexpr int stepsBaseline = 17; // above the centre
constexpr int stepsLineWidth = 350;
constexpr float stepsLeading = 6.0f;

constexpr int barWidth = 200;
constexpr int barHeight = 20;
constexpr int barTop = 50;

juce::Font boldFont (float height)
{
    return juce::Font (height, juce::Font::bold);
}
} // namespace

// The bar keeps a reference to m_progress, so that member has to be declared before it and outlive
// it.
CaptureAudioOverlay::CaptureAudioOverlay (PlayHeadState& playHeadState)
    : m_playHeadState (playHeadState),
      m_progressBar (std::make_unique<juce::ProgressBar> (m_progress))
{
    setVisible (false);
    m_playHeadState.listeners.add (this);
}

CaptureAudioOverlay::~CaptureAudioOverlay()
{
    // Unregistered first, so that no play-state call arrives while the members are being
    // destroyed.
    m_playHeadState.listeners.remove (this);
    m_progressBar.reset();
}

//==============================================================================
void CaptureAudioOverlay::showIn (juce::Component& workspace)
{
    setVisible (true);
    // Adding a child this way leaves its visible flag alone. When the workspace lays out its
    // children, the overlay is already visible, a child and in front.
    workspace.addChildComponent (this);
    toFront (false);
    workspace.resized();
}

void CaptureAudioOverlay::hide()
{
    setVisible (false);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

void CaptureAudioOverlay::SetCaptureArmed (bool armed)
{
    m_armed = armed;
    // A fresh look at the host, not a carry-over: arming again while the host is stopped goes back
    // to the waiting text.
    m_playbackSeen = m_playHeadState.IsDisplayPlaying();

    if (! isVisible())
        return;

    if (m_armed && m_playbackSeen)
    {
        if (m_progressBar->getParentComponent() != this)
            showProgressBar();
        repaint();
    }
    else
    {
        // Does nothing when the bar is not a child, as when arming before playback.
        removeChildComponent (m_progressBar.get());
        repaint();
    }
}

void CaptureAudioOverlay::onIsPlayingChanged (bool playing)
{
    if (! isVisible())
        return;

    // Until playback is seen, a stop only redraws; the first start raises the flag, and later
    // stops leave it up.
    if (! m_playbackSeen)
    {
        if (! playing)
        {
            repaint();
            return;
        }
        m_playbackSeen = true;
    }

    if (m_armed && m_progressBar->getParentComponent() != this)
        showProgressBar();

    repaint();
}

void CaptureAudioOverlay::showProgressBar()
{
    m_progressBar->setVisible (true);
    addChildComponent (m_progressBar.get());
    m_progressBar->setBounds (progressBarArea (getWidth()));
}

//==============================================================================
juce::Point<int> CaptureAudioOverlay::disarmedCentre (int width, int height) noexcept
{
    // The lower limits keep the title's corner inside a small panel: 300 x 100 gives the centre
    // (185, 75) and a title at (0, 0), while 800 x 600 gives (400, 300) and a title at (215, 225).
    return { std::max (width / 2, titleBoxHalfWidth), std::max (height / 2, titleBoxHalfHeight) };
}

juce::Rectangle<int> CaptureAudioOverlay::disarmedTitleArea (int width, int height) noexcept
{
    const auto c = disarmedCentre (width, height);
    return { c.x - titleBoxHalfWidth, c.y - titleBoxHalfHeight, titleBoxWidth, titleBoxHeight };
}

juce::Rectangle<int> CaptureAudioOverlay::progressBarArea (int width) noexcept
{
    // A width of 800 puts the bar at x = 300. There is no lower limit here: a width of 100 gives x
    // = -50, cutting the bar equally on both sides.
    return { width / 2 - barWidth / 2, barTop, barWidth, barHeight };
}

juce::AttributedString CaptureAudioOverlay::armedText (bool playbackSeen)
{
    juce::AttributedString text;
    // The order matters: the hints begin with two line breaks, which set them below the title.
    text.append (playbackSeen ? runningTitle : readyTitle, boldFont (28.0f), juce::Colours::red);
    text.append (playbackSeen ? runningHint : readyHint, boldFont (24.0f), juce::Colours::lawngreen);
    text.setJustification (juce::Justification::centred);
    text.setWordWrap (juce::AttributedString::byWord);
    return text;
}

void CaptureAudioOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (backgroundAlpha));

    g.setColour (findColour (LyraxColourIds::iconColourId));
    g.setFont (boldFont (24.0f));

    if (! m_armed)
    {
        const auto c = disarmedCentre (getWidth(), getHeight());
        g.drawText (disarmedTitle, disarmedTitleArea (getWidth(), getHeight()), juce::Justification::left, false);

        g.setFont (boldFont (20.0f));
        // The y value is the baseline of the first line, not its top: in an 800 x 600 panel the
        // steps start at (225, 283).
        g.drawMultiLineText (disarmedSteps, c.x - stepsIndent, c.y - stepsBaseline, stepsLineWidth,
                             juce::Justification::left, stepsLeading);
        return;
    }

    // The play-head state is asked as well, because play changes that arrive while the overlay is
    // hidden do not raise the flag.
    armedText (m_playbackSeen || m_playHeadState.IsDisplayPlaying()).draw (g, getLocalBounds().toFloat());
}

void CaptureAudioOverlay::resized()
{
    if (m_progressBar->getParentComponent() == this)
        m_progressBar->setBounds (progressBarArea (getWidth()));
}
