#include "tovu/core/log.hpp"

#include <spdlog/sinks/sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <mutex>

namespace tovu::log {

namespace {

spdlog::level::level_enum to_spd(Level l) {
    switch (l) {
        case Level::Error:
            return spdlog::level::err;
        case Level::Warn:
            return spdlog::level::warn;
        case Level::Info:
            return spdlog::level::info;
        case Level::Debug:
            return spdlog::level::debug;
        case Level::Trace:
            return spdlog::level::trace;
    }
    return spdlog::level::info;
}

Level from_spd(spdlog::level::level_enum l) {
    switch (l) {
        case spdlog::level::critical:
        case spdlog::level::err:
            return Level::Error;
        case spdlog::level::warn:
            return Level::Warn;
        case spdlog::level::info:
            return Level::Info;
        case spdlog::level::debug:
            return Level::Debug;
        default:
            return Level::Trace;
    }
}

// spdlog makes its registry (and the default logger) on first use, behind a
// guard inside the library. Making it here, while the program is still one
// thread (static initialisation), orders it before every thread that logs.
[[maybe_unused]] const bool registry_made = spdlog::default_logger_raw() != nullptr;

// Set once by set_logger and never released: the logger lives until the
// process ends.
std::atomic<Logger*> installed{nullptr};
// The owner behind `installed`, kept for the rest of the process (reachable
// from here, so it is no leak); guarded by set_logger's mutex.
std::shared_ptr<Logger>* installed_owner = nullptr;

// Hands spdlog records (also those of code that calls spdlog directly) to
// the installed logger.
class LoggerSink final : public spdlog::sinks::sink {
public:
    explicit LoggerSink(std::shared_ptr<Logger> logger) : logger_(std::move(logger)) {}
    void log(const spdlog::details::log_msg& msg) override {
        logger_->log(from_spd(msg.level), std::string_view(msg.logger_name.data(), msg.logger_name.size()),
                     std::string_view(msg.payload.data(), msg.payload.size()));
    }
    void flush() override { logger_->flush(); }
    void set_pattern(const std::string&) override {}
    void set_formatter(std::unique_ptr<spdlog::formatter>) override {}

private:
    std::shared_ptr<Logger> logger_;
};

}  // namespace

std::string_view level_name(Level level) {
    switch (level) {
        case Level::Error:
            return "ERROR";
        case Level::Warn:
            return "WARN";
        case Level::Info:
            return "INFO";
        case Level::Debug:
            return "DEBUG";
        case Level::Trace:
            return "TRACE";
    }
    return "INFO";
}

bool enabled(Level level, std::string_view target) {
    if (!spdlog::default_logger_raw()->should_log(to_spd(level))) return false;
    const Logger* logger = installed.load(std::memory_order_acquire);
    return logger == nullptr || logger->enabled(level, target);
}

void set_max_level(Level level) {
    spdlog::default_logger_raw()->set_level(to_spd(level));
}

VoidResult set_logger(std::shared_ptr<Logger> logger) {
    static std::mutex install_mutex;
    std::lock_guard lock(install_mutex);
    if (!logger) return std::unexpected(BaseError::config("no logger given"));
    if (installed_owner != nullptr)
        return std::unexpected(
            BaseError::config("attempted to set a logger after the logging system was already initialized"));
    auto default_logger = spdlog::default_logger();
    default_logger->sinks().clear();
    default_logger->sinks().push_back(std::make_shared<LoggerSink>(logger));
    // The facade applies the logger's filter itself; the logger stays alive
    // for the rest of the process through this deliberately kept owner.
    installed_owner = new std::shared_ptr<Logger>(std::move(logger));
    installed.store(installed_owner->get(), std::memory_order_release);
    return {};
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
