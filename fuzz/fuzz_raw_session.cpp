// A recording folder as the main program opens it for review: the capture's
// session.raw with its format file and the overview peak file beside it
// (loaded as the start-up loads it, then resumed and extended by the peak
// builder from the raw samples),
// a raw file the capture set aside with its format record, and a foreign
// raw file with the import record of its work folder, converted as the
// record says. The input's parts, separated by lines "--next--": the
// format file, the import record, the peak file, the raw samples.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "fuzz_support.hpp"
#include "peaks/peak_builder.hpp"
#include "peaks/peak_file.hpp"
#include "review/import_info.hpp"
#include "review/open_review.hpp"
#include "tovu/audio/raw_session.hpp"
#include "tovu/settings/rec_main.hpp"

using namespace tovu;
namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string_view> parts;
    std::string_view rest = fuzz::as_text(data, size);
    for (int i = 0; i < 3; ++i) {
        auto [part, after] = fuzz::split_once(rest, "\n--next--\n");
        parts.push_back(part);
        rest = after;
    }
    parts.push_back(rest);
    const std::string_view format_text = parts[0], import_text = parts[1], peaks = parts[2], raw = parts[3];

    // The capture's own folder.
    const fs::path own = fuzz::fresh_dir("own");
    write(own / settings::kRawSessionFormatFile, format_text);
    write(own / "session_overview.opk", peaks);
    write(own / "session.raw", raw);
    const auto format = settings::read_raw_session_format(own / settings::kRawSessionFormatFile);
    if (auto target = rec::review::open_for_review(own, rec::review::RawImportAsker{})) {
        if (target->channels == 0 || target->sample_rate == 0) std::abort();
        if (format && format->channels != 0 && target->channels != format->channels) std::abort();
    }
    if (auto info = rec::peaks::open_overview_peaks(own / "session_overview.opk")) {
        if (info->channels == 0) std::abort();
        (void)rec::peaks::read_channel_peaks(own / "session_overview.opk", info->channels - 1, 0, 1u << 12);
    }
    {
        rec::peaks::PeakBuilderConfig config;
        config.peak_path = own / "session_overview.opk";
        config.raw_path = own / "session.raw";
        config.store = std::make_shared<rec::peaks::LockedPeakStore>();
        config.cleanup_epoch = std::make_shared<std::atomic<std::uint64_t>>(0);
        config.running = std::make_shared<std::atomic<bool>>(true);
        config.channels = format && format->channels != 0 ? std::min<std::uint32_t>(format->channels, 16) : 2;
        config.samples_per_peak = 1 + (format ? format->sample_rate % 64 : 0);
        config.cache_limit = std::uint64_t{1} << 16;
        if (auto loaded = rec::peaks::read_overview_peaks(config.peak_path, config.cache_limit))
            config.store->store = std::move(*loaded);  // what the start-up loads
        if (auto builder = rec::peaks::PeakBuilder::start(config)) builder->cycle();
    }

    // A raw file set aside beside its format record.
    const fs::path aside = own / "session.alt-1700000000.raw";
    write(aside, raw);
    write(audio::set_aside_format_path(aside), format_text);
    if (auto f = rec::review::set_aside_format(aside))
        if (f->channels == 0 || f->sample_rate == 0) std::abort();

    // A foreign raw file whose work folder holds the import record.
    (void)rec::review::parse_media_import_info(import_text);
    const auto params = rec::review::parse_raw_import_params(import_text);
    const fs::path foreign = fuzz::fresh_dir("foreign") / "take.raw";
    write(foreign, raw);
    const fs::path work = rec::review::review_work_folder(foreign);
    fs::create_directories(work);
    write(work / rec::review::kImportInfoFile, import_text);
    auto opened = rec::review::open_for_review(foreign, rec::review::RawImportAsker{});
    if (opened.has_value() != (params.has_value() && !raw.empty())) std::abort();
    if (opened) {
        std::error_code ec;
        const auto converted = fs::file_size(work / "session.raw", ec);
        const std::size_t width = rec::review::raw_import_sample_bytes(params->format);
        if (ec || converted != raw.size() / width * 4) std::abort();
    }
    return 0;
}
