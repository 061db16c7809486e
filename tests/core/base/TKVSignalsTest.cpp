/*
 * Tests signals whose connected member functions run inside emit, on the calling thread. Receivers
 * derive from Trackable, which lets a signal notice that one has been destroyed, and most tests
 * write to a shared Log whose contents show who was called and in what order. The harder cases
 * change the connections while an emission is walking them: slots connect others, emit again,
 * throw, or destroy receivers, themselves or the signal. Each of these must leave the remaining
 * walk, or the caller, with a defined result.
 */
#include "core/base/QMRChecked.h"
#include "core/base/TKVSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using TKVSignals::Signal;

namespace
{
using Log = std::vector<std::string>;

// A receiver that records its calls and may run an action inside its slot.
struct Receiver : TKVSignals::Trackable
{
    // The log is held by reference and belongs to the test, so entries remain after the receiver
    // is gone.
    Receiver (Log& l, std::string n) : log (l), name (std::move (n)) {}

    void onVoid()
    {
        // Logged before the action, because the action may throw or destroy this receiver, and the
        // entry must be there in either case.
        log.push_back (name);
        if (action)
            action();
    }
    void onInt (int v) { log.push_back (name + ":" + std::to_string (v)); }
    void onTwo (unsigned int a, unsigned int b)
    {
        log.push_back (name + ":" + std::to_string (a) + "," + std::to_string (b));
    }
    void onFlag (bool flag) { log.push_back (name + (flag ? ":true" : ":false")); }
    void onTagged (int tag, int v) { log.push_back (name + ":" + std::to_string (tag) + "/" + std::to_string (v)); }
    // Takes a wrapper where the signal carries a plain string, so the call depends on the implicit
    // conversion.
    void onChecked (QMRChecked<std::string> text) { log.push_back (name + ":" + text.get()); }
    void onConst() const { log.push_back (name + ":const"); }

    Log& log;
    std::string name;
    std::function<void()> action;
};

struct Base : TKVSignals::Trackable
{
    void onBase() { ++calls; }
    int calls = 0;
};

// Adds nothing of its own: it exists so that a pointer to the derived class can be paired with a
// member of its base.
struct Derived : Base
{
};

// An object that announces something.
struct Owner
{
    Signal<void()> changed;
};

// Counts its copies, to see how arguments reach the slots.
struct Counted
{
    Counted() = default;
    // Takes over the source's counter and raises it, so the original sees copies made from its
    // copies too. Declaring this constructor suppresses the implicit move, so a move is counted as
    // a copy.
    Counted (const Counted& other) : copies (other.copies) { ++*copies; }
    Counted& operator= (const Counted&) = default;
    // Shared among an object and its copies, while a default-constructed object starts its own
    // counter at 0.
    std::shared_ptr<int> copies = std::make_shared<int> (0);
};

struct ArgumentReceiver : TKVSignals::Trackable
{
    void byReference (const Counted& c) { addresses.push_back (&c); }
    void byValue (Counted) {}
    // Addresses, not values, since the test asks whether the slot saw the caller's own object.
    std::vector<const Counted*> addresses;
};
} // namespace

TEST (TKVSignals, EmitWithoutConnectionsDoesNothing)
{
    Signal<void (int)> signal;
    signal.emit (3);
    EXPECT_EQ (signal.getConnectionCount(), 0u);
}

TEST (TKVSignals, SlotsRunInConnectionOrderAfterTheHandler)
{
    Log log;
    Receiver a (log, "a"), b (log, "b"), c (log, "c");
    // The function given to the constructor is the signal's own handler. It runs before the slots,
    // even though they are connected afterwards.
    Signal<void()> signal ([&log] { log.push_back ("handler"); });
    signal.connect (&a, &Receiver::onVoid);
    signal.connect (&b, &Receiver::onVoid);
    signal.connect (&c, &Receiver::onVoid);
    signal.emit();
    EXPECT_EQ (log, (Log { "handler", "a", "b", "c" }));

    // The same receivers in another order, to show that the order of connecting decides and not
    // the order in which they were created.
    Signal<void()> plain;
    plain.connect (&c, &Receiver::onVoid);
    plain.connect (&a, &Receiver::onVoid);
    log.clear();
    plain.emit();
    EXPECT_EQ (log, (Log { "c", "a" }));
}

TEST (TKVSignals, ArgumentsAreDroppedAndConverted)
{
    Log log;
    Receiver r (log, "r");
    // A slot may take fewer arguments than the signal sends. From (4, 5), onVoid takes none, onInt
    // takes the 4 converted to int, and onTwo takes both.
    Signal<void (unsigned int, unsigned int)> two;
    two.connect (&r, &Receiver::onVoid);
    two.connect (&r, &Receiver::onInt);
    two.connect (&r, &Receiver::onTwo);
    two.emit (4u, 5u);
    EXPECT_EQ (log, (Log { "r", "r:4", "r:4,5" }));

    log.clear();
    Signal<void (std::string)> text;
    text.connect (&r, &Receiver::onChecked);
    text.connect (&r, &Receiver::onConst);
    text.emit ("hello");
    EXPECT_EQ (log, (Log { "r:hello", "r:const" }));
}

TEST (TKVSignals, BoundValuesAndPlaceholders)
{
    Log log;
    Receiver r (log, "r");
    Signal<void()> none;
    // The bound true supplies the parameter that this signal has no argument for.
    none.connect (&r, &Receiver::onFlag, true);
    none.emit();

    Signal<void (unsigned int, unsigned int)> clicked;
    // The bound 17 becomes the tag and the placeholder takes the first emitted argument. Emitting
    // (2, 9) therefore logs 17/2, and the 9 is dropped.
    clicked.connect (&r, &Receiver::onTagged, 17, std::placeholders::_1);
    clicked.emit (2u, 9u);

    Signal<void (unsigned int)> single;
    // The bound 42 fills the slot's one parameter, so the emitted 1 goes unused.
    single.connect (&r, &Receiver::onInt, 42);
    single.emit (1u);
    EXPECT_EQ (log, (Log { "r:true", "r:17/2", "r:42" }));
}

TEST (TKVSignals, MemberOfABaseClass)
{
    Derived d;
    Signal<void (int)> signal;
    signal.connect (&d, &Base::onBase);
    signal.emit (1);
    EXPECT_EQ (d.calls, 1);
}

TEST (TKVSignals, ReferenceArgumentsAreSharedValueArgumentsCopied)
{
    ArgumentReceiver a, b;
    Signal<void (const Counted&)> byRef;
    byRef.connect (&a, &ArgumentReceiver::byReference);
    byRef.connect (&b, &ArgumentReceiver::byReference);
    const Counted original;
    byRef.emit (original);
    // With reference parameters all the way through, no copy is made and both slots see the
    // address of the caller's object.
    EXPECT_EQ (*original.copies, 0);
    ASSERT_EQ (a.addresses.size(), 1u);
    EXPECT_EQ (a.addresses[0], &original);
    EXPECT_EQ (b.addresses[0], &original);

    Signal<void (Counted)> byValue;
    byValue.connect (&a, &ArgumentReceiver::byValue);
    byValue.connect (&b, &ArgumentReceiver::byValue);
    const Counted value;
    // With two slots the lower bound is 1 + 2 = 3. It is a minimum, so extra copies on the way to
    // a slot do not fail the test.
    byValue.emit (value);
    // One copy into the emission, then at least one per slot.
    EXPECT_GE (*value.copies, 3);
}

TEST (TKVSignals, DuplicateConnectionsCallTwice)
{
    Log log;
    Receiver r (log, "r");
    // Connections are not merged: the same receiver and member connected twice gives two calls per
    // emission.
    Signal<void()> signal;
    signal.connect (&r, &Receiver::onVoid);
    signal.connect (&r, &Receiver::onVoid);
    signal.emit();
    EXPECT_EQ (log, (Log { "r", "r" }));
}

TEST (TKVSignals, SlotConnectedDuringEmissionRunsInTheSameEmission)
{
    Log log;
    Receiver a (log, "a"), late (log, "late");
    Signal<void()> signal;
    bool connected = false;
    // The flag limits this to one connection. Without it the second emission would connect late
    // again and log it twice.
    a.action = [&] {
        if (! connected)
        {
            connected = true;
            signal.connect (&late, &Receiver::onVoid);
        }
    };
    signal.connect (&a, &Receiver::onVoid);
    // The new link goes behind the running one, and the walk reaches it before it ends.
    signal.emit();
    EXPECT_EQ (log, (Log { "a", "late" }));
    log.clear();
    signal.emit();
    EXPECT_EQ (log, (Log { "a", "late" }));
}

TEST (TKVSignals, ReceiverDestroyedByAnEarlierSlotIsNotCalled)
{
    Log log;
    Receiver a (log, "a");
    auto b = std::make_unique<Receiver> (log, "b");
    Receiver c (log, "c");
    Signal<void()> signal;
    // b is destroyed while a's slot runs, before the walk gets to it, so its link must be skipped
    // and c still called.
    a.action = [&] { b.reset(); };
    signal.connect (&a, &Receiver::onVoid);
    signal.connect (b.get(), &Receiver::onVoid);
    signal.connect (&c, &Receiver::onVoid);
    signal.emit();
    EXPECT_EQ (log, (Log { "a", "c" }));
}

TEST (TKVSignals, SlotMayDestroyItsOwnReceiver)
{
    Log log;
    auto self = std::make_unique<Receiver> (log, "self");
    Receiver after (log, "after");
    Signal<void()> signal;
    self->action = [&] { self.reset(); };
    signal.connect (self.get(), &Receiver::onVoid);
    signal.connect (&after, &Receiver::onVoid);
    signal.emit();
    EXPECT_EQ (log, (Log { "self", "after" }));
    // The second emission shows that the destroyed receiver stays disconnected and was not merely
    // passed over once.
    log.clear();
    signal.emit();
    EXPECT_EQ (log, (Log { "after" }));
}

TEST (TKVSignals, SlotMayDestroyItselfAndTheNextReceivers)
{
    // The running link and the links after it are unlinked; the walk goes on safely.
    Log log;
    auto first = std::make_unique<Receiver> (log, "first");
    auto second = std::make_unique<Receiver> (log, "second");
    auto third = std::make_unique<Receiver> (log, "third");
    Receiver last (log, "last");
    Signal<void()> signal;
    // The running link is unlinked first, then its successors.
    const std::function<void()> destroyAll = [&] {
        first.reset();
        second.reset();
        third.reset();
    };
    // The action holds just a reference to destroyAll, which belongs to the test. Resetting first
    // destroys this action, but the function doing the destroying and its captures live on to
    // reset the other two.
    first->action = [&destroyAll] { destroyAll(); };
    signal.connect (first.get(), &Receiver::onVoid);
    signal.connect (second.get(), &Receiver::onVoid);
    signal.connect (third.get(), &Receiver::onVoid);
    signal.connect (&last, &Receiver::onVoid);
    signal.emit();
    EXPECT_EQ (log, (Log { "first", "last" }));
}

TEST (TKVSignals, SlotMayDestroyTheEmittingOwner)
{
    Log log;
    auto owner = std::make_unique<Owner>();
    Receiver killer (log, "killer");
    Receiver after (log, "after");
    // Resetting the owner destroys the signal in the middle of its own emission. The walk has to
    // notice this when the slot returns, and must not go on to the second receiver although that
    // one is still alive.
    killer.action = [&] { owner.reset(); };
    owner->changed.connect (&killer, &Receiver::onVoid);
    owner->changed.connect (&after, &Receiver::onVoid);
    owner->changed.emit();
    EXPECT_EQ (owner, nullptr);
    EXPECT_EQ (log, (Log { "killer" })) << "the destroyed signal calls nothing more";
}

TEST (TKVSignals, LastSlotMayDestroyTheEmittingOwner)
{
    Log log;
    auto owner = std::make_unique<Owner>();
    Receiver first (log, "first");
    Receiver killer (log, "killer");
    killer.action = [&] { owner.reset(); };
    owner->changed.connect (&first, &Receiver::onVoid);
    owner->changed.connect (&killer, &Receiver::onVoid);
    // Here the signal goes away in the final slot, so nothing is left to call, but emit still has
    // to return without relying on the destroyed signal.
    owner->changed.emit();
    EXPECT_EQ (log, (Log { "first", "killer" }));
}

TEST (TKVSignals, HandlerMayDestroyTheEmittingOwner)
{
    Log log;
    // Declared empty first, so that the handler can capture the variable by reference and reset it
    // later.
    std::unique_ptr<Signal<void()>> signal;
    signal = std::make_unique<Signal<void()>> ([&] { signal.reset(); });
    Receiver r (log, "r");
    signal->connect (&r, &Receiver::onVoid);
    signal->emit();
    EXPECT_EQ (signal, nullptr);
    // The handler runs before the slots, so destroying the signal there means that r is not called
    // at all.
    EXPECT_TRUE (log.empty());
}

TEST (TKVSignals, NestedEmission)
{
    Log log;
    Receiver a (log, "a"), b (log, "b");
    Signal<void()> signal;
    int depth = 0;
    // Emits again until depth reaches 3. Each inner emission starts at a and finishes its whole
    // walk before the outer one continues, so the three a entries come first and the three b
    // entries follow as the calls unwind.
    a.action = [&] {
        if (++depth < 3)
            signal.emit();
    };
    signal.connect (&a, &Receiver::onVoid);
    signal.connect (&b, &Receiver::onVoid);
    signal.emit();
    EXPECT_EQ (log, (Log { "a", "a", "a", "b", "b", "b" }));
}

TEST (TKVSignals, DestroyedReceiverIsNotCalledAndItsConnectionIsPruned)
{
    Log log;
    Signal<void()> signal;
    auto gone = std::make_unique<Receiver> (log, "gone");
    Receiver stays (log, "stays");
    signal.connect (gone.get(), &Receiver::onVoid);
    signal.connect (&stays, &Receiver::onVoid);
    // Destroying the receiver stops the calls at once, but its link still counts until a later
    // connect removes it.
    gone.reset();
    signal.emit();
    EXPECT_EQ (log, (Log { "stays" }));
    EXPECT_EQ (signal.getConnectionCount(), 2u) << "kept until the next connect";

    // Reopening an editor many times does not grow the lists.
    for (int i = 0; i < 50; ++i)
    {
        Receiver temporary (log, "temporary");
        // Each connect removes the links of dead receivers before adding its own, so the count
        // stays at 2: stays and the current temporary. After the loop the last temporary is dead
        // but still counted.
        signal.connect (&temporary, &Receiver::onVoid);
    }
    EXPECT_EQ (signal.getConnectionCount(), 2u) << "the live one and the last closed one";
    log.clear();
    signal.emit();
    EXPECT_EQ (log, (Log { "stays" }));
}

TEST (TKVSignals, SignalDestroyedBeforeItsReceiver)
{
    Log log;
    Receiver r (log, "r");
    {
        // Both signals end with this block while r lives on, which leaves r with records of
        // connections that no longer exist.
        Signal<void()> signal;
        signal.connect (&r, &Receiver::onVoid);
        Signal<void (int)> other;
        other.connect (&r, &Receiver::onInt);
    }
    // The receiver's later destruction finds only expired records.
    Signal<void()> fresh;
    fresh.connect (&r, &Receiver::onVoid);
    // Just the new connection counts: the records of the two destroyed signals are gone.
    EXPECT_EQ (r.getTrackedCount(), 1u);
    fresh.emit();
    EXPECT_EQ (log, (Log { "r" }));
}

TEST (TKVSignals, ReceiverDestroyedAfterItsSignal)
{
    Log log;
    auto r = std::make_unique<Receiver> (log, "r");
    auto signal = std::make_unique<Signal<void()>>();
    signal->connect (r.get(), &Receiver::onVoid);
    // The signal goes first, so the receiver's destructor must cope with a connection whose other
    // end no longer exists.
    signal.reset();
    r.reset();
    EXPECT_TRUE (log.empty());
}

TEST (TKVSignals, ExceptionStopsTheEmissionAndReachesTheCaller)
{
    Log log;
    Receiver a (log, "a"), thrower (log, "thrower"), c (log, "c");
    thrower.action = [] { throw std::runtime_error ("boom"); };
    Signal<void()> signal;
    signal.connect (&a, &Receiver::onVoid);
    signal.connect (&thrower, &Receiver::onVoid);
    signal.connect (&c, &Receiver::onVoid);
    EXPECT_THROW (signal.emit(), std::runtime_error);
    // The thrower logs before it throws, so it appears here, while c was not reached.
    EXPECT_EQ (log, (Log { "a", "thrower" }));

    // The ring is intact afterwards.
    thrower.action = nullptr;
    log.clear();
    signal.emit();
    EXPECT_EQ (log, (Log { "a", "thrower", "c" }));
}

TEST (TKVSignals, ReceiverThatOwnsSignalsAndReceives)
{
    // An object both emitting and receiving: its signals go first, then its Trackable base.
    struct Both : TKVSignals::Trackable
    {
        Signal<void()> out;
        void onIn() { ++calls; }
        int calls = 0;
    };
    Log log;
    Receiver listener (log, "listener");
    Signal<void()> in;
    auto both = std::make_unique<Both>();
    in.connect (both.get(), &Both::onIn);
    both->out.connect (&listener, &Receiver::onVoid);
    // The object also listens to its own signal, so its destruction takes down both ends of this
    // connection.
    both->out.connect (both.get(), &Both::onIn);
    in.emit();
    both->out.emit();
    // One call came from in and one from the object's own out.
    EXPECT_EQ (both->calls, 2);
    both.reset();
    // The receiver is gone, so this emission has nobody to call and the log keeps its single
    // entry.
    in.emit();
    EXPECT_EQ (log, (Log { "listener" }));
}
