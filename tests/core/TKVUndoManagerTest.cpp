/*
 * Records actions in an undo manager, steps back and forth through them and compares the order of
 * calls, the history size, the position and the state signals. Actions write to a shared log
 * instead of changing anything, so a whole run can be checked as a list of strings. Actions are
 * grouped into steps: one undo or redo runs a whole step, and mStartNewSet decides whether the
 * next action opens a new one.
 */
#include "core/TKVUndoManager.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

using juce::TKVUndoManager;

namespace
{
using Log = std::vector<std::string>;

// An action that writes what it does into a log and may refuse.
class LoggedAction : public juce::TKVUndoableAction
{
public:
    // The log is held by reference and must be alive whenever the action runs. Without a manager
    // the busy check is left out.
    LoggedAction (Log& log, std::string name, TKVUndoManager* manager = nullptr, bool fails = false)
        : mLog (log),
          mName (std::move (name)),
          mManager (manager),
          mFails (fails)
    {
    }
    bool redo() override { return run ("redo "); }
    bool undo() override { return run ("undo "); }

private:
    bool run (const std::string& what)
    {
        // An extra entry makes the comparison of the whole log fail, so tests need no separate
        // check for the busy state.
        if (mManager != nullptr && ! mManager->isBusy())
            mLog.push_back ("not busy");
        // Logged before the result is returned, so a refusing action shows up as well.
        mLog.push_back (what + mName);
        return ! mFails;
    }

    Log& mLog;
    std::string mName;
    TKVUndoManager* mManager;
    bool mFails;
};

struct StateLog : TKVSignals::Trackable
{
    void onState (bool canUndo, bool canRedo) { states.push_back ({ canUndo, canRedo }); }
    // One pair per signal in order of arrival, canUndo first.
    std::vector<std::pair<bool, bool>> states;
};

class UndoManagerTest : public ::testing::Test
{
protected:
    UndoManagerTest() { manager.mUndoRedoStateChanged.connect (&states, &StateLog::onState); }

    // A new step with one action.
    void step (const std::string& name)
    {
        // Needed before each new step because adding an action uses the flag up: after "+a" in the
        // table below, "&b" joins a's step.
        manager.mStartNewSet = true;
        manager.addAction (std::make_unique<LoggedAction> (log, name, &manager));
    }
    void join (const std::string& name) { manager.addAction (std::make_unique<LoggedAction> (log, name, &manager)); }

    Log log;
    StateLog states;
    // Declared last and so destroyed first, while the log and the connected receiver still exist.
    TKVUndoManager manager;
};
} // namespace

TEST_F (UndoManagerTest, StateAfterConstructionAndFirstAction)
{
    manager.sendUndoRedoState();
    // The very first action opens a step although the flag was not set here.
    join ("a");
    EXPECT_EQ (states.states, (std::vector<std::pair<bool, bool>> { { false, false }, { true, false } }));
    EXPECT_EQ (manager.getHistorySize(), 1u);
    EXPECT_EQ (manager.getPosition(), 1u);
}

TEST_F (UndoManagerTest, StepsAsATable)
{
    // Operation: "+x" new step, "&x" joins the last step, "u" undo, "r" redo.
    struct Case
    {
        std::vector<std::string> ops;
        Log expectedLog;
        size_t history;
        uint32_t position;
    };
    // Undo runs a step's actions last to first, redo first to last. Adding an action does not run
    // it, so no log starts with a redo. In the fourth case two undos take the position from 3 to
    // 1; adding d then drops b and c, which leaves a and d: history 2, position 2.
    const Case cases[] = {
        { { "+a", "&b", "&c", "u" }, { "undo c", "undo b", "undo a" }, 1, 0 },
        { { "+a", "&b", "u", "r" }, { "undo b", "undo a", "redo a", "redo b" }, 1, 1 },
        { { "+a", "+b", "u", "+c", "r" }, { "undo b" }, 2, 2 }, // the undone step is gone
        { { "+a", "+b", "+c", "u", "u", "&d" }, { "undo c", "undo b" }, 2, 2 }, // after undo a new step opens
        { { "u", "r" }, {}, 0, 0 },
        { { "+a", "u", "u", "r", "r" }, { "undo a", "redo a" }, 1, 1 },
    };
    for (const auto& c : cases)
    {
        TKVUndoManager m;
        Log l;
        for (const auto& op : c.ops)
        {
            if (op[0] == '+')
            {
                m.mStartNewSet = true;
                m.addAction (std::make_unique<LoggedAction> (l, op.substr (1)));
            }
            else if (op[0] == '&')
                m.addAction (std::make_unique<LoggedAction> (l, op.substr (1)));
            else if (op == "u")
                m.undo();
            else
                m.redo();
        }
        // The operations joined together name the failing case.
        std::string name;
        for (const auto& op : c.ops)
            name += op + " ";
        EXPECT_EQ (l, c.expectedLog) << name;
        EXPECT_EQ (m.getHistorySize(), c.history) << name;
        EXPECT_EQ (m.getPosition(), c.position) << name;
    }
}

TEST_F (UndoManagerTest, ActionsRunWhileBusy)
{
    step ("a");
    manager.undo();
    manager.redo();
    // An exact match also shows that isBusy() was true inside both calls, as "not busy" would have
    // been logged otherwise.
    EXPECT_EQ (log, (Log { "undo a", "redo a" }));
    EXPECT_FALSE (manager.isBusy());
}

TEST_F (UndoManagerTest, NothingToDoSendsNoState)
{
    // Drops anything sent so far, so that only signals from the two refused calls could fill the
    // list.
    states.states.clear();
    EXPECT_FALSE (manager.undo());
    EXPECT_FALSE (manager.redo());
    EXPECT_TRUE (states.states.empty());
    step ("a");
    states.states.clear();
    EXPECT_FALSE (manager.redo());
    EXPECT_TRUE (states.states.empty());
}

TEST_F (UndoManagerTest, AFailingActionStopsTheStepAndKeepsThePosition)
{
    join ("a");
    manager.addAction (std::make_unique<LoggedAction> (log, "bad", nullptr, true));
    join ("c");
    states.states.clear();
    EXPECT_FALSE (manager.undo());
    // The step is undone from its end: c runs, "bad" refuses, and a is not reached. c is not
    // redone. The position stays at 1, so the one signal still reports that undo is possible.
    EXPECT_EQ (log, (Log { "undo c", "undo bad" }));
    EXPECT_EQ (manager.getPosition(), 1u);
    EXPECT_EQ (states.states, (std::vector<std::pair<bool, bool>> { { true, false } }));
    // The next action will not join the step that failed.
    EXPECT_TRUE (manager.mStartNewSet);
}

TEST_F (UndoManagerTest, ClearEmptiesAndReports)
{
    step ("a");
    step ("b");
    // Cleared by hand so that the true value below can only come from clear().
    manager.mStartNewSet = false;
    manager.clear();
    EXPECT_EQ (manager.getHistorySize(), 0u);
    EXPECT_EQ (manager.getPosition(), 0u);
    EXPECT_TRUE (manager.mStartNewSet);
    EXPECT_EQ (states.states.back(), std::make_pair (false, false));
}

TEST_F (UndoManagerTest, TheHistoryIsCapped)
{
    int64_t now = 0;
    manager.setClock ([&now] { return now; });
    const size_t total = TKVUndoManager::maxHistorySize + 5;
    for (size_t i = 0; i < total; ++i)
    {
        now = static_cast<int64_t> (i);
        step ("s" + std::to_string (i));
    }
    EXPECT_EQ (manager.getHistorySize(), TKVUndoManager::maxHistorySize);
    EXPECT_EQ (manager.getPosition(), TKVUndoManager::maxHistorySize);
    // The stamps are the loop indices. Five steps too many push out those stamped 0 to 4, so the
    // oldest one left is s5.
    EXPECT_EQ (manager.getHistory().front()->mCreationTime, 5);
    EXPECT_EQ (manager.getCurrentSetCreationTime(), static_cast<int64_t> (total - 1));
    log.clear();
    // Undo returns false at position 0, which ends the loop after one call for each step kept.
    while (manager.undo())
    {
    }
    EXPECT_EQ (log.size(), TKVUndoManager::maxHistorySize);
    EXPECT_EQ (log.back(), "undo s5");
}

TEST_F (UndoManagerTest, SetsAreStampedByTheClock)
{
    manager.setClock ([] { return int64_t { 1234 }; });
    EXPECT_EQ (manager.getCurrentSetCreationTime(), 0);
    step ("a");
    EXPECT_EQ (manager.getCurrentSetCreationTime(), 1234);
    // The step is still in the history, but at position 0 there is no current set and the time
    // reads 0 again.
    manager.undo();
    EXPECT_EQ (manager.getCurrentSetCreationTime(), 0);

    TKVUndoManager wall;
    const auto before = juce::Time::currentTimeMillis();
    // A manager without setClock uses the wall clock in milliseconds. Both readings may fall in
    // the same millisecond, hence not strictly greater.
    EXPECT_GE (wall.getCurrentTime(), before);
}
