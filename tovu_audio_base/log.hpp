// The process-wide logging facade. Every record has a level, a target (the
// module path, e.g. "tovu_audio_base::config::shared") and a message; the
// records are handed to the sinks of spdlog's default logger, which the
// programs replace with their file logger at start-up.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace tovu::log {

enum class Level { Error, Warn, Info, Debug, Trace };

// Hands one finished record to the installed logger.
void write(Level level, std::string_view target, std::string_view message);
// True when a record of this level and target would be written.
bool enabled(Level level, std::string_view target);

template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    if (enabled(Level::Error, target)) write(Level::Error, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    if (enabled(Level::Warn, target)) write(Level::Warn, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    if (enabled(Level::Info, target)) write(Level::Info, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    if (enabled(Level::Debug, target)) write(Level::Debug, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void trace(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    if (enabled(Level::Trace, target)) write(Level::Trace, target, fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace tovu::log
