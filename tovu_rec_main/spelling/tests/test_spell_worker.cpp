/*
 * Runs the real worker loop on a thread of its own, with the real dictionary behind a counting
 * wrapper. A test sends requests or picks into the channel, and the callbacks store what comes
 * back in Results, whose condition variable wakes the waiting test. Expected suggestions are asked
 * from the dictionary itself, so the tests depend on no particular list. TearDown closes the
 * channel before it joins the thread.
 */
#include "spelling/spell_worker.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace tovu::rec::spelling {
namespace {

using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// The real dictionary, with its calls counted.
struct CountingChecker {
    std::atomic<int> checks{0};
    std::mutex mutex;
    std::vector<std::string> checked;
    // The returned functions keep a pointer to this object, so it must outlive the worker that
    // calls them.
    SpellFunctions functions() {
        const SpellFunctions real = dictionary_functions();
        return {[this, real](std::string_view text) {
                    ++checks;
                    {
                        std::lock_guard lock(mutex);
                        checked.emplace_back(text);
                    }
                    return real.find_errors(text);
                },
                [this, real](std::string_view word) {
                    // Called on the worker thread, so a test that blocks in this hook holds the
                    // worker between the flagged words and their suggestions.
                    if (before_suggestions) before_suggestions();
                    return real.suggestions(word);
                }};
    }
    // Runs before each word's suggestions are worked out.
    std::function<void()> before_suggestions;
};

// What the dictionary suggests for `word`.
Strings suggested(std::string_view word) {
    return dictionary_functions().suggestions(word);
}

// Collects the worker's results on the test's side.
struct Results {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<SpellResult> results;
    std::vector<PickedWordSuggestions> picks;
    template <class Pred>
    void wait(Pred pred) {
        std::unique_lock lock(mutex);
        // The predicate runs with the mutex held, so it may read both vectors. There is no time
        // limit: a result that never comes leaves the test hanging.
        cv.wait(lock, pred);
    }
};

class SpellWorker : public ::testing::Test {
protected:
    // The quiet time in these tests is long, so a slow machine cannot break
    // a burst of sends apart; the tests wait for results, never for time.
    void start(std::chrono::milliseconds quiet = 1500ms) {
        worker = std::jthread([this, quiet](std::stop_token stop) {
            run_spell_worker(
                channel, stop, checker.functions(),
                [this](SpellResult r) {
                    std::lock_guard lock(results.mutex);
                    results.results.push_back(std::move(r));
                    results.cv.notify_all();
                },
                [this](PickedWordSuggestions p) {
                    std::lock_guard lock(results.mutex);
                    results.picks.push_back(std::move(p));
                    results.cv.notify_all();
                },
                quiet);
        });
    }
    void TearDown() override {
        // Closing wakes the worker even in the middle of a ten-minute quiet time; a join without
        // it would wait for a thread that has no reason to end.
        channel.close();
        // One test joins the thread itself, and a second join would throw.
        if (worker.joinable()) worker.join();
    }
    CountingChecker checker;
    SpellChannel channel;
    Results results;
    std::jthread worker;
};

TEST_F(SpellWorker, FiveKeysGiveOneCheckOfTheWholeText) {
    start();
    for (const char* text : {"Go", "Got", "Gotes", "Gotesdien", "Gotesdienst"})
        channel.send({SpellKind::Album, 0, text});
    // One request with a flagged word gives two results, so waiting for two means that the worker
    // is done with it.
    results.wait([&] { return results.results.size() == 2; });
    EXPECT_EQ(checker.checks.load(), 1);
    EXPECT_EQ(results.results.front(), (SpellResult{SpellKind::Album, 0, {"Gotesdienst"}, {}, std::nullopt, true}));
    // The last member, suggestions_follow, is left at false, which marks the final result.
    SpellResult expected{SpellKind::Album, 0, {"Gotesdienst"}, suggested("Gotesdienst"), "Gotesdienst"};
    EXPECT_FALSE(expected.suggestions.empty());
    EXPECT_EQ(results.results.back(), expected);
}

// The flagged words are shown while the slower suggestions are still being
// worked out.
TEST_F(SpellWorker, FlaggedWordsGoOutBeforeTheirSuggestions) {
    std::promise<void> flagged_seen;
    std::shared_future<void> gate = flagged_seen.get_future().share();
    // Set before the worker starts, as the hook is read there without a lock. The limit of 60
    // seconds lets the worker go on if the test never opens the gate.
    checker.before_suggestions = [gate] { gate.wait_for(60s); };
    start(50ms);
    channel.send({SpellKind::Part, 2, "gut Fehlr"});
    results.wait([&] { return !results.results.empty(); });
    {
        // The worker is still alive and may add a result, which could move the vector's contents.
        std::lock_guard lock(results.mutex);
        EXPECT_EQ(results.results.front(), (SpellResult{SpellKind::Part, 2, {"Fehlr"}, {}, std::nullopt, true}));
    }
    // Opens the gate. Had the worker held back the flagged words until the suggestions were ready,
    // the wait above would have lasted until the gate timed out.
    flagged_seen.set_value();
    results.wait([&] { return results.results.size() == 2; });
    EXPECT_EQ(results.results.back(), (SpellResult{SpellKind::Part, 2, {"Fehlr"}, suggested("Fehlr"), "Fehlr"}));
}

TEST_F(SpellWorker, AnOvertakenAlbumRequestIsNeverChecked) {
    start();
    channel.send({SpellKind::Album, 0, "Albm"});
    channel.send({SpellKind::TitleText, 0, "Tietel gut"});
    results.wait([&] { return !results.results.empty(); });
    // The title text took the album text's place in the single slot, although it is of another
    // kind.
    EXPECT_EQ(checker.checked, Strings{"Tietel gut"});
    // A title text gets its flagged words but no suggestions.
    SpellResult expected{SpellKind::TitleText, 0, {"Tietel"}, {}, "Tietel"};
    EXPECT_EQ(results.results.front(), expected);
}

TEST_F(SpellWorker, CleanTextsAndPartRows) {
    start(50ms);
    channel.send({SpellKind::Part, 4, "alles gut"});
    results.wait([&] { return results.results.size() == 1; });
    EXPECT_EQ(results.results[0], (SpellResult{SpellKind::Part, 4, {}, {}, std::nullopt}));
    channel.send({SpellKind::Part, -3, "Fehlr"});
    // One result for the clean text and two for the flagged one. The row is only carried through,
    // so even -3 comes back unchanged.
    results.wait([&] { return results.results.size() == 3; });
    EXPECT_EQ(results.results[2], (SpellResult{SpellKind::Part, -3, {"Fehlr"}, suggested("Fehlr"), "Fehlr"}));
}

TEST_F(SpellWorker, PickedWordsAreAnsweredWithoutTheQuietTime) {
    start(10min);  // a waiting request would never be checked in this test
    channel.send({SpellKind::Album, 0, "Wartet"});
    // The pick breaks into the quiet time of the request before it, which then stays in the
    // channel unchecked.
    channel.send_pick(1000, "Fehlr");
    results.wait([&] { return !results.picks.empty(); });
    EXPECT_EQ(results.picks.front(), (PickedWordSuggestions{1000, "Fehlr", suggested("Fehlr")}));
    EXPECT_EQ(checker.checks.load(), 0);
}

TEST_F(SpellWorker, ClosingEndsTheWorkerWithoutChecking) {
    start(10min);
    channel.send({SpellKind::Album, 0, "Fehlr"});
    channel.close();
    // Returns soon although ten minutes of quiet were asked for, because closing ends the wait;
    // the request still in the slot is discarded.
    worker.join();
    EXPECT_EQ(checker.checks.load(), 0);
    channel.send({SpellKind::Album, 0, "Fehlr"});  // dropped silently
}

}  // namespace
}  // namespace tovu::rec::spelling
