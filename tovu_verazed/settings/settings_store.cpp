#include "settings/settings_store.hpp"

#include <pthread.h>

#include "tovu/core/log.hpp"

namespace tovu::verazed {

namespace {

constexpr std::string_view kTarget = "tovu_verazed::settings";

}  // namespace

std::shared_ptr<SettingsStore> SettingsStore::load() {
    auto loaded = config::load_verazed_config();
    if (loaded) return std::make_shared<SettingsStore>(std::move(*loaded), true);
    // A broken file has been moved aside: the defaults take its place. A file
    // that cannot be read stays untouched.
    const bool may_save = loaded.error().kind() != BaseError::Kind::Io;
    if (!may_save)
        log::warn(kTarget, "verazed_config.json nicht lesbar ({}) – Änderungen werden nicht gespeichert",
                  loaded.error().to_string());
    return std::make_shared<SettingsStore>(config::default_verazed_config(), may_save);
}

SettingsStore::SettingsStore(config::VerazedConfig record, bool may_save)
    : record_(std::move(record)), may_save_(may_save) {
    thread_ = std::jthread([this](std::stop_token stop) {
        pthread_setname_np(pthread_self(), "tovu-settings");
        writer(stop);
    });
}

SettingsStore::~SettingsStore() {
    // Changes still pending are written before the store goes.
    (void)flush();
    thread_.request_stop();
}

config::VerazedConfig SettingsStore::get() const {
    std::lock_guard lock(mutex_);
    return record_;
}

void SettingsStore::update(const std::function<void(config::VerazedConfig&)>& change) {
    {
        std::lock_guard lock(mutex_);
        change(record_);
        ++version_;
    }
    cv_.notify_all();
}

VoidResult SettingsStore::flush() {
    std::unique_lock lock(mutex_);
    const std::uint64_t wanted = version_;
    cv_.wait(lock, [&] { return saved_version_ >= wanted || !thread_.joinable(); });
    return last_save_;
}

void SettingsStore::writer(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        cv_.wait(lock, stop, [&] { return version_ != saved_version_; });
        if (version_ == saved_version_) return;  // stopped with nothing pending
        const std::uint64_t version = version_;
        const config::VerazedConfig snapshot = record_;
        lock.unlock();
        VoidResult saved;
        if (may_save_) {
            saved = config::save_verazed_config(snapshot);
            if (!saved) log::error(kTarget, "VerazedConfig speichern fehlgeschlagen: {}", saved.error().to_string());
        } else {
            log::warn(kTarget, "VerazedConfig nicht gespeichert: die Datei ist nicht lesbar");
        }
        lock.lock();
        saved_version_ = version;
        last_save_ = saved;
        cv_.notify_all();
    }
}

}  // namespace tovu::verazed
