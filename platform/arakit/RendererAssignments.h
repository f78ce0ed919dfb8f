#pragma once

#include <juce_events/juce_events.h>

#include <algorithm>
#include <vector>

namespace arakit::RendererAssignments
{
/** Adds an item the host assigns to a renderer, with the renderer's hooks before and
    after the change. A host assigns an item once. */
template <typename Item, typename Before, typename After>
void add (std::vector<Item*>& list, Item* item, Before&& before, After&& after)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const bool isNew = item != nullptr && std::find (list.begin(), list.end(), item) == list.end();
    jassert (isNew); // a host assigns an object once
    if (! isNew)
        return;

    before (item);
    list.push_back (item);
    after (item);
}

/** Removes an assigned item, with the hooks before and after the change. */
template <typename Item, typename Before, typename After>
void remove (std::vector<Item*>& list, Item* item, Before&& before, After&& after)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const bool isAssigned = std::find (list.begin(), list.end(), item) != list.end();
    jassert (isAssigned); // a host removes only what it assigned
    if (! isAssigned)
        return;

    before (item);
    list.erase (std::remove (list.begin(), list.end(), item), list.end());
    after (item);
}
} // namespace arakit::RendererAssignments
