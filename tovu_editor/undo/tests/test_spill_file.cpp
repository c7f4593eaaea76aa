/*
 * Checks the spill file format from both sides. One test compares the written bytes with a file
 * assembled by hand, whose checksum comes from the sha256sum tool, so an error shared by writer
 * and reader cannot hide. The others send edits through both functions, feed the reader damaged
 * content, and make the writer fail. The file cases work in a TempDir of their own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "test_support/test_env.hpp"
#include "undo/spill_file.hpp"

namespace fs = std::filesystem;

using namespace tovu::editor;
using tovu::test::TempDir;

namespace {

SampleStore store(std::vector<float> v) {
    return SampleStore(std::move(v));
}

std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put_bytes(const fs::path& p, const std::string& b) {
    std::ofstream out(p, std::ios::binary);
    out << b;
}

// Gives the value's bytes in memory order, which is the file's order on the little-endian machines
// that spill_file.cpp insists on.
template <class T>
std::string le(T v) {
    std::string s(sizeof v, '\0');
    std::memcpy(s.data(), &v, sizeof v);
    return s;
}

}  // namespace

// The SHA-256 of `bytes` in hexadecimal, as the system's tool gives it.
std::string sha256sum_of(const std::string& bytes, const fs::path& scratch) {
    put_bytes(scratch, bytes);
    const auto run = tovu::test::run_tool({"sha256sum", scratch.string()});
    return run.out.substr(0, 64);
}

TEST(SpillFile, GoldenInsertOfThreeStereoFrames) {
    TempDir dir;
    const fs::path p = dir.path() / "000001.undo";
    ASSERT_TRUE(write_spill_file(p, {Insert{store({0.5f, -0.5f, 1, -1, 0.25f, 0}), 10}}));
    std::string expected =
        "TOVUUDO2" + le<std::uint32_t>(1) + std::string(1, '\0') + le<std::uint64_t>(10) + le<std::uint64_t>(6);
    for (float x : {0.5f, -0.5f, 1.0f, -1.0f, 0.25f, 0.0f}) expected += le(x);
    expected += sha256sum_of(expected, dir.path() / "body");
    const std::string got = bytes_of(p);
    // 8 magic, 4 count, 1 kind, 8 at_frame, 8 sample count and 6 × 4 sample bytes make 53; the
    // checksum adds 64.
    EXPECT_EQ(got.size(), 53u + 64u);
    EXPECT_EQ(got, expected);
}

// Every kind, an empty block before a filled one, a block larger than the
// write buffer and one spanning several store blocks come back bit for bit.
TEST(SpillFile, RoundTripOfAllKinds) {
    TempDir dir;
    const fs::path p = dir.path() / "x.undo";
    std::vector<float> big(SampleStore::kBlockSamples + 10000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<float>(i) * 0.001f;
    // The Delete position has all bits set, so a position cut to fewer than 64 bits would not come
    // back equal.
    std::vector<EditOp> ops{Replace{store({}), store({1, 2}), 3}, Delete{store({7, 8, 9, 10}), ~Frame{0}},
                            Insert{store(big), 0}, Replace{store({1}), store({}), 5}};
    ASSERT_TRUE(write_spill_file(p, ops));
    // 12 header bytes, 9 per operation for kind and at_frame, and 8 for each of six sample counts:
    // two per Replace, one each for Delete and Insert. Then come 4 bytes per sample and the
    // checksum.
    EXPECT_EQ(fs::file_size(p), 12 + 4 * 9 + 6 * 8 + 4 * (2 + 4 + big.size() + 1) + 64);
    auto back = read_spill_file(p);
    ASSERT_TRUE(back) << back.error();
    ASSERT_EQ(back->size(), 4u);
    const auto& r0 = std::get<Replace>((*back)[0]);
    EXPECT_EQ(r0.at_frame, 3u);
    EXPECT_TRUE(r0.removed.empty());
    EXPECT_EQ(r0.inserted.to_vector(), (std::vector<float>{1, 2}));
    EXPECT_EQ(std::get<Delete>((*back)[1]).at_frame, ~Frame{0});
    EXPECT_TRUE(std::get<Insert>((*back)[2]).samples.same_bits(big));
    EXPECT_EQ(std::get<Replace>((*back)[3]).removed.to_vector(), std::vector<float>{1});

    // Written over the much longer file from above, so the size also shows that old content is cut
    // off. No edits leave just header and checksum.
    ASSERT_TRUE(write_spill_file(p, {}));
    EXPECT_EQ(fs::file_size(p), 12u + 64u);
    EXPECT_TRUE(read_spill_file(p)->empty());
}

TEST(SpillFile, DamagedFilesAreRefused) {
    TempDir dir;
    const fs::path p = dir.path() / "bad.undo";
    const std::string head = "TOVUUDO2" + le<std::uint32_t>(1);
    // A whole file of one step, and the same with one sample changed on disk.
    ASSERT_TRUE(write_spill_file(p, {Replace{store({0.5f, 0.5f}), store({0.25f, 0.25f}), 0}}));
    const std::string whole = bytes_of(p);
    std::string changed = whole;
    // The index is 33: 12 header bytes, 9 for kind and at_frame, 8 for the sample count and 4 for
    // one sample. Only sample data changes, so every length and kind stays valid and the checksum
    // alone can notice.
    changed[12 + 9 + 8 + 4] ^= 0x40;  // a byte of the first removed sample
    struct Case {
        const char* name;
        std::string content;
        const char* text;
    };
    // Several contents carry no checksum, because the reader must refuse them before it gets that
    // far.
    const Case cases[] = {
        {"foreign magic", "TOVUUDO1" + le<std::uint32_t>(0), "unbekanntes Auslagerungs-Format"},
        {"a changed sample", changed, "Prüfsumme stimmt nicht"},
        {"no checksum", whole.substr(0, whole.size() - 64), "Dateiende"},
        {"more after the checksum", whole + "x", "Daten hinter der Prüfsumme"},
        {"unknown tag", head + std::string(1, '\3') + le<std::uint64_t>(0), "unbekannter Op-Tag 3"},
        {"block longer than the file",
         head + std::string(1, '\0') + le<std::uint64_t>(0) + le<std::uint64_t>(4) + le(1.0f), "Dateiende"},
        // A count of 2^40 samples: refused at the end of the data, without
        // reserving terabytes first.
        {"huge count", head + std::string(1, '\1') + le<std::uint64_t>(0) + le<std::uint64_t>(std::uint64_t{1} << 40),
         "Dateiende"},
        {"short header", "TOVU", "Dateiende"},
    };
    for (const Case& c : cases) {
        put_bytes(p, c.content);
        auto r = read_spill_file(p);
        // Must be an ASSERT, since the lines below call error(), which a successful result does
        // not have.
        ASSERT_FALSE(r) << c.name;
        EXPECT_NE(r.error().message().find(c.text), std::string::npos) << c.name << ": " << r.error().message();
        // rfind with start 0 can match only at the beginning, so this demands the path as a
        // prefix.
        EXPECT_EQ(r.error().message().rfind(p.string() + ": ", 0), 0u) << c.name;
    }
    auto missing = read_spill_file(dir.path() / "none.undo");
    EXPECT_FALSE(missing);
}

TEST(SpillFile, FailedWriteLeavesNoFile) {
    TempDir dir;
    // The parent folder is never created, so opening the file already fails and nothing is
    // written.
    const fs::path p = dir.path() / "missing-folder" / "000001.undo";
    auto r = write_spill_file(p, {Insert{store({1}), 0}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message().rfind(p.string() + ": ", 0), 0u);
    EXPECT_FALSE(fs::exists(p));
}
