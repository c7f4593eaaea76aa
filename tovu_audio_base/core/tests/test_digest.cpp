/*
 * Checks SHA-256 sums against known digests, and process exit while hashing goes on. The first
 * test feeds one Sha256 object in pieces and uses it again after hex(). The second forks a child
 * per round, keeps a detached thread hashing in it, and judges the child by its wait status.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "tovu/core/digest.hpp"

using tovu::Sha256;

namespace {

std::span<const std::byte> bytes_of(std::string_view s) {
    return std::as_bytes(std::span(s.data(), s.size()));
}

}  // namespace

TEST(Sha256, KnownDigestsPieceByPieceAndStartingAnew) {
    Sha256 sum;
    EXPECT_EQ(sum.hex(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    sum.update(bytes_of("a"));
    sum.update(bytes_of(""));
    sum.update(bytes_of("bc"));
    EXPECT_EQ(sum.hex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The hex() call before this ended the earlier sum, so "abc" counts alone here; if the old
    // input were kept, this would be the digest of "abcabc".
    sum.update(bytes_of("abc"));
    EXPECT_EQ(sum.hex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// A program that ends while another of its threads still hashes (an undo
// spill being written as the editor quits) ends cleanly.
TEST(Sha256, AProcessEndsCleanlyWhileAThreadHashes) {
#if defined(__SANITIZE_THREAD__)
    constexpr int kRounds = 10;  // a fork under the thread sanitizer takes a second
#else
    constexpr int kRounds = 100;
#endif
    for (int round = 0; round < kRounds; ++round) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The detached thread holds a reference to this local. std::exit does not unwind the
            // stack, so the flag outlives main's end of the work.
            std::atomic<bool> started{false};
            std::thread([&started] {
                std::array<std::byte, 4096> block{};
                for (;;) {
                    Sha256 sum;
                    sum.update(block);
                    (void)sum.hex();
                    started.store(true);
                }
            }).detach();
            while (!started.load()) std::this_thread::yield();
            // std::exit runs exit handlers and static destructors while the thread is still in its
            // loop; _exit would skip them and test nothing.
            std::exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "round " << round << ": signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}
