// Row records of the window's row lists: title list, title-editor parts and
// the two row lists of the settings pages. Each member's name is also the
// role name the QML delegates read (list_models.cpp lists the roles in member
// order).
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace tovu::rec::view_kit {

// One row of the title list.
struct TitleRowData {
    QString album{};
    QString artist{};
    QString duration_text{};
    QString end_text{};
    QString number{};
    QString start_text{};
    QString title{};
    int end_marker_id{};
    std::int64_t start_marker_id{};
    std::int64_t end_sample{};
    std::int64_t start_sample{};
    bool mp3_exported{};
    bool mp3_export_running{};
    bool mp3_renamable{};
    bool wav_saved{};
    bool wav_renamable{};

    bool operator==(const TitleRowData&) const = default;
};

// One part field of the title editor.
struct TitleEditorPartData {
    QStringList errors{};
    QString heading{};
    QString text{};
    bool bible{};
    bool has_list{};
    bool spellcheck{};

    bool operator==(const TitleEditorPartData&) const = default;
};

// One row of the daytime-segments page.
struct DaytimeSegmentRowData {
    QString name{};
    QString sort{};
    QString start{};

    bool operator==(const DaytimeSegmentRowData&) const = default;
};

// One row of the title-schema page.
struct TitlePartRowData {
    QString heading{};
    QString id3_label{};
    QString list_name{};
    bool bible{};
    bool spellcheck{};

    bool operator==(const TitlePartRowData&) const = default;
};

}  // namespace tovu::rec::view_kit
