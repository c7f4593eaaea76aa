// A stand-in for the capture program in the capture-control tests: it
// creates the audio shared memory under the name from the environment,
// writes a stereo ramp into the ring in real time while it records, obeys
// the commands in the header and ends on SIGTERM, removing the name.
//
// Like the real program it holds the instance lock of the work folder
// ($HOME/.tovuRecorder/tovu_verazed.lock, flock, its PID inside) for its life.
//
// TOVU_FAKE_MODE: "" normal; "noshm" never creates the memory; "deaf"
// ignores SIGTERM as well; "stubborn" records on whatever it is told. Each start appends its PID to
// $HOME/fake_capture_starts.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tovu/audio/audio_shm.hpp"

namespace {

std::atomic<bool> g_stop{false};

extern "C" void on_term(int) {
    g_stop = true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace std::chrono;
    const std::string mode = std::getenv("TOVU_FAKE_MODE") ? std::getenv("TOVU_FAKE_MODE") : "";
    const std::string name = tovu::audio::audio_shm_name();
    bool recording = !(argc > 1 && std::string(argv[1]) == "--no-record");
    if (const char* home = std::getenv("HOME")) {
        std::ofstream(std::string(home) + "/fake_capture_starts", std::ios::app) << ::getpid() << "\n";
        const std::filesystem::path work = std::filesystem::path(home) / ".tovuRecorder";
        std::error_code ec;
        std::filesystem::create_directories(work, ec);
        // Kept open (and locked) until the process ends.
        const int lock = ::open((work / "tovu_verazed.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            const std::string pid = std::to_string(::getpid()) + "\n";
            if (::ftruncate(lock, 0) != 0 || ::write(lock, pid.data(), pid.size()) < 0) return 3;
        }
    }
    if (mode == "deaf") {
        ::signal(SIGTERM, SIG_IGN);
    } else {
        struct sigaction sa {};
        sa.sa_handler = on_term;
        ::sigaction(SIGTERM, &sa, nullptr);
    }
    if (mode == "noshm" || mode == "deaf") {
        while (!g_stop) std::this_thread::sleep_for(milliseconds(5));
        return 0;
    }
    auto shm = tovu::audio::recreate_audio_shm(tovu::audio::kAudioShmHeaderSize + 256 * 1024, name);
    if (!shm) return 2;
    tovu::audio::write_audio_shm_header(*shm, {.sample_rate = 48000,
                                               .channels = 2,
                                               .channel_mask = 3,
                                               .recording = std::uint8_t(recording ? 1 : 0),
                                               .output_format = 0});
    tovu::audio::ShmCommandReceiver commands(*shm);
    std::uint64_t frame = 0;
    auto next = steady_clock::now();
    std::vector<float> block(480 * 2);
    while (!g_stop) {
        if (auto c = commands.poll(*shm); c && mode != "stubborn") {
            recording = *c != tovu::audio::ShmCommand::Stop;
            tovu::audio::shm_store(shm->header().recording, std::uint8_t(recording ? 1 : 0));
        }
        if (recording) {
            for (std::size_t i = 0; i < 480; ++i) {
                const float v = float((frame + i) % 48000) / 48000.0f * 0.5f;
                block[2 * i] = v;
                block[2 * i + 1] = -v;
            }
            tovu::audio::shm_ring_write(*shm, std::as_bytes(std::span(block)));
            frame += 480;
        }
        next += milliseconds(10);
        std::this_thread::sleep_until(next);
    }
    ::shm_unlink(name.c_str());
    return 0;
}
