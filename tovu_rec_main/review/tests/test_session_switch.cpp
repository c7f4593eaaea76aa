#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "review/session_switch.hpp"
#include "test_support/test_env.hpp"

namespace fs = std::filesystem;

namespace {

using namespace tovu::rec::review;
using tovu::test::read_file;
using tovu::test::TempDir;
using tovu::test::write_file;
using tovu::test::write_script;

TEST(SessionSwitch, AskOnlyWhenNothingWasRecordedAndNothingRuns) {
    TempDir dir;
    const fs::path raw = dir.path() / "session.raw";
    EXPECT_EQ(decide_switch(raw, false), SwitchDecision::AskFirst);  // missing
    EXPECT_EQ(decide_switch(raw, true), SwitchDecision::OpenNow);
    write_file(raw, "");
    EXPECT_EQ(decide_switch(raw, false), SwitchDecision::AskFirst);  // empty
    write_file(raw, "abcd");
    EXPECT_EQ(decide_switch(raw, false), SwitchDecision::OpenNow);
    write_file(dir.path() / "file", "x");  // not examinable for another reason
    EXPECT_EQ(decide_switch(dir.path() / "file" / "session.raw", false), SwitchDecision::OpenNow);
}

TEST(SessionSwitch, NewInstanceGetsExactlyThePathBytes) {
    TempDir dir;
    const fs::path stub = dir.path() / "stub";
    const fs::path out = dir.path() / "args";
    write_script(stub, "for a in \"$@\"; do printf '%s|' \"$a\"; done > '" + out.string() + "'");
    const fs::path odd = dir.path() / std::string("Sitz ung\xff");
    auto started = spawn_instance(stub, odd);
    ASSERT_TRUE(started) << started.error();
    int status = 0;
    ASSERT_EQ(::waitpid(started->pid, &status, 0), started->pid);
    EXPECT_EQ(read_file(out), odd.string() + "|");
    // The instance ended without announcing a window: the pipe ends empty.
    char byte = 0;
    EXPECT_EQ(::read(started->ready_fd, &byte, 1), 0);
    ::close(started->ready_fd);
    EXPECT_FALSE(spawn_instance(dir.path() / "missing", odd));
    auto self = own_executable();
    ASSERT_TRUE(self);
    EXPECT_TRUE(fs::is_regular_file(*self));
}

}  // namespace
