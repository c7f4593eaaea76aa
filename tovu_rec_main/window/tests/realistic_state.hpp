// A realistic window state for screenshots and benchmarks: a recording
// running for 25 minutes, markers of every type, a dozen titles, a long list of
// managed lists, rendered-looking tiles and ruler images.
#pragma once

#include "window/main_window.hpp"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>

namespace tovu::rec::window::test {

// Samples per second, used to turn seconds into sample positions: 95 seconds are 4,560,000
// samples. fill_recording also shows it as the sample rate, so positions and display agree.
inline constexpr int kRate = 48000;

// A waveform-like tile image (peaks of a few sines).
inline QImage make_tile(int width, int height, int seed) {
    // A QImage without width or height is a null image that cannot be painted on, so both are
    // raised to at least 1.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels. Without this fill the areas beside the bars would show
    // whatever was in memory.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QColor("#4fc3f7"));
    const double mid = height / 2.0;
    for (int x = 0; x < width; ++x) {
        // The product of the two sines lies between -1 and 1, so a stays between 0.05 and 0.65. At
        // a height of 60 a bar reaches from about 1.4 to 18.5 pixels on each side of the middle.
        // The seed shifts both phases, which gives each tile its own shape while the same seed
        // repeats the same image.
        const double a = 0.35 + 0.3 * std::sin((x + seed * 37) * 0.031) * std::sin((x + seed) * 0.0071);
        const double h = std::abs(a) * mid * 0.95;
        p.drawLine(QPointF(x, mid - h), QPointF(x, mid + h));
    }
    return image;
}

inline QImage make_ruler(int width, int height) {
    // Only the width is raised to 1. The height is used as given, so callers must pass a positive
    // one.
    QImage image(std::max(width, 1), height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor("#222222"));
    QPainter p(&image);
    p.setPen(QColor("#9e9e9e"));
    // One tick of 6 pixels every 80 pixels, labelled with its own number: x = 160 gives 2:00. A
    // width of 900 gets twelve ticks, 0:00 to 11:00. The labels count ticks and do not follow the
    // time range on show.
    for (int x = 0; x < width; x += 80) {
        p.drawLine(x, height - 6, x, height);
        p.drawText(x + 3, height - 8, QStringLiteral("%1:00").arg(x / 80));
    }
    return image;
}

inline QColor type_color(int type) {
    // The position in the table is the marker type, in the same order as the names in set_markers.
    // Types 3 and 4, start and end of a pause, share one colour.
    static const char* colors[] = {"#ff9800", "#4caf50", "#f44336", "#3388ee",
                                   "#3388ee", "#ffa726", "#4dd0e1", "#9e9e9e"};
    // Clamping keeps the index inside the table: -1 gives the first colour and 9 the last.
    return QColor(colors[std::clamp(type, 0, 7)]);
}

// Cuts off instead of rounding and expects a time that is not negative. 46.875 becomes 0:46.875.
// Minutes are not padded and do not turn into hours, so 3600 reads 60:00.000.
inline QString time_text(double seconds) {
    const int s = static_cast<int>(seconds);
    return QStringLiteral("%1:%2.%3")
        .arg(s / 60)
        .arg(s % 60, 2, 10, QLatin1Char('0'))
        .arg(static_cast<int>((seconds - s) * 1000), 3, 10, QLatin1Char('0'));
}

// A title's time as its row shows it: m:ss.
inline QString title_time(int seconds) {
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Markers spread over the recording; the types cycle through all eight.
inline void set_markers(MainWindow& w, int count, double length_seconds) {
    static const char* names[] = {"Unbestimmt", "Anfang",       "Ende",   "Pause-Anfang",
                                  "Pause-Ende", "Benutzerdef.", "Stille", "Blockgrenze"};
    QList<int> ids, types;
    QStringList labels, times, type_names;
    for (int i = 0; i < count; ++i) {
        // The first marker has type 1 and the eighth type 0, so 16 markers show every type twice.
        // Ids are the row plus one.
        const int type = (i + 1) % 8;
        ids.append(i + 1);
        types.append(type);
        // Only type 5 gets a label. The others add an empty string, because the lists run in
        // parallel and each needs one entry per marker.
        labels.append(type == 5 ? QStringLiteral("Lesung %1").arg(i) : QString());
        // Puts each marker in the middle of an equal share of the length. With 16 markers in 1500
        // seconds a share is 93.75 seconds, so the first is at 46.875 and the last at 1453.125,
        // shown as 24:13.125.
        times.append(time_text(length_seconds * (i + 0.5) / count));
        type_names.append(QString::fromUtf8(names[type]));
    }
    w.set_markers(count, ids, types, labels, times, type_names);
}

inline void set_wave_c_markers(MainWindow& w, int count, double lane_width) {
    QList<double> x;
    QList<int> types, ids;
    QList<QColor> colors;
    for (int i = 0; i < count; ++i) {
        const int type = (i + 1) % 8;
        x.append(lane_width * (i + 0.5) / count);
        types.append(type);
        ids.append(i + 1);
        colors.append(type_color(type));
    }
    w.wave_c_model().markers_model()->replace(count, x, types, ids, colors);
}

inline QList<view_kit::TitleRowData> make_titles(int count) {
    QList<view_kit::TitleRowData> rows;
    for (int i = 0; i < count; ++i) {
        view_kit::TitleRowData row;
        row.number = QString::number(i + 1);
        row.title = QStringLiteral("Lied %1 – Großer Gott, wir loben dich").arg(i + 1);
        row.artist = QStringLiteral("Chor");
        row.album = QStringLiteral("Gottesdienst");
        // A title starts every 120 seconds and lasts 95, which leaves a gap of 25 seconds before
        // the next. Texts and sample positions below come from these same numbers and must be
        // changed together.
        row.start_text = title_time(i * 120);
        row.end_text = title_time(i * 120 + 95);
        row.duration_text = title_time(95);
        // The cast comes before the multiplication so that it runs in 64 bits. In a 32-bit int the
        // product would overflow from i = 373 on.
        row.start_sample = static_cast<std::int64_t>(i) * 120 * kRate;
        row.end_sample = row.start_sample + 95LL * kRate;
        row.end_marker_id = i * 2 + 2;
        // The two conditions together produce every combination within the first four rows: both
        // exports, neither, WAV only, MP3 only.
        row.mp3_exported = i % 3 == 0;
        row.wav_saved = i % 2 == 0;
        rows.append(row);
    }
    return rows;
}

inline void set_tiles(MainWindow& w, double lane_width, double lane_height, int seed) {
    const int tiles = 4;
    QList<QImage> images;
    QList<double> x, width;
    for (int i = 0; i < tiles; ++i) {
        // The added pixel makes up for the fraction lost in the cast, so an image is never
        // narrower than its place: 900 / 4 gives 226 pixels for a width of 225.
        images.append(make_tile(static_cast<int>(lane_width / tiles) + 1, static_cast<int>(lane_height), seed + i));
        x.append(lane_width * i / tiles);
        width.append(lane_width / tiles);
    }
    // The same four images go to all six lanes. QImage shares its pixel data between copies, so
    // this does not need six sets of pixels.
    w.wave_c_model().lane0_tiles_model()->replace(tiles, images, x, width);
    w.wave_c_model().lane1_tiles_model()->replace(tiles, images, x, width);
    w.wave_a_model().lane0_tiles_model()->replace(tiles, images, x, width);
    w.wave_a_model().lane1_tiles_model()->replace(tiles, images, x, width);
    w.wave_b_model().lane0_tiles_model()->replace(tiles, images, x, width);
    w.wave_b_model().lane1_tiles_model()->replace(tiles, images, x, width);
}

// Fills every region with what a running recording shows.
inline void fill_recording(MainWindow& w, double lane_width = 900.0) {
    // Most positions below derive from this length: 1500 seconds are 72,000,000 samples. The
    // position text 25:00 is written by hand and has to be changed with it.
    const double seconds = 25 * 60.0;
    w.capture_model().set_recording(true);
    w.capture_model().set_verazed_connected(true);
    w.capture_model().set_verazed_status_text(QStringLiteral("Aufnahme läuft"));
    w.capture_model().set_position_text(QStringLiteral("25:00"));
    w.capture_model().set_recording_length_frames(static_cast<std::int64_t>(seconds * kRate));
    w.capture_model().set_health_text(QStringLiteral("Schreibfehler: 0 · Lücken: 1 · Überläufe: 0"));
    w.capture_model().set_sample_rate(kRate);
    w.meter_model().set_meter_stereo(true);
    // Left and right get different values, so swapped channels would be visible.
    w.meter_model().set_meter_b_left(-18.0);
    w.meter_model().set_meter_c_left(-20.0);
    w.meter_model().set_meter_d_left(55.0);
    w.meter_model().set_meter_e_left(71.0);
    w.meter_model().set_meter_b_right(-21.0);
    w.meter_model().set_meter_c_right(-22.0);
    w.meter_model().set_meter_d_right(47.0);
    w.meter_model().set_meter_e_right(64.0);
    w.view_model().set_wave_channel_count(2);
    // One minute, 2,880,000 samples. With the view starting at 69,120,000 it ends exactly at the
    // end of the recording; the cursor sits in its middle and the playback position 10 seconds
    // further on.
    w.view_model().set_total_samples(60.0 * kRate);
    w.view_model().set_view_start(seconds * kRate - 60.0 * kRate);
    w.view_model().set_cursor_position(seconds * kRate - 30.0 * kRate);
    w.playback_model().set_playback_running(true);
    w.playback_model().set_playback_position(seconds * kRate - 20.0 * kRate);
    w.playback_model().set_playback_status_text(QStringLiteral("▶ Wiedergabe läuft"));
    w.playback_model().set_playback_volume(-6.0);
    w.capture_model().set_silence_scan_status_text(QStringLiteral("3 Stillen gefunden"));
    w.marker_model().set_marker_status_text(QStringLiteral("12 Blockgrenzen"));
    w.daytime_model().set_daytime_names_model({QStringLiteral("Früh"), QStringLiteral("Morgen"),
                                               QStringLiteral("Mittag"), QStringLiteral("Nachmittag"),
                                               QStringLiteral("Abend"), QStringLiteral("Nacht")});
    // The index counts from 0, so 1 is Morgen; the text on the next line has to name the same
    // entry.
    w.daytime_model().set_selected_daytime_index(1);
    w.daytime_model().set_current_daytime_text(QStringLiteral("Morgen"));
    set_markers(w, 16, seconds);
    w.marker_model().set_selected_marker_id(3);
    w.marker_model().set_marker_panel_shown(true);
    // Marker 8 is the first one to which set_markers gives type 0, the undetermined type.
    w.marker_model().set_undetermined_marker_id(8);
    w.marker_model().set_undetermined_marker_time_text(QStringLiteral("24:51.200"));
    set_wave_c_markers(w, 8, lane_width);
    // The lists that follow hold one entry for each of the two bands. At a width of 900 the bands
    // run from 180 to 243 and from 540 to 576.
    w.wave_c_model().bands_model()->set_count(2);
    w.wave_c_model().bands_model()->set_x({lane_width * 0.2, lane_width * 0.6});
    w.wave_c_model().bands_model()->set_end_x({lane_width * 0.27, lane_width * 0.64});
    w.wave_c_model().bands_model()->set_colors({QColor("#4dd0e1"), QColor("#4dd0e1")});
    w.wave_a_model().marks_model()->set_count(3);
    // Fixed pixels, unlike the bands. The content is 0.8 of the lane width, 720 at the default, so
    // a lane narrower than 775 would leave the last mark outside it.
    w.wave_a_model().marks_model()->set_x({100.0, 300.0, 620.0});
    w.wave_a_model().marks_model()->set_colors({type_color(1), type_color(2), type_color(5)});
    w.wave_a_model().set_wave_a_content_width(lane_width * 0.8);
    w.wave_a_model().set_wave_a_extra(make_ruler(static_cast<int>(lane_width), 24));
    w.wave_c_model().set_wave_c_extra(make_ruler(static_cast<int>(lane_width), 24));
    w.wave_b_model().set_wave_b_extra(make_ruler(static_cast<int>(lane_width), 16));
    w.wave_b_model().set_wave_b_window_x(lane_width * 0.9);
    w.wave_b_model().set_wave_b_window_width(lane_width * 0.04);
    w.wave_c_model().set_wave_c_range_start(static_cast<std::int64_t>(seconds * kRate - 60.0 * kRate));
    w.wave_c_model().set_wave_c_range_end(static_cast<std::int64_t>(seconds * kRate));
    // Only an unset variable keeps the tiles. Setting it to any value, even an empty one or 0,
    // leaves them out.
    if (std::getenv("TOVU_SCREENS_WITHOUT_TILES") == nullptr) set_tiles(w, lane_width, 60.0, 1);
    w.title_model().set_title_rows(make_titles(12));
    // No title row has the index -1, so no title is chosen for editing.
    w.title_model().set_title_editor_index(-1);
    w.title_model().set_album_text(QStringLiteral("Sonntag 17.12. Morgen"));
    w.title_model().set_title_status_text(QStringLiteral("12 Titel"));
    QStringList lists;
    // Padding to three digits makes the order by text equal to the order by number across all 400
    // names.
    for (int i = 0; i < 400; ++i) lists.append(QStringLiteral("Liederliste %1").arg(i + 1, 3, 10, QLatin1Char('0')));
    w.lists_model().set_managed_lists_model(lists);
    w.lists_model().set_selected_list_index(2);
    // The same entry as the selected index, Liederliste 003, which the status text below also
    // names.
    w.lists_model().set_list_editor_name(lists[2]);
    w.lists_model().set_list_editor_text(
        QStringLiteral("Großer Gott, wir loben dich\nLobe den Herren\nNun danket alle Gott"));
    w.lists_model().set_list_status_text(QStringLiteral("3 Einträge in 'Liederliste 003' gespeichert"));
    w.about_model().set_about_version_text(QStringLiteral("v0.4.23"));
}

// The settings pages as a user's settings fill them: long folder paths, four
// title parts, six daytime segments, several output devices.
inline void fill_settings(MainWindow& w) {
    auto& g = w.settings();
    // Fields not assigned below keep the values of a default-constructed form.
    settings_ui::SettingsForm f;
    f.target_dir = "/home/gemeinde/Aufnahmen/Gottesdienste und Veranstaltungen/Hauptsaal";
    f.export_dir = "/media/gemeinde/USB-Stick Tontechnik/Export für die Webseite/2026";
    f.path_template = "{date} {sorthelper} {daytime}";
    f.export_path_template = "{year}/{date} {daytime}";
    f.external_editor = "/usr/bin/audacity";
    f.external_export_format = "JSON-Playlist";
    f.external_export_filename = "playlist_{date}_{daytime}_komplett.json";
    f.external_export_full_dir = "/media/gemeinde/Archiv/Komplettexporte der Gottesdienste";
    w.set_settings_data(f);
    g.playback_settings()->set_backend_names_model({QStringLiteral("Default"), QStringLiteral("tovu_verazed")});
    g.playback_settings()->set_output_devices_model(
        {QStringLiteral("Lautsprecher"), QStringLiteral("Kopfhörer (hw:1)"),
         QStringLiteral("HDA Intel PCH: ALC3246 Analog (hw:0,0) – Kopfhörerausgang vorne")});
    // Repeats the last entry of the device list character for character; change both together.
    g.playback_settings()->set_output_device_name(
        QStringLiteral("HDA Intel PCH: ALC3246 Analog (hw:0,0) – Kopfhörerausgang vorne"));
    // These previews are fixed texts and are not worked out from the templates above, so a changed
    // template does not change them.
    g.path_settings()->set_previews(
        QStringLiteral("/home/gemeinde/Aufnahmen/Gottesdienste und Veranstaltungen/Hauptsaal/2026-12-18 3 Abend"),
        QStringLiteral("/media/gemeinde/USB-Stick Tontechnik/Export für die Webseite/2026/2026/2026-12-18 Abend"),
        QStringLiteral("So 2026-03-01 Gottesdienst"));
    // The title parts below refer to the last two names, so renaming a list here means renaming it
    // there.
    g.title_scheme_settings()->set_list_names(
        {QStringLiteral("(keine)"), QStringLiteral("Prediger"), QStringLiteral("Liederliste Gemeindegesang")});
    g.daytime_settings()->segments()->set_rows(
        {{QStringLiteral("Nacht"), QStringLiteral("0"), QStringLiteral("0:00")},
         {QStringLiteral("Früh"), QStringLiteral("1"), QStringLiteral("5:00")},
         {QStringLiteral("Morgen"), QStringLiteral("2"), QStringLiteral("8:00")},
         {QStringLiteral("Mittag"), QStringLiteral("3"), QStringLiteral("11:00")},
         {QStringLiteral("Nachmittag"), QStringLiteral("4"), QStringLiteral("14:00")},
         {QStringLiteral("Abend"), QStringLiteral("5"), QStringLiteral("17:00")}});
    g.title_scheme_settings()->title_parts()->set_rows(
        {{QStringLiteral("Beitragsart"), QString(), QString(), false, true},
         {QStringLiteral("Stelle"), QStringLiteral("Kommentar"), QString(), true, false},
         {QStringLiteral("Prediger"), QStringLiteral("Interpret"), QStringLiteral("Prediger"), false, false},
         {QStringLiteral("Lied"), QStringLiteral("Titel"), QStringLiteral("Liederliste Gemeindegesang"), false, true}});
    g.saving()->set_settings_status_text(QStringLiteral("Gespeichert: Ordner & Pfade, Titel-Schema"));
    auto& about = w.about_model();
    // The literals are joined at compile time, so TOVU_VERSION must be defined as a string
    // literal.
    about.set_about_version_text(QStringLiteral("v" TOVU_VERSION));
    about.set_about_text(QStringLiteral("tovuRecorder " TOVU_VERSION
                                        "\nAufnehmen, Markieren, Benennen und Exportieren von Audio-Mitschnitten."));
    about.set_update_status_text(QStringLiteral("Aktuell (" TOVU_VERSION ")."));
    about.set_ffmpeg_status_text(QStringLiteral("gefunden: /home/gemeinde/.tovuRecorder/ffmpeg/bin/ffmpeg"));
}

}  // namespace tovu::rec::window::test
