/*
 * Reports a start-up opening that may block, so it works from a second thread. trying() notes the
 * device and its start time, the polling thread turns a slow opening into one fault report, and
 * the destructor withdraws it. One mutex covers this state and the header writes made here.
 */
#include "device/opening_watch.hpp"

#include <fmt/format.h>

#include <system_error>

#include "common/workers.hpp"
#include "device/device_choice.hpp"
#include "tovu/core/log.hpp"

namespace tovu::verazed {

namespace {

constexpr std::string_view kTarget = "tovu_verazed";

}  // namespace

OpeningWatch::OpeningWatch(audio::AudioShmHeader& header) : header_(header) {
    try {
        thread_ = std::jthread([this](std::stop_token stop) { watch(stop); });
    } catch (const std::system_error& e) {
        log::warn(kTarget, "Überwachung des Geräte-Öffnens nicht möglich: {}", e.what());
    }
}

OpeningWatch::~OpeningWatch() {
    // Joined before the mutex is taken: watch() locks it too, so joining under the lock could
    // deadlock. After the join no late poll can overwrite the cleared fault.
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    std::lock_guard lock(mutex_);
    if (reported_) log::info(kTarget, "Eingabegerät '{}' antwortet wieder", device_);
    audio::write_input_fault(header_, audio::InputFault::None, {});
}

void OpeningWatch::trying(const std::string& device) {
    std::lock_guard lock(mutex_);
    if (reported_) log::info(kTarget, "Eingabegerät '{}' antwortet wieder", device_);
    device_ = device;
    since_ = std::chrono::steady_clock::now();
    reported_ = false;
    audio::write_input_fault(header_, audio::InputFault::Opening, device_);
}

void OpeningWatch::watch(std::stop_token stop) {
    while (sleep_for(stop, std::chrono::milliseconds(100))) {
        std::lock_guard lock(mutex_);
        // Nothing is due before the first trying(), and reported_ limits the report to one per
        // device. Polling each 100 ms, it comes about 2.0 to 2.1 s after trying().
        if (reported_ || !since_ || std::chrono::steady_clock::now() - *since_ < kOpenWait) continue;
        reported_ = true;
        audio::write_input_fault(header_, audio::InputFault::NotAnswering, device_);
        log::error(kTarget, "Eingabegerät '{}' antwortet nicht – das Öffnen dauert schon über {} s", device_,
                   kOpenWait.count());
        stderr_trace(fmt::format("Eingabegerät '{}' antwortet nicht", device_));
    }
}

}  // namespace tovu::verazed
