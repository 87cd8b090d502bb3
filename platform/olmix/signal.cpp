/*
 * Keeps the two-way links between signals and subscribers consistent: each signal holds entries
 * naming subscribers, each subscriber holds back-pointers to signals, and removing either side
 * edits the other. During an emission entries are blanked instead of erased, and the outermost
 * emission purges the blanks once it finishes.
 */
#include "olmix/signal.h"

#include <algorithm>

namespace olmix2::_internal {

subscriber_base_t::~subscriber_base_t()
{
    // Take the list first: detaching edits only the signals, never this list.
    std::list<signal_base_t*> connections;
    connections.swap(m_connections);
    for (signal_base_t* signal : connections)
        signal->detachSubscriber(this);
}

void signal_base_t::detachSubscriber(subscriber_base_t* subscriber)
{
    for (auto it = m_subscribers.begin(); it != m_subscribers.end();) {
        if (it->m_subscriber != subscriber) {
            ++it;
        } else if (m_emitting) {
            *it = SubscriberEntry{}; // the running emission skips it; the outermost removes it
            ++it;
        } else {
            it = m_subscribers.erase(it);
        }
    }
}

void signal_base_t::removeBlankEntries()
{
    m_subscribers.remove_if([](const SubscriberEntry& e) { return e.m_subscriber == nullptr; });
}

signal_base_t::~signal_base_t()
{
    // Clearing the outermost emission's alive flag stops its loop after the current callback, and
    // its cleanup then leaves the destroyed signal alone.
    if (m_emitting)
        *m_emitting = false;
    for (const SubscriberEntry& e : m_subscribers) {
        if (e.m_subscriber)
            e.m_subscriber->m_connections.remove(this);
    }
    m_subscribers.clear();
    // ~subscriber_base_t then removes the entries through which other signals forward here.
}

void signal_base_t::connectEntry(const SubscriberEntry& entry)
{
    for (const SubscriberEntry& e : m_subscribers) {
        // A pair counts as a duplicate when its target and the bytes of its stored member pointer
        // both match.
        if (e.m_target == entry.m_target && std::memcmp(e.m_method, entry.m_method, sizeof e.m_method) == 0)
            return;
    }
    // The back-pointer is pushed first and popped again if appending the entry throws, so both
    // links exist or neither does.
    entry.m_subscriber->m_connections.push_back(this);
    try {
        m_subscribers.push_back(entry);
    } catch (...) {
        entry.m_subscriber->m_connections.pop_back();
        throw;
    }
}

std::size_t signal_base_t::connectionCount() const noexcept
{
    // Blanked entries waiting for removal are not counted.
    return static_cast<std::size_t>(std::count_if(m_subscribers.begin(), m_subscribers.end(),
                                                  [](const SubscriberEntry& e) { return e.m_subscriber; }));
}

} // namespace olmix2::_internal
