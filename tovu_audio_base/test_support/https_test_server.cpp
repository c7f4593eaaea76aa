/*
 * Gives update tests a local release host: a python3 process that serves a folder over HTTPS, plus
 * release lists, checksums, signatures and archives made on the spot. The server object creates
 * certificates and a signing key, starts the process and learns its port through a pipe. After
 * that the two sides work through files: put() writes them and started() looks for a marker.
 * publish_release() builds on put() and sign() and can spoil single parts on purpose. A separate
 * listener accepts connections and never answers them.
 */
#include "test_support/https_test_server.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace fs = std::filesystem;

extern char** environ;

namespace tovu::test {

namespace {

// The error text uses argv[1], so callers must pass at least two elements.
void run_or_throw(const std::vector<std::string>& argv) {
    if (run_tool(argv).status != 0) throw std::runtime_error("command failed: " + argv[0] + " " + argv[1]);
}

// A CA and a server certificate for 127.0.0.1/localhost signed by it.
void make_certificates(const fs::path& dir) {
    const auto file = [&](const char* name) { return (dir / name).string(); };
    write_file(dir / "server.ext",
               "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
               "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n");
    // The order matters: the CA must exist before the last command can sign the server's request
    // with it. -nodes leaves the keys without a passphrase, so nothing prompts during a test.
    run_or_throw({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                  "-days", "2", "-subj", "/CN=tovu test CA", "-keyout", file("ca.key"), "-out", file("ca.pem")});
    run_or_throw({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj",
                  "/CN=localhost", "-keyout", file("server.key"), "-out", file("server.csr")});
    run_or_throw({"openssl", "x509", "-req", "-days", "2", "-in", file("server.csr"), "-CA", file("ca.pem"), "-CAkey",
                  file("ca.key"), "-CAcreateserial", "-extfile", file("server.ext"), "-out", file("server.pem")});
}

using PkeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

PkeyPtr new_ed25519_key() {
    PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
    if (!key) throw std::runtime_error("Ed25519 key generation failed");
    return key;
}

// Runs an OpenSSL PEM writer against a memory BIO. The writer must return 1 on success, as the
// PEM_write_bio functions do.
template <class Write>
std::string pem(Write write) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || write(bio.get()) != 1) throw std::runtime_error("PEM output failed");
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    // The data pointer belongs to the BIO, so the bytes are copied out before it is freed.
    return std::string(data, std::size_t(n));
}

std::string sign_with(EVP_PKEY* key, const std::string& message) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // An Ed25519 signature is exactly 64 bytes, so this buffer suits that key type and not, for
    // instance, RSA.
    unsigned char sig[64];
    std::size_t len = sizeof sig;
    // The digest argument stays null because Ed25519 does its own hashing and takes the whole
    // message in one call.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), sig, &len, reinterpret_cast<const unsigned char*>(message.data()), message.size()) !=
            1)
        throw std::runtime_error("signing failed");
    return std::string(reinterpret_cast<const char*>(sig), len);
}

PkeyPtr read_private(const std::string& text) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(text.data(), int(text.size())), BIO_free);
    PkeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    if (!key) throw std::runtime_error("cannot read the release key");
    return key;
}

}  // namespace

HttpsTestServer::HttpsTestServer() {
    make_certificates(dir_.path());
    {
        const PkeyPtr key = new_ed25519_key();
        // The key is written unencrypted, with no cipher or passphrase, so sign() can read it back
        // without a prompt.
        private_pem_ =
            pem([&](BIO* b) { return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
        public_pem_ = pem([&](BIO* b) { return PEM_write_bio_PUBKEY(b, key.get()); });
    }
    fs::create_directories(root());

    const fs::path script = fs::path(TOVU_TEST_SUPPORT_DIR) / "release_server.py";
    int out[2];
    // Close-on-exec keeps the child from inheriting the pipe's own descriptors. The dup2 action
    // gives it the write end as standard output, and that copy stays open across exec.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // These strings own the text that argv points into, so they must live until the spawn call
    // returns.
    std::string root_s = root().string(), cert = (dir_.path() / "server.pem").string(),
                key = (dir_.path() / "server.key").string(), script_s = script.string();
    const char* argv[] = {"python3", script_s.c_str(), "--root",     root_s.c_str(), "--cert", cert.c_str(),
                          "--key",   key.c_str(),      "--lifetime", "300",          nullptr};
    // The call returns an error number directly instead of setting errno.
    int rc = posix_spawnp(&pid_, "python3", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        // The pid is not meaningful after a failed spawn.
        pid_ = -1;
        throw std::runtime_error("cannot start python3");
    }

    // The first line is the port; give the interpreter a generous start-up time.
    std::string line;
    pollfd pfd{out[0], POLLIN, 0};
    // The port may arrive in pieces, so reading goes on until a newline. The parent has closed its
    // write end, so a child that dies early causes end of file here instead of a wait for the
    // timeout.
    while (line.find('\n') == std::string::npos) {
        // The 20 seconds apply to each wait, not to the whole loop.
        if (poll(&pfd, 1, 20000) <= 0) break;
        char buf[64];
        ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, size_t(n));
    }
    ::close(out[0]);
    // Parsing stops at the newline: "43210\n" gives 43210. An empty line gives 0, which the check
    // below treats as a failed start.
    int port = std::atoi(line.c_str());
    // A constructor that throws gets no destructor call, so the child has to be stopped and reaped
    // here.
    if (port <= 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        throw std::runtime_error("release server did not report its port");
    }
    url_ = "https://127.0.0.1:" + std::to_string(port);
}

HttpsTestServer::~HttpsTestServer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // Waiting reaps the child and makes sure it has ended before the object's members are
        // destroyed.
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::string HttpsTestServer::put(const std::string& url_path, const std::string& content) {
    // Dropping the leading slash is essential: joining root() with "/dl/a" would otherwise discard
    // root() and give "/dl/a".
    const fs::path file = root() / fs::path(url_path).relative_path();
    std::error_code ec;
    // Removes instructions left by an earlier put() with a Serving for the same path, so that this
    // content is served plainly. A missing file is fine, as the error code is ignored.
    fs::remove(file.string() + ".how", ec);
    write_file(file, content);
    return url_ + url_path;
}

// Writes the content together with a ".how" file beside it that holds the serving instructions as
// JSON. Total and rate are included only when set, so their absence means no special treatment was
// asked for.
std::string HttpsTestServer::put(const std::string& url_path, const std::string& content, const Serving& how) {
    if (content.empty()) throw std::runtime_error("served content must not be empty");
    const fs::path file = root() / fs::path(url_path).relative_path();
    nlohmann::json way = {{"length", how.announce_length}};
    if (how.total) way["total"] = *how.total;
    if (how.rate > 0) way["rate"] = how.rate;
    std::error_code ec;
    // Clears the marker of an earlier download, so started() does not report it for the new
    // content.
    fs::remove(file.string() + ".started", ec);
    write_file(file, content);
    write_file(file.string() + ".how", way.dump());
    return url_ + url_path;
}

bool HttpsTestServer::started(const std::string& url_path) const {
    std::error_code ec;
    // The error code overload makes a failed lookup count as not started instead of throwing.
    return fs::exists((root() / fs::path(url_path).relative_path()).string() + ".started", ec);
}

std::string HttpsTestServer::sign(const std::string& message) const {
    return sign_with(read_private(private_pem_).get(), message);
}

// Besides filling the returned struct, this saves the server's address and owner to the settings
// file. The address is not set in the struct, so the call has a lasting effect on the current
// settings.
update::UpdateSettings release_settings(const HttpsTestServer& server, const fs::path& program_file) {
    if (auto saved = settings::save_update_server({server.url(), kReleaseOwner}); !saved)
        throw std::runtime_error("update_server.json: " + saved.error().to_string());
    update::UpdateSettings s;
    s.ca_file = server.ca_file();
    s.program_file = program_file;
    s.release_key_pem = server.release_key_pem();
    return s;
}

// Puts each file on the server with its checksum and signature, then publishes a release list that
// names them. Writing the list last means that its links already resolve, and a second call
// replaces the earlier list.
void publish_release(HttpsTestServer& server, const std::string& tag, const std::optional<std::string>& notes,
                     const std::vector<ReleaseFile>& files) {
    using nlohmann::json;
    using Sum = ReleaseFile::Sum;
    using Sig = ReleaseFile::Sig;
    json assets = json::array();
    for (const auto& f : files) {
        const std::string path = "/dl/" + tag + "/" + f.name;
        const std::string url = f.serving ? server.put(path, f.data, *f.serving) : server.put(path, f.data);
        // A declared size lets the list disagree with the data that is really served.
        const std::uint64_t size = f.declared_size.value_or(f.data.size());
        assets.push_back({{"name", f.name}, {"browser_download_url", url}, {"size", size}});
        // Leaving out the checksum also leaves out the signature, since the signature covers the
        // checksum text.
        if (f.sum == Sum::Missing) continue;
        // The usual sha256sum layout: hex digest, two spaces, file name.
        std::string sum = update::sha256_hex(f.data) + "  " + f.name + "\n";
        // Still a well-formed digest, but of the data with one byte added, so it parses and then
        // fails to match.
        if (f.sum == Sum::Wrong) sum = update::sha256_hex(f.data + "x") + "\n";
        if (f.sum == Sum::Garbage) sum = "keine Summe\n";
        assets.push_back({{"name", f.name + ".sha256"}, {"browser_download_url", server.put(path + ".sha256", sum)}});
        std::string sig;
        switch (f.sig) {
            case Sig::Missing:
                // This continues the loop over the files, so the checksum asset stays listed
                // without a signature.
                continue;
            case Sig::Signed:
                sig = server.sign(sum);
                break;
            case Sig::OtherKey:
                // Correct text signed by a fresh key that does not belong to the release key the
                // tests hand out.
                sig = sign_with(new_ed25519_key().get(), sum);
                break;
            case Sig::OtherData:
                // Signed with the right key, but over another file's digest, so the signature is
                // genuine and does not fit this checksum.
                sig = server.sign(update::sha256_hex("echte Daten") + "  " + f.name + "\n");
                break;
        }
        assets.push_back(
            {{"name", f.name + ".sha256.sig"}, {"browser_download_url", server.put(path + ".sha256.sig", sig)}});
    }
    json list = json::array();
    list.push_back({{"tag_name", tag},
                    {"name", "Release " + tag},
                    {"body", notes ? json(*notes) : json(nullptr)},
                    {"assets", assets}});
    // An older entry without assets or notes follows, so a reader of the list has to choose
    // between releases.
    list.push_back({{"tag_name", "v0.1.0"}, {"name", "alt"}, {"body", nullptr}, {"assets", json::array()}});
    server.put(kReleasesPath, list.dump());
}

namespace {

// libarchive expects the number of bytes taken; returning the full size tells it that nothing is
// left over.
la_ssize_t append_to_string(archive*, void* user, const void* data, size_t size) {
    static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
    return la_ssize_t(size);
}

// A writer of `format` whose bytes go to `out`.
archive* open_archive_writer(ArchiveFormat format, std::string& out) {
    // The caller owns the returned writer and must close and free it. The writer keeps a pointer
    // to out, which therefore has to outlive it.
    archive* a = archive_write_new();
    switch (format) {
        case ArchiveFormat::TarGz:
            archive_write_set_format_pax_restricted(a);
            archive_write_add_filter_gzip(a);
            break;
        case ArchiveFormat::Zip:
            archive_write_set_format_zip(a);
            break;
        case ArchiveFormat::Gz:
            // The raw format stores just the content of a single regular file, so with Gz the
            // entry's path and mode are not kept.
            archive_write_set_format_raw(a);
            archive_write_add_filter_gzip(a);
            break;
    }
    // Avoids padding the final block, so the string ends where the archive data ends.
    archive_write_set_bytes_in_last_block(a, 1);
    if (archive_write_open(a, &out, nullptr, append_to_string, nullptr) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    return a;
}

}  // namespace

std::string make_archive(ArchiveFormat format, const std::vector<ArchiveEntry>& entries) {
    std::string out;
    archive* a = open_archive_writer(format, out);
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.c_str());
        archive_entry_set_perm(entry, 0755);
        switch (e.type) {
            case ArchiveEntry::Type::File:
                archive_entry_set_filetype(entry, AE_IFREG);
                // The size goes in before the header is written, because the tar header carries it
                // ahead of the data.
                archive_entry_set_size(entry, la_int64_t(e.content.size()));
                break;
            case ArchiveEntry::Type::Dir:
                archive_entry_set_filetype(entry, AE_IFDIR);
                break;
            case ArchiveEntry::Type::Symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                // For links, content holds the target path instead of file data.
                archive_entry_set_symlink(entry, e.content.c_str());
                break;
            case ArchiveEntry::Type::Hardlink:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, e.content.c_str());
                break;
        }
        // Status codes below ARCHIVE_WARN are failures, so a mere warning lets the archive go on.
        if (archive_write_header(a, entry) < ARCHIVE_WARN) throw std::runtime_error(archive_error_string(a));
        if (e.type == ArchiveEntry::Type::File && !e.content.empty())
            archive_write_data(a, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    // Closing flushes the compressor and writes the end of the archive; out is incomplete before
    // this.
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

// Makes an archive of one zero-filled file without holding its unpacked content in memory, which
// allows sizes far beyond what make_archive() could take as a string.
std::string make_zero_archive(ArchiveFormat format, const std::string& path, std::uint64_t size) {
    std::string out;
    archive* a = open_archive_writer(format, out);
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, path.c_str());
    archive_entry_set_perm(entry, 0755);
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_size(entry, la_int64_t(size));
    if (archive_write_header(a, entry) < ARCHIVE_WARN) throw std::runtime_error(archive_error_string(a));
    const std::string zeros(1 << 20, '\0');
    for (std::uint64_t left = size; left > 0;) {
        // The last piece is cut to what remains: 2.5 MiB goes out as 1 MiB, 1 MiB and 0.5 MiB.
        const std::size_t n = std::size_t(std::min<std::uint64_t>(left, zeros.size()));
        if (archive_write_data(a, zeros.data(), n) < 0) throw std::runtime_error(archive_error_string(a));
        left -= n;
    }
    archive_entry_free(entry);
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

SilentTestServer::SilentTestServer() {
    // Non-blocking mode lets the accept loop in connections() end once no client is waiting.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    // The port was left at 0, so bind picks a free one and getsockname writes it back into the
    // address. If a step fails, no URL is set.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        return;
    // The scheme is https although nothing here speaks TLS: a client connects through the listen
    // backlog and then waits for a handshake reply that does not come.
    url_ = "https://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
}

SilentTestServer::~SilentTestServer() {
    for (const int fd : clients_) ::close(fd);
    if (listener_ >= 0) ::close(listener_);
}

std::size_t SilentTestServer::connections() {
    // Takes in the clients waiting now and keeps their sockets open. The result is the total since
    // the start, including those that have since hung up.
    if (listener_ >= 0)
        for (int c; (c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) clients_.push_back(c);
    return clients_.size();
}

// Counts clients that have closed their side, looking only at those an earlier connections() call
// accepted.
std::size_t SilentTestServer::given_up() const {
    std::size_t n = 0;
    for (const int c : clients_) {
        pollfd p{c, POLLRDHUP, 0};
        // A zero timeout makes this a snapshot that does not wait.
        if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) ++n;
    }
    return n;
}

}  // namespace tovu::test
