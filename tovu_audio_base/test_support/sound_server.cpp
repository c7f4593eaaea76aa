/*
 * Runs pulseaudio as a child process with its home, socket and log in a temporary folder. start()
 * forks and returns without waiting, so callers poll ready() before they connect. A positive pid_
 * makes start() do nothing; kill() sets it back to -1, so that start() can run again on the same
 * socket path.
 */
#include "test_support/sound_server.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "test_support/alsa_test_config.hpp"

namespace tovu::test {

namespace fs = std::filesystem;

PrivateSoundServer::PrivateSoundServer() {
    fs::create_directories(dir_.path() / "run");
    fs::permissions(dir_.path() / "run", fs::perms::owner_all);
    socket_ = dir_.path() / "run" / "native";
    start();
}

PrivateSoundServer::~PrivateSoundServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

void PrivateSoundServer::start() {
    if (pid_ > 0) return;
    std::error_code ec;
    // A socket file left by a killed server would make ready() true before the new server listens.
    fs::remove(socket_, ec);
    const std::vector<std::string> args = {
        "pulseaudio",
        "-n",
        "--daemonize=no",
        "--exit-idle-time=-1",
        "--disable-shm=yes",
        "--use-pid-file=no",
        "--log-target=file:" + (dir_.path() / "server.log").string(),
        "-L",
        "module-native-protocol-unix socket=" + socket_.string() + " auth-anonymous=1",
        "-L",
        "module-null-sink sink_name=ns rate=48000 channels=2"};
    std::vector<std::string> env = {"HOME=" + dir_.path().string(), "XDG_RUNTIME_DIR=" + (dir_.path() / "run").string(),
                                    "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin")};
    // Built before the fork, so that the child of a threaded program need not allocate here. The
    // pointers lead into args and env, which must live until the exec.
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // The server ends with this process even when the test is cut short,
    // so that it never holds a test runner's output open.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent ended between fork and prctl, no death signal would come; the changed
        // parent PID shows that case.
        if (::getppid() != parent) ::_exit(127);
        ::execvpe("pulseaudio", argv.data(), envp.data());
        ::_exit(127);
    }
}

void PrivateSoundServer::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

bool PrivateSoundServer::ready() const {
    return pid_ > 0 && fs::exists(socket_);
}

std::string PrivateSoundServer::pcm(const std::string& device) const {
    return "type pulse\ndevice " + AlsaTestConfig::quote(device) + "\nserver " +
           AlsaTestConfig::quote("unix:" + socket_.string());
}

std::string PrivateSoundServer::log() const {
    return read_file(dir_.path() / "server.log");
}

}  // namespace tovu::test
