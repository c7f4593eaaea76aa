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

// A checker that flags every word starting with "x" and counts its calls.
struct FakeChecker {
    std::atomic<int> checks{0};
    std::mutex mutex;
    std::vector<std::string> checked;
    SpellFunctions functions() {
        return {[this](std::string_view text) {
                    ++checks;
                    {
                        std::lock_guard lock(mutex);
                        checked.emplace_back(text);
                    }
                    Strings out;
                    std::size_t pos = 0;
                    while (pos < text.size()) {
                        std::size_t end = text.find(' ', pos);
                        if (end == std::string_view::npos) end = text.size();
                        if (text[pos] == 'x') out.emplace_back(text.substr(pos, end - pos));
                        pos = end + 1;
                    }
                    return out;
                },
                [this](std::string_view word) {
                    if (before_suggestions) before_suggestions();
                    return Strings{"y" + std::string(word.substr(1))};
                }};
    }
    // Runs before each word's suggestions are worked out.
    std::function<void()> before_suggestions;
};

// Collects the worker's results on the test's side.
struct Results {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<SpellResult> results;
    std::vector<PickedWordSuggestions> picks;
    template <class Pred>
    void wait(Pred pred) {
        std::unique_lock lock(mutex);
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
        channel.close();
        if (worker.joinable()) worker.join();
    }
    FakeChecker checker;
    SpellChannel channel;
    Results results;
    std::jthread worker;
};

TEST_F(SpellWorker, FiveKeysGiveOneCheckOfTheWholeText) {
    start();
    for (const char* text : {"x", "xa", "xal", "xalb", "xalbu"}) channel.send({SpellKind::Album, 0, text});
    results.wait([&] { return results.results.size() == 2; });
    EXPECT_EQ(checker.checks.load(), 1);
    EXPECT_EQ(results.results.front(), (SpellResult{SpellKind::Album, 0, {"xalbu"}, {}, std::nullopt, true}));
    SpellResult expected{SpellKind::Album, 0, {"xalbu"}, {"yalbu"}, "xalbu"};
    EXPECT_EQ(results.results.back(), expected);
}

// The flagged words are shown while the slower suggestions are still being
// worked out.
TEST_F(SpellWorker, FlaggedWordsGoOutBeforeTheirSuggestions) {
    std::promise<void> flagged_seen;
    std::shared_future<void> gate = flagged_seen.get_future().share();
    checker.before_suggestions = [gate] { gate.wait_for(60s); };
    start(50ms);
    channel.send({SpellKind::Part, 2, "gut xwort"});
    results.wait([&] { return !results.results.empty(); });
    {
        std::lock_guard lock(results.mutex);
        EXPECT_EQ(results.results.front(), (SpellResult{SpellKind::Part, 2, {"xwort"}, {}, std::nullopt, true}));
    }
    flagged_seen.set_value();
    results.wait([&] { return results.results.size() == 2; });
    EXPECT_EQ(results.results.back(), (SpellResult{SpellKind::Part, 2, {"xwort"}, {"ywort"}, "xwort"}));
}

TEST_F(SpellWorker, AnOvertakenAlbumRequestIsNeverChecked) {
    start();
    channel.send({SpellKind::Album, 0, "xalbum"});
    channel.send({SpellKind::TitleText, 0, "xtitel ok"});
    results.wait([&] { return !results.results.empty(); });
    EXPECT_EQ(checker.checked, Strings{"xtitel ok"});
    // A title text gets its flagged words but no suggestions.
    SpellResult expected{SpellKind::TitleText, 0, {"xtitel"}, {}, "xtitel"};
    EXPECT_EQ(results.results.front(), expected);
}

TEST_F(SpellWorker, CleanTextsAndPartRows) {
    start(50ms);
    channel.send({SpellKind::Part, 4, "alles gut"});
    results.wait([&] { return results.results.size() == 1; });
    EXPECT_EQ(results.results[0], (SpellResult{SpellKind::Part, 4, {}, {}, std::nullopt}));
    channel.send({SpellKind::Part, -3, "xa"});
    results.wait([&] { return results.results.size() == 3; });
    EXPECT_EQ(results.results[2], (SpellResult{SpellKind::Part, -3, {"xa"}, {"ya"}, "xa"}));
}

TEST_F(SpellWorker, PickedWordsAreAnsweredWithoutTheQuietTime) {
    start(10min);  // a waiting request would never be checked in this test
    channel.send({SpellKind::Album, 0, "xwaiting"});
    channel.send_pick(1000, "xwort");
    results.wait([&] { return !results.picks.empty(); });
    EXPECT_EQ(results.picks.front(), (PickedWordSuggestions{1000, "xwort", {"ywort"}}));
    EXPECT_EQ(checker.checks.load(), 0);
}

TEST_F(SpellWorker, ClosingEndsTheWorkerWithoutChecking) {
    start(10min);
    channel.send({SpellKind::Album, 0, "xa"});
    channel.close();
    worker.join();
    EXPECT_EQ(checker.checks.load(), 0);
    channel.send({SpellKind::Album, 0, "xb"});  // dropped silently
}

}  // namespace
}  // namespace tovu::rec::spelling
