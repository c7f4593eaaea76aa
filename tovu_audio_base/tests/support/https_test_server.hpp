// A release server for tests: a static HTTPS file server on loopback with a
// certificate from a CA made for this one server (openssl CLI). The server
// process is stopped at destruction and ends by itself after a time limit.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tovu_audio_base/tests/support/test_env.hpp"

namespace tovu::test {

class HttpsTestServer {
public:
    HttpsTestServer();
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    // "https://127.0.0.1:<port>"
    const std::string& url() const { return url_; }
    // PEM file of the CA that signed the server's certificate.
    fs::path ca_file() const { return dir_.path() / "ca.pem"; }
    // The folder served at "/".
    fs::path root() const { return dir_.path() / "www"; }

    // Writes `content` at `url_path` (e.g. "/dl/x.tar.gz") below root() and
    // gives the file's full address.
    std::string put(const std::string& url_path, const std::string& content);

private:
    TempDir dir_;
    std::string url_;
    pid_t pid_ = -1;
};

// Release assets for the server: archives built in memory.
enum class ArchiveFormat { TarGz, Zip, Gz };

struct ArchiveEntry {
    enum class Type { File, Dir, Symlink, Hardlink };
    std::string path;
    std::string content;  // File: the data; Symlink/Hardlink: the link target
    Type type = Type::File;
};

// Gz holds exactly one file (the first entry's content).
std::string make_archive(ArchiveFormat format, const std::vector<ArchiveEntry>& entries);

}  // namespace tovu::test
