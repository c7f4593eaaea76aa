#include "test_support/test_env.hpp"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <signal.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace tovu::test {

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "tovu-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Make everything writable again so a test that removed permissions
    // does not leave its folder behind.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // The rights are added before increment() descends into the entry, so a folder that a test
        // closed can be opened and its content reached.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

EnvOverride::EnvOverride(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied because setenv may invalidate the pointer from getenv. old_ stays
    // empty for a variable that was unset, which the destructor tells apart from one set to an
    // empty text.
    if (const char* old = ::getenv(name)) old_ = old;
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

EnvOverride::~EnvOverride() {
    if (old_)
        ::setenv(name_, old_->c_str(), 1);
    else
        ::unsetenv(name_);
}

namespace {

bool set_immutable_flag(const fs::path& dir, bool on) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

}  // namespace

ImmutableFolder::ImmutableFolder(fs::path dir) : dir_(std::move(dir)), ok_(set_immutable_flag(dir_, true)) {}

ImmutableFolder::~ImmutableFolder() {
    // Must run before the folder is deleted, as an immutable one cannot lose its entries.
    if (ok_) set_immutable_flag(dir_, false);
}

ScopedTz::ScopedTz(const char* tz) {
    env_.emplace("TZ", std::string(tz));
    ::tzset();
}

ScopedTz::~ScopedTz() {
    // Reset here, as the member itself would be destroyed after this body and tzset() would still
    // read the test's zone.
    env_.reset();
    ::tzset();
}

namespace {

log::Level from_spd(spdlog::level::level_enum l) {
    switch (l) {
        case spdlog::level::err:
        case spdlog::level::critical:
            return log::Level::Error;
        case spdlog::level::warn:
            return log::Level::Warn;
        case spdlog::level::info:
            return log::Level::Info;
        case spdlog::level::debug:
            return log::Level::Debug;
        default:
            return log::Level::Trace;
    }
}

// Installed once as the default logger's only sink, so that later captures
// never change the sink list while other threads (audio streams, device
// watchers) may be logging. Without a capture it passes records on to the
// sinks the logger had before.
class DispatchSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit DispatchSink(std::vector<spdlog::sink_ptr> passthrough) : passthrough_(std::move(passthrough)) {}

    void start_capture() {
        // sink_it_() runs under this same mutex_, which base_sink::log() takes, so the flag and
        // the records cannot change in the middle of a record.
        std::lock_guard<std::mutex> lock(mutex_);
        records_.clear();
        capturing_ = true;
    }
    void stop_capture() {
        std::lock_guard<std::mutex> lock(mutex_);
        capturing_ = false;
        records_.clear();
    }
    std::vector<LogRecord> snapshot() {
        std::lock_guard<std::mutex> lock(mutex_);
        return records_;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (capturing_) {
            records_.push_back(LogRecord{from_spd(msg.level),
                                         std::string(msg.logger_name.data(), msg.logger_name.size()),
                                         std::string(msg.payload.data(), msg.payload.size())});
            return;
        }
        for (auto& target : passthrough_)
            if (target->should_log(msg.level)) target->log(msg);
    }
    void flush_() override {}

private:
    std::vector<spdlog::sink_ptr> passthrough_;
    std::vector<LogRecord> records_;
    bool capturing_ = false;
};

DispatchSink& dispatch_sink() {
    // The static's initialiser runs once: it hands the logger's present sinks to the new sink and
    // puts that in their place.
    static std::shared_ptr<DispatchSink> sink = [] {
        auto lg = spdlog::default_logger();
        auto d = std::make_shared<DispatchSink>(lg->sinks());
        lg->sinks().clear();
        lg->sinks().push_back(d);
        return d;
    }();
    return *sink;
}

}  // namespace

struct LogCapture::Impl {
    spdlog::level::level_enum old_level;
};

LogCapture::LogCapture() : impl_(new Impl) {
    auto lg = spdlog::default_logger();
    impl_->old_level = lg->level();
    // Capturing starts before the level drops to trace, and the destructor goes the reverse way,
    // so the extra low-level records do not reach the former sinks. Captures share one record
    // list, so two must not overlap.
    dispatch_sink().start_capture();
    lg->set_level(spdlog::level::trace);
}

LogCapture::~LogCapture() {
    spdlog::default_logger()->set_level(impl_->old_level);
    dispatch_sink().stop_capture();
    delete impl_;
}

std::vector<LogRecord> LogCapture::records() const {
    return dispatch_sink().snapshot();
}

bool LogCapture::contains(log::Level level, const std::string& target, const std::string& needle) const {
    for (const auto& r : records())
        if (r.level == level && r.target == target && r.message.find(needle) != std::string::npos) return true;
    return false;
}

std::vector<std::string> entry_names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const fs::path& p, const std::string& content) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
}

void write_script(const fs::path& p, const std::string& body) {
    write_file(p, "#!/bin/sh\n" + body + "\n");
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
}

// The child reports one int over a pipe: 0 when it holds the lock, a positive errno when open
// failed, -1 or -2 for a failed user change or lock. The constructor waits for it, so with ok()
// the lock is already held.
ForeignLockHolder::ForeignLockHolder(const fs::path& file) {
    if (::geteuid() != 0) {
        why_not_ = "a process of another user needs root, this test runs as user " + std::to_string(::geteuid());
        return;
    }
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        why_not_ = "no pipe";
        return;
    }
    const std::string path = file.string();
    pid_ = ::fork();
    if (pid_ == 0) {
        // The child of a threaded program: system calls only.
        ::close(report[0]);
        int answer = 0;
        const gid_t none[1] = {65534};
        // Groups go first and the user last, because after the user change the process no longer
        // has the right to change its groups.
        if (::setgroups(1, none) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0) {
            answer = -1;
        } else {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                answer = errno;
            else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
                answer = -2;
        }
        [[maybe_unused]] const ssize_t n = ::write(report[1], &answer, sizeof answer);
        if (answer != 0) std::_Exit(1);
        // The lock lasts as long as fd stays open, so the child sleeps until the destructor kills
        // it.
        for (;;) ::pause();
    }
    ::close(report[1]);
    // With this process's write end closed, a child that ends without writing gives end of file,
    // so read() returns short and the answer is -3.
    int answer = -3;
    if (pid_ < 0 || ::read(report[0], &answer, sizeof answer) != sizeof answer) answer = -3;
    ::close(report[0]);
    if (answer == 0) return;
    if (answer > 0) open_errno_ = answer;
    why_not_ = answer == -1   ? "the user could not be changed to nobody"
               : answer == -2 ? "nobody could not lock the file"
               : answer > 0   ? "nobody could not open the file: " + std::string(std::strerror(answer))
                              : "the process of nobody did not start";
}

ForeignLockHolder::~ForeignLockHolder() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

void open_folders_to_others(const fs::path& from, const fs::path& dir) {
    std::error_code ec;
    // For from /h and dir /h/a/b, b gains read and enter, then a and /h gain enter, and the loop
    // stops at /h.
    for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
        fs::permissions(p, p == dir ? fs::perms::others_read | fs::perms::others_exec : fs::perms::others_exec,
                        fs::perm_options::add, ec);
        if (p == from || p == p.parent_path()) break;
    }
}

bool process_running(pid_t pid) {
    std::ifstream stat(fs::path("/proc") / std::to_string(pid) / "stat");
    std::string line;
    if (pid <= 0 || !std::getline(stat, line)) return false;
    // The program name in parentheses may itself hold spaces or parentheses, so the last closing
    // one counts. In "42 (sh) Z 1" it is at index 6 and the state Z at 8, which gives false.
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

bool process_gone(pid_t pid) {
    std::error_code ec;
    return pid > 0 && !fs::exists(fs::path("/proc") / std::to_string(pid), ec);
}

void write_forking_stand_in(const fs::path& script, const fs::path& pids, bool own_session) {
    // Both PID files are written under a .tmp name and renamed, so a reader does not see one half
    // written. exec keeps the child's PID, so the number stays right for sleep. The paths stand in
    // single quotes and must not contain one.
    const std::string wrapper = (pids / "wrapper.pid").string(), child = (pids / "child.pid").string();
    write_script(script, "echo $$ > '" + wrapper + ".tmp' && mv '" + wrapper + ".tmp' '" + wrapper + "'\n" +
                             (own_session ? "setsid " : "") + "sh -c 'echo $$ > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"; " +
                             "exec sleep 3600' sh '" + child + "'\n");
}

pid_t wait_for_pid_file(const fs::path& file) {
    pid_t pid = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream in(file);
        if (in >> pid && pid > 0) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

namespace {

// A quote inside ends the quoted part, adds an escaped quote and opens a new part: it's becomes
// 'it'\''s'.
std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

}  // namespace

ToolRun run_tool(const std::vector<std::string>& argv) {
    std::string cmd;
    for (const auto& a : argv) cmd += shell_quote(a) + " ";
    cmd += "2>/dev/null </dev/null";
    // If popen fails this is returned unchanged, with status -1. A tool the shell cannot find
    // gives status 127.
    ToolRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace tovu::test
