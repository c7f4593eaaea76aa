/*
 * Tests the checker against the built-in dictionary, partly in this process and partly in children
 * of this same binary. A child is needed where the surroundings must differ from the start: a
 * file-size limit, a hidden system folder, a tracer, or a dictionary not yet built. The parent
 * sets an environment variable and runs itself with a gtest filter; the child tests skip
 * themselves when that variable is missing, so a plain run of the whole suite passes over them.
 */
#include "spelling/embedded_dictionary.hpp"
#include "spelling/spell_checker.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "test_support/test_env.hpp"

namespace tovu::rec::spelling {
namespace {

using Strings = std::vector<std::string>;

bool contains(const Strings& list, const std::string& word) {
    return std::ranges::find(list, word) != list.end();
}

// Runs in a child of its own (see the tests below): the dictionary files of
// the system are hidden or traced there.
constexpr const char* kChildEnv = "TOVU_SPELL_CHILD";

TEST(SpellCheckerChild, ChecksAndSuggests) {
    if (std::getenv(kChildEnv) == nullptr) GTEST_SKIP() << "runs as a child of the tests below";
    // The child has to prove that the dictionary really works, so it needs one word flagged, two
    // accepted and a fitting suggestion.
    EXPECT_EQ(find_spelling_errors("Gotesdienst am Sonntag"), Strings{"Gotesdienst"});
    EXPECT_TRUE(contains(spelling_suggestions("Gotesdienst"), "Gottesdienst"));
}

std::string self_exe() {
    // The link leads to the running binary wherever it was started from, so the children run the
    // same build.
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

// Runs in a child under a file-size limit below the dictionary's size (see
// below): the in-memory dictionary file cannot be written.
constexpr const char* kLimitedChildEnv = "TOVU_SPELL_LIMITED_CHILD";

TEST(SpellCheckerLimitedChild, EveryWordPassesAndNothingIsSuggested) {
    if (std::getenv(kLimitedChildEnv) == nullptr) GTEST_SKIP() << "runs as a child of the test below";
    // In place before the first call that needs the dictionary, since the failure is logged during
    // that attempt to build it.
    test::LogCapture log;
    EXPECT_FALSE(spell_checking_available());
    EXPECT_EQ(find_spelling_errors("Gotesdienst am Sonntag"), Strings{});
    EXPECT_EQ(spelling_suggestions("Gotesdienst"), Strings{});
    // A failed attempt is not counted as a build.
    EXPECT_EQ(spell_dictionary_builds(), 0u);
    EXPECT_TRUE(log.contains(log::Level::Error, "tovu_rec_main::spellcheck", "Wörterbuch konnte nicht geladen werden"));
}

// When the dictionary cannot be loaded, spell checking is off; the process
// goes on.
TEST(SpellChecker, ADictionaryThatCannotBeLoadedTurnsSpellCheckingOff) {
    test::EnvOverride child(kLimitedChildEnv, "1");
    // Going over the limit raises SIGXFSZ, which would kill the child. The shell ignores the
    // signal, and that setting survives exec, so the write fails with an error that the program
    // can handle. The path after the script becomes "$0".
    const auto run = test::run_tool(
        {"sh", "-c", "trap '' XFSZ; ulimit -f 256 && exec \"$0\" --gtest_filter=SpellCheckerLimitedChild.*",
         self_exe()});
    EXPECT_EQ(run.status, 0) << run.out;
    // A skipped test also ends with status 0, but gtest then reports 0 passed tests. This line
    // therefore proves that the child test really ran.
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

TEST(SpellChecker, EmbeddedDictionaryIsTheGermanOne) {
    EXPECT_NE(embedded_affix_text().find("SET UTF-8"), std::string_view::npos);
    EXPECT_FALSE(embedded_word_list().empty());
    // A Hunspell word list starts with a line giving its number of words, hence the digit.
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(embedded_word_list().front())));
}

TEST(SpellChecker, WorksWithTheSystemDictionariesHidden) {
    test::EnvOverride child(kChildEnv, "1");
    // Tries the namespace alone first, so that a machine which forbids it skips the test instead
    // of failing it.
    const auto probe = test::run_tool({"unshare", "-m", "--map-root-user", "true"});
    if (probe.status != 0) GTEST_SKIP() << "no mount namespace for this user here";
    // The empty tmpfs covers the system dictionaries only inside the child's own mount namespace;
    // the rest of the machine still sees them. The script checks that de_DE.dic is gone before it
    // starts the program, since otherwise the test would prove nothing.
    const auto run = test::run_tool(
        {"unshare", "-m", "--map-root-user", "sh", "-c",
         "mount -t tmpfs none /usr/share/hunspell && test ! -e /usr/share/hunspell/de_DE.dic && exec \"$0\" "
         "--gtest_filter=SpellCheckerChild.*",
         self_exe()});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

TEST(SpellChecker, OpensAndCreatesNoDictionaryFile) {
    test::TempDir dir;
    const auto trace = dir.path() / "trace.txt";
    test::EnvOverride child(kChildEnv, "1");
    // The leak checker of a sanitizer build cannot run under a tracer and
    // would fail the traced child at its exit.
    const char* leak_options = std::getenv("LSAN_OPTIONS");
    // Added at the end, so that options already set are kept and this one takes effect after them.
    test::EnvOverride no_leak_check("LSAN_OPTIONS",
                                    std::string(leak_options != nullptr ? leak_options : "") + ":detect_leaks=0");
    // The -f option follows the threads too, and the list of calls covers creating and renaming
    // files as well as opening them.
    const auto run = test::run_tool({"strace", "-f", "-qq", "-e",
                                     "trace=open,openat,openat2,creat,mknodat,rename,renameat,renameat2", "-o",
                                     trace.string(), self_exe(), "--gtest_filter=SpellCheckerChild.*"});
    // Without a trace file strace never got going, which says nothing about the checker. A failure
    // with a trace present still counts.
    if (run.status != 0 && !std::filesystem::exists(trace)) GTEST_SKIP() << "strace cannot trace here";
    EXPECT_EQ(run.status, 0) << run.out;
    std::ifstream in(trace);
    std::string line;
    std::size_t memory_opens = 0;
    while (std::getline(in, line)) {
        // The in-memory files have no path of their own and are opened through their descriptor's
        // entry in /proc.
        if (line.find("\"/proc/self/fd/") != std::string::npos) ++memory_opens;
        for (const char* needle : {"/usr/share/hunspell", "/usr/share/myspell", "de_DE", ".dic\"", ".aff\""})
            EXPECT_EQ(line.find(needle), std::string::npos) << line;
    }
    EXPECT_GT(memory_opens, 0u);  // the checker read the in-memory files
}

TEST(SpellChecker, FlaggedWordsTable) {
    struct Case {
        const char* text;
        Strings flagged;
    };
    // The "ä" takes two bytes in UTF-8 but counts as one character, so it passes. Repeats are
    // dropped by exact spelling: of "Gotesdienst", "Gotesdienst" and "gotesdienst" the first and
    // the last remain.
    const std::vector<Case> cases = {
        {"", {}},
        {"Mo Di Mi Do Fr Sa So", {}},
        {"mo di mi do fr sa so MO DI MI DO FR SA SO", {}},
        {"x y z ä", {}},
        {"Gottesdienst am 3.Sonntag", {}},
        {"Haus-Tür", {}},
        {"Gotesdienst und Gotesdienst und gotesdienst", {"Gotesdienst", "gotesdienst"}},
        {"Predigtt über Hofnung", {"Predigtt", "Hofnung"}},
    };
    for (const auto& c : cases) EXPECT_EQ(find_spelling_errors(c.text), c.flagged) << c.text;

    // A two-letter word other than a weekday goes to the dictionary.
    EXPECT_EQ(find_spelling_errors("qx"), Strings{"qx"});
    // Ten unknown words go in and the first eight come back, so Iqq and Jqq are cut off.
    const auto ten = find_spelling_errors("Aqq Bqq Cqq Dqq Eqq Fqq Gqq Hqq Iqq Jqq");
    EXPECT_EQ(ten, (Strings{"Aqq", "Bqq", "Cqq", "Dqq", "Eqq", "Fqq", "Gqq", "Hqq"}));
}

TEST(SpellChecker, SuggestionsAreFewAndHoldTheRightWord) {
    struct Case {
        const char* word;
        const char* right;
    };
    for (auto [word, right] :
         {Case{"Gotesdienst", "Gottesdienst"}, Case{"Hofnung", "Hoffnung"}, Case{"Predigtt", "Predigt"}}) {
        const auto s = spelling_suggestions(word);
        EXPECT_LE(s.size(), kMaxSuggestions) << word;
        EXPECT_TRUE(contains(s, right)) << word;
    }
    // The two sides of the length limit: 361 bytes are refused outright, while 360 bytes still go
    // to the dictionary, whatever it finds.
    EXPECT_TRUE(spelling_suggestions(std::string(361, 'a')).empty());
    EXPECT_LE(spelling_suggestions(std::string(360, 'a')).size(), kMaxSuggestions);
}

TEST(SpellChecker, ConcurrentFirstUseBuildsOnceAndChecksTogether) {
    // Runs first in its own process so the build has not happened yet.
    if (std::getenv("TOVU_SPELL_CONCURRENT") == nullptr) {
        // The child inherits the variable and so takes the branch below; without it each child
        // would start another one.
        test::EnvOverride again("TOVU_SPELL_CONCURRENT", "1");
        const auto run = test::run_tool({self_exe(), "--gtest_filter=SpellChecker.ConcurrentFirstUse*"});
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
        return;
    }
    // Stops here if anything built the dictionary earlier, as the race for the first build would
    // then not be tested.
    ASSERT_EQ(spell_dictionary_builds(), 0u);
    constexpr int kThreads = 6;
    std::barrier start(kThreads);
    std::vector<Strings> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // The barrier lets all six threads go together, so that their first calls meet while
            // the dictionary is unbuilt.
            start.arrive_and_wait();
            // Threads 0 and 3 come in through the warm-up, 1 and 4 through the suggestions, 2 and
            // 5 straight through the check, so each entry point may be the one that builds.
            if (i % 3 == 0) warm_spell_dictionary();
            // The loop below overwrites this result; the call is here to have suggestions run
            // beside the checks.
            if (i % 3 == 1) results[static_cast<std::size_t>(i)] = spelling_suggestions("Hofnung");
            for (int k = 0; k < 20; ++k)
                results[static_cast<std::size_t>(i)] = find_spelling_errors("Hofnung am Sonntag");
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(spell_dictionary_builds(), 1u);
    for (const auto& r : results) EXPECT_EQ(r, Strings{"Hofnung"});
}

}  // namespace
}  // namespace tovu::rec::spelling
