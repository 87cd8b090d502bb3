// Typed signals. A signal keeps its connections (object + member function) in connection order and
// calls them all on emit. Either side may be destroyed first, also during an emission: a destroyed
// subscriber's entries are skipped, a destroyed signal ends its running emissions after the
// callback in progress. A signal is itself a subscriber, so it can forward to another signal.
// No locks: a signal and its subscribers are used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstring>
#include <list>
#include <type_traits>

namespace olmix2 {
namespace _internal {

class signal_base_t;

class subscriber_base_t {
public:
    subscriber_base_t() = default;
    // Connections belong to the object: a copy starts with none.
    subscriber_base_t(const subscriber_base_t&) {}
    subscriber_base_t& operator=(const subscriber_base_t&) { return *this; }
    virtual ~subscriber_base_t();

private:
    friend class signal_base_t;
    // One element per connection made with this object as subscriber; owns nothing.
    std::list<signal_base_t*> m_connections;
};

class signal_base_t : public subscriber_base_t {
public:
    static constexpr std::size_t kMethodWords = 3;
    using method_buffer_t = unsigned char[kMethodWords * sizeof(void*)];

    signal_base_t() = default;
    signal_base_t(const signal_base_t&) = delete;
    signal_base_t& operator=(const signal_base_t&) = delete;
    ~signal_base_t() override;

    std::size_t connectionCount() const noexcept;

protected:
    struct SubscriberEntry {
        void* m_target = nullptr;
        subscriber_base_t* m_subscriber = nullptr; // null: blanked during an emission
        method_buffer_t m_method = {};
        void (*m_invoke)() = nullptr; // the typed invoker, stored untyped
    };

    // Adds the entry unless the same target and method are connected already. Both links (the
    // entry and the subscriber's record of this signal) are made, or neither.
    void connectEntry(const SubscriberEntry& entry);

    // Runs one emission: calls call(entry) for every live entry, appended ones included.
    template <class Call> void emitEntries(Call&& call);

private:
    friend class subscriber_base_t;
    void detachSubscriber(subscriber_base_t* subscriber);
    void removeBlankEntries();

    std::list<SubscriberEntry> m_subscribers;
    bool* m_emitting = nullptr; // the alive flag of the outermost running emission
};

template <class Call> void signal_base_t::emitEntries(Call&& call)
{
    bool alive = true;
    const bool outermost = m_emitting == nullptr;
    if (outermost)
        m_emitting = &alive;
    bool* flag = m_emitting;

    // The outermost emission ends the emitting state even when a callback throws; when the signal
    // was destroyed meanwhile it touches nothing.
    struct Finish {
        signal_base_t* self;
        bool* flag;
        bool outermost;
        ~Finish()
        {
            if (outermost && *flag) {
                self->m_emitting = nullptr;
                self->removeBlankEntries();
            }
        }
    } finish{this, flag, outermost};

    for (auto it = m_subscribers.begin(); *flag && it != m_subscribers.end();) {
        if (it->m_subscriber)
            call(*it);
        if (!*flag)
            return;
        ++it; // taken only now, so entries appended by the callback are reached
    }
}

template <class... Args> class signal_templ : public signal_base_t {
public:
    // Connects a member function of obj (a subscriber_base_t); connecting the same pair twice
    // changes nothing.
    template <class T, class R, class... P> void connect(T* obj, R (T::*method)(P...))
    {
        static_assert(sizeof(method) <= sizeof(method_buffer_t), "member pointer too large");
        static_assert(std::is_base_of_v<subscriber_base_t, T>, "subscriber must derive from subscriber_base_t");
        SubscriberEntry e;
        e.m_target = static_cast<void*>(obj);
        e.m_subscriber = static_cast<subscriber_base_t*>(obj);
        std::memcpy(e.m_method, &method, sizeof(method));
        e.m_invoke = reinterpret_cast<void (*)()>(&invoke<T, R (T::*)(P...)>);
        connectEntry(e);
    }

    // Forwards every emission to another signal of the same type.
    void connect(signal_templ& other) { connect(&other, &signal_templ::emit); }

    void emit(Args... args)
    {
        emitEntries([&](SubscriberEntry& e) {
            auto fn = reinterpret_cast<void (*)(void*, const unsigned char*, Args...)>(e.m_invoke);
            // Each callback gets copies of its own.
            fn(e.m_target, e.m_method, args...);
        });
    }

private:
    template <class T, class M> static void invoke(void* target, const unsigned char* buffer, Args... args)
    {
        M method;
        std::memcpy(&method, buffer, sizeof(method));
        (static_cast<T*>(target)->*method)(std::move(args)...);
    }
};

} // namespace _internal

using _internal::subscriber_base_t;
struct dummy_t {};

template <class... Args> class signal_t : public _internal::signal_templ<Args...> {
public:
    using _internal::signal_templ<Args...>::connect;
};

} // namespace olmix2
