#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

namespace lyrax
{
/** A list of listeners called in the order they were added.

    A listener removed during a call is not called later in that call; one added during
    a call is first called by the next call (a nested call counts as a next call).
    Adding a listener twice keeps one entry. Single-threaded: use it on one thread,
    normally the message thread.
*/
template <typename ListenerClass>
class OrderedListenerList
{
public:
    OrderedListenerList() = default;
    OrderedListenerList (const OrderedListenerList&) = delete;
    OrderedListenerList& operator= (const OrderedListenerList&) = delete;

    void add (ListenerClass* listener)
    {
        jassert (listener != nullptr); // adding nothing is a caller's mistake
        if (listener != nullptr && ! contains (listener))
            listeners.push_back (listener);
    }

    void remove (ListenerClass* listener)
    {
        const auto it = std::find (listeners.begin(), listeners.end(), listener);
        if (it == listeners.end())
            return;

        if (callDepth > 0)
            *it = nullptr; // compacted once no call is running, so running calls keep their indexes
        else
            listeners.erase (it);
    }

    bool contains (const ListenerClass* listener) const
    {
        return listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) != listeners.end();
    }

    int size() const
    {
        return static_cast<int> (std::count_if (listeners.begin(), listeners.end(),
                                                [] (const ListenerClass* l) { return l != nullptr; }));
    }

    bool isEmpty() const { return size() == 0; }

    void clear()
    {
        if (callDepth > 0)
            std::fill (listeners.begin(), listeners.end(), nullptr);
        else
            listeners.clear();
    }

    /** Calls callback (ListenerClass&) for each listener, in the order they were added. */
    template <typename Callback>
    void call (Callback&& callback)
    {
        const auto end = listeners.size();
        ++callDepth;

        struct DepthGuard
        {
            OrderedListenerList& owner;
            ~DepthGuard()
            {
                if (--owner.callDepth == 0)
                    owner.listeners.erase (std::remove (owner.listeners.begin(), owner.listeners.end(), nullptr),
                                           owner.listeners.end());
            }
        } guard { *this };

        for (size_t i = 0; i < end; ++i)
            if (auto* listener = listeners[i])
                callback (*listener);
    }

private:
    std::vector<ListenerClass*> listeners;
    int callDepth = 0;
};
} // namespace lyrax
