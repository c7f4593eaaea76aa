// The title list as the window's title rows: number, name, start, end and
// playing time, and the state of each title's WAV and MP3 file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "titles/export_context.hpp"
#include "titles/title_list.hpp"

namespace tovu::rec {

// One row of the window's title_rows.
struct TitleRow {
    std::string album;
    std::string artist;
    std::string duration_text;       // "m:ss"; "geplant" for a planned title
    std::string end_text;            // "m:ss"; "–" for a planned title
    std::string number;              // place in the list, from 1
    std::string start_text;          // "m:ss"; "–" for a planned title
    std::string title;               // name built from the parts
    std::int32_t end_marker_id = 0;  // low 32 bits, 0 for none
    // The title's identity while the rows are rebuilt (markers moved, titles
    // added): its start marker's id, -1 for a title without start marker.
    std::int64_t start_marker_id = -1;
    std::int64_t end_sample = -1;    // -1 for a planned title or one without end marker
    std::int64_t start_sample = -1;  // -1 for a planned title
    bool mp3_exported = false;
    bool mp3_export_running = false;
    bool mp3_renamable = false;
    bool wav_saved = false;
    bool wav_renamable = false;

    bool operator==(const TitleRow&) const = default;
};

// What the title code needs of the window's title panel (UI thread only).
class TitleView {
public:
    virtual ~TitleView() = default;
    virtual void set_title_rows(std::vector<TitleRow> rows) = 0;
    // The rows the window holds now (empty before the first set).
    virtual std::vector<TitleRow> title_rows() = 0;
    virtual void set_title_row(std::size_t index, const TitleRow& row) = 0;
    virtual void set_title_status_text(const std::string& text) = 0;
    // Brings the title editor's number and marker choices in line with the
    // title it shows.
    virtual void sync_title_editor() = 0;
};

// The name of a title from its parts (or its title text), cut or padded to
// the schema's number of parts, trimmed, empty ones dropped, joined by " - ".
std::string title_display_label(const settings::TrackEntry& title, std::size_t schema_parts);

// One row; `position` is the title's 1-based place in the list. The file
// states come from the context (nothing is looked at for a planned title).
TitleRow build_title_row(const ExportContext& context, const settings::TrackEntry& title, std::uint32_t position,
                         std::uint32_t sample_rate);

// Rebuilds every row and sets "<n> Titel" as the status line.
void refresh_title_model(TitleView& view, TitleList& titles, std::uint32_t sample_rate, const ExportSession& session);

// Recomputes the times and positions of the rows that exist (markers moved),
// touching no file, then syncs the title editor. `shown` is the list the rows
// were built from: each row takes the times of the title it shows, found by
// its identity in the list as it is now (a row whose title went away keeps
// its times until the rows are rebuilt).
void refresh_title_times(TitleView& view, TitleList& titles, std::uint32_t sample_rate,
                         const settings::TrackList& shown);
// refresh_title_times as the marker code calls it when markers moved (UI thread).
std::function<void()> title_times_refresher(TitleView& view, std::shared_ptr<TitleList> titles,
                                            std::uint32_t sample_rate,
                                            std::shared_ptr<const settings::TrackList> shown);

}  // namespace tovu::rec
