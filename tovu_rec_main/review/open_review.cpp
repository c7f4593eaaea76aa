/*
 * Turns a path chosen for review into a ReviewTarget: a folder, a base name, a sample rate, a
 * channel count and an optional notice. open_for_review sorts the path by kind and passes it to
 * the WAV, media or raw branch; a recording with its own side files is used in place. The other
 * branches convert into a work folder beside the source, where session.raw holds headerless 32-bit
 * little-endian floats, and reuse that file while it is not older than the source. Conversions go
 * through an atomic file that is committed last, and WorkFolder takes back newly made folders when
 * an open fails before keep().
 */
#include "review/open_review.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "peaks/peak_file.hpp"
#include "tovu/audio/audio_file.hpp"
#include "tovu/audio/raw_session.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/json_io.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/verazed.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::review {

namespace {

constexpr std::string_view kTarget = "tovu_rec_main::open_file";

// A read of `source` that failed: the cause in German for the window, the
// system's own text in the log.
BaseError read_failed(int err, const fs::path& source);
// 1 MiB, used both as the fill limit of RawSink and as the base size of the read buffer for
// foreign raw files. It must stay a multiple of 4 so that a full RawSink buffer ends on a whole
// float.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

BaseError fail(std::string text) {
    return BaseError::io(std::move(text));
}

// For messages and logs: bytes that are not UTF-8 are replaced, so the result may not name the
// file any more and must not be used to open it.
std::string shown(const fs::path& p) {
    return to_utf8_lossy(p.native());
}

// The work folder of one open: made (with parents) on demand, and removed
// again with every parent this open made when the open fails before it
// committed anything.
class WorkFolder {
public:
    explicit WorkFolder(fs::path dir) : dir_(std::move(dir)) {}
    // Not copyable, since each copy's destructor would try to remove the same folders.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder() {
        if (kept_) return;
        std::error_code ec;
        // made_ runs from the deepest folder upwards, so a child is gone before its parent is
        // tried. A folder that still holds a file stays, because fs::remove fails on it and the
        // error is dropped.
        for (const fs::path& d : made_) fs::remove(d, ec);  // only empty folders go
    }
    const fs::path& path() const { return dir_; }
    VoidResult make() {
        std::error_code ec;
        // With an existing folder made_ is left as it is: empty when the folder was there before
        // this open, so nothing is removed later, or still holding the list of an earlier call, so
        // calling make() twice is fine.
        if (fs::is_directory(dir_, ec)) return {};
        std::vector<fs::path> missing;
        // Collects what does not exist yet before anything is created, because afterwards old and
        // new folders look alike. For /a/b/x.tovuwork with only /a present the list is x.tovuwork,
        // then b.
        for (fs::path d = dir_; !d.empty() && !fs::exists(d, ec); d = d.parent_path()) {
            missing.push_back(d);
            // The root is its own parent; without this break a missing root would loop forever.
            if (d == d.parent_path()) break;
        }
        fs::create_directories(dir_, ec);
        if (ec) return std::unexpected(io_error(ec, shown(dir_)));
        made_ = std::move(missing);  // deepest first
        return {};
    }
    // Call it once the work folder holds a result worth having; from then on neither the
    // destructor nor drop_files() removes anything.
    void keep() { kept_ = true; }
    // Files written into a folder this open made, removed with it on failure.
    void own_file(fs::path f) { files_.push_back(std::move(f)); }
    // Has to run before the destructor, which can only remove empty folders. In a folder that
    // existed earlier the files stay, so a format the operator already chose survives a failed
    // conversion.
    void drop_files() {
        if (kept_ || made_.empty()) return;
        std::error_code ec;
        for (const auto& f : files_) fs::remove(f, ec);
    }

private:
    fs::path dir_;
    std::vector<fs::path> made_;
    std::vector<fs::path> files_;
    bool kept_ = false;
};

// Collects float samples and writes them little-endian into an atomic file.
class RawSink {
public:
    explicit RawSink(AtomicFile file) : file_(std::move(file)) {
        // Marks the temporary file as in use from the start, so that remove_stale_conversions of
        // another open leaves it alone.
        hold_while_writing(file_.fd());
        buf_.reserve(kBlockBytes);
    }
    // Takes blocks of any length, also empty ones. With 262000 floats buffered and 1000 arriving,
    // 144 fill the buffer to 262144 (1 MiB), the buffer is flushed, and the other 856 start the
    // next one.
    VoidResult put(std::span<const float> samples) {
        count_ += samples.size();
        while (!samples.empty()) {
            // At least 1 on each pass: the buffer only grows by whole floats and is flushed as
            // soon as no further float fits. A room of 0 would keep the loop from ever ending.
            const std::size_t room = (kBlockBytes - buf_.size()) / 4;
            const std::size_t n = std::min(room, samples.size());
            const std::size_t at = buf_.size();
            buf_.resize(at + n * 4);
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(buf_.data() + at, samples.data(), n * 4);
            } else {
                // On a big-endian machine the bytes are placed one by one, lowest first, so the
                // file looks the same on every platform.
                for (std::size_t i = 0; i < n; ++i) {
                    const auto bits = std::bit_cast<std::uint32_t>(samples[i]);
                    for (int k = 0; k < 4; ++k) buf_[at + i * 4 + k] = static_cast<unsigned char>(bits >> (8 * k));
                }
            }
            samples = samples.subspan(n);
            if (buf_.size() + 4 > kBlockBytes)
                if (auto r = flush(); !r) return r;
        }
        return {};
    }
    // Writes the partly filled last buffer and only then commits. Without this call the samples
    // never appear under the target name.
    VoidResult finish() {
        if (auto r = flush(); !r) return r;
        return file_.commit();
    }
    // Samples over all channels taken in so far, including those still in the buffer; divide by
    // the channel count for frames.
    std::uint64_t count() const { return count_; }

private:
    VoidResult flush() {
        if (buf_.empty()) return {};
        auto r = write_all_fd(file_.fd(), std::as_bytes(std::span(buf_)));
        // Cleared after a failed write too, so a sink that has reported an error must not be used
        // further.
        buf_.clear();
        return r;
    }
    AtomicFile file_;
    std::vector<unsigned char> buf_;
    std::uint64_t count_ = 0;
};

Result<std::uint64_t> convert_streamed(const fs::path& source, const fs::path& raw, bool media,
                                       audio::StreamSummary* summary, const ReviewOpening& how) {
    // Decodes a WAV or media file block by block into `raw` and returns the number of samples over
    // all channels. `*summary` is filled only after the commit has succeeded; on an error it keeps
    // what the caller put there.
    auto file = AtomicFile::create(raw);
    if (!file) return std::unexpected(file.error());
    RawSink sink(std::move(*file));
    audio::SampleSink s;
    std::uint32_t rate = 0;
    // Starts at 1 and is raised to at least 1 in begin, because the progress report divides by it.
    std::uint16_t channels = 1;
    std::uint64_t next_report = 0;
    s.begin = [&](const audio::WavFormat& f, std::optional<std::uint64_t>) -> VoidResult {
        rate = f.sample_rate;
        channels = std::max<std::uint16_t>(f.channels, 1);
        return {};
    };
    s.samples = [&](std::span<const float> block) -> VoidResult {
        // Checked per block here because the WAV reader is not given the stop token; only the
        // media decoder receives it as well.
        if (how.stop.stop_requested()) return std::unexpected(fail("Öffnen abgebrochen"));
        if (auto r = sink.put(block); !r) return r;
        // The first block reports at once, later ones after another 2097152 samples or more. In
        // stereo at 48000 Hz that is 1048576 frames, about 22 seconds of audio.
        if (how.progress && sink.count() >= next_report) {
            how.progress(sink.count() / channels, rate);
            next_report = sink.count() + (std::uint64_t{1} << 21);
        }
        return {};
    };
    auto done = media ? audio::stream_media_file(source, s, how.stop) : audio::stream_wav_file(source, s);
    if (!done) return std::unexpected(done.error());
    if (auto r = sink.finish(); !r) return std::unexpected(r.error());
    *summary = *done;
    return sink.count();
}

// A WAV file whose samples are 32-bit floats already holds the converted
// file's bytes (little-endian floats, frame after frame) in its data chunk:
// the chunk's whole frames are copied as they are, by the kernel where it
// can (copy_file_range), else in large reads and writes. Nothing when the
// file is no such file or its data chunk is cut off: the decoding path
// takes it then (and says what is missing).
std::optional<Result<std::uint64_t>> copy_float_samples(const fs::path& source, const fs::path& raw,
                                                        std::uint16_t channels, std::uint32_t rate,
                                                        const ReviewOpening& how) {
    // Opened non-blocking so that a pipe cannot hang the open; the fstat on the same descriptor
    // then turns away what is not a regular file. An empty optional means "use the decoder", while
    // an error inside the optional is final and is not tried again by decoding.
    UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const auto chunk = audio::wav_data_chunk(in.get());
    // The offset is compared first so that size - offset cannot wrap below zero. Adding offset and
    // bytes instead could overflow with a forged or damaged chunk size.
    if (!chunk || chunk->offset > size || chunk->bytes > size - chunk->offset) return std::nullopt;
    // `channels` must not be 0, as the next line divides by this; open_wav passes at least 1.
    const std::uint64_t frame_bytes = std::uint64_t{4} * channels;
    // Cuts off an incomplete last frame: in stereo a frame has 8 bytes, so a chunk of 1003 bytes
    // gives 125 frames, 1000 bytes.
    const std::uint64_t bytes = chunk->bytes / frame_bytes * frame_bytes;

    auto file = AtomicFile::create(raw);
    if (!file) return std::unexpected(file.error());
    hold_while_writing(file->fd());
    constexpr std::uint64_t kStep = std::uint64_t{16} << 20;  // a stop is seen between steps
    // The one read position for both ways of copying: copy_file_range moves it itself, the pread
    // branch adds `got`. The output goes on at its descriptor's own position, so a change of
    // method midway neither skips nor repeats bytes.
    auto at = static_cast<off_t>(chunk->offset);
    bool by_kernel = true;
    std::vector<std::byte> buf;
    for (std::uint64_t done = 0; done < bytes;) {
        if (how.stop.stop_requested()) return std::unexpected(fail("Öffnen abgebrochen"));
        const auto n = static_cast<std::size_t>(std::min(kStep, bytes - done));
        ssize_t got = -1;
        if (by_kernel) {
            got = ::copy_file_range(in.get(), &at, file->fd(), nullptr, n, 0);
            // These errors mean that the kernel cannot copy between these two files. Nothing was
            // moved by the failed call, so the same step is repeated with pread and a buffer, and
            // the kernel is not asked again.
            if (got < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                by_kernel = false;
                continue;
            }
        } else {
            // The 16 MiB buffer is only allocated once the fallback is really needed.
            if (buf.empty()) buf.resize(static_cast<std::size_t>(kStep));
            got = ::pread(in.get(), buf.data(), n, at);
            if (got > 0) {
                if (auto w = write_all_fd(file->fd(), std::span(buf).first(static_cast<std::size_t>(got))); !w)
                    return std::unexpected(w.error());
                at += got;
            }
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::unexpected(io_error_errno(errno, shown(source)));
        // The size was checked at the start, so an early end means the file was cut meanwhile. It
        // must end the loop, since `done` would no longer advance.
        if (got == 0) return std::unexpected(fail(fmt::format("{} wurde beim Lesen kürzer", shown(source))));
        done += static_cast<std::uint64_t>(got);
        if (how.progress) how.progress(done / frame_bytes, rate);
    }
    if (auto r = file->commit(); !r) return std::unexpected(r.error());
    return bytes / 4;
}

// Conversions a killed program left behind in a work folder (the atomic
// writer's "session.raw.<random>.tmp"); one that runs now is held and stays.
void remove_stale_conversions(const fs::path& work) {
    // The finished "session.raw" has no dot after "raw" and so never matches this pattern.
    remove_unheld_files(
        work, [](std::string_view name) { return name.starts_with("session.raw.") && name.ends_with(".tmp"); });
}

std::optional<std::uint64_t> file_size_of(const fs::path& p) {
    std::error_code ec;
    const auto n = fs::file_size(p, ec);
    // Callers use value_or(1), so an unknown size does not count as empty and the later open
    // reports the real cause.
    if (ec) return std::nullopt;
    return n;
}

Result<ReviewTarget> open_wav(const fs::path& path, const ReviewOpening& how) {
    const auto fail_wav = [&](const std::string& why) {
        return std::unexpected(fail(fmt::format("WAV-Import fehlgeschlagen ({}): {}", shown(path), why)));
    };
    const auto header = audio::read_wav_format(path);
    if (!header) {
        // The reader names the file too: it is named once.
        std::string why = header.error().to_string();
        if (const std::string frame = fmt::format("WAV lesen ({}): ", shown(path)); why.starts_with(frame))
            why.erase(0, frame.size());
        return fail_wav(why);
    }
    WorkFolder work(review_work_folder(path));
    const fs::path raw = work.path() / "session.raw";
    // Rate and channels come from the header on each open, so a finished WAV conversion can be
    // reused without an import.json.
    ReviewTarget t{work.path(), "session", header->sample_rate, std::max<std::uint16_t>(header->channels, 1), {}};
    remove_stale_conversions(work.path());
    if (!needs_reconversion(raw, path)) {
        log::info(kTarget, "WAV bereits konvertiert, nutze {}", shown(raw));
        return t;
    }
    if (auto r = work.make(); !r) return fail_wav(r.error().to_string());
    audio::StreamSummary summary;
    // Only 32-bit floats can be copied byte for byte; other WAV formats, and float files the copy
    // declines, go through convert_streamed. The copy does not touch `summary`.
    auto copied = header->is_float && header->bits_per_sample == 32
                      ? copy_float_samples(path, raw, t.channels, t.sample_rate, how)
                      : std::nullopt;
    const auto count = copied ? std::move(*copied) : convert_streamed(path, raw, false, &summary, how);
    if (!count) return fail_wav(count.error().to_string());
    // The new session.raw is committed by now, so the folder has to outlive this function.
    work.keep();
    if (summary.unreadable_samples != 0)
        log::warn(kTarget, "{}: {} fehlerhafte Samples als Stille übernommen", shown(path), summary.unreadable_samples);
    if (summary.missing_samples != 0) {
        // Opened at the length the file has; the header's promise is not filled up.
        const std::uint64_t secs = *count / t.channels / std::max<std::uint32_t>(t.sample_rate, 1);
        // The time comes from the samples really written: 8640000 samples in stereo at 48000 Hz
        // are 90 seconds, shown as 1:30.
        t.notice = fmt::format(
            "„{}“ ist kürzer, als ihr Dateikopf angibt – geöffnet mit der tatsächlichen Länge "
            "({}:{:02})",
            shown(path.filename()), secs / 60, secs % 60);
        log::warn(kTarget, "{}: Dateikopf verspricht {} Samples mehr, als die Datei enthält", shown(path),
                  summary.missing_samples);
    }
    log::info(kTarget, "WAV importiert: {} → {} ({} Samples, {} Hz, {} Kanäle)", shown(path), shown(raw), *count,
              header->sample_rate, header->channels);
    return t;
}

Result<ReviewTarget> open_media(const fs::path& path, const ReviewOpening& how) {
    WorkFolder work(review_work_folder(path));
    const fs::path raw = work.path() / "session.raw";
    const fs::path info_file = work.path() / kImportInfoFile;
    remove_stale_conversions(work.path());
    if (!needs_reconversion(raw, path)) {
        // session.raw has no header, so a fresh conversion is of use only together with its
        // record. If that is absent or unreadable, the source is decoded again.
        if (const auto info = read_media_import_info(info_file)) {
            log::info(kTarget, "Bereits konvertiert, nutze {}", shown(raw));
            return ReviewTarget{work.path(),
                                "session",
                                std::max<std::uint32_t>(info->sample_rate, 1),
                                std::max<std::uint16_t>(info->channels, 1),
                                {}};
        }
    }
    const auto fail_media = [&](const std::string& why) {
        return std::unexpected(fail(fmt::format("Import fehlgeschlagen ({}): {}", shown(path), why)));
    };
    if (auto r = work.make(); !r) return fail_media(r.error().to_string());
    audio::StreamSummary summary;
    const auto count = convert_streamed(path, raw, true, &summary, how);
    if (!count) return fail_media(count.error().to_string());
    work.keep();
    if (summary.unreadable_samples != 0)
        log::warn(kTarget, "{}: {} fehlerhafte Samples als Stille übernommen", shown(path), summary.unreadable_samples);
    // Taken from the summary, so it is what the decoder delivered. The record is written after
    // session.raw is committed, and a failure to write it does not fail the open.
    const MediaImportInfo info{summary.format.sample_rate, std::max<std::uint16_t>(summary.format.channels, 1)};
    (void)write_import_info(info_file, import_info_text(info));
    log::info(kTarget, "Importiert: {} → {} ({} Samples, {} Hz, {} Kanäle)", shown(path), shown(raw), *count,
              info.sample_rate, info.channels);
    return ReviewTarget{work.path(), "session", std::max<std::uint32_t>(info.sample_rate, 1), info.channels, {}};
}

// The first .raw and the first .wav/.wave regular file of one folder
// listing, in listing order.
Result<fs::path> pick_from_folder(const fs::path& dir) {
    std::error_code ec;
    std::optional<fs::path> raw, wav;
    // An error while listing ends the loop, and what was found up to then still counts.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        if (!it->is_regular_file(e)) continue;
        const std::string ext = ascii_lower(it->path().extension().string());
        if (!is_valid_utf8(ext)) continue;
        if (ext == ".raw" && !raw) raw = it->path();
        if ((ext == ".wav" || ext == ".wave") && !wav) wav = it->path();
    }
    // A .raw wins over a .wav wherever it stands in the listing: with a.wav before b.raw the
    // result is b.raw.
    if (raw) return *raw;
    if (wav) return *wav;
    return std::unexpected(fail("Keine Audio-Datei im Ordner gefunden: " + shown(dir)));
}

std::uint16_t peak_channels(const fs::path& file) {
    const auto info = peaks::open_overview_peaks(file);
    // 0 stands for "not known" and makes open_own_recording go on to its next source; a readable
    // file gives 1 to 65535.
    if (!info) return 0;
    return static_cast<std::uint16_t>(std::clamp<std::uint32_t>(info->channels, 1, 65535));
}

// Gives 0 for "not known": file unreadable, no JSON object, key absent, or a value that is
// negative or not an integer. 48000.0 counts as a floating-point number and gives 0 too.
std::uint32_t track_list_rate(const fs::path& file) {
    const auto text = read_regular_file(file);
    if (!text) return 0;
    try {
        const Json j = Json::parse(*text);
        if (!j.is_object()) return 0;
        const auto it = j.find("sample_rate");
        if (it == j.end() || !it->is_number_integer()) return 0;
        if (it->is_number_unsigned()) return static_cast<std::uint32_t>(it->get<std::uint64_t>());
        const auto v = it->get<std::int64_t>();
        return v < 0 ? 0 : static_cast<std::uint32_t>(v);
    } catch (const std::exception&) {
        return 0;
    }
}

bool exists_any(const fs::path& p) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a side file that is a link with a vanished
    // target still counts as present.
    return fs::exists(fs::symlink_status(p, ec)) || fs::exists(p, ec);
}

// The program's own recording, opened in place. The format file the capture
// writes beside its raw file comes first; the peak headers and the title
// list are the fallbacks for folders without it.
ReviewTarget open_own_recording(const fs::path& path, const fs::path& dir, const std::string& stem) {
    const auto format = settings::read_raw_session_format(dir / settings::kRawSessionFormatFile);
    // Channels and rate fall back separately: a format record with 2 channels and rate 0 still
    // supplies the channels, while the rate is looked up in tracklist.json and ends at 48000 if
    // that has none.
    std::uint16_t channels = format && format->channels != 0 ? format->channels : 0;
    if (channels == 0) channels = peak_channels(dir / (stem + "_overview.opk"));
    if (channels == 0) channels = peak_channels(dir / (stem + "_work.wpk"));
    if (channels == 0) channels = 2;
    std::uint32_t rate = format && format->sample_rate != 0 ? format->sample_rate : 0;
    if (rate == 0) rate = track_list_rate(dir / "tracklist.json");
    if (rate == 0) rate = 48000;
    log::info(kTarget, "Selbst aufgenommene Raw erkannt: {} ({} Hz, {} Kanäle, Sidecars im Ordner)", shown(path), rate,
              channels);
    return ReviewTarget{dir, stem, rate, channels, {}};
}

// The format is a template argument, so it is constant within the loop and the switch in
// convert_raw_sample can be settled at compile time instead of for each sample.
template <RawImportFormat F>
void convert_block_as(const unsigned char* bytes, std::size_t count, float* out) {
    constexpr std::size_t width = F == RawImportFormat::I16 ? 2 : F == RawImportFormat::I24 ? 3 : 4;
    for (std::size_t i = 0; i < count; ++i) out[i] = convert_raw_sample(bytes + i * width, F);
}

// Whole samples of `bytes` (a multiple of the sample width) into `out`.
void convert_block(const unsigned char* bytes, std::size_t size, RawImportFormat format, std::vector<float>& out) {
    const std::size_t count = size / raw_import_sample_bytes(format);
    out.resize(count);
    switch (format) {
        case RawImportFormat::F32:
            convert_block_as<RawImportFormat::F32>(bytes, count, out.data());
            break;
        case RawImportFormat::I16:
            convert_block_as<RawImportFormat::I16>(bytes, count, out.data());
            break;
        case RawImportFormat::I24:
            convert_block_as<RawImportFormat::I24>(bytes, count, out.data());
            break;
        case RawImportFormat::I32:
            convert_block_as<RawImportFormat::I32>(bytes, count, out.data());
            break;
    }
}

BaseError read_failed(int err, const fs::path& source) {
    log::warn(kTarget, "{}", io_error_errno(err, shown(source)).message());
    return read_error_errno(err, shown(source));
}

}  // namespace

fs::path review_work_folder(const fs::path& source) {
    fs::path parent = source.parent_path();
    // A bare name such as Predigt.wav gets ./Predigt.wav.tovuwork in the current folder.
    if (parent.empty()) parent = ".";
    // Keyed by the whole file name: Predigt.wav and Predigt.mp3 beside each
    // other are two recordings with two conversions.
    const fs::path name = source.filename();
    std::string key = "audio";
    if (!name.empty() && name != "." && name != "..") key = to_utf8_lossy(name.native());
    return parent / fmt::format("{}.tovuwork", key);
}

// True when `converted` is missing, empty or older than `source`. Equal times count as up to date,
// and if the source cannot be examined the answer is false, whatever state the conversion is in.
bool needs_reconversion(const fs::path& converted, const fs::path& source) {
    struct stat c {
    }, s{};
    if (::stat(source.c_str(), &s) != 0) return false;
    if (::stat(converted.c_str(), &c) != 0) return true;
    if (c.st_size == 0) return true;
    // Nanoseconds decide only within the same second: a source at 100.5 s and a conversion at
    // 100.2 s mean converting again.
    if (c.st_mtim.tv_sec != s.st_mtim.tv_sec) return c.st_mtim.tv_sec < s.st_mtim.tv_sec;
    return c.st_mtim.tv_nsec < s.st_mtim.tv_nsec;
}

// Reads one little-endian sample, which needs no alignment; `b` must point to at least
// raw_import_sample_bytes(format) bytes. Integers are divided by their negative full scale, so the
// lowest value gives exactly -1.0.
float convert_raw_sample(const unsigned char* b, RawImportFormat format) {
    switch (format) {
        case RawImportFormat::F32: {
            const std::uint32_t bits =
                std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
            // The bits are taken over unchanged, so values beyond ±1 and NaN pass through.
            return std::bit_cast<float>(bits);
        }
        case RawImportFormat::I16: {
            // Bytes 00 80 are -32768 and give -1.0; FF 7F are 32767 and give about 0.99997.
            const auto v = static_cast<std::int16_t>(std::uint16_t{b[0]} | std::uint16_t(b[1] << 8));
            return static_cast<float>(v) * (1.0f / 32768.0f);
        }
        case RawImportFormat::I24: {
            std::uint32_t u = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16;
            // Carries the sign of the 24-bit value into the top byte: 00 00 80 is 0x800000,
            // becomes 0xFF800000, that is -8388608, and gives -1.0. Without it negative samples
            // would come out as large positive ones.
            if (u & 0x800000u) u |= 0xFF000000u;
            return static_cast<float>(static_cast<std::int32_t>(u)) * (1.0f / 8388608.0f);
        }
        case RawImportFormat::I32: {
            const std::uint32_t u =
                std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
            // Scaled in double, which holds each 32-bit integer exactly, and rounded to float at
            // the end. The highest value, 2147483647, rounds to 1.0.
            return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(u)) * (1.0 / 2147483648.0));
        }
    }
    return 0.0f;
}

VoidResult convert_foreign_raw(const fs::path& source, const fs::path& target, RawImportFormat format,
                               std::stop_token stop) {
    const int in = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return std::unexpected(read_failed(errno, source));
    const UniqueFd closer(in);
    // A regular file, read up to the length it has now (one that grows
    // meanwhile cannot make the conversion endless).
    struct stat st {};
    if (::fstat(in, &st) != 0) return std::unexpected(read_failed(errno, source));
    if (!S_ISREG(st.st_mode))
        return std::unexpected(BaseError::io(std::errc::invalid_argument, "keine reguläre Datei: " + shown(source)));
    std::uint64_t left = static_cast<std::uint64_t>(st.st_size);
    auto file = AtomicFile::create(target);
    if (!file) return std::unexpected(file.error());
    RawSink sink(std::move(*file));
    const std::size_t width = raw_import_sample_bytes(format);
    // 1048576 leaves 4 when divided by 12, so the buffer has 1048572 bytes, a multiple of the
    // sample widths 2, 3 and 4. A full buffer therefore always ends on a whole sample.
    std::vector<unsigned char> buf(kBlockBytes - kBlockBytes % 12);
    std::vector<float> out;
    out.reserve(buf.size() / width);
    std::size_t have = 0;  // bytes of buf holding unread input
    for (;;) {
        if (stop.stop_requested()) return std::unexpected(fail("Öffnen abgebrochen"));
        const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size() - have, left));
        // Reached when the length taken at the start is used up; the buffer itself always has
        // room, as fewer than `width` bytes are carried over.
        if (room == 0) break;
        const ssize_t n = ::read(in, buf.data() + have, room);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(read_failed(errno, source));
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
        left -= static_cast<std::uint64_t>(n);
        // A read may end inside a sample. With I24 and 10 bytes, 9 are converted and the last one
        // moves to the front, where the next read continues behind it. Bytes left over at the end
        // of the file are dropped.
        const std::size_t whole = have - have % width;
        convert_block(buf.data(), whole, format, out);
        if (auto r = sink.put(out); !r) return r;
        std::memmove(buf.data(), buf.data() + whole, have - whole);
        have -= whole;
    }
    return sink.finish();
}

std::uint16_t raw_import_default_channels() {
    const auto cfg = settings::load_verazed_config();
    if (!cfg) return 2;
    // A configuration with no active channels gives 1, not the 2 used when none can be loaded.
    return static_cast<std::uint16_t>(std::clamp<std::size_t>(cfg->active_channels.size(), 1, 65535));
}

std::optional<settings::RawSessionFormat> set_aside_format(const fs::path& raw) {
    if (!raw.has_filename()) return std::nullopt;
    const auto format = settings::read_raw_session_format(audio::set_aside_format_path(raw));
    // A record with only one of the two values is treated like none, so callers never get a zero
    // rate or channel count.
    if (!format || format->channels == 0 || format->sample_rate == 0) return std::nullopt;
    return *format;
}

Result<ReviewTarget> open_raw_for_review(const fs::path& path, const RawImportAsker& ask) {
    // No progress report, and a default stop token, which never asks for a stop.
    return open_raw_for_review(path, ReviewOpening{ask, {}, {}});
}

Result<ReviewTarget> open_raw_for_review(const fs::path& path, const ReviewOpening& how) {
    const RawImportAsker& ask = how.ask;
    // A bare name lies in the current folder; only the root and an empty
    // path have none.
    if (path.empty() || path == path.root_path()) return std::unexpected(fail("Kein Elternordner: " + shown(path)));
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!path.has_filename() || path.filename() == "." || path.filename() == "..")
        return std::unexpected(fail("Kein Dateiname: " + shown(path)));
    const std::string stem = to_utf8_lossy(path.stem().native());
    // The program's own session folder: peak files beside the raw file, or a
    // session.raw with the format file, the title list or the marker folder.
    const bool own =
        exists_any(dir / (stem + "_overview.opk")) || exists_any(dir / (stem + "_work.wpk")) ||
        (path.filename() == "session.raw" && (exists_any(dir / settings::kRawSessionFormatFile) ||
                                              exists_any(dir / "tracklist.json") || exists_any(dir / "marker")));
    if (own) return open_own_recording(path, dir, stem);

    if (file_size_of(path).value_or(1) == 0) return std::unexpected(fail("Datei ist leer: " + shown(path)));
    WorkFolder work(review_work_folder(path));
    const fs::path info_file = work.path() / kImportInfoFile;
    const fs::path raw = work.path() / "session.raw";
    remove_stale_conversions(work.path());
    // An earlier answer is reused, so the operator is asked only when no valid record lies in the
    // work folder.
    auto params = read_raw_import_params(info_file);
    if (!params) {
        // Without an asker the open ends as if the operator had cancelled. This comes before
        // work.make(), so a cancelled import creates no folder.
        params = ask ? ask(path) : std::nullopt;
        if (!params) return std::unexpected(fail("Import abgebrochen: " + shown(path)));
        if (auto r = work.make(); !r)
            return std::unexpected(fail("Arbeitsordner anlegen fehlgeschlagen: " + r.error().to_string()));
        if (auto r = write_import_info(info_file, import_info_text(*params)); !r)
            log::warn(kTarget, "Import-Metadaten schreiben fehlgeschlagen ({}): {}", shown(info_file),
                      r.error().to_string());
        else
            work.own_file(info_file);
    }
    if (!needs_reconversion(raw, path)) {
        log::info(kTarget, "Fremde Raw bereits konvertiert, nutze {}", shown(raw));
    } else {
        if (auto r = work.make(); !r)
            return std::unexpected(fail("Arbeitsordner anlegen fehlgeschlagen: " + r.error().to_string()));
        if (auto r = convert_foreign_raw(path, raw, params->format, how.stop); !r) {
            // The record just written must go first, or the folder would not be empty and
            // WorkFolder could not remove it on return.
            work.drop_files();
            return std::unexpected(fail("Raw-Konvertierung fehlgeschlagen: " + r.error().to_string()));
        }
        log::info(kTarget, "Fremde Raw importiert: {} → {} ({} Hz, {} Kanäle, {})", shown(path), shown(raw),
                  params->sample_rate, params->channels, raw_import_format_name(params->format));
    }
    work.keep();
    // The chosen sample format is not passed on, because session.raw holds floats whatever the
    // source had.
    return ReviewTarget{work.path(), "session", params->sample_rate, std::max<std::uint16_t>(params->channels, 1), {}};
}

Result<ReviewTarget> open_for_review(const fs::path& path, const RawImportAsker& ask) {
    return open_for_review(path, ReviewOpening{ask, {}, {}});
}

Result<ReviewTarget> open_for_review(const fs::path& path, const ReviewOpening& how) {
    std::error_code ec;
    // Follows links, so a link to a folder or file is handled like its target.
    const auto status = fs::status(path, ec);
    if (ec || !fs::exists(status)) return std::unexpected(fail("Datei nicht gefunden: " + shown(path)));
    if (fs::is_directory(status)) {
        // In a folder session.raw comes before other audio files. Both calls below pass on a
        // regular file, so this goes one level deep and does not search subfolders.
        if (fs::is_regular_file(path / "session.raw", ec)) return open_for_review(path / "session.raw", how);
        auto picked = pick_from_folder(path);
        if (!picked) return std::unexpected(picked.error());
        return open_for_review(*picked, how);
    }
    // Only regular files are read: a pipe, a device or a socket (also behind
    // a link) could block the start or never end.
    if (!fs::is_regular_file(status)) return std::unexpected(fail("Keine reguläre Datei: " + shown(path)));
    // The order matters: what neither test claims is treated as raw samples, and only that branch
    // looks for the program's own recordings and asks for a format.
    if (audio::is_wav_file(path)) {
        if (file_size_of(path).value_or(1) == 0) return std::unexpected(fail("Datei ist leer: " + shown(path)));
        return open_wav(path, how);
    }
    if (audio::needs_ffmpeg_decode(path)) {
        if (file_size_of(path).value_or(1) == 0) return std::unexpected(fail("Datei ist leer: " + shown(path)));
        return open_media(path, how);
    }
    return open_raw_for_review(path, how);
}

}  // namespace tovu::rec::review
