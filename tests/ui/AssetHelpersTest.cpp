/*
 * Checks the AssetHelpers functions on small drawable trees, built by hand or parsed from inline
 * SVG: the order in which forEachDrawable visits a tree, and which paints ApplyToggleStyle
 * replaces. The second test collects its paths through forEachDrawable and then relies on their
 * order, so a change to the visiting order can fail both tests.
 */
#include "ui/AssetHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Returns null if the text is not well-formed XML or its root is not an SVG element, so callers
// check the result before using it.
std::unique_ptr<juce::Drawable> parse (const char* svg)
{
    auto xml = juce::parseXML (juce::String (svg));
    return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
}

TEST (AssetHelpers, VisitsEveryDrawableOnceChildrenBeforeTheirParentInOrder)
{
    // The composites are declared first on purpose. A DrawableComposite deletes the children it
    // still has, and these live on the stack; declared later, they are destroyed earlier and leave
    // their parent in time.
    juce::DrawableComposite root, inner;
    juce::DrawablePath a, b, c;
    root.setName ("root");
    inner.setName ("inner");
    a.setName ("a");
    b.setName ("b");
    c.setName ("c");
    inner.addAndMakeVisible (b);
    inner.addAndMakeVisible (c);
    root.addAndMakeVisible (a);
    root.addAndMakeVisible (inner);

    juce::StringArray visited;
    AssetHelpers::forEachDrawable (root, [&] (juce::Drawable& d) { visited.add (d.getName()); });
    EXPECT_EQ (visited.joinIntoString (" "), "a b c inner root");

    visited.clear();
    // A drawable without children is still visited itself.
    AssetHelpers::forEachDrawable (a, [&] (juce::Drawable& d) { visited.add (d.getName()); });
    EXPECT_EQ (visited.joinIntoString (" "), "a");
}

TEST (AssetHelpers, ToggleStyleTurnsEveryPlainFillAndStrokeIntoTheColourAndKeepsGradients)
{
    auto icon = parse (R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">
        <defs><linearGradient id="g"><stop offset="0" stop-color="#ff0000"/><stop offset="1" stop-color="#0000ff"/></linearGradient></defs>
        <path d="M0 0H10V10Z" fill="#00ff00"/>
        <path d="M0 0H10V10Z" fill="none" stroke="#0000ff"/>
        <path d="M0 0H10V10Z" fill="url(#g)"/>
        <text x="1" y="20" fill="#ff00ff">t</text>
    </svg>)svg");
    ASSERT_NE (icon, nullptr);
    icon->setAlpha (0.5f);
    // Read back instead of compared with 0.5, because a component stores its alpha in 8 bits.
    const auto alphaBefore = icon->getAlpha();

    const juce::Colour colour (0xffadb5ed);
    AssetHelpers::ApplyToggleStyle (*icon, colour, 1.0f, 1.0f, 1.0f);

    std::vector<juce::DrawablePath*> paths;
    int texts = 0;
    AssetHelpers::forEachDrawable (*icon,
                                   [&] (juce::Drawable& d) {
                                       if (auto* p = dynamic_cast<juce::DrawablePath*> (&d))
                                           paths.push_back (p);
                                       if (auto* t = dynamic_cast<juce::DrawableText*> (&d))
                                       {
                                           ++texts;
                                           EXPECT_EQ (t->getColour(), juce::Colour (0xffff00ff)) << "text is left alone";
                                       }
                                   });
    // The paths arrive in the order of the SVG: plain fill, stroke without fill, gradient. The
    // indices below depend on it.
    ASSERT_EQ (paths.size(), 3u);
    EXPECT_EQ (paths[0]->getFill().colour, colour);
    EXPECT_EQ (paths[1]->getFill().colour, colour) << "a transparent fill is a plain colour too";
    EXPECT_EQ (paths[1]->getStrokeFill().colour, colour);
    EXPECT_TRUE (paths[2]->getFill().isGradient());
    EXPECT_EQ (texts, 1);
    EXPECT_EQ (icon->getAlpha(), alphaBefore);
}
} // namespace
