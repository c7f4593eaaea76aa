/*
 * Latches a refusal as soon as the capture is seen writing a raw file this run cannot read. Two
 * sources can trip it: note_capture(), when the published file start moves forward, and refusal(),
 * when the format record on disk differs from `own_`. Both do nothing until watch() has set that
 * format. Once `tripped_` is set nothing here clears it, and refused() and mismatch() report it
 * without touching the disk.
 */
#include "run_state/raw_format_guard.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include "tovu/core/log.hpp"
#include "tovu/settings/rec_main.hpp"

namespace tovu::rec::run_state {

namespace {

constexpr std::string_view kTarget = "tovu_rec_main::raw_format";

// Gives "1 Kanal und 48000 Hz" or "2 Kanälen und 48000 Hz"; the dative fits the "mit" before it in
// text().
std::string format_text(const SessionFormat& f) {
    return fmt::format("{} {} und {} Hz", f.channels, f.channels == 1 ? "Kanal" : "Kanälen", f.sample_rate);
}

}  // namespace

void RawFormatGuard::watch(const SessionFormat& own, const std::filesystem::path& raw) {
    std::lock_guard lock(mutex_);
    own_ = own;
    record_ = raw.parent_path() / settings::kRawSessionFormatFile;
}

void RawFormatGuard::note_capture(std::uint64_t file_start, std::uint16_t channels, std::uint32_t sample_rate) {
    std::optional<SessionFormat> capture;
    // A zero means the format is not known yet; the file start is still evaluated.
    if (channels != 0 && sample_rate != 0) capture = SessionFormat{sample_rate, channels, SampleFormat::Float32Le};
    std::lock_guard lock(mutex_);
    if (!own_) return;
    // Compared before the old start is overwritten. The first start is only remembered: 0 then
    // 4096 trips, 4096 then 0 does not.
    const bool begun = file_start_ && file_start > *file_start_;
    file_start_ = file_start;
    if (begun && !tripped_) {
        tripped_ = true;
        // The capture publishes a new file's start before its format: the
        // format seen with the start may still be the old one.
        tripped_capture_ = capture && capture != own_ ? capture : std::nullopt;
        log::warn(kTarget, "Das Hintergrundprogramm hat eine neue Aufnahmedatei begonnen – {}", text());
    } else if (tripped_ && !tripped_capture_ && capture && capture != own_) {
        // A later call supplies the format that was missing when the guard tripped; once set, it
        // stays.
        tripped_capture_ = capture;
    }
}

std::optional<std::string> RawFormatGuard::refusal() {
    std::filesystem::path record;
    {
        // The lock is dropped before the disk is touched, so a slow read does not hold up
        // note_capture(). `tripped_` may change meanwhile and is looked at again below.
        std::lock_guard lock(mutex_);
        if (!own_) return std::nullopt;
        if (tripped_) return text();
        record = record_;
    }
    // The record is read again only once it was written anew (the capture
    // replaces it whole): a check every few seconds costs one stat.
    struct stat st {};
    const std::optional<RecordStamp> stamp =
        ::stat(record.c_str(), &st) == 0
            ? std::optional(RecordStamp{st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec})
            : std::nullopt;
    {
        std::lock_guard lock(mutex_);
        if (stamp && stamp == record_stamp_) return tripped_ ? std::optional(text()) : std::nullopt;
        // Stored before the read: a record replaced in between has a different stamp at the next
        // check and is read again.
        record_stamp_ = stamp;
    }
    const std::optional<settings::RawSessionFormat> recorded = settings::read_raw_session_format(record);
    // A missing or incomplete record proves no change, so the last verdict stands. refused() locks
    // for itself and must be called without the lock held.
    if (!recorded || recorded->channels == 0 || recorded->sample_rate == 0) return refused();
    const SessionFormat seen{recorded->sample_rate, recorded->channels, SampleFormat::Float32Le};
    std::lock_guard lock(mutex_);
    if (!tripped_ && seen != *own_) {
        tripped_ = true;
        tripped_capture_ = seen;
        log::warn(kTarget, "Die Aufnahmedatei hat jetzt ein anderes Format – {}", text());
    }
    return tripped_ ? std::optional(text()) : std::nullopt;
}

std::optional<std::string> RawFormatGuard::refused() const {
    std::lock_guard lock(mutex_);
    return tripped_ ? std::optional(text()) : std::nullopt;
}

std::optional<RawFormatGuard::Mismatch> RawFormatGuard::mismatch() const {
    std::lock_guard lock(mutex_);
    if (!tripped_) return std::nullopt;
    return Mismatch{tripped_capture_, *own_};
}

// Reads the members without locking, so the caller must hold `mutex_`, and `own_` must be set.
std::string RawFormatGuard::text() const {
    const std::string now = tripped_capture_ ? fmt::format(" mit {}", format_text(*tripped_capture_)) : std::string();
    return fmt::format(
        "Das Hintergrundprogramm nimmt seit einer Änderung der Kanäle oder der Abtastrate{} in eine neue session.raw "
        "auf; dieses Fenster liest die Aufnahme mit {} und liest oder exportiert sie nicht mehr – tovu_rec_main neu "
        "starten.",
        now, format_text(*own_));
}

}  // namespace tovu::rec::run_state
