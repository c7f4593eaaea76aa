/*
 * Checks the shared-memory audio object from both sides: making, opening, replacing and unlinking
 * it, the byte layout of its header, the ring that carries samples and the command channel. Tests
 * based on the fixture draw their names from it, and it unlinks those names after the test body
 * has ended. Layout tests compare the raw header with bytes written out by hand, so an offset that
 * moves fails even if writer and reader still agree. Ring tests fill the stream with consecutive
 * 32-bit numbers, which makes lost, repeated or reordered samples show up as a wrong sequence.
 * Writer and reader share one mapping and run in one thread, so the tests cover results and not
 * timing.
 */
#include "tovu/audio/audio_shm.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "test_support/shm_test_support.hpp"

namespace tovu {
namespace {

namespace fs = std::filesystem;

// Shared-memory names unique to this test process, removed again at the end.
class ShmTest : public ::testing::Test {
protected:
    // Records the name before anything exists under it, so cleanup also covers a test that stops
    // early at a failed ASSERT. The caller gets a copy, which stays valid when a later call makes
    // the vector grow.
    std::string fresh_name() {
        names_.push_back(test::unique_shm_name());
        return names_.back();
    }
    void TearDown() override {
        // The result is ignored: a name that was never created, or is already gone, just makes
        // shm_unlink fail.
        for (const auto& n : names_) ::shm_unlink(n.c_str());
    }

    // A mapping with a default header and a ring of `capacity` bytes.
    audio::ShmMapping ring(std::uint64_t capacity) {
        // The header comes on top of the asked size, so ring(64) really has 64 bytes for samples.
        auto shm = audio::create_shm(fresh_name(), audio::kAudioShmHeaderSize + capacity);
        EXPECT_TRUE(shm.has_value());
        audio::write_audio_shm_header(*shm, {});
        return std::move(*shm);
    }

private:
    // Names handed out so far, whether or not an object was made under them.
    std::vector<std::string> names_;
};

// Takes a snapshot of the raw header bytes, bypassing the struct's members, so that a comparison
// covers padding and reserved bytes too.
std::vector<std::uint8_t> header_bytes(const audio::ShmMapping& shm) {
    auto* p = reinterpret_cast<const std::uint8_t*>(shm.address());
    return {p, p + audio::kAudioShmHeaderSize};
}

// Listing the folder needs a descriptor of its own, which is counted as well. The number therefore
// means something only when compared with another call of this function, where the extra one
// cancels out.
std::size_t open_descriptors() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Stream bytes holding the 32-bit numbers first, first+1, ...
std::vector<std::byte> numbered(std::uint32_t first, std::size_t count) {
    // Four bytes per number: numbered(10, 10) gives 40 bytes holding 10 to 19.
    std::vector<std::byte> out(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        auto v = static_cast<std::uint32_t>(first + i);
        std::memcpy(out.data() + i * 4, &v, 4);
    }
    return out;
}

std::vector<std::uint32_t> numbers(std::span<const std::byte> bytes) {
    // The inverse of numbered(). The division drops an incomplete number at the end, so a caller
    // that cares has to check the byte count itself.
    std::vector<std::uint32_t> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

// The expected counterpart to numbers(): range(15, 15) is 15 to 29.
std::vector<std::uint32_t> range(std::uint32_t first, std::uint32_t count) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < count; ++i) out.push_back(first + i);
    return out;
}

TEST_F(ShmTest, FreshObjectHoldsTheDefaultHeaderAtLiteralOffsets) {
    auto shm = audio::recreate_audio_shm(1024, fresh_name());
    ASSERT_TRUE(shm.has_value()) << shm.error().debug_string();
    EXPECT_EQ(shm->length(), 1024u);
    // 1024 bytes less the 128 of the header.
    EXPECT_EQ(shm->ring_capacity(), 896u);

    // Starts from all zeros and fills in the fields that are set, so a stray value in any other
    // header byte fails the comparison too.
    std::vector<std::uint8_t> expected(128, 0);
    auto put = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
    };
    put(0, {0x55, 0x56, 0x4F, 0x54});  // "TOVU" as a big-endian number, stored little-endian
    put(4, {1});                       // version
    put(8, {0x00, 0x04});              // total_size 1024
    // 48000 is 0xBB80, low byte first; the upper two bytes of the field stay 0.
    put(32, {0x80, 0xBB});             // 48000 Hz
    put(36, {2});                      // channels
    put(38, {32});                     // bits per sample
    put(48, {3});                      // channel mask
    EXPECT_EQ(header_bytes(*shm), expected);

    auto status = audio::read_audio_shm_status(*shm);
    EXPECT_TRUE(status.valid);
    EXPECT_EQ(status.sample_rate, 48000u);
    EXPECT_EQ(status.channels, 2);
    EXPECT_FALSE(status.recording);
    EXPECT_FALSE(audio::is_capture_audio_shm(*shm));  // the stand-by size is no capture ring
}

// Sets one field at a time in a zeroed header and compares all 128 bytes. That catches a wrong
// offset and also a store that is too wide and spills into a neighbour.
TEST_F(ShmTest, EveryFieldLandsAtItsOffsetAndWidth) {
    auto created = audio::create_shm(fresh_name(), 256);
    ASSERT_TRUE(created.has_value());
    const audio::ShmMapping& shm = *created;
    // Refers into the mapping itself, so the setters below change the very bytes that
    // header_bytes() reads.
    audio::AudioShmHeader& h = shm.header();
    struct Case {
        const char* field;
        std::function<void()> set;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
    };
    // Multi-byte values mostly have differing bytes, so a swapped order shows. Sending a command
    // changes two fields: the sequence number at 56 goes from 0 to 1 and the command byte at 60
    // becomes 2. The input fault spans three: its code at 43, the name's length at 80 (2 for "ab")
    // and the text from 84, which leaves 40 bytes before gap_ms at 124.
    const std::vector<Case> cases = {
        {"magic", [&] { audio::shm_store(h.magic, 0x11223344); }, 0, {0x44, 0x33, 0x22, 0x11}},
        {"version", [&] { audio::shm_store(h.version, 0x01020304); }, 4, {4, 3, 2, 1}},
        {"total_size", [&] { audio::shm_store(h.total_size, 0x0102030405060708); }, 8, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"write_pos", [&] { audio::shm_store(h.write_pos, 0x0102030405060708); }, 16, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"read_pos", [&] { audio::shm_store(h.read_pos, 0x0102030405060708); }, 24, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"sample_rate", [&] { audio::shm_store(h.sample_rate, 44100); }, 32, {0x44, 0xAC, 0, 0}},
        {"channels", [&] { audio::shm_store(h.channels, 0x0102); }, 36, {2, 1}},
        {"bits_per_sample", [&] { audio::shm_store(h.bits_per_sample, 32); }, 38, {32, 0}},
        {"recording", [&] { audio::shm_store(h.recording, 1); }, 40, {1}},
        {"output_format", [&] { audio::shm_store(h.output_format, 1); }, 41, {1}},
        {"channel_mask",
         [&] { audio::shm_store(h.channel_mask, 0x8000000000000005); },
         48,
         {5, 0, 0, 0, 0, 0, 0, 0x80}},
        {"command_seq", [&] { audio::shm_store(h.command_seq, 0xA1B2C3D4); }, 56, {0xD4, 0xC3, 0xB2, 0xA1}},
        {"command", [&] { audio::send_shm_command(shm, audio::ShmCommand::ArmThreshold); }, 56, {1, 0, 0, 0, 2}},
        {"show_window_seq", [&] { audio::request_show_window(shm); }, 61, {1}},
        {"write_error_count", [&] { audio::shm_bump_counter(h.write_error_count); }, 64, {1, 0, 0, 0}},
        {"gap_count", [&] { audio::shm_store(h.gap_count, 0x0A0B0C0D); }, 68, {0x0D, 0x0C, 0x0B, 0x0A}},
        {"overrun_count", [&] { audio::shm_store(h.overrun_count, 0x0A0B0C0D); }, 72, {0x0D, 0x0C, 0x0B, 0x0A}},
        {"input_missing", [&] { audio::shm_store(h.input_missing, 1); }, 42, {1}},
        {"short_seconds", [&] { audio::shm_store(h.short_seconds, 0x0A0B0C0D); }, 76, {0x0D, 0x0C, 0x0B, 0x0A}},
        {"file_start", [&] { audio::shm_store(h.file_start, 0x0A0B0C0D); }, 44, {0x0D, 0x0C, 0x0B, 0x0A}},
        {"gap_ms", [&] { audio::shm_store(h.gap_ms, 0x0A0B0C0D); }, 124, {0x0D, 0x0C, 0x0B, 0x0A}},
        {"input_fault",
         [&] { audio::write_input_fault(h, audio::InputFault::NotAnswering, "ab"); },
         43,
         {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,  0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // Needed before every case: it removes the previous field's bytes and puts the counters at
        // 0, so that one bump gives exactly 1.
        std::memset(shm.address(), 0, 128);
        c.set();
        std::vector<std::uint8_t> expected(128, 0);
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(c.offset));
        EXPECT_EQ(header_bytes(shm), expected);
    }
}

// The faulty input device's name reaches the other side whole or cut with
// "…" before a character that does not fit, never in the middle of one.
TEST_F(ShmTest, AnInputFaultNamesItsDeviceWithinTheField) {
    auto created = audio::create_shm(fresh_name(), 256);
    ASSERT_TRUE(created.has_value());
    audio::write_audio_shm_header(*created, {});
    EXPECT_EQ(audio::read_input_fault(*created).fault, audio::InputFault::None);
    const std::string thirty_nine(39, 'x');
    // The field holds 40 bytes and "…" takes 3 of them in UTF-8, leaving 37 for the text of a cut
    // name. 39 x and a two-byte ü make 41 bytes, so 37 x remain. With 36 x in front, the ü would
    // end at byte 38, so it is dropped whole and the result is 39 bytes long.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Mikrofon „Bühne“", "Mikrofon „Bühne“"},
        {std::string(40, 'z'), std::string(40, 'z')},  // fills the field: whole
        {thirty_nine + "ü", std::string(37, 'x') + "…"},
        {std::string(36, 'x') + "üzzz", std::string(36, 'x') + "…"},  // the two bytes of ü would not fit
        {std::string(60, 'y'), std::string(37, 'y') + "…"},
        {"Playback/recording through the PulseAudio sound server", "Playback/recording through the PulseA…"},
        {"", ""},
    };
    // The cases share one header, so a shorter name follows a longer one. The empty name at the
    // end comes after a full field and must not show any of the old text.
    for (const auto& [name, shown] : cases) {
        audio::write_input_fault(created->header(), audio::InputFault::TooFast, name);
        const audio::InputFaultView view = audio::read_input_fault(*created);
        EXPECT_EQ(view.fault, audio::InputFault::TooFast);
        EXPECT_EQ(view.device, shown);
        // The window that knows the whole name finds it again.
        EXPECT_TRUE(audio::input_name_of(view.device, name)) << name;
    }
    // A name that begins the same but fits is another device, and so is a
    // cut name's stem alone.
    EXPECT_FALSE(audio::input_name_of(std::string(37, 'y') + "…", std::string(38, 'y')));
    EXPECT_FALSE(audio::input_name_of(std::string(37, 'y'), std::string(60, 'y')));
    audio::write_input_fault(created->header(), audio::InputFault::None, "");
    EXPECT_EQ(audio::read_input_fault(*created).fault, audio::InputFault::None);
}

TEST_F(ShmTest, ObjectIsPrivateToItsOwner) {
    auto shm = audio::create_shm(fresh_name(), 4096);
    ASSERT_TRUE(shm.has_value());
    struct stat st {};
    ASSERT_EQ(::fstat(shm->descriptor(), &st), 0);
    // Group and others must have no rights at all. The mask is needed because st_mode also carries
    // the file type.
    EXPECT_EQ(st.st_mode & 0077, 0u) << std::oct << st.st_mode;
    EXPECT_EQ(st.st_mode & 0600, 0600u) << std::oct << st.st_mode;
}

TEST_F(ShmTest, FailuresGiveTheirTextAndLeaveNothingOpen) {
    const std::string missing = fresh_name();
    const std::string empty = fresh_name();
    // The explicit length keeps the NUL and the x behind it. Without it the string would end at
    // the NUL and be the valid name "tovu".
    const std::string nul_name("tovu\0x", 6);
    {
        // An object of size 0 exists but cannot be mapped.
        int fd = ::shm_open(empty.c_str(), O_CREAT | O_RDWR, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // The call is stored and not made here, so that it runs after the descriptors have been
    // counted. An empty suffix matches any message.
    struct Case {
        const char* what;
        std::function<Result<audio::ShmMapping>()> call;
        std::string prefix;
        std::string suffix;
    };
    // The cases fail at different stages: a NUL is refused with a text of its own, a missing name
    // or one with a slash fails in shm_open, and a length of 0 fails in mmap, when a descriptor is
    // already open.
    const std::vector<Case> cases = {
        {"open missing", [&] { return audio::open_shm(missing); },
         "shm_open (open) fehlgeschlagen: ", "Datei oder Ordner nicht gefunden"},
        {"open NUL", [&] { return audio::open_shm(nul_name); }, "Ungültiger SHM-Name", ""},
        {"create NUL", [&] { return audio::create_shm(nul_name, 4096); }, "Ungültiger SHM-Name", ""},
        {"recreate NUL", [&] { return audio::recreate_audio_shm(4096, nul_name); }, "Ungültiger SHM-Name", ""},
        {"create bad name", [&] { return audio::create_shm("a/b", 4096); },
         "shm_open fehlgeschlagen: ", "Ungültiger Wert"},
        {"open size 0", [&] { return audio::open_shm(empty); }, "mmap fehlgeschlagen: ", "Ungültiger Wert"},
        {"create size 0", [&] { return audio::create_shm(fresh_name(), 0); },
         "mmap fehlgeschlagen: ", "Ungültiger Wert"},
    };
    // Counted after the setup has closed its own descriptor. The mmap cases are the ones that
    // would raise the number if a failure path forgot to close.
    const std::size_t fds_before = open_descriptors();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = c.call();
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().kind(), BaseError::Kind::Shm);
        EXPECT_TRUE(r.error().message().starts_with(c.prefix)) << r.error().message();
        EXPECT_TRUE(r.error().message().ends_with(c.suffix)) << r.error().message();
    }
    EXPECT_EQ(open_descriptors(), fds_before);
    // Checks the whole text once, where the table compares just its two ends, and shows that the
    // failed open did not create the object.
    auto gone = audio::open_shm(missing);
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error().message(), "shm_open (open) fehlgeschlagen: Datei oder Ordner nicht gefunden");
}

TEST_F(ShmTest, CreateReopensAndResizesWhileRecreateReplaces) {
    const std::string name = fresh_name();
    auto first = audio::create_shm(name, 4096);
    ASSERT_TRUE(first.has_value());
    // Offset 200 lies behind the 128-byte header, so writing a header does not change this mark.
    // It tells the old object from a new one.
    first->address()[200] = std::byte{0x5A};

    auto bigger = audio::create_shm(name, 8192);
    ASSERT_TRUE(bigger.has_value());
    // The mark is still there, so the second call grew the existing object and did not make
    // another.
    EXPECT_EQ(bigger->address()[200], std::byte{0x5A});
    auto opened = audio::open_shm(name);
    ASSERT_TRUE(opened.has_value());
    // open_shm() is given no length; it reports the size the object has now, not the 4096 it was
    // first made with.
    EXPECT_EQ(opened->length(), 8192u);
    EXPECT_EQ(opened->name(), name);

    // A too small length is refused before the old object is touched.
    auto tiny = audio::recreate_audio_shm(100, name);
    // 100 bytes could not even hold the header.
    ASSERT_FALSE(tiny.has_value());
    EXPECT_EQ(tiny.error().kind(), BaseError::Kind::Shm);
    EXPECT_TRUE(audio::open_shm(name).has_value());

    auto fresh = audio::recreate_audio_shm(1024, name);
    ASSERT_TRUE(fresh.has_value());
    EXPECT_TRUE(audio::audio_shm_header_valid(*fresh));
    // A new object starts out zeroed, so the missing mark proves that this is not the old memory.
    EXPECT_EQ(fresh->address()[200], std::byte{0});
    // Holders of the old object keep their own view of it.
    EXPECT_EQ(opened->address()[200], std::byte{0x5A});
    // No header was ever written to the old object, so it stays invalid although the name now
    // leads to a valid one.
    EXPECT_FALSE(audio::audio_shm_header_valid(*opened));
    EXPECT_EQ(audio::open_shm(name)->length(), 1024u);
}

// An object made beforehand by another local user (here: one of ours handed
// to "nobody", which needs root) is neither reused, resized nor removed: its
// maker could listen to the live audio or send commands.
TEST_F(ShmTest, ObjectOfAnotherUserIsRefusedAndLeftAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "handing an object to another user needs root";
    const std::string name = fresh_name();
    constexpr uid_t kOther = 65534;
    {
        int fd = ::shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR, 0666);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 4096), 0);
        // The umask can take bits away from the mode given to shm_open, so the rights are set
        // again here. With everybody allowed in, a refusal can come only from the check of the
        // owner.
        ASSERT_EQ(::fchmod(fd, 0666), 0);
        ASSERT_EQ(::fchown(fd, kOther, kOther), 0);
        ::close(fd);
    }
    const std::string text =
        fmt::format("Shared Memory '{}' gehört einem anderen Benutzer (UID {}) und wird nicht verwendet", name, kOther);
    const std::size_t fds_before = open_descriptors();
    // All three ways to get at an object must give the same text. The order matters too: had the
    // first call removed the object, the later ones would no longer meet a foreign owner.
    for (auto call : std::vector<std::function<Result<audio::ShmMapping>()>>{
             [&] { return audio::recreate_audio_shm(audio::kCaptureShmSize, name); },
             [&] { return audio::create_shm(name, 8192); },
             [&] { return audio::open_shm(name); },
         }) {
        auto r = call();
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().kind(), BaseError::Kind::Shm);
        EXPECT_EQ(r.error().message(), text);
    }
    EXPECT_EQ(open_descriptors(), fds_before);
    struct stat st {};
    // Looks the object up by its name, since a descriptor would still work after an unlink. The
    // size of 4096 below shows that the request for 8192 did not resize it.
    ASSERT_EQ(::stat(("/dev/shm/" + name).c_str(), &st), 0) << "the other user's object was removed";
    EXPECT_EQ(st.st_uid, kOther);
    EXPECT_EQ(st.st_size, 4096);
}

// A stale object of our own, even one opened up to everybody, is replaced
// by a new object private to its owner; nobody keeps a view of the new one.
TEST_F(ShmTest, RecreateMakesANewPrivateObjectEvenOverAnOpenStaleOne) {
    const std::string name = fresh_name();
    auto stale = audio::create_shm(name, 4096);
    ASSERT_TRUE(stale.has_value());
    // Opens up our own object, so that reusing it would show as a mode other than 0600.
    ASSERT_EQ(::fchmod(stale->descriptor(), 0666), 0);
    stale->address()[300] = std::byte{0x11};

    auto fresh = audio::recreate_audio_shm(4096, name);
    ASSERT_TRUE(fresh.has_value()) << fresh.error().to_string();
    struct stat old_st {
    }, new_st{};
    ASSERT_EQ(::fstat(stale->descriptor(), &old_st), 0);
    ASSERT_EQ(::fstat(fresh->descriptor(), &new_st), 0);
    // Both objects are still open, so the system cannot have given the old inode number to the new
    // one; different numbers mean different objects.
    EXPECT_NE(old_st.st_ino, new_st.st_ino);
    EXPECT_EQ(new_st.st_mode & 0777, 0600u) << std::oct << new_st.st_mode;
    EXPECT_EQ(fresh->address()[300], std::byte{0});
    // Written through the new mapping and then looked for in the old one: 0x11 there proves that
    // the two share no memory.
    fresh->address()[300] = std::byte{0x22};
    EXPECT_EQ(stale->address()[300], std::byte{0x11});
}

// The name is only worked out here: nothing is opened or made under it, so the
// memory of a capture running on this machine is not touched.
// Without the test variable every user has a name of their own.
TEST(ShmName, OneForEachUserOrTakenFromTheEnvironmentForTests) {
    const std::string own_user = "tovu_verazed_audio_" + std::to_string(::geteuid());
    {
        test::EnvOverride unset(audio::kAudioShmNameEnv, std::nullopt);
        EXPECT_EQ(audio::audio_shm_name(), own_user);
    }
    {
        // An empty variable counts as unset and does not become an empty name.
        test::EnvOverride empty(audio::kAudioShmNameEnv, "");
        EXPECT_EQ(audio::audio_shm_name(), own_user);
    }
    EXPECT_NE(audio::user_audio_shm_name(1000), audio::user_audio_shm_name(1001));
    // Stays in force to the end of the test, so the checks below see its name in place of the
    // user's.
    test::ScopedShmName own;
    EXPECT_EQ(audio::audio_shm_name(), own.name());
    EXPECT_NE(own.name(), audio::kAudioShmName);
}

TEST_F(ShmTest, ValidityAndReaderFallbacks) {
    auto created = audio::create_shm(fresh_name(), 4096 + 128);
    ASSERT_TRUE(created.has_value());
    const audio::ShmMapping& shm = *created;
    audio::AudioShmHeader& h = shm.header();
    // A valid header with unusual values: the reader has to turn the 0 channels into 1 without
    // calling the header invalid.
    audio::write_audio_shm_header(shm, {.sample_rate = 44100, .channels = 0, .channel_mask = 0, .recording = 1});
    audio::shm_store(h.overrun_count, 7);
    auto status = audio::read_audio_shm_status(shm);
    EXPECT_TRUE(status.valid);
    EXPECT_EQ(status.channels, 1);  // 0 channels read as one
    EXPECT_TRUE(status.recording);
    EXPECT_EQ(status.overrun_count, 7u);
    EXPECT_EQ(status.sample_rate, 44100u);
    EXPECT_FALSE(audio::is_capture_audio_shm(shm));  // 128 + 4096 bytes is still too short

    // One defect each: the magic number with its bytes in reverse order, a version other than 1,
    // and a total size one byte short of the header.
    const std::vector<std::pair<const char*, std::function<void()>>> breakers = {
        {"magic", [&] { audio::shm_store(h.magic, 0x55564F54); }},
        {"version", [&] { audio::shm_store(h.version, 2); }},
        {"total_size", [&] { audio::shm_store(h.total_size, 127); }},
    };
    for (const auto& [what, brk] : breakers) {
        SCOPED_TRACE(what);
        // Writing the whole header again undoes the previous defect, so each one is tested alone.
        // The channels, the recording flag and the gap count are set to values that differ from
        // the fallbacks, which shows that nothing is taken from an invalid header.
        audio::write_audio_shm_header(shm, {.channels = 6, .recording = 1});
        audio::shm_store(h.gap_count, 3);
        brk();
        auto s = audio::read_audio_shm_status(shm);
        EXPECT_FALSE(s.valid);
        EXPECT_EQ(s.channels, 1);
        EXPECT_FALSE(s.recording);
        EXPECT_EQ(s.gap_count, 0u);
    }

    // One sample more than the object refused above: 4100 bytes of ring hold 4096 once the free
    // sample is taken off.
    auto capture = audio::create_shm(fresh_name(), 4096 + 132);
    ASSERT_TRUE(capture.has_value());
    audio::write_audio_shm_header(*capture, {});
    EXPECT_TRUE(audio::is_capture_audio_shm(*capture));
}

TEST_F(ShmTest, RingCutsOverlongBlocksAndKeepsOneSampleFree) {
    audio::ShmMapping shm = ring(64);
    auto block = numbered(0, 25);  // 100 bytes
    // 64 bytes less the free sample leave 60, so the last 40 of the 100 bytes are dropped. The
    // position moves by what was stored, and cutting a block does not count as an overrun.
    EXPECT_EQ(audio::shm_ring_write(shm, block), 60u);
    EXPECT_EQ(audio::shm_load(shm.header().write_pos), 60u);
    EXPECT_EQ(audio::shm_load(shm.header().overrun_count), 0u);
    std::vector<std::byte> out(256);
    ASSERT_EQ(audio::shm_ring_read(shm, out), 60u);
    EXPECT_EQ(numbers(std::span(out).first(60)), range(0, 15));

    // A ring of one sample has no room left once that sample is kept free, so a write stores
    // nothing and does not move the position.
    audio::ShmMapping tiny = ring(4);
    EXPECT_EQ(audio::shm_ring_write(tiny, numbered(0, 1)), 0u);
    EXPECT_EQ(audio::shm_load(tiny.header().write_pos), 0u);
}

TEST_F(ShmTest, StalledReaderIsPushedOncePerWriteAndGetsTheNewestBytes) {
    audio::ShmMapping shm = ring(64);
    audio::AudioShmHeader& h = shm.header();
    EXPECT_EQ(audio::shm_ring_write(shm, numbered(0, 10)), 40u);
    EXPECT_EQ(audio::shm_load(h.overrun_count), 0u);
    // The writer is not held up by a slow reader. At position 80 it moves the reader to 80 - 60 =
    // 20 and counts one overrun, however many samples were skipped.
    EXPECT_EQ(audio::shm_ring_write(shm, numbered(10, 10)), 40u);  // 80 unread > 60
    EXPECT_EQ(audio::shm_load(h.read_pos), 20u);
    EXPECT_EQ(audio::shm_load(h.overrun_count), 1u);
    EXPECT_EQ(audio::shm_ring_write(shm, numbered(20, 10)), 40u);  // wraps at the end of the ring
    // 120 - 60: the reader is pushed another 40 bytes, and the count goes up by one again.
    EXPECT_EQ(audio::shm_load(h.read_pos), 60u);
    EXPECT_EQ(audio::shm_load(h.overrun_count), 2u);
    EXPECT_EQ(audio::shm_load(h.write_pos) - audio::shm_load(h.read_pos), 60u);

    // The reader gets exactly the last C - 4 bytes, in stream order across
    // the end of the ring, in pieces as small as its buffer.
    std::vector<std::uint32_t> got;
    // With 23 bytes of room a read can return 20 at most, because samples are not split.
    std::array<std::byte, 23> piece{};  // not a whole number of samples
    while (std::size_t n = audio::shm_ring_read(shm, piece)) {
        EXPECT_EQ(n % 4, 0u);
        auto part = numbers(std::span(piece).first(n));
        got.insert(got.end(), part.begin(), part.end());
    }
    // 30 numbers were written and the newest 60 bytes hold 15 of them, so 0 to 14 are lost and 15
    // to 29 arrive in order.
    EXPECT_EQ(got, range(15, 15));
    EXPECT_EQ(audio::shm_load(h.read_pos), 120u);

    // A reader position beyond the writer's is nothing to read.
    audio::shm_store(h.read_pos, 500);
    // The writer stands at 120. Subtracting 500 from that without a sign would give a huge amount
    // of unread data, so this case has to be told apart.
    EXPECT_EQ(audio::shm_ring_read(shm, piece), 0u);
    EXPECT_EQ(audio::shm_ring_write(shm, numbered(30, 2)), 8u);
    // The write goes through as usual and leaves the reader's position alone, even though it is
    // ahead.
    EXPECT_EQ(audio::shm_load(h.read_pos), 500u);
}

TEST_F(ShmTest, CommandsActOnceOnTheLastValueAndSurviveWrapping) {
    audio::ShmMapping shm = ring(64);
    audio::AudioShmHeader& h = shm.header();
    audio::send_shm_command(shm, audio::ShmCommand::Start);  // before the receiver starts: not acted upon
    // The receiver takes the current sequence number as already seen, so a command left over from
    // earlier does not start anything.
    audio::ShmCommandReceiver receiver(shm);
    EXPECT_EQ(receiver.poll(shm), std::nullopt);

    audio::send_shm_command(shm, audio::ShmCommand::ArmThreshold);
    audio::send_shm_command(shm, audio::ShmCommand::Start);
    // The two commands share one byte, so a poll after both finds the second; the first is gone.
    // The poll also marks the sequence number as seen, so the next one returns nothing.
    EXPECT_EQ(receiver.poll(shm), audio::ShmCommand::Start);
    EXPECT_EQ(receiver.poll(shm), std::nullopt);

    // The next command takes the number from its highest value to 0. A receiver that looked for a
    // larger number would miss it; it has to react to a different one.
    audio::shm_store(h.command_seq, 0xFFFFFFFFu);
    audio::ShmCommandReceiver late(shm);
    audio::send_shm_command(shm, audio::ShmCommand::Stop);
    EXPECT_EQ(audio::shm_load(h.command_seq), 0u);
    EXPECT_EQ(late.poll(shm), audio::ShmCommand::Stop);

    // Any byte other than 1 and 2 is a stop.
    for (auto [byte, command] :
         std::vector<std::pair<std::uint8_t, audio::ShmCommand>>{{0, audio::ShmCommand::Stop},
                                                                 {1, audio::ShmCommand::Start},
                                                                 {2, audio::ShmCommand::ArmThreshold},
                                                                 {3, audio::ShmCommand::Stop},
                                                                 {255, audio::ShmCommand::Stop}}) {
        audio::shm_store(h.command, byte);
        // The sequence number moves after the byte is in place, since its change is what makes
        // poll() look at the byte.
        audio::shm_store(h.command_seq, audio::shm_load(h.command_seq) + 1);
        EXPECT_EQ(late.poll(shm), command) << int(byte);
    }

    // This counter is one byte wide, so the request after 255 brings it to 0. A reader has to
    // watch for a change, not for an increase.
    audio::shm_store(h.show_window_seq, 255);
    audio::request_show_window(shm);
    EXPECT_EQ(audio::shm_load(h.show_window_seq), 0);
}

TEST(UnlinkShm, RemovesNameButKeepsMappings) {
    // This test has no fixture to clean up after it; the process ID keeps the name apart from
    // other runs, and the last line removes it.
    const std::string name = "tovu_test_unlink_" + std::to_string(::getpid());
    auto shm = audio::create_shm(name, 4096);
    ASSERT_TRUE(shm) << shm.error().to_string();
    std::memset(shm->address(), 0x5A, 16);

    audio::unlink_shm(name);
    EXPECT_FALSE(audio::open_shm(name));
    // The mapping made before stays usable.
    EXPECT_EQ(std::to_integer<int>(shm->address()[15]), 0x5A);

    // Missing names and names with a NUL byte are ignored.
    audio::unlink_shm(name);
    auto other = audio::create_shm(name, 4096);
    ASSERT_TRUE(other);
    // Read as a C string, this name would end at the NUL and equal the existing one. That the
    // object can still be opened afterwards shows that it was not cut short and unlinked.
    audio::unlink_shm(std::string(name) + std::string(1, '\0') + "x");
    EXPECT_TRUE(audio::open_shm(name));
    audio::unlink_shm(name);
}

}  // namespace
}  // namespace tovu
