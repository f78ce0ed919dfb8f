/*
 * Checks which listeners a call reaches, and in what order, when the list changes while that call
 * is running. Each Listener writes its name to a transcript owned by the test and then runs an
 * optional hook, from which the tests add, remove or call again in the middle of a call. The
 * transcript then holds the exact sequence of visits.
 */
#include "base/OrderedListenerList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
struct Listener
{
    std::string name;
    std::vector<std::string>* transcript = nullptr;
    std::function<void()> onCall;

    void changed()
    {
        // The name goes in before the hook runs, so the outer visit stands ahead of those a nested
        // call makes.
        transcript->push_back (name);
        if (onCall)
            onCall();
    }
};
} // namespace

TEST (OrderedListenerList, CallsListenersInTheOrderTheyWereAdded)
{
    std::vector<std::string> transcript;
    Listener a { "a", &transcript }, b { "b", &transcript }, c { "c", &transcript };
    lyrax::OrderedListenerList<Listener> list;
    list.add (&a);
    list.add (&b);
    list.add (&c);
    list.add (&a); // a second add keeps one entry

    list.call ([] (Listener& l) { l.changed(); });
    EXPECT_EQ (transcript, (std::vector<std::string> { "a", "b", "c" }));
    EXPECT_EQ (list.size(), 3);
}

TEST (OrderedListenerList, ListenerRemovedDuringACallIsSkipped)
{
    std::vector<std::string> transcript;
    Listener a { "a", &transcript }, b { "b", &transcript }, c { "c", &transcript };
    lyrax::OrderedListenerList<Listener> list;
    // Removes both the listener being called and the one after it. c moves from index 2 to 0 and
    // must still be reached once.
    a.onCall = [&] { list.remove (&b); list.remove (&a); };
    list.add (&a);
    list.add (&b);
    list.add (&c);

    list.call ([] (Listener& l) { l.changed(); });
    EXPECT_EQ (transcript, (std::vector<std::string> { "a", "c" }));
    EXPECT_EQ (list.size(), 1);
    EXPECT_FALSE (list.contains (&b));
}

TEST (OrderedListenerList, ListenerAddedDuringACallWaitsForTheNext)
{
    std::vector<std::string> transcript;
    Listener a { "a", &transcript }, b { "b", &transcript }, late { "late", &transcript };
    lyrax::OrderedListenerList<Listener> list;
    a.onCall = [&] { list.add (&late); };
    list.add (&a);
    list.add (&b);

    list.call ([] (Listener& l) { l.changed(); });
    EXPECT_EQ (transcript, (std::vector<std::string> { "a", "b" }));

    // Without the hook the second call leaves the list alone and shows the order the first one
    // left.
    a.onCall = nullptr;
    transcript.clear();
    list.call ([] (Listener& l) { l.changed(); });
    EXPECT_EQ (transcript, (std::vector<std::string> { "a", "b", "late" }));
}

TEST (OrderedListenerList, RemovedAndAddedAgainDuringACallMovesToTheEnd)
{
    std::vector<std::string> transcript;
    Listener a { "a", &transcript }, b { "b", &transcript }, c { "c", &transcript };
    lyrax::OrderedListenerList<Listener> list;
    // b gives up its place before c and returns behind it, where it counts as a new entry that the
    // running call passes over.
    a.onCall = [&] { list.remove (&b); list.add (&b); };
    list.add (&a);
    list.add (&b);
    list.add (&c);

    list.call ([] (Listener& l) { l.changed(); });
    EXPECT_EQ (transcript, (std::vector<std::string> { "a", "c" }));

    a.onCall = nullptr;
    transcript.clear();
    list.call ([] (Listener& l) { l.changed(); });
    EXPECT_EQ (transcript, (std::vector<std::string> { "a", "c", "b" }));
}

TEST (OrderedListenerList, NestedCallSeesListenersAddedByTheOuterCall)
{
    std::vector<std::string> transcript;
    Listener a { "a", &transcript }, b { "b", &transcript };
    lyrax::OrderedListenerList<Listener> list;
    bool nested = false;
    a.onCall = [&] {
        // The nested call reaches a again; the flag stops the recursion after one level.
        if (nested)
            return;
        nested = true;
        list.add (&b);
        list.call ([] (Listener& l) { l.changed(); });
    };
    list.add (&a);

    list.call ([] (Listener& l) { l.changed(); });
    // The outer call writes the first a, the nested one the second a and b. The outer call does
    // not go on to b, which was added after it began.
    EXPECT_EQ (transcript, (std::vector<std::string> { "a", "a", "b" }));
}
