// session.raw at start-up: a new file, a file continued after 5 s of
// silence, a file of another format moved aside (never over an earlier one),
// a file that cannot be opened, and the last flush at the end.
#include <gtest/gtest.h>

#include <set>

#include "test_support/test_env.hpp"
#include "tovu/audio/raw_session.hpp"
#include "tovu_verazed/raw_writer.hpp"
#include "tovu_verazed/tests/capture_test_support.hpp"

using namespace tovu;
using namespace tovu::verazed;
using tovu::config::RawSessionFormat;
using tovu::test::TempDir;

namespace {

class RawFilePrep : public ::testing::Test {
protected:
    std::uint32_t write_errors() const { return shm_load(shm_->header().write_error_count); }
    std::filesystem::path session() const { return dir_.path() / "2024" / "abend"; }

    TempDir dir_;
    test::TestShm test_shm_;
    ShmMapping* shm_ = test_shm_.mapping.get();
};

}  // namespace

TEST_F(RawFilePrep, NewSession) {
    auto p = prepare_raw_file(session(), RawSessionFormat{2, 48000}, *shm_);
    ASSERT_TRUE(p.writer);
    EXPECT_EQ(p.raw_path, session() / "session.raw");
    EXPECT_EQ(std::filesystem::file_size(p.raw_path), 0u);
    EXPECT_EQ(p.existing_length, 0u);
    EXPECT_EQ(p.start_offset_secs, 0u);
    EXPECT_FALSE(p.pad_pending);
    EXPECT_EQ(config::read_raw_session_format(session() / "session_format.json"), (RawSessionFormat{2, 48000}));
    EXPECT_EQ(write_errors(), 0u);
}

// A restart into a file of the same format (or one without a format file)
// continues it after 5 s of silence; the clock starts at its length plus 5 s.
TEST_F(RawFilePrep, ContinuesAfterSilence) {
    for (bool with_format_file : {true, false}) {
        SCOPED_TRACE(with_format_file);
        std::filesystem::remove_all(session());
        const std::string existing(2 * 48000 * 8 + 8, '\x11');  // 2 s and a frame
        test::write_file(session() / "session.raw", existing);
        const auto format_file = session() / "session_format.json";
        if (with_format_file) {
            ASSERT_TRUE(capture::write_raw_session_format(RawSessionFormat{2, 48000}, format_file));
        }

        auto p = prepare_raw_file(session(), RawSessionFormat{2, 48000}, *shm_);
        ASSERT_TRUE(p.writer);
        EXPECT_EQ(p.existing_length, existing.size());
        EXPECT_EQ(p.start_offset_secs, 7u);
        const std::string data = test::read_file(p.raw_path);
        ASSERT_EQ(data.size(), existing.size() + 2 * 48000 * 20);
        EXPECT_EQ(data.substr(0, existing.size()), existing);
        EXPECT_EQ(data.find_first_not_of('\0', existing.size()), std::string::npos);
        EXPECT_TRUE(test::set_aside_files(session()).empty());
    }
}

// Another format moves the old file aside; a second change within the same
// second does not replace the first file that was set aside.
TEST_F(RawFilePrep, OtherFormatIsMovedAside) {
    std::filesystem::create_directories(session());
    ASSERT_TRUE(capture::write_raw_session_format(RawSessionFormat{2, 48000}, session() / "session_format.json"));
    const std::vector<std::string> contents = {std::string(96, 'a'), std::string(128, 'b')};
    const std::vector<RawSessionFormat> formats = {{4, 48000}, {4, 96000}};
    for (std::size_t i = 0; i < 2; ++i) {
        test::write_file(session() / "session.raw", contents[i]);
        auto p = prepare_raw_file(session(), formats[i], *shm_);
        ASSERT_TRUE(p.writer);
        EXPECT_EQ(p.existing_length, 0u);
        EXPECT_EQ(p.start_offset_secs, 0u);
        EXPECT_EQ(std::filesystem::file_size(p.raw_path), 0u);
        EXPECT_EQ(config::read_raw_session_format(session() / "session_format.json"), formats[i]);
    }
    std::set<std::string> kept;
    for (const auto& f : test::set_aside_files(session())) {
        EXPECT_EQ(f.extension(), ".raw") << f;
        kept.insert(test::read_file(f));
    }
    EXPECT_EQ(kept, (std::set<std::string>{contents[0], contents[1]}));
    EXPECT_EQ(write_errors(), 0u);
}

// Nothing to divide by: an empty selection continuing a file starts the
// clock at 0 and writes no silence.
TEST_F(RawFilePrep, EmptySelection) {
    test::write_file(session() / "session.raw", std::string(40, 'x'));
    auto p = prepare_raw_file(session(), RawSessionFormat{0, 48000}, *shm_);
    ASSERT_TRUE(p.writer);
    EXPECT_EQ(p.start_offset_secs, 0u);
    EXPECT_EQ(std::filesystem::file_size(p.raw_path), 40u);
}

TEST_F(RawFilePrep, UnopenableFileIsCounted) {
    std::filesystem::create_directories(session() / "session.raw");
    auto p = prepare_raw_file(session(), RawSessionFormat{2, 48000}, *shm_);
    EXPECT_FALSE(p.writer);
    EXPECT_EQ(write_errors(), 1u);
}

TEST_F(RawFilePrep, FinishWritesWhatIsBuffered) {
    auto p = prepare_raw_file(session(), RawSessionFormat{2, 48000}, *shm_);
    ASSERT_TRUE(p.writer);
    RawWriterSlot slot(std::move(p.writer));
    const std::vector<float> frames = {0.5f, -0.5f, 0.25f, -0.25f};
    slot.with([&](auto& w) { ASSERT_TRUE(w->write(capture::sample_bytes(frames))); });
    EXPECT_EQ(std::filesystem::file_size(p.raw_path), 0u);
    EXPECT_TRUE(finish_raw_writer(slot, &*shm_));
    EXPECT_EQ(std::filesystem::file_size(p.raw_path), 16u);

    RawWriterSlot empty;
    EXPECT_TRUE(finish_raw_writer(empty));
}
