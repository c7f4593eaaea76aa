// A session of titles for tests: its folder and export folder below a
// temporary HOME, an empty title list, and titles made by `entry`.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "test_support/test_env.hpp"
#include "titles/title_model.hpp"

namespace tovu::rec::test {

class TitleFixture : public ::testing::Test {
protected:
    TitleFixture() {
        session.session_dir = home.path() / "s";
        session.export_dir = home.path() / "Export";
        std::filesystem::create_directories(session.session_dir);
        std::filesystem::create_directories(session.export_dir);
    }

    // "Predigt" by "Meier" on "Ostern" from sample `start` to `end`, from
    // marker 1 to marker `end_id`, as title `track` (0: by its place).
    static settings::TrackEntry entry(std::uint64_t start, std::uint64_t end, std::optional<std::uint64_t> end_id = {},
                                      std::uint32_t track = 0) {
        settings::TrackEntry t;
        t.title = "Predigt";
        t.artist = "Meier";
        t.album = "Ostern";
        t.start_sample = start;
        t.end_sample = end;
        t.start_marker_id = 1;
        t.end_marker_id = end_id;
        t.track_number = track;
        return t;
    }
    ExportContext context() const { return build_export_context(session); }

    tovu::test::TempHome home;
    ExportSession session;
    std::shared_ptr<TitleList> titles = std::make_shared<TitleList>();
};

}  // namespace tovu::rec::test
