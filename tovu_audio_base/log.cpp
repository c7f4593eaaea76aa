#include "tovu_audio_base/log.hpp"

#include <spdlog/sinks/sink.h>
#include <spdlog/spdlog.h>

namespace tovu::log {

namespace {
spdlog::level::level_enum to_spd(Level l) {
    switch (l) {
        case Level::Error: return spdlog::level::err;
        case Level::Warn: return spdlog::level::warn;
        case Level::Info: return spdlog::level::info;
        case Level::Debug: return spdlog::level::debug;
        case Level::Trace: return spdlog::level::trace;
    }
    return spdlog::level::info;
}
}  // namespace

bool enabled(Level level, std::string_view /*target*/) {
    return spdlog::default_logger_raw()->should_log(to_spd(level));
}

void write(Level level, std::string_view target, std::string_view message) {
    auto* logger = spdlog::default_logger_raw();
    auto lvl = to_spd(level);
    if (!logger->should_log(lvl)) return;
    // The target travels as the record's logger name so sinks can print it.
    spdlog::details::log_msg msg(spdlog::source_loc{}, spdlog::string_view_t(target.data(), target.size()), lvl,
                                 spdlog::string_view_t(message.data(), message.size()));
    for (auto& sink : logger->sinks()) {
        if (sink->should_log(lvl)) {
            try {
                sink->log(msg);
            } catch (...) {
                // A failing sink must never take the caller down.
            }
        }
    }
}

}  // namespace tovu::log
