// Templates and names the operator types: the folder and file name
// templates with their placeholders, the title schema's file name stem,
// daytime segment starts and RFC 3339 time stamps. The input is split at
// NUL bytes into the template, the context's texts, the segments' starts
// and the title's part texts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "tovu/core/text.hpp"
#include "tovu/settings/naming.hpp"

using namespace tovu;

namespace {

std::vector<std::string> fields(std::string_view text) {
    std::vector<std::string> out;
    for (;;) {
        const auto at = text.find('\0');
        out.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) return out;
        text.remove_prefix(at + 1);
    }
}

std::string field(const std::vector<std::string>& f, std::size_t i) {
    return i < f.size() ? f[i] : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto f = fields(fuzz::as_text(data, size));
    const std::string& tmpl = f[0];

    std::vector<settings::DaytimeSegment> segments;
    for (std::size_t i = 1; i + 2 < f.size() && segments.size() < 8; i += 3)
        segments.push_back({f[i], f[i + 1], f[i + 2]});
    // A moment that moves with the input's first bytes, over any hour and minute.
    const std::int64_t seconds = size > 1 ? (std::int64_t{data[0]} * 256 + data[1]) * 1321 : 0;
    const std::chrono::local_seconds moment{std::chrono::seconds(seconds)};
    const std::chrono::hh_mm_ss clock(moment - std::chrono::floor<std::chrono::days>(moment));
    const auto [sort, name] = settings::daytime_for_time(segments, static_cast<unsigned>(clock.hours().count()),
                                                         static_cast<unsigned>(clock.minutes().count()));
    settings::NamingContext ctx = settings::naming_context_for_time(moment, segments);
    if (ctx.daytime != name || ctx.sorthelper != sort) std::abort();
    ctx.title = field(f, 1);
    ctx.artist = field(f, 2);
    ctx.album = field(f, 3);
    ctx.track = size > 2 ? data[2] : 0u;

    const std::string expanded = settings::expand_placeholders(tmpl, ctx);
    const std::filesystem::path path = settings::expand_path_template(tmpl, ctx);
    if (path.is_absolute()) std::abort();
    for (const auto& part : path)
        if (part == ".." || part == "." || part.empty()) std::abort();
    const std::string component = settings::sanitize_path_component(expanded);
    if (component.find('/') != std::string::npos) std::abort();

    std::vector<settings::TitlePart> parts(f.size() % 5);
    for (std::size_t i = 0; i < parts.size(); ++i) parts[i].heading = field(f, i);
    const std::vector<std::string> texts(f.begin() + 1, f.end());
    const std::string stem = settings::title_file_stem(parts, texts, ctx.track);
    if (stem.empty() || stem.find('/') != std::string::npos) std::abort();

    if (auto t = settings::parse_rfc3339(tmpl)) (void)settings::format_rfc3339_local(*t);
    return 0;
}
