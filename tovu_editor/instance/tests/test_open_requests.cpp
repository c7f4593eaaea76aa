// The open-request mailbox within one process: what a hand-over writes,
// what the reader takes, and what it drops.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "instance/memory.hpp"
#include "instance/open_requests.hpp"
#include "test_support/test_env.hpp"

namespace tovu::editor {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempHome;
using test::write_file;
using Paths = std::vector<std::string>;

TEST(OpenRequests, HandOverAppendsAbsolutePathsAndTheReaderTakesThemOnce) {
    TempHome home;
    ASSERT_TRUE(hand_over_to_running_instance(4242, Paths{"a.wav", "/abs/b.flac"}, "/work/here"));
    ASSERT_TRUE(hand_over_to_running_instance(4242, Paths{"../c.wav"}, "/other"));
    EXPECT_EQ(read_file(mailbox_path()), R"(["/work/here/a.wav","/abs/b.flac","/other/../c.wav"])");
    EXPECT_EQ(take_open_requests(), (Paths{"/work/here/a.wav", "/abs/b.flac", "/other/../c.wav"}));
    EXPECT_FALSE(fs::exists(mailbox_path()));
    EXPECT_TRUE(take_open_requests().empty());
    // Nothing but the mailbox lock is left in the work folder.
    const Paths names = test::entry_names(home.work_dir());
    EXPECT_EQ(names, Paths{"tovu_editor_open.json.lock"});
}

// The mailbox and its lock are the user's alone. Another user who opened
// the lock while an earlier version left it readable for everybody and
// holds it keeps no start waiting for good: the start replaces the lock
// file and becomes the editor.
TEST(OpenRequests, AMailboxLockHeldByAnotherUserHoldsNoStartForGood) {
    TempHome home;
    ASSERT_TRUE(hand_over_to_running_instance(4242, Paths{"/a.wav"}, "/"));
    auto mode = [](const fs::path& p) { return static_cast<unsigned>(fs::status(p).permissions() & fs::perms::all); };
    EXPECT_EQ(mode(mailbox_path()), 0600u);
    const fs::path lock = home.work_dir() / "tovu_editor_open.json.lock";
    EXPECT_EQ(mode(lock), 0600u);
    fs::permissions(lock, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    test::open_folders_to_others(home.path().parent_path(), home.work_dir());
    test::ForeignLockHolder stranger(lock);
    if (!stranger.ok()) GTEST_SKIP() << stranger.why_not();
    const InstanceClaim claim = claim_instance_or_hand_over({}, home.path());
    EXPECT_EQ(claim.kind, InstanceClaim::Kind::First);
    EXPECT_EQ(mode(lock), 0600u);
    test::ForeignLockHolder late(lock);
    EXPECT_EQ(late.open_errno(), EACCES) << late.why_not();
}

TEST(OpenRequests, HandOverWithoutPathsStillWritesTheList) {
    TempHome home;
    ASSERT_TRUE(hand_over_to_running_instance(1, {}, "/"));
    EXPECT_EQ(read_file(mailbox_path()), "[]");
    EXPECT_TRUE(take_open_requests().empty());
    EXPECT_FALSE(fs::exists(mailbox_path()));
}

// Every path arrives byte for byte, also one that is no valid UTF-8 text
// among others that are.
TEST(OpenRequests, SpecialCharactersRoundTrip) {
    TempHome home;
    const Paths odd{"/a/\"quoted\".wav",  "/a/back\\slash.wav", std::string("/a/ctl\x01\t\n.wav"),
                    "/a/ümlaut −.wav",    "/a/latin1 \xe4.wav", "/a/cut \xc3",
                    "/a/\xff\xfe\x80.wav"};
    ASSERT_TRUE(hand_over_to_running_instance(1, Paths(odd.begin(), odd.begin() + 5), "/"));
    ASSERT_TRUE(hand_over_to_running_instance(1, Paths(odd.begin() + 5, odd.end()), "/"));
    EXPECT_EQ(take_open_requests(), odd);
}

// Broken mailboxes are dropped by the reader and replaced by a writer.
TEST(OpenRequests, BrokenMailboxesAreDropped) {
    const char* broken[] = {R"(["/a.wav"] trailing)",
                            R"({"paths":["/a.wav"]})",
                            R"([1,2])",
                            R"([{"hex":"2"}])",
                            R"([{"hex":"zz"}])",
                            "",
                            "[\"/a.wav\""};
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        TempHome home;
        write_file(mailbox_path(), text);
        EXPECT_TRUE(take_open_requests().empty());
        EXPECT_FALSE(fs::exists(mailbox_path()));

        write_file(mailbox_path(), text);
        ASSERT_TRUE(hand_over_to_running_instance(1, Paths{"/b.wav"}, "/"));
        EXPECT_EQ(take_open_requests(), Paths{"/b.wav"});
    }
}

TEST(OpenRequests, WhiteSpaceAroundTheListIsFine) {
    TempHome home;
    write_file(mailbox_path(), " \n[\"/a.wav\" , \"/b.wav\"]\n ");
    EXPECT_EQ(take_open_requests(), (Paths{"/a.wav", "/b.wav"}));
}

TEST(OpenRequests, PathsAreMadeAbsoluteAgainstTheStartsFolder) {
    EXPECT_EQ(absolute_against("x.wav", "/home/u"), "/home/u/x.wav");
    EXPECT_EQ(absolute_against("/x.wav", "/home/u"), "/x.wav");
    EXPECT_EQ(absolute_against("", "/home/u"), "");
}

TEST(MemAvailable, ReadsTheLineInBytes) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> bytes;
    };
    const Case cases[] = {
        {"MemTotal:       16000000 kB\nMemAvailable:    8000000 kB\n", 8192000000ULL},
        {"MemAvailable:    8000000 kB\r\n", 8192000000ULL},
        {"MemAvailable: +12 kB", 12288},
        {"MemTotal: 1 kB\n", std::nullopt},
        {"MemAvailable:", std::nullopt},
        {"MemAvailable: 12x kB", std::nullopt},
        {"MemAvailable: 99999999999999999999 kB", std::nullopt},
        {"MemAvailable: 18446744073709551615 kB", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_mem_available(c.text), c.bytes);
    }
    EXPECT_TRUE(mem_available_bytes().has_value());
}

}  // namespace
}  // namespace tovu::editor
