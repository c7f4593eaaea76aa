// The background jobs on real threads of the kit's pool: a loaded document
// and what comes with it, a given-up load that ends late, saves of a
// snapshot while the document changes, and exports with and without tags.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "fileio/document_files.hpp"
#include "fileio/save.hpp"
#include "jobs/jobs.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/audio_file.hpp"
#include "tovu/core/file_lock.hpp"
#include "tovu/settings/shared.hpp"

namespace fs = std::filesystem;

namespace tovu::editor {
namespace {

using test::read_file;
using test::run_tool;
using test::TempDir;
using test::write_file;

// Polls for at least a minute before giving up. A missing result fails the test and yields an
// error of type LoadResult; a caller that expects another type then gets an exception from
// std::get, which also ends its test as failed.
JobResult wait_for(JobChannel& channel) {
    for (int i = 0; i < 60000 && !channel.ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto result = channel.take();
    EXPECT_TRUE(result.has_value());
    return result ? std::move(*result) : JobResult{LoadResult{{}, std::unexpected(BaseError::io("kein Ergebnis"))}};
}

// A stereo sine at 48000 Hz and 24 bits, so a frame takes 6 bytes and 0.5 s is 24000 frames. Uses
// EXPECT because ASSERT only works in functions that return void.
fs::path make_wav(const fs::path& path, double seconds) {
    EXPECT_EQ(run_tool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", path.string(), "synth",
                        std::to_string(seconds), "sine", "440"})
                  .status,
              0);
    return path;
}

class Jobs : public ::testing::Test {
protected:
    test::TempHome home_;
    TempDir dir_;
    // Declared last and so destroyed first, while the directory its jobs work in still exists.
    ui::WorkerPool pool_{"test-pool", 1};
};

// Follows one load through the pool and checks everything run_load fills in, then calls run_load
// directly for a compressed and a shortened file.
TEST_F(Jobs, LoadGivesADocumentWithItsLockAndNotes) {
    const auto wav = make_wav(dir_.path() / "take.wav", 0.5);
    auto channel = start_load(pool_, wav);
    auto result = std::get<LoadResult>(wait_for(*channel));
    ASSERT_TRUE(result.document) << result.document.error();
    Document& doc = *result.document;
    EXPECT_EQ(result.path, wav);
    EXPECT_EQ(doc.path, wav);
    EXPECT_EQ(doc.channels, 2u);
    EXPECT_EQ(doc.frames(), 24000u);
    EXPECT_EQ(doc.sample_rate, 48000u);
    // sox writes 24 bits in the extensible header, which names the speakers
    // (front left and right).
    EXPECT_EQ(doc.source_format, (SourceFormat{48000, 2, 24, false, 0x3}));
    EXPECT_FALSE(doc.source_compressed);
    EXPECT_EQ(doc.recovery_id, 0u);
    EXPECT_EQ(doc.revision, 0u);
    EXPECT_FALSE(doc.modified());
    EXPECT_FALSE(doc.load_note);
    EXPECT_FALSE(doc.chunk_note);
    EXPECT_FALSE(doc.lock_note);
    ASSERT_TRUE(doc.lock);
    // The lock file holds the process id as plain decimal text.
    EXPECT_EQ(read_file(lock_path_for(wav)), std::to_string(::getpid()));
    ASSERT_TRUE(doc.disk_state);
    EXPECT_EQ(doc.disk_state->size, fs::file_size(wav));
    EXPECT_FALSE(doc.peaks.levels.empty());
    // Replacing the document by an error destroys it together with its lock, which removes the
    // lock file. The reference doc is dangling from here on.
    result.document = std::unexpected(BaseError::io("weg"));  // drops the document
    EXPECT_FALSE(fs::exists(lock_path_for(wav)));

    // A compressed file; a damaged one.
    const auto flac = dir_.path() / "take.flac";
    // sox picks the output format from the file name's ending.
    ASSERT_EQ(run_tool({"sox", wav.string(), flac.string()}).status, 0);
    auto compressed = run_load(flac);
    ASSERT_TRUE(compressed.document) << compressed.document.error();
    EXPECT_TRUE(compressed.document->source_compressed);
    EXPECT_EQ(compressed.document->frames(), 24000u);

    std::string bytes = read_file(wav);
    // 600 bytes are 100 frames of 6 bytes, while the header still announces the full length. The
    // load succeeds with 23900 frames, and 100 / 48000 s appears in the note as 0.002 s.
    write_file(dir_.path() / "cut.wav", bytes.substr(0, bytes.size() - 600));
    auto cut = run_load(dir_.path() / "cut.wav");
    ASSERT_TRUE(cut.document) << cut.document.error();
    EXPECT_EQ(cut.document->frames(), 24000u - 100u);
    EXPECT_EQ(cut.document->load_note, "Datei kürzer als angegeben: 0:00:00.002 fehlen – nur der lesbare Teil geladen");
}

TEST_F(Jobs, RefusedFilesGiveTheirErrorAndNoLock) {
    const auto none = dir_.path() / "none.wav";
    write_file(none, "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\0\0\x44\xac\0\0\0\0\0\0\0\0\x10\0data\0\0\0\0");
    // The reader's error must come through with its own prefix, and no lock may exist, because
    // run_load returns before it takes one.
    auto result = run_load(none);
    ASSERT_FALSE(result.document);
    EXPECT_TRUE(result.document.error().message().starts_with("WAV lesen (")) << result.document.error();
    EXPECT_FALSE(fs::exists(lock_path_for(none)));
}

TEST_F(Jobs, AGivenUpLoadEndingLateLeavesTheNewerLoadsLock) {
    const auto wav = make_wav(dir_.path() / "take.wav", 2.0);
    // The first load is given up (cancelled) while it runs; the same file is
    // loaded again. Whatever the order in which they end, dropping the
    // first one's result leaves the lock of the second.
    auto first = start_load(pool_, wav);
    // May hit the worker before or during its reading, or after it. Each case is allowed, so the
    // first result is waited for but not examined.
    first->cancel();
    auto second = start_load(pool_, wav);
    auto late = wait_for(*first);
    auto kept = std::get<LoadResult>(wait_for(*second));
    ASSERT_TRUE(kept.document) << kept.document.error();
    // The assignment destroys whatever the first load delivered, including a document with its
    // lock if it got that far.
    late = LoadResult{};  // the late result is dropped unread
    // Both loads belong to this process and write the same id, so this shows that the lock file
    // survived, not which load wrote it.
    EXPECT_EQ(read_file(lock_path_for(wav)), std::to_string(::getpid()));
    // The same with both loads complete, the older dropped last.
    auto older = run_load(wav);
    auto newer = run_load(wav);
    // Three documents of the same file are alive here, as kept still holds the one from above.
    // Dropping the oldest of this pair must leave the lock file; it has to be gone only once all
    // three are dropped.
    older = LoadResult{};
    EXPECT_TRUE(fs::exists(lock_path_for(wav)));
    newer = LoadResult{};
    kept = LoadResult{};
    EXPECT_FALSE(fs::exists(lock_path_for(wav)));
}

// Saves over the loaded file itself while the document's samples are being replaced, then compares
// the file with a copy taken before the edit.
TEST_F(Jobs, SaveWritesTheSnapshotWhileTheDocumentChanges) {
    const auto wav = make_wav(dir_.path() / "take.wav", 3.0);
    auto loaded = run_load(wav);
    ASSERT_TRUE(loaded.document);
    Document& doc = *loaded.document;
    // A value other than the default 0, so that the identity coming back with the result can be
    // recognised.
    doc.recovery_id = 7;
    const SampleStore before = doc.samples;

    SaveJob job;
    job.target = wav;
    job.samples = doc.samples;  // shares blocks, copies nothing
    job.source_format = doc.source_format;
    job.sample_rate = doc.sample_rate;
    job.channels = static_cast<std::uint16_t>(doc.channels);
    // Stores the samples as the floats they are in memory, which lets the check below compare them
    // bit for bit.
    job.save_format = SaveFormat::Float32;
    job.backup = true;
    // Taken before the edit: it describes the state that the job's snapshot holds.
    const DocumentIdentity id = identity_of(doc);
    auto channel = start_save(pool_, std::move(job), id);
    // Edits go on during the save.
    doc.samples.splice(0, doc.samples.size() / 2, SampleStore(std::vector<float>(1000, 0.5f)));

    auto result = std::get<SaveResult>(wait_for(*channel));
    ASSERT_TRUE(result.outcome) << result.outcome.error();
    EXPECT_EQ(result.outcome->message, "Gespeichert: " + wav.string() + " (WAV 32 bit float, 48000 Hz)");
    // Recovery id 7, with revision and undo depth still 0 as they were when the save began.
    EXPECT_EQ(result.document, (DocumentIdentity{7, 0, 0}));
    EXPECT_EQ(result.target, wav);
    auto back = audio::read_wav_file(wav);
    ASSERT_TRUE(back);
    EXPECT_TRUE(before.same_bits(back->samples));
    EXPECT_TRUE(fs::exists(wav.string() + ".bak"));
}

TEST_F(Jobs, ExportCopiesTagsOnlyFromACompressedSource) {
    const auto mp3 = dir_.path() / "source.mp3";
    // The sine source runs at 44100 Hz by default, the rate that the export's log detail names
    // below.
    ASSERT_EQ(run_tool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=0.5", "-ac", "2", "-metadata",
                        "title=Quelle", mp3.string()})
                  .status,
              0);
    auto loaded = run_load(mp3);
    ASSERT_TRUE(loaded.document);
    // The export takes the bitrate of the shared settings.
    settings::MainToAll shared = settings::default_main_to_all();
    // Differs from the 128 given to the jobs below, so a message with 320 proves that start_export
    // took the shared setting.
    shared.mp3_bitrate = 320;
    ASSERT_TRUE(settings::save_main_to_all(shared));
    // Both rounds name the same tag source; only copy_tags differs, so it alone decides whether
    // the title is carried over.
    for (bool copy : {true, false}) {
        SCOPED_TRACE(copy);
        ExportJob job{loaded.document->samples,
                      dir_.path() / (copy ? "tagged.mp3" : "plain.mp3"),
                      mp3,
                      loaded.document->sample_rate,
                      2,
                      copy,
                      128};
        // The job is passed as a copy because its target is needed again below. The temporary
        // channel lives until the whole statement has ended.
        auto result = std::get<ExportResult>(wait_for(*start_export(pool_, job)));
        ASSERT_TRUE(result.outcome) << result.outcome.error();
        EXPECT_EQ(result.outcome->message, "Exportiert (MP3, 320 kbit/s): " + job.target.string());
        EXPECT_EQ(result.outcome->log_detail, "MP3, 320 kbit/s, Quelle 44100 Hz");
        const auto tags = run_tool({"ffprobe", "-v", "error", "-show_entries", "format_tags=title", "-of",
                                    "default=nw=1", job.target.string()})
                              .out;
        EXPECT_EQ(tags, copy ? "TAG:title=Quelle\n" : "");
    }
    // run_export reads no settings, so the 320 comes from the job itself.
    ExportJob opus{loaded.document->samples, dir_.path() / "x.opus", std::nullopt, 44100, 2, false, 320};
    auto result = run_export(opus);
    ASSERT_TRUE(result.outcome) << result.outcome.error();
    // Opus is coded at 48 kHz, so the label gives that rate while the source's 44100 Hz is
    // reported separately.
    EXPECT_EQ(result.outcome->log_detail, "Opus, 320 kbit/s, 48 kHz, Quelle 44100 Hz");
}

// A FLAC export keeps the depth of the document's file: 16 bit stays 16 bit
// (the same samples), 24 stays 24.
TEST_F(Jobs, FlacExportKeepsTheFilesDepth) {
    for (const char* bits : {"16", "24"}) {
        SCOPED_TRACE(bits);
        const auto wav = dir_.path() / fmt::format("take{}.wav", bits);
        ASSERT_EQ(
            run_tool({"sox", "-n", "-r", "48000", "-c", "2", "-b", bits, wav.string(), "synth", "0.5", "sine", "440"})
                .status,
            0);
        auto loaded = run_load(wav);
        ASSERT_TRUE(loaded.document) << loaded.document.error();
        ExportJob job{
            loaded.document->samples, dir_.path() / fmt::format("take{}.flac", bits), wav, 48000, 2, false, 192};
        job.bits = kept_bits(loaded.document->source_format);
        // On for both depths: even with dither requested, samples that already have the target's
        // depth must come out unchanged.
        job.dither_16bit = true;
        auto result = run_export(job);
        ASSERT_TRUE(result.outcome) << result.outcome.error();
        EXPECT_EQ(result.outcome->log_detail, fmt::format("FLAC {} bit (verlustfrei), Quelle 48000 Hz", bits));
        // Asks for the raw sample depth because ffmpeg decodes 24-bit FLAC into 32-bit samples,
        // whose size would not show the depth stored.
        const auto probe = run_tool({"ffprobe", "-v", "error", "-show_entries", "stream=bits_per_raw_sample", "-of",
                                     "default=nw=1", job.target.string()});
        EXPECT_EQ(probe.out, fmt::format("bits_per_raw_sample={}\n", bits));
        // Decodes both files to headerless 32-bit samples, so only the audio is compared and not
        // the containers.
        const auto a = run_tool({"sox", wav.string(), "-t", "s32", "-"}).out;
        const auto b = run_tool({"sox", job.target.string(), "-t", "s32", "-"}).out;
        // Compared inside EXPECT_TRUE so that a failure does not print two strings of 192000 bytes
        // each.
        EXPECT_TRUE(a == b) << "the exported samples differ";
    }
}

}  // namespace
}  // namespace tovu::editor
