// Row records of the window's row lists: title list, title-editor parts and
// the two row lists of the settings pages. Each field table gives the member
// names, which are also the role names the QML delegates read.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

#define TOVU_ROW_MEMBER(Type, name) Type name{};

// One row of the title list, in the title list's field order.
#define TOVU_TITLE_ROW_FIELDS(F)     \
    F(QString, album)                \
    F(QString, artist)               \
    F(QString, duration_text)        \
    F(QString, end_text)             \
    F(QString, number)               \
    F(QString, start_text)           \
    F(QString, title)                \
    F(int, end_marker_id)            \
    F(std::int64_t, start_marker_id) \
    F(std::int64_t, end_sample)      \
    F(std::int64_t, start_sample)    \
    F(bool, mp3_exported)            \
    F(bool, mp3_export_running)      \
    F(bool, mp3_renamable)           \
    F(bool, wav_saved)               \
    F(bool, wav_renamable)

// One part field of the title editor.
#define TOVU_EDITOR_PART_FIELDS(F) \
    F(QStringList, errors)         \
    F(QString, heading)            \
    F(QString, text)               \
    F(bool, bible)                 \
    F(bool, has_list)              \
    F(bool, spellcheck)

// One row of the daytime-segments page.
#define TOVU_DAYTIME_SEGMENT_FIELDS(F) \
    F(QString, name)                   \
    F(QString, sort)                   \
    F(QString, start)

// One row of the title-schema page.
#define TOVU_TITLE_PART_FIELDS(F) \
    F(QString, heading)           \
    F(QString, id3_label)         \
    F(QString, list_name)         \
    F(bool, bible)                \
    F(bool, spellcheck)

namespace tovu::rec::window {

struct TitleRowData {
    TOVU_TITLE_ROW_FIELDS(TOVU_ROW_MEMBER)
    bool operator==(const TitleRowData&) const = default;
};

struct TitleEditorPartData {
    TOVU_EDITOR_PART_FIELDS(TOVU_ROW_MEMBER)
    bool operator==(const TitleEditorPartData&) const = default;
};

struct DaytimeSegmentRowData {
    TOVU_DAYTIME_SEGMENT_FIELDS(TOVU_ROW_MEMBER)
    bool operator==(const DaytimeSegmentRowData&) const = default;
};

struct TitlePartRowData {
    TOVU_TITLE_PART_FIELDS(TOVU_ROW_MEMBER)
    bool operator==(const TitlePartRowData&) const = default;
};

}  // namespace tovu::rec::window
