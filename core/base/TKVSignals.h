#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// Placeholder for the N-th emission argument in a binding.
template <int N>
struct ArgPlaceholder
{
};

namespace std
{
template <int N>
struct is_placeholder<ArgPlaceholder<N>> : std::integral_constant<int, N>
{
};
} // namespace std

namespace TKVSignals
{
class Trackable;

namespace Lib
{
// Collector for slots that return nothing: keeps no result, never stops early.
template <typename Result>
struct CollectorDefault;

template <>
struct CollectorDefault<void>
{
    using CollectorResult = void;
    void result() {}
    bool operator()() { return true; }
};

// Calls one slot on behalf of an emission and hands its result to the collector.
template <typename Collector, typename Sig>
struct CollectorInvocation;

template <typename Collector, typename... Args>
struct CollectorInvocation<Collector, void (Args...)>
{
    template <typename Function, typename... CallArgs>
    static bool invoke (Collector& collector, const Function& slot, CallArgs&&... args)
    {
        slot (std::forward<CallArgs> (args)...);
        return collector();
    }
};

// Handle of one connection.
class ConnectionBase
{
public:
    virtual ~ConnectionBase();
    virtual void disconnect() = 0;
};

template <typename Sig, typename Collector>
class Connection;

template <typename Sig, typename Collector>
class ProtoSignal;

// Owns the ring of slots and performs emission.
template <typename Collector, typename... Args>
class ProtoSignal<void (Args...), Collector>
{
public:
    using Function = std::function<void (Args...)>;

    // One element of the ring. The count says how many hold it: the ring
    // (or the signal, for the head), each emission standing on it, and an
    // unlinked predecessor that still points at it.
    struct SlotLink
    {
        SlotLink* mNext = nullptr;
        SlotLink* mPrev = nullptr;
        Function mFunction;
        int32_t mRefCount = 1;
        bool mLinked = true; // false once removed from the ring
        bool mHoldsNext = false; // an unlinked link keeps its successor alive

        explicit SlotLink (const Function& function) : mFunction (function) {}

        void incref() noexcept { ++mRefCount; }

        // Drops one count; frees the link at 0, and with it the count it held
        // on its successor (iteratively, for chains of unlinked links).
        static void decref (SlotLink* link) noexcept
        {
            while (link != nullptr && --link->mRefCount == 0)
            {
                SlotLink* const next = link->mHoldsNext ? link->mNext : nullptr;
                delete link;
                link = next;
            }
        }

        // Removes the link from the ring and drops the ring's count. Its own
        // mNext stays, held, so an emission standing on it can walk on.
        void unlink() noexcept
        {
            mLinked = false;
            if (mRefCount == 1)
                mFunction = nullptr;
            if (mNext != nullptr)
                mNext->mPrev = mPrev;
            if (mPrev != nullptr)
                mPrev->mNext = mNext;
            if (mNext != nullptr && ! mHoldsNext)
            {
                mNext->incref();
                mHoldsNext = true;
            }
            decref (this);
        }
    };

    explicit ProtoSignal (const Function& handler)
    {
        if (handler)
        {
            ensureRing();
            mRing->mFunction = handler;
        }
    }

    ProtoSignal (const ProtoSignal&) = delete;
    ProtoSignal& operator= (const ProtoSignal&) = delete;

    ~ProtoSignal()
    {
        if (mRing == nullptr)
            return;
        while (mRing->mNext != mRing)
            mRing->mNext->unlink();
        SlotLink* const head = mRing;
        mRing = nullptr;
        SlotLink::decref (head);
        SlotLink::decref (head);
    }

    // Calls every slot in ring order. The emission holds a count on the head
    // and on the link whose slot runs, so a slot may disconnect any
    // connection or destroy this signal; after a slot returns only the held
    // links are read, never the signal.
    void emit (Args... args)
    {
        SlotLink* const head = mRing;
        if (head == nullptr)
            return;

        Collector collector;
        head->incref();
        head->incref();
        Hold hold { head, head };

        do
        {
            SlotLink* const link = hold.current;
            if (link->mLinked && link->mFunction)
                if (! CollectorInvocation<Collector, void (Args...)>::invoke (collector, link->mFunction, args...))
                    break;

            SlotLink* const next = link->mNext;
            next->incref();
            hold.current = next;
            SlotLink::decref (link);
        } while (hold.current != head);
    }

protected:
    // Appends a slot at the end of the ring.
    SlotLink* addSlot (const Function& function)
    {
        ensureRing();
        auto* link = new SlotLink (function);
        link->mPrev = mRing->mPrev;
        link->mNext = mRing;
        mRing->mPrev->mNext = link;
        mRing->mPrev = link;
        return link;
    }

    // Unlinks the slot when it is still in the ring.
    void removeSlot (SlotLink* target) noexcept
    {
        if (mRing == nullptr)
            return;
        for (SlotLink* link = mRing->mNext; link != mRing; link = link->mNext)
        {
            if (link == target)
            {
                link->unlink();
                return;
            }
        }
    }

private:
    friend class Connection<void (Args...), Collector>;

    struct Hold
    {
        SlotLink* head;
        SlotLink* current;
        ~Hold()
        {
            SlotLink::decref (current);
            SlotLink::decref (head);
        }
    };

    void ensureRing()
    {
        if (mRing != nullptr)
            return;
        mRing = new SlotLink (Function());
        mRing->incref();
        mRing->mNext = mRing;
        mRing->mPrev = mRing;
    }

    SlotLink* mRing = nullptr;
};

// The connection of one slot to one signal.
template <typename Collector, typename... Args>
class Connection<void (Args...), Collector> final : public ConnectionBase
{
public:
    using Proto = ProtoSignal<void (Args...), Collector>;
    using SlotLink = typename Proto::SlotLink;

    Connection (Proto* signal, SlotLink* link) : mSignal (signal), mLink (link) {}
    ~Connection() override { disconnect(); }

    void disconnect() override
    {
        if (mSignal == nullptr)
            return;
        mSignal->removeSlot (mLink);
        mSignal = nullptr;
    }

    bool isConnected() const noexcept { return mSignal != nullptr; }

private:
    Proto* mSignal;
    SlotLink* mLink;
};
} // namespace Lib

// Base of every receiver: destroying it disconnects all of its slots.
class Trackable
{
public:
    Trackable() = default;
    // A copy starts without connections.
    Trackable (const Trackable&) noexcept {}
    Trackable& operator= (const Trackable&) noexcept { return *this; }
    virtual ~Trackable();

    // Records a connection made to a member of this object; expired records are dropped.
    void trackConnection (std::weak_ptr<Lib::ConnectionBase> connection);

    // Number of connection records currently kept.
    size_t getTrackedCount() const noexcept { return mTracked.size(); }

private:
    std::vector<std::weak_ptr<Lib::ConnectionBase>> mTracked;
};

// A signal an owner embeds as a member.
template <typename Sig, typename Collector = Lib::CollectorDefault<void>>
class Signal;

template <typename Collector, typename... Args>
class Signal<void (Args...), Collector> : public Lib::ProtoSignal<void (Args...), Collector>,
                                          public Lib::CollectorInvocation<Collector, void (Args...)>
{
    using Proto = Lib::ProtoSignal<void (Args...), Collector>;

public:
    using Function = typename Proto::Function;

    // A non-empty handler runs first in every emission and cannot be disconnected.
    explicit Signal (const Function& handler = Function()) : Proto (handler) {}

    Signal (const Signal&) = delete;
    Signal& operator= (const Signal&) = delete;

    virtual ~Signal()
    {
        // The signal owns its connections; destroying them unlinks their slots.
        std::vector<std::shared_ptr<Lib::ConnectionBase>> connections;
        connections.swap (mConnections);
        connections.clear();
    }

    // Connects a member taking the first k emission arguments (k <= argument count).
    template <typename Receiver, typename Class, typename... Params>
    void connect (Receiver* receiver, void (Class::*member) (Params...))
    {
        connectBound (receiver, member, std::index_sequence_for<Params...>());
    }

    template <typename Receiver, typename Class, typename... Params>
    void connect (Receiver* receiver, void (Class::*member) (Params...) const)
    {
        connectBound (receiver, member, std::index_sequence_for<Params...>());
    }

    // Connects a member with one binding per parameter: a value copied now,
    // or a placeholder for an emission argument.
    template <typename Receiver, typename Member, typename First, typename... Rest>
    void connect (Receiver* receiver, Member member, First&& first, Rest&&... rest)
    {
        static_assert (std::is_member_function_pointer_v<Member>, "connect needs a member function");
        makeConnection (
            receiver,
            Function (std::bind (member, receiver, std::forward<First> (first), std::forward<Rest> (rest)...)));
    }

    // Number of connections this signal keeps (live ones and those not yet pruned).
    size_t getConnectionCount() const noexcept { return mConnections.size(); }

private:
    template <typename Receiver, typename Member, size_t... I>
    void connectBound (Receiver* receiver, Member member, std::index_sequence<I...>)
    {
        static_assert (sizeof...(I) <= sizeof...(Args), "the member takes more parameters than the signal has");
        makeConnection (receiver,
                        Function (std::bind (member, receiver, ArgPlaceholder<static_cast<int> (I) + 1>()...)));
    }

    template <typename Receiver>
    void makeConnection (Receiver* receiver, const Function& slot)
    {
        static_assert (std::is_base_of_v<Trackable, Receiver>, "receivers derive from TKVSignals::Trackable");

        // Connections disconnected since the last connect are dropped here.
        pruneDisconnected();

        auto* link = this->addSlot (slot);
        auto connection = std::make_shared<Lib::Connection<void (Args...), Collector>> (this, link);
        static_cast<Trackable*> (receiver)->trackConnection (connection);
        mConnections.push_back (std::move (connection));
    }

    void pruneDisconnected()
    {
        using ConnectionType = Lib::Connection<void (Args...), Collector>;
        std::vector<std::shared_ptr<Lib::ConnectionBase>> dead;
        auto live = mConnections.begin();
        for (auto it = mConnections.begin(); it != mConnections.end(); ++it)
        {
            if (static_cast<const ConnectionType&> (**it).isConnected())
                *live++ = std::move (*it);
            else
                dead.push_back (std::move (*it));
        }
        mConnections.erase (live, mConnections.end());
        // `dead` is released after the list is consistent again.
    }

    std::vector<std::shared_ptr<Lib::ConnectionBase>> mConnections;
};
} // namespace TKVSignals
