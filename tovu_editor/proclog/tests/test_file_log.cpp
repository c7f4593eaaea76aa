// The processing log beside a file: entry layout, trimming, appending, and
// a log that cannot be written.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "proclog/file_log.hpp"
#include "test_support/test_env.hpp"

namespace tovu::editor {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;

// 2025-03-01 18:30:12 UTC, 19:30:12 in Berlin.
const auto kWhen = std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + std::chrono::hours{18} +
                   std::chrono::minutes{30} + std::chrono::seconds{12};

TEST(FileLog, EntriesAreAppendedWithLocalTimeAndTrimmedDetail) {
    // Entries carry local time, so the zone is fixed to make 18:30:12 UTC read 19:30:12 on every
    // machine.
    test::ScopedTz tz(test::kBerlinTz);
    TempDir dir;
    const fs::path song = dir.path() / "song.wav";
    EXPECT_EQ(file_log_path(song), dir.path() / "song.wav.log");

    // Only the outer white space goes; the line break inside the detail stays.
    append_file_log(song, "Gespeichert", "\n\n  Format: 16-bit PCM\nDither: an  \n\n", kWhen);
    // A blank detail leaves just the heading and the empty line.
    append_file_log(song, "Export", " \t\n ", kWhen);
    append_file_log(song, "LUFS-Normalisierung auf -16.0 LUFS (im Editor)", "Zeile 1\nZeile 2", kWhen);
    EXPECT_EQ(
        read_file(dir.path() / "song.wav.log"),
        "=== 2025-03-01 19:30:12 \u2013 Gespeichert ===\nFormat: 16-bit PCM\nDither: an\n\n"
        "=== 2025-03-01 19:30:12 \u2013 Export ===\n\n"
        "=== 2025-03-01 19:30:12 \u2013 LUFS-Normalisierung auf -16.0 LUFS (im Editor) ===\nZeile 1\nZeile 2\n\n");
}

TEST(FileLog, ConcurrentEntriesStayWhole) {
    TempDir dir;
    const fs::path song = dir.path() / "take.wav";
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Every detail is one letter repeated 200 times, so text from another thread inside it
            // would show.
            for (int i = 0; i < 50; ++i) append_file_log(song, "Export", std::string(200, char('a' + t)));
        });
    for (auto& t : threads) t.join();
    const std::string text = read_file(file_log_path(song));
    const std::string tail = " \u2013 Export ===\n";
    std::size_t entries = 0;
    // The search text ends in a space, so it finds the start of a heading but not its end, where
    // "===" is followed by a line break.
    for (std::size_t at = text.find("=== "); at != std::string::npos; at = text.find("=== ", at + 1)) {
        ++entries;
        const std::size_t detail = text.find(tail, at) + tail.size();
        const char c = text[detail];
        // 202 characters are the 200 letters, the line break that ends the detail and the empty
        // line.
        EXPECT_EQ(text.substr(detail, 202), std::string(200, c) + "\n\n");
    }
    // Four threads with 50 entries each; a lost entry would lower the count.
    EXPECT_EQ(entries, 200u);
}

TEST(FileLog, ALogThatCannotBeWrittenOnlyWarns) {
    TempDir dir;
    test::LogCapture logs;
    // The folder "missing" is never made, so creating the log in it fails. The call must still
    // return normally.
    const fs::path song = dir.path() / "missing" / "song.wav";
    append_file_log(song, "Gespeichert", "x");
    EXPECT_TRUE(logs.contains(
        log::Level::Warn, "tovu_editor::file_log",
        "Verarbeitungs-Log " + (dir.path() / "missing" / "song.wav.log").string() + " nicht schreibbar: "));
}

}  // namespace
}  // namespace tovu::editor
