#include "instance/open_requests.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>

#include "tovu/core/file_lock.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/json_io.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/text.hpp"

namespace fs = std::filesystem;

namespace tovu::editor {

namespace {

constexpr std::string_view kTarget = "tovu_editor";
constexpr std::string_view kSingletonTarget = "tovu_editor::singleton";
// A mailbox is a short list of paths; anything larger is not one.
constexpr std::uint64_t kMaxMailboxBytes = std::uint64_t{4} << 20;
constexpr std::string_view kClaimedSuffix = ".claimed";

fs::path mailbox_lock_path() {
    return lock_path_for(mailbox_path());
}

// The exclusive flock of the mailbox, held while the object lives. Without
// a lock file (an unwritable work folder) the holder goes on unguarded,
// like the rest of that start.
class MailboxLock {
public:
    // wait: wait while another start or the running editor holds the lock
    // (each holds it for a moment only); else give up when it is taken.
    explicit MailboxLock(bool wait) {
        int err = 0;
        fd_ = open_own_lock_file(mailbox_lock_path(), err);
        if (fd_ < 0) return;
        const auto give_up = std::chrono::steady_clock::now() + kLongestHold;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            const int failed = errno;
            if (failed == EINTR) continue;
            if (failed == EWOULDBLOCK && wait && std::chrono::steady_clock::now() < give_up) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            ::close(fd_);
            fd_ = -1;
            if (failed != EWOULDBLOCK) return;
            if (!wait) {
                busy_ = true;
                return;
            }
            // Held far longer than any start or reader holds it: by a
            // process that is none of them (another user who opened the file
            // while everybody could). A new lock file takes its place.
            log::warn(kSingletonTarget, "Übergabe-Sperre {} hängt – neue Sperrdatei angelegt",
                      mailbox_lock_path().string());
            fd_ = replace_lock_file(mailbox_lock_path(), err);
            return;
        }
    }
    ~MailboxLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    MailboxLock(const MailboxLock&) = delete;
    MailboxLock& operator=(const MailboxLock&) = delete;
    // Another process holds it (only when not waiting).
    bool busy() const { return busy_; }

private:
    // Starts and the reader hold the lock while they read and write a list
    // of a few paths.
    static constexpr std::chrono::seconds kLongestHold{5};
    int fd_ = -1;
    bool busy_ = false;
};

// A path as the mailbox holds it: its text when it is valid UTF-8, else its
// bytes in hexadecimal ({"hex": "..."}), so that every path arrives as it
// was given.
Json mailbox_entry(const std::string& path) {
    if (is_valid_utf8(path)) return Json(path);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : path) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return Json::object({{"hex", hex}});
}

std::optional<std::string> path_of_entry(const Json& entry) {
    if (entry.is_string()) return entry.get<std::string>();
    if (!entry.is_object() || entry.size() != 1 || !entry.contains("hex") || !entry["hex"].is_string())
        return std::nullopt;
    const std::string& hex = entry["hex"].get_ref<const std::string&>();
    if (hex.size() % 2 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string path;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        path += static_cast<char>(hi * 16 + lo);
    }
    return path;
}

// The list a mailbox text holds; nothing when it is not a JSON array. An
// entry that is no path is skipped; the others stay.
std::optional<std::vector<std::string>> parse_mailbox(std::string_view text) {
    try {
        const Json doc = parse_json_strict(text);
        if (!doc.is_array()) return std::nullopt;
        std::vector<std::string> paths;
        for (const auto& entry : doc)
            if (auto path = path_of_entry(entry)) paths.push_back(std::move(*path));
        return paths;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Deletes mailboxes an earlier run left: the mailbox and claimed copies of
// readers that died before deleting them.
void drop_stale_mailbox() {
    const fs::path mailbox = mailbox_path();
    ::unlink(mailbox.c_str());
    std::error_code ec;
    const std::string prefix = mailbox.filename().string() + ".";
    for (fs::directory_iterator it(mailbox.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(kClaimedSuffix)) ::unlink(it->path().c_str());
    }
}

// The hand-over itself; the caller holds the mailbox lock.
VoidResult append_to_mailbox(std::int32_t holder, std::span<const std::string> paths, const fs::path& cwd) {
    log::info(kTarget, "tovu_editor läuft bereits (PID {}) – übergebe an die Instanz", holder);
    const fs::path mailbox = mailbox_path();
    std::vector<std::string> list;
    if (auto text = read_regular_file(mailbox, kMaxMailboxBytes))
        if (auto parsed = parse_mailbox(*text)) list = std::move(*parsed);
    for (const auto& p : paths) list.push_back(absolute_against(p, cwd));

    std::string text;
    try {
        Json entries = Json::array();
        for (const auto& p : list) entries.push_back(mailbox_entry(p));
        text = entries.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const std::exception& e) {
        log::error(kTarget, "Übergabe fehlgeschlagen: {}", e.what());
        return std::unexpected(BaseError::json(e.what()));
    }
    if (auto written = write_file_atomic(mailbox, text, 0600); !written) {
        const std::string what = "Mailbox schreiben: " + written.error().to_string();
        log::error(kTarget, "Übergabe fehlgeschlagen: {}", what);
        return std::unexpected(BaseError::io(what));
    }
    return {};
}

}  // namespace

fs::path mailbox_path() {
    return work_dir() / kMailboxName;
}

std::string absolute_against(const std::string& path, const fs::path& cwd) {
    if (path.empty() || fs::path(path).is_absolute()) return path;
    return (cwd / path).string();
}

VoidResult hand_over_to_running_instance(std::int32_t holder, std::span<const std::string> paths, const fs::path& cwd) {
    (void)create_private_dir_all(work_dir(), /*narrow=*/false);
    const MailboxLock guard(/*wait=*/true);
    return append_to_mailbox(holder, paths, cwd);
}

std::vector<std::string> take_open_requests() {
    const fs::path mailbox = mailbox_path();
    const fs::path claimed = mailbox.string() + "." + std::to_string(::getpid()) + std::string(kClaimedSuffix);
    {
        const MailboxLock guard(/*wait=*/false);
        if (guard.busy()) return {};
        if (::rename(mailbox.c_str(), claimed.c_str()) != 0) return {};
    }
    auto text = read_regular_file(claimed, kMaxMailboxBytes);
    ::unlink(claimed.c_str());
    if (!text) return {};
    auto parsed = parse_mailbox(*text);
    return parsed ? std::move(*parsed) : std::vector<std::string>{};
}

InstanceClaim claim_instance_or_hand_over(std::span<const std::string> args, const fs::path& cwd) {
    (void)create_private_dir_all(work_dir(), /*narrow=*/false);
    InstanceClaim claim;
    // The mailbox lock first: a start that finds the instance lock held
    // writes only after this start has dropped the old mailbox.
    const MailboxLock guard(/*wait=*/true);
    InstanceLock lock = InstanceLock::acquire(work_dir() / kInstanceLockName);
    switch (lock.state()) {
        case InstanceLock::State::HeldByOther: {
            claim.kind = InstanceClaim::Kind::HandedOver;
            claim.holder = lock.holder();
            if (auto handed = append_to_mailbox(lock.holder(), args, cwd); !handed) claim.error = handed.error();
            return claim;
        }
        case InstanceLock::State::Unavailable:
            claim.kind = InstanceClaim::Kind::NoLock;
            claim.error = lock.error();
            log::warn(kSingletonTarget, "Instanz-Sperre nicht möglich ({}) – laufe ohne Singleton",
                      lock.error() ? lock.error()->to_string() : std::string());
            break;
        case InstanceLock::State::Held:
            claim.kind = InstanceClaim::Kind::First;
            claim.lock.emplace(std::move(lock));
            break;
    }
    drop_stale_mailbox();
    return claim;
}

}  // namespace tovu::editor
