// A release server for tests: a static HTTPS file server on loopback with a
// certificate from a CA made for this one server (openssl CLI), a release key
// pair of its own, and the release lists and assets it serves. The server
// process is stopped at destruction and ends by itself after a time limit.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_support/test_env.hpp"
#include "tovu/update/update.hpp"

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
    std::filesystem::path ca_file() const { return dir_.path() / "ca.pem"; }
    // The folder served at "/".
    std::filesystem::path root() const { return dir_.path() / "www"; }

    // Writes `content` at `url_path` (e.g. "/dl/x.tar.gz") below root() and
    // gives the file's full address.
    std::string put(const std::string& url_path, const std::string& content);

    // How an answer is sent: `total` bytes of the content repeated (nothing:
    // the content once), with or without a Content-Length, at most `rate`
    // bytes a second (0: as fast as it goes). Nothing is held in memory.
    struct Serving {
        std::optional<std::uint64_t> total;
        bool announce_length = true;
        std::uint64_t rate = 0;
    };
    // put() with the way the answer is sent; `content` must not be empty.
    std::string put(const std::string& url_path, const std::string& content, const Serving& how);
    // Whether the answer at `url_path` sent with put(…, how) has begun.
    bool started(const std::string& url_path) const;

    // The public half of this server's release key (PEM), and an Ed25519
    // signature of `message` made with its private half.
    const std::string& release_key_pem() const { return public_pem_; }
    std::string sign(const std::string& message) const;

private:
    TempDir dir_;
    std::string url_;
    pid_t pid_ = -1;
    std::string private_pem_, public_pem_;
};

// A server on loopback that takes connections and never answers: a transfer
// to it waits until it is stopped or curl's own time-outs end it (half a
// minute for the connection, a minute without data).
class SilentTestServer {
public:
    SilentTestServer();
    ~SilentTestServer();
    SilentTestServer(const SilentTestServer&) = delete;
    SilentTestServer& operator=(const SilentTestServer&) = delete;

    // "https://127.0.0.1:<port>"; empty when no port could be had.
    const std::string& url() const { return url_; }
    // Takes the waiting connections (and keeps them open, unanswered); how
    // many were taken so far.
    std::size_t connections();
    // How many of them the other side has given up.
    std::size_t given_up() const;

private:
    int listener_ = -1;
    std::string url_;
    std::vector<int> clients_;
};

// The account whose repository publish_release fills.
inline constexpr const char* kReleaseOwner = "tester";
// URL path of that repository's release list.
inline constexpr const char* kReleasesPath = "/api/v1/repos/tester/tovuAudioRecord/releases";

// Points the update check at `server`: writes update_server.json (account
// kReleaseOwner) into the work folder, so HOME must be a test home, and gives
// the hooks that trust the server's CA and its release key, with
// `program_file` standing in for the running program.
update::UpdateSettings release_settings(const HttpsTestServer& server, const std::filesystem::path& program_file);

// A release asset; `sum` says what the "<name>.sha256" file beside it holds,
// `sig` what its signature "<name>.sha256.sig" is: made with the server's
// release key, missing, made with another key, or made over the checksum of
// other data than the one served. The list declares the asset's size
// (`declared_size`, else the data's); `serving`, when set, sends the asset so.
struct ReleaseFile {
    enum class Sum { Published, Missing, Wrong, Garbage };
    enum class Sig { Signed, Missing, OtherKey, OtherData };
    std::string name;
    std::string data;
    Sum sum = Sum::Published;
    Sig sig = Sig::Signed;
    std::optional<std::uint64_t> declared_size = {};
    std::optional<HttpsTestServer::Serving> serving = {};
};

// Publishes the release list: `tag` as the newest release with `notes` as
// its body (absent: null), followed by an older one that must never be
// looked at.
void publish_release(HttpsTestServer& server, const std::string& tag, const std::optional<std::string>& notes,
                     const std::vector<ReleaseFile>& files);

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
// An archive with the one file `path` of `size` zero bytes (Gz: the
// compressed file itself), written piece by piece.
std::string make_zero_archive(ArchiveFormat format, const std::string& path, std::uint64_t size);

}  // namespace tovu::test
