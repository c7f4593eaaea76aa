// Ten minutes of 48 kHz stereo float written to a temporary raw file for a
// benchmark (or the file TOVU_BENCH_RAW names, left as it is); the
// benchmark's `frame` gives the two samples of each frame.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tovu::bench {

// Seconds from `t0` to now on the steady clock.
inline double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

class RawMaterial {
public:
    using Frame = std::function<std::pair<float, float>(std::size_t frame)>;

    RawMaterial(const char* name, const Frame& frame) {
        if (const char* given = std::getenv("TOVU_BENCH_RAW")) {
            path_ = given;
            return;
        }
        dir_ = std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        path_ = dir_ / "session.raw";
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        constexpr std::size_t kFrames = std::size_t{48000} * 600, kBlock = 1 << 16;
        std::vector<float> buf(kBlock * 2);
        for (std::size_t f0 = 0; f0 < kFrames; f0 += kBlock) {
            for (std::size_t i = 0; i < kBlock; ++i) std::tie(buf[2 * i], buf[2 * i + 1]) = frame(f0 + i);
            if (::write(fd, buf.data(), buf.size() * sizeof(float)) != static_cast<ssize_t>(buf.size() * sizeof(float)))
                std::abort();
        }
        ::close(fd);
    }
    RawMaterial(const RawMaterial&) = delete;
    RawMaterial& operator=(const RawMaterial&) = delete;
    ~RawMaterial() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path scratch(const char* name) const {
        return (dir_.empty() ? std::filesystem::temp_directory_path() : dir_) / (name + std::to_string(::getpid()));
    }

private:
    std::filesystem::path dir_;
    std::filesystem::path path_;
};

}  // namespace tovu::bench
