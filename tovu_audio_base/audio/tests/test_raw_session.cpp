#include "tovu/audio/raw_session.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <limits>

#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"

using namespace tovu;
using namespace tovu::audio;
using tovu::settings::RawSessionFormat;
using tovu::test::TempDir;

TEST(SessionFormatFile, ExactTextAndReadBack) {
    TempDir dir;
    const auto path = dir.path() / "session_format.json";
    ASSERT_TRUE(write_raw_session_format(RawSessionFormat{2, 48000}, path));
    EXPECT_EQ(test::read_file(path), "{\n  \"channels\": 2,\n  \"sample_rate\": 48000\n}");

    // Rewriting replaces the whole file; the reader of the main program
    // understands it.
    ASSERT_TRUE(write_raw_session_format(RawSessionFormat{65535, 4294967295u}, path));
    EXPECT_EQ(settings::read_raw_session_format(path), (RawSessionFormat{65535, 4294967295u}));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "session_format.json.tmp"));
}

TEST(SessionFormatFile, MissingFolderFailsAndLeavesNothing) {
    TempDir dir;
    const auto folder = dir.path() / "fehlt";
    auto r = write_raw_session_format(RawSessionFormat{2, 48000}, folder / "session_format.json");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code(), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(SessionFormatFile, RawFilePath) {
    EXPECT_EQ(raw_file_path("/a/b", "session"), std::filesystem::path("/a/b/session.raw"));
    EXPECT_EQ(raw_file_path("/a/b/", "x.y"), std::filesystem::path("/a/b/x.y.raw"));
}

TEST(RawWriter, BuffersAppendsAndFlushes) {
    TempDir dir;
    const auto path = dir.path() / "session.raw";
    test::write_file(path, "abcd");
    {
        auto w = RawWriter::open_append(path, 16);
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->write(std::as_bytes(std::span("0123456789", 10))));
        EXPECT_EQ(w->buffered(), 10u);
        EXPECT_EQ(*w->file_size(), 4u);
        // Does not fit: the buffer goes out first.
        ASSERT_TRUE(w->write(std::as_bytes(std::span("ABCDEFGH", 8))));
        EXPECT_EQ(test::read_file(path), "abcd0123456789");
        // As long as the buffer: straight to the file.
        ASSERT_TRUE(w->write(std::as_bytes(std::span("XXXXXXXXXXXXXXXXXXXX", 20))));
        EXPECT_EQ(test::read_file(path), "abcd0123456789ABCDEFGHXXXXXXXXXXXXXXXXXXXX");
        ASSERT_TRUE(w->write(std::as_bytes(std::span("tail", 4))));
    }  // released: the buffer is written out
    EXPECT_EQ(test::read_file(path), "abcd0123456789ABCDEFGHXXXXXXXXXXXXXXXXXXXXtail");

    EXPECT_FALSE(RawWriter::open_append(dir.path() / "fehlt" / "session.raw"));
}

TEST(RawWriter, FullDiskIsAnErrorEveryTime) {
    auto w = RawWriter::open_append("/dev/full", 64);
    ASSERT_TRUE(w);
    const std::vector<float> frame(3, 0.5f);
    bool pad_pending = false;
    ASSERT_TRUE(write_raw_frames(*w, pad_pending, 12, sample_bytes(frame)));  // buffered
    for (int i = 0; i < 3; ++i) {
        auto r = w->flush();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().code(), std::errc::no_space_on_device);
    }
    pad_pending = true;
    EXPECT_FALSE(write_raw_frames(*w, pad_pending, 12, sample_bytes(frame)));
    EXPECT_TRUE(pad_pending);
    EXPECT_FALSE(w->finish());
}

// A file size limit makes writes fail in the middle of a frame (as a full
// disk does). Once writing works again, the bytes the buffer kept go out
// first, and a write that ended inside a frame is padded to the frame's end,
// so every frame after it stays aligned.
namespace {

void limited_file_child(const std::filesystem::path& path) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    CHILD_CHECK(::getrlimit(RLIMIT_FSIZE, &old) == 0);
    rlimit lim = old;
    lim.rlim_cur = 1003;  // inside a frame of 12 bytes
    CHILD_CHECK(::setrlimit(RLIMIT_FSIZE, &lim) == 0);

    constexpr std::size_t kFrame = 12;
    auto w = RawWriter::open_append(path, 256);
    CHILD_CHECK(w.has_value());
    bool pad_pending = false;
    std::size_t next = 0;  // frame counter of what was handed over
    std::vector<std::size_t> accepted;
    auto frames = [&](std::size_t n) {
        std::vector<float> v;
        for (std::size_t i = 0; i < n; ++i, ++next)
            for (int ch = 0; ch < 3; ++ch) v.push_back(float(next * 4 + std::size_t(ch) + 1));
        return v;
    };
    int errors = 0;
    for (int i = 0; i < 40; ++i) {
        const std::size_t first = next;
        auto v = frames(7);
        if (write_raw_frames(*w, pad_pending, kFrame, sample_bytes(v))) {
            for (std::size_t f = first; f < next; ++f) accepted.push_back(f);
        } else {
            ++errors;
            pad_pending = true;
        }
    }
    CHILD_CHECK(errors > 0);
    CHILD_CHECK(*w->file_size() == 1003);

    // A large block at the limit goes straight to the file and stops inside
    // a frame as well.
    lim.rlim_cur = 1003 + 5 * kFrame + 7;
    CHILD_CHECK(::setrlimit(RLIMIT_FSIZE, &lim) == 0);
    (void)w->flush();  // the five kept bytes fit now
    const std::size_t size_before = std::size_t(*w->file_size());
    {
        auto v = frames(40);
        CHILD_CHECK(!write_raw_frames(*w, pad_pending, kFrame, sample_bytes(v)));
        pad_pending = true;
    }
    CHILD_CHECK(*w->file_size() == lim.rlim_cur);
    CHILD_CHECK(size_before < lim.rlim_cur);

    // Space again.
    CHILD_CHECK(::setrlimit(RLIMIT_FSIZE, &old) == 0);
    const std::size_t first = next;
    auto v = frames(5);
    CHILD_CHECK(write_raw_frames(*w, pad_pending, kFrame, sample_bytes(v)).has_value());
    CHILD_CHECK(!pad_pending);
    CHILD_CHECK(w->finish().has_value());
    const auto size = std::size_t(*w->file_size());
    CHILD_CHECK(size % kFrame == 0);

    // The last five frames close the file, whole and in place.
    const auto data = test::raw_values(test::read_file(path));
    CHILD_CHECK(data.size() == size / 4);
    for (std::size_t k = 0; k < 5; ++k)
        for (std::size_t ch = 0; ch < 3; ++ch)
            CHILD_CHECK(data[data.size() - 15 + k * 3 + ch] == float((first + k) * 4 + ch + 1));
    // Every frame accepted before the first failure is in the file in order,
    // including the one the limit cut: the writer kept its last bytes.
    CHILD_CHECK(accepted.size() >= 84);
    for (std::size_t i = 0; i < 84; ++i)
        for (std::size_t ch = 0; ch < 3; ++ch) CHILD_CHECK(data[i * 3 + ch] == float(accepted[i] * 4 + ch + 1));
    // The death test ran the test anew in this process, with a folder of its
    // own, and no destructor runs after _Exit: remove the folder here.
    std::error_code ec;
    std::filesystem::remove_all(path.parent_path(), ec);
    std::_Exit(0);
}

}  // namespace

TEST(RawWriterDeathTest, WriteErrorsInsideFramesArePaddedAway) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    const auto path = dir.path() / "session.raw";
    EXPECT_EXIT(limited_file_child(path), ::testing::ExitedWithCode(0), "");
}
