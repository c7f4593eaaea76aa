/*
 * Appends recorded samples to the session's raw file and keeps the file's length in step with a
 * timeline counted in bytes. The timeline grows with each block even when writing fails; a failure
 * marks the recorder as behind, and a later write first extends the file to where its block
 * belongs, so audio keeps its place in time. prepare_raw_file() decides at start-up whether an
 * existing file is continued or set aside, and change_format() sets the old file aside while the
 * recorder runs. Format records that could not be written are tried again at each flush. A syncer,
 * if given, is told of writes and reports its failures back.
 */
#include "audio/raw_file.hpp"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "tovu/audio/channel_selection.hpp"
#include "tovu/audio/raw_session.hpp"
#include "tovu/core/error.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"

namespace tovu::verazed {

namespace {

constexpr std::string_view kTarget = "tovu_verazed";
// Names tried for one set-aside before giving up.
constexpr int kAsideNames = 1000;

std::uint64_t unix_seconds_now() {
    // A clock set before 1970 gives 0 instead of wrapping to a huge unsigned number.
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return secs.count() > 0 ? std::uint64_t(secs.count()) : 0;
}

// Zeros for padding and silence, written straight to the file in pieces.
const std::array<std::byte, 65536> kZeros{};

// Works in pieces of at most 65536 bytes: 150000 bytes go out as 65536, 65536 and 18928. The first
// piece that fails ends it, so some of the zeros may already be written by then.
VoidResult write_zeros(audio::RawWriter& writer, std::uint64_t bytes) {
    while (bytes > 0) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(bytes, kZeros.size()));
        if (auto r = writer.write_direct(std::span(kZeros.data(), n)); !r) return r;
        bytes -= n;
    }
    return {};
}

// The recorder can live with an empty result: write() then still advances the timeline and counts
// the absent file as an error.
std::optional<audio::RawWriter> open_writer(const std::filesystem::path& raw, audio::AudioShmHeader& header,
                                            AudioEvents* events = nullptr) {
    auto opened = audio::RawWriter::open_append(raw);
    if (!opened) {
        report(events, log::Level::Error, kTarget,
               "Rohdaten-Datei {} konnte nicht geöffnet werden ({}) – es wird NICHT aufgezeichnet!", raw.string(),
               opened.error().message());
        audio::shm_bump_counter(header.write_error_count);
        return std::nullopt;
    }
    report(events, log::Level::Info, kTarget, "Rohdaten-Datei geöffnet: {} (Bestand: {} Bytes)", raw.string(),
           opened->file_size().value_or(0));
    return std::move(*opened);
}

// Sets the raw file aside (logged as `why`); the new path, or nothing
// (logged, counted) when it could not be moved.
std::optional<std::filesystem::path> set_aside(const std::filesystem::path& raw, const std::string& why,
                                               audio::AudioShmHeader& header, AudioEvents* events = nullptr) {
    auto moved = move_raw_file_aside(raw);
    if (!moved) {
        report(events, log::Level::Error, kTarget,
               "Raw-Datei mit abweichendem Format konnte nicht beiseitegelegt werden ({}) – Weiterschreiben "
               "macht {} unlesbar!",
               moved.error().message(), raw.string());
        audio::shm_bump_counter(header.write_error_count);
        return std::nullopt;
    }
    report(events, log::Level::Warn, kTarget, "{}: bestehende Raw-Datei beiseitegelegt: {}", why, moved->string());
    return *moved;
}

// Why a raw file is set aside when the recording format changes.
std::string format_change_reason(const settings::RawSessionFormat& from, const settings::RawSessionFormat& to) {
    return fmt::format("Aufnahme-Format geändert ({}→{} Kanäle, {}→{} Hz)", from.channels, to.channels,
                       from.sample_rate, to.sample_rate);
}

// A file that does not exist or cannot be examined counts as empty.
std::uint64_t file_size_or_0(const std::filesystem::path& p) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(p, ec);
    return ec ? 0 : size;
}

}  // namespace

// Four bytes for each 32-bit float sample, so a stereo frame has 8. Zero channels count as one,
// which keeps the remainder taken in prepare_raw_file() from dividing by zero.
std::uint64_t frame_bytes_of(const settings::RawSessionFormat& format) {
    return std::uint64_t(std::max<std::uint16_t>(format.channels, 1)) * 4;
}

// Tries the prefix with the current Unix second first, then the same name with -2, -3 and so on up
// to -1000, for files set aside within one second. The target lies in the source's own directory,
// since a rename cannot cross file systems. When all names are taken the result is EEXIST.
Result<std::filesystem::path> move_raw_file_aside(const std::filesystem::path& from) {
    const std::string stem = fmt::format("{}{}", audio::kSetAsidePrefix, unix_seconds_now());
    for (int n = 1; n <= kAsideNames; ++n) {
        const std::string name = n == 1 ? stem + ".raw" : fmt::format("{}-{}.raw", stem, n);
        const std::filesystem::path to = from.parent_path() / name;
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return to;
        const int err = errno;
        if (err == EINVAL) {
            // A file system without the no-replace rename: look, then rename.
            std::error_code ec;
            const bool taken = std::filesystem::exists(to, ec);
            if (ec) return std::unexpected(io_error(ec));
            if (taken) continue;
            if (::rename(from.c_str(), to.c_str()) == 0) return to;
            return std::unexpected(io_error_errno(errno));
        }
        // A taken name alone leads on to the next one; another error ends the search at once.
        if (err != EEXIST) return std::unexpected(io_error_errno(err));
    }
    return std::unexpected(io_error_errno(EEXIST));
}

// ---- the recorder ----------------------------------------------------------------

RawRecorder::RawRecorder(std::filesystem::path session_dir, settings::RawSessionFormat format,
                         std::optional<audio::RawWriter> writer, std::uint64_t length, audio::AudioShmHeader& header)
    : session_dir_(std::move(session_dir)),
      path_(audio::raw_file_path(session_dir_, "session")),
      format_(format),
      writer_(std::move(writer)),
      header_(&header),
      timeline_(length) {
    // A file shorter than its timeline (the start-up could not write all of
    // its padding and silence) is caught up before the first audio.
    if (writer_) {
        // Bytes still in the writer's buffer count as present; they only wait for the next flush.
        const std::uint64_t on_disk = writer_->file_size().value_or(0) + writer_->buffered();
        behind_ = on_disk < timeline_;
    }
}

RawRecorder::RawRecorder(RawRecorder&&) noexcept = default;
RawRecorder::~RawRecorder() = default;

std::uint64_t RawRecorder::timeline_ms() const {
    const std::uint64_t per_second = frame_bytes_of(format_) * format_.sample_rate;
    // Whole seconds and the rest are converted apart, so that multiplying by 1000 does not
    // overflow on a long timeline. Stereo at 48000 Hz has 384000 bytes a second: 576000 bytes give
    // 1000 ms plus 192000 * 1000 / 384000 = 500 ms.
    return per_second == 0 ? 0 : timeline_ / per_second * 1000 + timeline_ % per_second * 1000 / per_second;
}

void RawRecorder::count_error() {
    audio::shm_bump_counter(header_->write_error_count);
}

// Brings the file to `target` bytes and clears behind_. The flush comes first because the size is
// compared with the target and buffered bytes would be missing from it. On failure behind_ stays
// set, so the next write() tries again.
bool RawRecorder::catch_up(std::uint64_t target) {
    if (auto r = writer_->flush(); !r) return false;
    auto size = writer_->file_size();
    if (!size) return false;
    if (*size < target) {
        // A hole, not written zeros: the space freed after a full disk goes
        // to the live audio at once, not to the length of the outage.
        if (auto r = writer_->extend_to(target); !r) return false;
        report(events_, log::Level::Warn, kTarget,
               "Raw-Datei nach Schreibausfall auf ihre Zeitlinie gebracht ({} Bytes Stille bei Länge {})",
               target - *size, *size);
        audio::shm_bump_counter(header_->gap_count);
    }
    behind_ = false;
    return true;
}

// Only notes the amounts. write() puts them in before its first audio, so a continued session in
// which nothing is recorded does not grow by the silence.
void RawRecorder::resume_after(std::uint64_t pad, std::uint64_t silence) {
    resume_pad_ = pad;
    resume_silence_ = silence;
}

// The timeline moves on before the outcome of the write is known. If a block of 800 bytes fails at
// timeline 8000, timeline_ is 8800 and behind_ is set; the next block then has `before` = 8800,
// catch_up(8800) fills what is missing, and the block lands at 8800.
void RawRecorder::write(std::span<const float> samples, bool preroll, std::chrono::steady_clock::time_point now) {
    if (samples.empty()) return;
    if (resume_pad_ + resume_silence_ > 0) {
        // The recording resumes into the file it continues.
        const std::uint64_t pad = std::exchange(resume_pad_, 0);
        const std::uint64_t silence = std::exchange(resume_silence_, 0);
        if (pad > 0)
            report(events_, log::Level::Warn, kTarget,
                   "Raw-Datei endet mitten in einem Frame: {} Bytes Stille bis zur Frame-Grenze (Länge {})", pad,
                   timeline_);
        report(events_, log::Level::Info, kTarget,
               "Verazed-Neustart: schreibe 5s Stille ({} Bytes, {} Kanäle) in bestehende Raw-Datei ({} Bytes)", silence,
               format_.channels, timeline_);
        // Counted whether or not the zeros can be written, so a failure here leaves a shortfall
        // that catch_up() can measure.
        timeline_ += pad + silence;
        if (writer_ && !behind_) {
            if (auto r = write_zeros(*writer_, pad + silence); !r) {
                report(events_, log::Level::Error, kTarget, "Stille in Raw-Datei schreiben fehlgeschlagen: {}",
                       r.error().message());
                behind_ = true;
                count_error();
            }
        } else if (writer_) {
            // No zeros are written while older data is missing: catch_up() below extends the file
            // over the backlog, the padding and the silence together.
            behind_ = true;
        }
    }
    const auto bytes = audio::sample_bytes(samples);
    // Taken after padding and silence were added, this is the offset at which the block has to
    // begin.
    const std::uint64_t before = timeline_;
    timeline_ += bytes.size();
    if (!writer_) {
        // No raw file: counted once a second while there is audio to write.
        if (!missing_counted_ || now - *missing_counted_ >= std::chrono::seconds(1)) {
            count_error();
            missing_counted_ = now;
        }
        return;
    }
    VoidResult r;
    // When catching up fails the block is not written at all, since it would land too early in the
    // file. Its bytes are already in timeline_, so a later catch-up fills its place with silence.
    if (behind_ && !catch_up(before)) {
        r = std::unexpected(
            BaseError::io(std::errc::no_space_on_device, "Rückstand der Raw-Datei konnte nicht aufgeholt werden"));
    } else {
        r = writer_->write(bytes);
    }
    if (syncer_) syncer_->wrote();
    if (!r) {
        if (preroll)
            report(events_, log::Level::Error, kTarget, "Fehler beim Schreiben des Prerolls: {}", r.error().message());
        else
            report(events_, log::Level::Error, kTarget, "Fehler beim Schreiben der Rohdaten: {}", r.error().message());
        behind_ = true;
        count_error();
    }
}

void RawRecorder::record_format(const std::filesystem::path& path, const settings::RawSessionFormat& format) {
    // A pending record for the same path is dropped first; otherwise a later retry would overwrite
    // this format with the older one.
    std::erase_if(unwritten_records_, [&](const FormatRecord& r) { return r.path == path; });
    if (auto written = audio::write_raw_session_format(format, path); !written) {
        // Not a write error of the recording: no audio is missing for it,
        // and the windows would say a piece of it is. It is written again at
        // every flush until it lands.
        report(events_, log::Level::Error, kTarget, "Format-Datei {} nicht schreibbar ({}) – neuer Versuch folgt",
               path.string(), written.error().message());
        unwritten_records_.push_back({path, format});
    }
}

void RawRecorder::retry_records() {
    // The predicate does the writing itself: a record that lands is erased, one that fails stays
    // for the next attempt.
    std::erase_if(unwritten_records_, [&](const FormatRecord& r) {
        if (!audio::write_raw_session_format(r.format, r.path)) return false;
        report(events_, log::Level::Info, kTarget, "Format-Datei {} nach Schreibfehler geschrieben", r.path.string());
        return true;
    });
}

void RawRecorder::sync_through(std::shared_ptr<RawSyncer> syncer) {
    syncer_ = std::move(syncer);
    // Counting starts at the syncer's present number, so failures from before this recorder was
    // given it are not added to the header.
    sync_failures_seen_ = syncer_ ? syncer_->failures() : 0;
    hand_to_syncer();
}

void RawRecorder::hand_to_syncer() {
    if (!syncer_ || !writer_) return;
    // A duplicate descriptor stays open when change_format() drops writer_, and close-on-exec
    // keeps it from being inherited by programs that are started.
    const int fd = ::fcntl(writer_->descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        report(events_, log::Level::Error, kTarget,
               "Rohdaten-Datei {} kann nicht laufend auf die Platte gebracht werden ({})", path_.string(),
               tovu::system_error_text(errno));
        count_error();
        return;
    }
    syncer_->follow(fd);
}

VoidResult RawRecorder::close_out() {
    // Without a syncer the writer has to finish the file itself. With one, the buffer is only
    // flushed here and the syncer is told that there is new data.
    if (!syncer_) return writer_->finish();
    auto r = writer_->flush();
    syncer_->wrote();
    return r;
}

void RawRecorder::flush() {
    // Done before the check for a writer, so format records are tried again even when no raw file
    // is open.
    if (!unwritten_records_.empty()) retry_records();
    if (!writer_) return;
    if (auto r = writer_->flush(); !r) {
        report(events_, log::Level::Error, kTarget, "Fehler beim Flushen der Rohdaten: {}", r.error().message());
        behind_ = true;
        count_error();
    }
    if (!syncer_) return;
    syncer_->wrote();
    // What did not reach the disk is a write error like any other.
    const std::uint64_t failed = syncer_->failures();
    // One error for each failure: with 3 seen and 5 reported, count_error() runs twice.
    for (; sync_failures_seen_ < failed; ++sync_failures_seen_) count_error();
}

bool RawRecorder::finish() {
    if (!unwritten_records_.empty()) retry_records();
    for (const FormatRecord& r : unwritten_records_)
        report(events_, log::Level::Error, kTarget, "Format-Datei {} beim Beenden nicht geschrieben ({} Kanäle, {} Hz)",
               r.path.string(), r.format.channels, r.format.sample_rate);
    if (!writer_) return true;
    // No later write() will close a gap at the very end, so the attempt is made here.
    if (behind_) (void)catch_up(timeline_);
    if (auto r = close_out(); !r) {
        report(events_, log::Level::Error, kTarget,
               "Rohdaten konnten beim Beenden nicht vollständig geschrieben werden: {}", r.error().message());
        count_error();
        return false;
    }
    return true;
}

// Tells whether the timeline stands at zero after a change; an unchanged format returns false and
// touches nothing.
bool RawRecorder::change_format(const settings::RawSessionFormat& next) {
    if (next == format_) return false;
    const settings::RawSessionFormat old = format_;
    format_ = next;
    // Buffered bytes are included, because a file that is still empty on the disk may have audio
    // waiting.
    const std::uint64_t length =
        writer_ ? writer_->file_size().value_or(0) + writer_->buffered() : file_size_or_0(path_);
    if (length > 0 || timeline_ > 0) {
        const std::string why = format_change_reason(old, next);
        if (writer_) {
            // The file of the old format gets everything of that format first.
            if (behind_) (void)catch_up(timeline_);
            if (auto r = close_out(); !r) {
                report(events_, log::Level::Error, kTarget, "Fehler beim Flushen der Rohdaten: {}",
                       r.error().message());
                count_error();
            }
        }
        // Moved only after the old data was flushed and handed over above, so that the file set
        // aside holds what was recorded in its format.
        if (auto aside = set_aside(path_, why, *header_, events_)) {
            // The file set aside keeps the format it was recorded in beside it.
            record_format(audio::set_aside_format_path(*aside), old);
            // An open descriptor follows its file through a rename. Without a new writer on path_,
            // audio of the new format would go on into the file just set aside.
            writer_.reset();
            writer_ = open_writer(path_, *header_, events_);
            timeline_ = 0;
            // Padding and silence were worked out for the old file; the new one starts empty and
            // has nothing to resume.
            resume_pad_ = resume_silence_ = 0;
            behind_ = false;
            // The syncer last got a descriptor of the old file and needs one of the new file.
            hand_to_syncer();
        }
    }
    record_format(session_dir_ / settings::kRawSessionFormatFile, next);
    return timeline_ == 0;
}

// ---- start-up ------------------------------------------------------------------------

PreparedRawFile prepare_raw_file(const std::filesystem::path& session_dir, const settings::RawSessionFormat& format,
                                 audio::AudioShmHeader& header) {
    const std::filesystem::path raw = audio::raw_file_path(session_dir, "session");
    (void)create_dir_all(session_dir);
    std::uint64_t existing = file_size_or_0(raw);
    // Kept until the recorder exists, which does the writing and the retries.
    std::optional<RawRecorder::FormatRecord> aside_record;

    if (existing > 0) {
        // Data of another or of an unknown format is never continued.
        const std::filesystem::path format_path = session_dir / settings::kRawSessionFormatFile;
        std::optional<std::string> why;
        std::optional<settings::RawSessionFormat> old;
        std::error_code ec;
        // symlink_status() does not follow links, so a dangling link is reported as an unreadable
        // format file and not as an absent one.
        if (!std::filesystem::exists(std::filesystem::symlink_status(format_path, ec))) {
            why = fmt::format("Format-Datei {} fehlt", format_path.string());
        } else if (old = settings::read_raw_session_format(format_path); !old) {
            why = fmt::format("Format-Datei {} unlesbar", format_path.string());
        } else if (*old != format) {
            why = format_change_reason(*old, format);
        }
        if (why) {
            if (auto moved = set_aside(raw, *why, header)) {
                // From here the session counts as new: no padding, no silence and a start offset
                // of 0.
                existing = 0;
                // Only a known earlier format is recorded beside the file.
                if (old) aside_record = {audio::set_aside_format_path(*moved), *old};
            }
        }
    }

    std::optional<audio::RawWriter> writer = open_writer(raw, header);

    const std::uint64_t frame = frame_bytes_of(format);
    const std::uint64_t bytes_per_second = std::uint64_t(format.channels) * format.sample_rate * 4;
    PreparedRawFile out{RawRecorder(session_dir, format, std::move(writer), existing, header), existing, 0};
    if (existing > 0) {
        // Bytes up to the next frame boundary: with frames of 8 bytes, 1003 bytes end 3 into a
        // frame and need 5. The outer remainder turns a full 8 into 0 when the file already ends
        // on a boundary.
        const std::uint64_t pad = (frame - existing % frame) % frame;
        const std::uint64_t silence = bytes_per_second * kRestartSilenceSecs;
        log::info(kTarget, "Raw-Datei wird fortgesetzt ({} Bytes) – 5s Stille folgen, sobald wieder aufgenommen wird",
                  existing);
        out.recorder.resume_after(pad, silence);
    }
    if (aside_record) out.recorder.record_format(aside_record->path, aside_record->format);
    out.recorder.record_format(session_dir / settings::kRawSessionFormatFile, format);
    // Without channels or rate the continued file's length says nothing.
    if (existing > 0 && bytes_per_second > 0) out.start_offset_secs = existing / bytes_per_second + kRestartSilenceSecs;
    return out;
}

}  // namespace tovu::verazed
