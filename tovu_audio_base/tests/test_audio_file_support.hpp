// Small helpers shared by the audio file tests: running the independent
// tools (ffmpeg, ffprobe), byte helpers and environment overrides.
#pragma once

#include "tovu_audio_base/tests/support/test_env.hpp"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace tovu::test {

struct ToolRun {
    int status = -1;  // exit code, -1 when it did not end normally
    std::string out;  // standard output
};

inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// Runs a tool with its arguments (no shell interpretation of the words),
// standard error discarded, standard output returned.
inline ToolRun run_tool(const std::vector<std::string>& argv) {
    std::string cmd;
    for (const auto& a : argv) cmd += shell_quote(a) + " ";
    cmd += "2>/dev/null </dev/null";
    ToolRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

inline void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian encoding of a list of values as raw sample bytes.
template <class T>
std::string le_bytes(const std::vector<T>& values, int width = sizeof(T)) {
    std::string out;
    for (T v : values) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof(T));
        for (int i = 0; i < width; ++i) out.push_back(static_cast<char>(bits >> (8 * i)));
    }
    return out;
}

inline std::uint32_t u32_at(const std::string& b, std::size_t off) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[off + i]);
    return v;
}
inline std::uint16_t u16_at(const std::string& b, std::size_t off) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[off]) |
                                      (static_cast<unsigned char>(b[off + 1]) << 8));
}

// A shell script stand-in for a program, executable.
inline void write_script(const std::filesystem::path& p, const std::string& body) {
    write_bytes(p, "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(p, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                        std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                        std::filesystem::perms::others_exec);
}

}  // namespace tovu::test
