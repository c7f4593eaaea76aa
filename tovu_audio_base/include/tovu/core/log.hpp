// The process-wide logging facade. Every record has a level, a target (the
// module path, e.g. "tovu_audio_base::config::shared") and a message; the
// records are handed to the sinks of spdlog's default logger, which the
// programs replace with their file logger at start-up (see file_logger.hpp).
#pragma once

#include <fmt/format.h>

#include <memory>
#include <string>
#include <string_view>

#include "tovu/core/error.hpp"

namespace tovu::log {

// Ordered from most to least severe.
enum class Level { Error, Warn, Info, Debug, Trace };

// "ERROR", "WARN", "INFO", "DEBUG" or "TRACE".
std::string_view level_name(Level level);

// Hands one finished record to the installed logger.
void write(Level level, std::string_view target, std::string_view message);
// True when a record of this level and target would be written.
bool enabled(Level level, std::string_view target);

// The global maximum level: less severe records are dropped before any
// logger sees them.
void set_max_level(Level level);

// A logger the facade can hand records to. It applies its own filter as well.
class Logger {
public:
    virtual ~Logger() = default;
    virtual bool enabled(Level level, std::string_view target) const = 0;
    virtual void log(Level level, std::string_view target, std::string_view message) = 0;
    virtual void flush() = 0;
};

// Installs the process's one logger: it replaces the default logger's sinks
// and its filter joins the facade's enabled() test. A second call fails
// (Config case, the facade's text as message) and changes nothing.
VoidResult set_logger(std::shared_ptr<Logger> logger);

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
