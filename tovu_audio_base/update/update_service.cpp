/*
 * Finds the newest published release, compares its version with the current one and, when it is
 * higher, replaces the installed program file. Updater::create checks the configuration first, so
 * the later steps can build URLs and match asset names without checking them again. An update then
 * runs in a fixed order: release list, version comparison, checksum file, asset download, hash
 * comparison, extraction in memory, replacement on disk. The installed file is touched in the last
 * of these steps, so a failure before it leaves the old program in place. Failures come back as
 * BaseError values whose detail names the stage that failed.
 */
#include "tovu/update/update_service.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <span>
#include <system_error>

#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/text.hpp"

namespace fs = std::filesystem;

namespace tovu::update {

namespace {

constexpr std::string_view kLogTarget = "tovu_audio_base::update_service";

BaseError err(BaseError::Detail detail, std::string message) {
    return BaseError::update(std::move(message), detail);
}

std::string errno_text(int e) {
    return std::error_code(e, std::generic_category()).message();
}

// A fixed ASCII set keeps the result independent of the locale, which std::isspace would consult.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// ---------------------------------------------------------------- versions

struct SemVer {
    // The three numbers are compared before pre. An empty pre marks a full release, which
    // compare_semver ranks above any pre-release with the same numbers.
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre;
};

bool is_numeric(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_ident_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Empty parts are kept: "1..2" gives "1", "" and "2", and an empty text gives one empty part.
// Callers depend on this to notice doubled or dangling separators. The parts are views into s and
// must not outlive its buffer.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t pos = s.find(sep, start);
        parts.push_back(s.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return parts;
}

// Dot-separated identifiers of a pre-release or build part.
bool valid_identifiers(std::string_view s, bool numeric_without_leading_zero) {
    for (auto id : split(s, '.')) {
        if (id.empty() || !std::all_of(id.begin(), id.end(), is_ident_char)) return false;
        // A leading zero is refused here because compare_identifier ranks numbers by their digit
        // count, and "010" would otherwise sort above "10".
        if (numeric_without_leading_zero && is_numeric(id) && id.size() > 1 && id[0] == '0') return false;
    }
    return true;
}

// Accepts an optional "v", exactly three numbers, then an optional pre-release and build part.
// "v1.4.0-rc.2+b7" gives 1, 4, 0 and pre {"rc", "2"}; the build part is checked but not stored, so
// it has no influence on the ordering. Anything else, such as "1.4", gives nullopt.
std::optional<SemVer> parse_semver(std::string_view text) {
    std::string_view s = text;
    if (!s.empty() && (s[0] == 'v' || s[0] == 'V')) s.remove_prefix(1);
    // The build part has to be cut off before the search for '-', because it may itself contain a
    // hyphen. In "1.0.0+a-b" the hyphen would otherwise start a pre-release.
    if (auto plus = s.find('+'); plus != std::string_view::npos) {
        if (!valid_identifiers(s.substr(plus + 1), false)) return std::nullopt;
        s = s.substr(0, plus);
    }
    SemVer v;
    // The first hyphen ends the numbers; later ones belong to the pre-release, so "1.0.0-a-b" has
    // the single identifier "a-b".
    if (auto dash = s.find('-'); dash != std::string_view::npos) {
        std::string_view pre = s.substr(dash + 1);
        if (!valid_identifiers(pre, true)) return std::nullopt;
        for (auto id : split(pre, '.')) v.pre.emplace_back(id);
        s = s.substr(0, dash);
    }
    auto core = split(s, '.');
    if (core.size() != 3) return std::nullopt;
    std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
    for (size_t i = 0; i < 3; ++i) {
        auto part = core[i];
        if (!is_numeric(part) || (part.size() > 1 && part[0] == '0')) return std::nullopt;
        auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), *fields[i]);
        // A number made of digits alone can still exceed 64 bits. from_chars then reports an error
        // and the version is refused rather than wrapped around.
        if (ec != std::errc() || ptr != part.data() + part.size()) return std::nullopt;
    }
    return v;
}

// Returns -1, 0 or 1. Numeric identifiers are compared as digit strings, so their length is not
// bounded by an integer type: "9" sorts before "10" because it is shorter, and equally long ones
// compare digit by digit.
int compare_identifier(const std::string& a, const std::string& b) {
    bool na = is_numeric(a), nb = is_numeric(b);
    if (na && nb) {
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;  // no leading zeros
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }
    if (na != nb) return na ? -1 : 1;  // numeric identifiers sort first
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compare_semver(const SemVer& a, const SemVer& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    // A release sorts above every pre-release of the same version.
    if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? 1 : -1;
    for (size_t i = 0; i < std::min(a.pre.size(), b.pre.size()); ++i) {
        if (int c = compare_identifier(a.pre[i], b.pre[i]); c != 0) return c;
    }
    // All shared identifiers are equal here, so the longer list wins: "1.0.0-rc" sorts below
    // "1.0.0-rc.1".
    if (a.pre.size() != b.pre.size()) return a.pre.size() < b.pre.size() ? -1 : 1;
    return 0;
}

// ---------------------------------------------------------------- archives

enum class AssetKind { Bare, TarGz, Zip, Gz };

// The longer endings are tested first, since "app.tar.gz" also ends with ".gz" and would otherwise
// be unpacked as a single compressed file. A name with no known ending counts as the program
// itself.
AssetKind asset_kind(std::string_view name) {
    std::string n = ascii_lower(name);
    if (n.ends_with(".tar.gz") || n.ends_with(".tgz")) return AssetKind::TarGz;
    if (n.ends_with(".zip")) return AssetKind::Zip;
    if (n.ends_with(".gz")) return AssetKind::Gz;
    return AssetKind::Bare;
}

// Depth of a relative archive path below the extraction folder after
// applying its components one by one starting at `depth`; nothing when it
// would leave the folder at any point.
std::optional<int> walk_relative(std::string_view path, int depth) {
    for (auto comp : split(path, '/')) {
        if (comp.empty() || comp == ".") continue;
        if (comp == "..") {
            // The check happens at each step, not on the final depth. Starting at 0, "../a" ends
            // at depth 0 yet has left the folder on the way, so it gives nothing.
            if (--depth < 0) return std::nullopt;
        } else {
            ++depth;
        }
    }
    return depth;
}

// Entry paths never climb with "..", even when they would come back.
bool entry_path_is_safe(std::string_view path) {
    if (path.empty() || path.starts_with('/')) return false;
    for (auto comp : split(path, '/'))
        if (comp == "..") return false;
    return true;
}

// A symbolic link's target, resolved from the folder holding the link.
bool symlink_stays_inside(std::string_view entry_path, std::string_view link_target) {
    // An absolute target leaves the folder whatever the depth. For the rest, the folder part of
    // the entry gives the starting depth: with the entry "bin/app", "../lib/x" starts at 1, drops
    // to 0 and passes, while "../../x" would reach -1 and is refused.
    if (link_target.starts_with('/')) return false;
    std::string_view dir = entry_path;
    while (dir.ends_with('/')) dir.remove_suffix(1);
    auto slash = dir.rfind('/');
    dir = slash == std::string_view::npos ? std::string_view{} : dir.substr(0, slash);
    auto depth = walk_relative(dir, 0);
    // Both walks must succeed. The target continues from the link's own folder, because that is
    // where a relative symbolic link is resolved.
    return depth && walk_relative(link_target, *depth).has_value();
}

struct ArchiveDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

// Has to be called while the archive is still open, since the message belongs to it. libarchive
// may have no message, and formatting a null pointer must be avoided.
BaseError archive_err(archive* a, std::string_view asset_name) {
    const char* msg = archive_error_string(a);
    return err(BaseError::Detail::Archive,
               fmt::format("{} kann nicht entpackt werden: {}", asset_name, msg ? msg : "unbekannter Fehler"));
}

// Reads the data of the current entry until libarchive reports its end with 0. Any negative
// result, warnings included, discards what was read, so a partly decoded program is never
// returned.
Result<std::string> read_entry_data(archive* a, std::string_view asset_name) {
    std::string out;
    char buf[64 * 1024];
    while (true) {
        la_ssize_t n = archive_read_data(a, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) return std::unexpected(archive_err(a, asset_name));
        out.append(buf, size_t(n));
    }
    return out;
}

// The UTF-8 form is null when the stored name cannot be converted; the name in its stored encoding
// is then used. Both can be null, so callers have to check. The text belongs to the entry and is
// valid until the next header is read.
const char* entry_pathname(archive_entry* e) {
    const char* p = archive_entry_pathname_utf8(e);
    return p ? p : archive_entry_pathname(e);
}

// Null means that the entry is not a symbolic link, which extract_program relies on to tell the
// types apart.
const char* entry_symlink(archive_entry* e) {
    const char* p = archive_entry_symlink_utf8(e);
    return p ? p : archive_entry_symlink(e);
}

const char* entry_hardlink(archive_entry* e) {
    const char* p = archive_entry_hardlink_utf8(e);
    return p ? p : archive_entry_hardlink(e);
}

// ---------------------------------------------------------------- HTTP

void ensure_curl_initialized() {
    // curl_global_init should run once per process before other curl calls. call_once also makes a
    // second thread wait until the first has finished it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// An answer's body as it arrives, up to its limit.
struct Body {
    // append_body keeps text.size() at or below max_bytes. too_long records that the limit ended
    // the transfer, because curl itself reports just a failed write.
    std::string text;
    std::uint64_t max_bytes = UINT64_MAX;
    bool too_long = false;
};

size_t append_body(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    // The subtraction cannot wrap because the stored text never exceeds the limit. With a limit of
    // 10 and 8 bytes held, a chunk of 3 is larger than the remaining 2 and is refused whole.
    if (size * count > body->max_bytes - body->text.size()) {
        body->too_long = true;
        return 0;  // ends the transfer
    }
    body->text.append(data, size * count);
    return size * count;
}

// Called by the transfer at least once a second, also while nothing arrives:
// a requested stop aborts it.
int abort_on_stop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // user points at the stop token in the configuration. A non-zero result makes
    // curl_easy_perform return CURLE_ABORTED_BY_CALLBACK, which download reports as cancelled
    // rather than failed.
    return static_cast<const std::stop_token*>(user)->stop_requested() ? 1 : 0;
}

// Admits names that can stand in a URL path as they are. Slashes, spaces and '%' are refused, and
// so are "." and "..", which would change the path instead of naming a part of it.
bool valid_name_part(std::string_view s) {
    return !s.empty() && s != "." && s != ".." && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' ||
               c == '.';
    });
}

}  // namespace

// Returns the first asset whose name contains both texts, compared with case, so the order in the
// release decides between several matches.
std::optional<ReleaseAsset> Release::asset_for(std::string_view target, std::string_view identifier) const {
    for (const auto& a : assets) {
        // "app-linux.tar.gz.sha256" contains the same texts as "app-linux.tar.gz" and could come
        // first in the list, so checksum files are passed over.
        if (ascii_lower(a.name).ends_with(".sha256")) continue;
        if (a.name.find(target) != std::string::npos && a.name.find(identifier) != std::string::npos) return a;
    }
    return std::nullopt;
}

// Needs the full name with the same case. update uses it to find the checksum file that belongs to
// one particular asset.
std::optional<ReleaseAsset> Release::asset_named(std::string_view asset_name) const {
    for (const auto& a : assets)
        if (a.name == asset_name) return a;
    return std::nullopt;
}

// True just for a strictly higher version: 1.2.0 is newer than 1.2.0-rc.1, but not newer than
// 1.2.0 or 1.2.0+b2. An unreadable version on either side is an error, so it is not mistaken for
// "no update".
Result<bool> version_is_newer(std::string_view candidate, std::string_view current) {
    auto a = parse_semver(candidate);
    if (!a) return std::unexpected(err(BaseError::Detail::Version, fmt::format("ungültige Version '{}'", candidate)));
    auto b = parse_semver(current);
    if (!b) return std::unexpected(err(BaseError::Detail::Version, fmt::format("ungültige Version '{}'", current)));
    return compare_semver(*a, *b) > 0;
}

Result<Release> parse_latest_release(std::string_view json_text) {
    using nlohmann::json;
    auto bad = [](std::string what) {
        return std::unexpected(err(BaseError::Detail::Release, fmt::format("ungültige Antwort des Servers: {}", what)));
    };
    // The last argument turns exceptions off; broken JSON comes back as a discarded value and
    // takes the normal error path.
    json doc = json::parse(json_text.begin(), json_text.end(), nullptr, false);
    if (doc.is_discarded()) return bad("kein JSON");
    if (!doc.is_array()) return bad("keine Liste von Releases");
    if (doc.empty()) return std::unexpected(err(BaseError::Detail::Release, "keine Releases vorhanden"));
    // The first list element is taken as the latest release. The versions in the list are not
    // compared with each other, so the order sent by the server decides.
    const json& r = doc.front();
    if (!r.is_object()) return bad("Release ist kein Objekt");

    // A missing key, a null and a value of another type all give nullopt, which leaves each caller
    // to decide whether the field is required.
    auto text_field = [&](const json& obj, const char* key) -> std::optional<std::string> {
        auto it = obj.find(key);
        if (it == obj.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    Release rel;
    auto tag = text_field(r, "tag_name");
    if (!tag || tag->empty()) return bad("Release ohne tag_name");
    rel.version = *tag;
    // The "v" goes only when a digit follows: "v1.2.3" becomes "1.2.3", while "vnext" stays whole.
    // The size test comes first because version[1] is read.
    if (rel.version.size() > 1 && (rel.version[0] == 'v' || rel.version[0] == 'V') &&
        std::isdigit(static_cast<unsigned char>(rel.version[1])))
        rel.version.erase(0, 1);
    rel.name = text_field(r, "name").value_or("");
    rel.body = text_field(r, "body");
    // A missing or null list means a release without assets and is accepted. One malformed asset,
    // however, rejects the whole answer.
    if (auto it = r.find("assets"); it != r.end() && !it->is_null()) {
        if (!it->is_array()) return bad("assets ist keine Liste");
        for (const auto& a : *it) {
            if (!a.is_object()) return bad("Asset ist kein Objekt");
            auto name = text_field(a, "name");
            auto url = text_field(a, "browser_download_url");
            if (!name || !url) return bad("Asset ohne name oder browser_download_url");
            rel.assets.push_back({*name, *url});
        }
    }
    return rel;
}

// Gives 64 lowercase hex digits for the 32 digest bytes. update compares this text directly, so
// the expected sum has to be lowercase as well.
std::string sha256_hex(std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
    std::string hex;
    hex.reserve(len * 2);
    for (unsigned int i = 0; i < len; ++i) hex += fmt::format("{:02x}", md[i]);
    return hex;
}

// Returns the program's bytes without writing anything to disk. A bare asset is returned as it is,
// a ".gz" holds one unnamed file, and a tar or zip is searched for an entry called bin_name in any
// folder.
Result<std::string> extract_program(std::string_view asset_name, std::string_view data, std::string_view bin_name) {
    AssetKind kind = asset_kind(asset_name);
    if (kind == AssetKind::Bare) return std::string(data);

    ArchivePtr a(archive_read_new());
    if (!a) return std::unexpected(err(BaseError::Detail::Archive, "libarchive nicht verfügbar"));
    // Only the format that the asset's name promises is enabled, so a file with other content
    // fails to open or to yield a header instead of being unpacked as something else.
    switch (kind) {
        case AssetKind::TarGz:
            archive_read_support_filter_gzip(a.get());
            archive_read_support_format_tar(a.get());
            break;
        case AssetKind::Zip:
            archive_read_support_format_zip(a.get());
            break;
        case AssetKind::Gz:
            archive_read_support_filter_gzip(a.get());
            archive_read_support_format_raw(a.get());
            break;
        case AssetKind::Bare:
            break;
    }
    // libarchive reads straight from this buffer, so data has to stay valid until the archive has
    // been read.
    if (archive_read_open_memory(a.get(), data.data(), data.size()) != ARCHIVE_OK)
        return std::unexpected(archive_err(a.get(), asset_name));

    std::optional<std::string> found;
    archive_entry* entry = nullptr;
    // The loop goes on after the program has been found. A later entry with a refused path or
    // link, or a damaged header, therefore still rejects the whole archive.
    while (true) {
        int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        // libarchive's codes fall with severity. A warning still delivers a usable entry; lower
        // values mean that the entry or the archive failed.
        if (r < ARCHIVE_WARN) return std::unexpected(archive_err(a.get(), asset_name));

        if (kind == AssetKind::Gz) {
            // The raw reader accepts any data; a ".gz" asset must really be gzip.
            if (archive_filter_code(a.get(), 0) != ARCHIVE_FILTER_GZIP)
                return std::unexpected(
                    err(BaseError::Detail::Archive, fmt::format("{} ist keine gzip-Datei", asset_name)));
            // The one entry is the unpacked file. The raw format has no stored path to compare, so
            // bin_name plays no part here.
            auto content = read_entry_data(a.get(), asset_name);
            if (!content) return std::unexpected(content.error());
            return std::move(*content);
        }

        const char* raw_path = entry_pathname(entry);
        if (!raw_path)
            return std::unexpected(
                err(BaseError::Detail::Archive, fmt::format("{} enthält einen unlesbaren Pfad", asset_name)));
        std::string_view path = raw_path;
        if (!entry_path_is_safe(path))
            return std::unexpected(
                err(BaseError::Detail::Archive, fmt::format("{} enthält einen unsicheren Pfad: {}", asset_name, path)));
        const char* symlink = entry_symlink(entry);
        const char* hardlink = entry_hardlink(entry);
        // A symbolic link is resolved from its own folder, whereas a hard link names another entry
        // by its path from the archive's root. The two therefore need different checks.
        if ((symlink && !symlink_stays_inside(path, symlink)) || (hardlink && !entry_path_is_safe(hardlink)))
            return std::unexpected(
                err(BaseError::Detail::Archive,
                    fmt::format("{} enthält einen Link, der aus dem Archiv zeigt: {}", asset_name, path)));

        auto slash = path.rfind('/');
        std::string_view file_name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        // The first match wins. For "tovu/bin/app" the part after the last slash is compared,
        // while a path with a trailing slash gives an empty name and does not match.
        if (!found && file_name == bin_name) {
            // A link or folder under the program's name ends the search with an error. Its data
            // would be empty, and installing that would destroy the program.
            if (archive_entry_filetype(entry) != AE_IFREG || symlink || hardlink)
                return std::unexpected(err(BaseError::Detail::Archive,
                                           fmt::format("{} ist in {} keine reguläre Datei", path, asset_name)));
            auto content = read_entry_data(a.get(), asset_name);
            if (!content) return std::unexpected(content.error());
            found = std::move(*content);
        } else if (archive_read_data_skip(a.get()) < ARCHIVE_WARN) {
            return std::unexpected(archive_err(a.get(), asset_name));
        }
    }
    if (!found)
        return std::unexpected(
            err(BaseError::Detail::Archive, fmt::format("Programmdatei {} fehlt in {}", bin_name, asset_name)));
    return std::move(*found);
}

// Writes bytes to a new file beside dest and renames it over dest. Readers see the complete old or
// the complete new file, and a process still running the old program keeps its own copy of the
// file.
VoidResult replace_file(const fs::path& dest, std::string_view bytes) {
    auto io_err = [&](std::string_view what, int e) {
        return std::unexpected(
            err(BaseError::Detail::File, fmt::format("{} {}: {}", what, dest.string(), errno_text(e))));
    };
    fs::path dir = dest.parent_path();
    if (dir.empty()) dir = ".";
    // The temporary file must be in the same folder, since rename does not work across file
    // systems. For "/opt/app" the pattern is "/opt/.app.new-XXXXXX", and mkostemp writes the
    // chosen characters into tmp itself.
    std::string tmp = (dir / fmt::format(".{}.new-XXXXXX", dest.filename().string())).string();
    // A name of its own: two installations of the same file may run at once.
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return io_err("Neue Datei neben", errno);

    // Shared clean-up for failures after the file exists. The error number is passed by value, so
    // it is taken before close and unlink can overwrite errno.
    auto fail = [&](std::string_view what, int e) {
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        return io_err(what, e);
    };
    if (auto written = write_all_fd(fd, std::as_bytes(std::span(bytes))); !written)
        return fail("Schreiben fehlgeschlagen für", written.error().code().value());
    // mkostemp creates the file with access for its owner alone. fchmod makes it executable and,
    // unlike a creation mode, is not reduced by the umask.
    if (::fchmod(fd, 0755) != 0) return fail("Rechte setzen fehlgeschlagen für", errno);
    // The content must reach the disk before the rename. Otherwise a crash could leave the
    // program's name pointing at an incomplete file.
    if (::fsync(fd) != 0) return fail("Sichern fehlgeschlagen für", errno);
    int rc = ::close(fd);
    // close has given up the descriptor even if it reported an error. The -1 keeps fail from
    // closing a number that another thread may have been given meanwhile.
    fd = -1;
    if (rc != 0) return fail("Schreiben fehlgeschlagen für", errno);
    if (::rename(tmp.c_str(), dest.c_str()) != 0) return fail("Ersetzen fehlgeschlagen für", errno);
    // Syncing the folder makes the rename itself durable. This is best effort: the new file is
    // already in place, so a failure here is not reported.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

// The one place where the settings are checked; releases_url, asset_for and download rely on it.
// It returns the first problem it meets.
Result<Updater> Updater::create(UpdaterConfig config) {
    auto config_err = [](std::string m) { return std::unexpected(err(BaseError::Detail::Config, std::move(m))); };
    while (config.server.ends_with('/')) config.server.pop_back();
    if (!ascii_lower(config.server).starts_with("https://") || config.server.size() <= 8)
        return config_err(fmt::format("Serveradresse muss mit https:// beginnen: '{}'", config.server));
    if (!valid_name_part(config.owner)) return config_err(fmt::format("ungültiger Kontoname '{}'", config.owner));
    if (!valid_name_part(config.repo)) return config_err(fmt::format("ungültiger Repository-Name '{}'", config.repo));
    if (!valid_name_part(config.bin_name))
        return config_err(fmt::format("ungültiger Programmname '{}'", config.bin_name));
    // Searching for an empty text succeeds in any name, so an empty target or identifier would
    // make asset_for accept files for other systems.
    if (config.target.empty()) return config_err("kein Target angegeben");
    if (config.identifier.empty()) return config_err("keine Asset-Kennung angegeben");
    if (!config.ca_file.empty()) {
        std::error_code ec;
        // Checked now so that a mistyped path is named clearly instead of showing up later as a
        // certificate error. The error code form keeps file system problems from throwing.
        if (!fs::is_regular_file(config.ca_file, ec))
            return config_err(fmt::format("CA-Datei {} nicht gefunden", config.ca_file.string()));
    }
    // Without an explicit path the running program replaces itself.
    if (config.install_path.empty()) {
        auto exe = current_exe_path();
        if (!exe) return std::unexpected(err(BaseError::Detail::File, "Pfad des laufenden Programms unbekannt"));
        config.install_path = std::move(*exe);
    }
    return Updater(std::move(config));
}

// create has removed trailing slashes from the server and limited both names to plain characters,
// so the parts are joined without escaping.
std::string Updater::releases_url() const {
    return fmt::format("{}/api/v1/repos/{}/{}/releases", config_.server, config_.owner, config_.repo);
}

namespace {

// What went wrong, in the window's language; curl's own text follows it.
std::string_view network_reason(CURLcode rc) {
    switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "Server nicht gefunden";
        case CURLE_COULDNT_CONNECT:
            return "keine Verbindung zum Server";
        case CURLE_OPERATION_TIMEDOUT:
            return "Zeitüberschreitung";
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
            return "Zertifikat des Servers nicht vertrauenswürdig";
        case CURLE_SSL_CONNECT_ERROR:
            return "verschlüsselte Verbindung fehlgeschlagen";
        // download limits the protocols to HTTPS, so a redirect to a plain http address ends up
        // here.
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "nur HTTPS ist erlaubt";
        case CURLE_TOO_MANY_REDIRECTS:
            return "zu viele Weiterleitungen";
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            return "Verbindung abgebrochen";
        default:
            return "Netzwerkfehler";
    }
}

}  // namespace

// Fetches url into memory and returns the body of a 2xx answer. Anything else becomes a network
// error that names the URL. The call blocks until the transfer ends, fails, stalls or is stopped.
Result<std::string> Updater::download(const std::string& url, const char* accept, std::uint64_t max_bytes) const {
    ensure_curl_initialized();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return std::unexpected(err(BaseError::Detail::Network, "HTTP-Client nicht verfügbar"));
    std::unique_ptr<curl_slist, SlistDeleter> headers(
        curl_slist_append(nullptr, fmt::format("Accept: {}", accept).c_str()));
    // curl keeps pointers to the body, the header list, the error buffer and the stop token
    // instead of copying them, so all of them have to live through curl_easy_perform.
    Body body;
    body.max_bytes = max_bytes;
    char errbuf[CURL_ERROR_SIZE] = {};
    std::string agent = fmt::format("{}/{}", config_.repo, config_.current_version);
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // HTTPS only, also after redirects, and the certificate is always checked.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Left unset, curl uses its default certificate store; a configured file takes the place of
    // its default CA file.
    if (!config_.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, config_.ca_file.c_str());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    // Keeps curl from using signals for timeouts, which would interfere with other threads of the
    // process.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // Give up on a stalled transfer instead of blocking the worker forever.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Together with the limit above, a transfer below one byte per second for 60 seconds is ended
    // as a timeout. There is no limit on the total time, so a large file over a slow line can
    // still finish.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, abort_on_stop);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &config_.stop);
    // curl calls the progress function only when progress is switched on, so without this line a
    // stop request would go unnoticed during the transfer.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    // A stop requested earlier returns before any connection is opened.
    if (config_.stop.stop_requested())
        return std::unexpected(err(BaseError::Detail::Network, fmt::format("Abruf von {} abgebrochen", url)));
    log::debug(kLogTarget, "GET {}", url);
    CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        return std::unexpected(err(BaseError::Detail::Network, fmt::format("Abruf von {} abgebrochen", url)));
    // Has to come before the general check: curl reports the refused chunk as a write error, which
    // would otherwise appear as an unspecific network error without the limit.
    if (body.too_long)
        return std::unexpected(err(BaseError::Detail::Network, fmt::format("Abruf von {} fehlgeschlagen: Antwort "
                                                                           "länger als {} Bytes",
                                                                           url, max_bytes)));
    if (rc != CURLE_OK) {
        // errbuf stays empty when curl has no details, and the general text for the code is used
        // then.
        const std::string detail = errbuf[0] ? errbuf : curl_easy_strerror(rc);
        return std::unexpected(err(BaseError::Detail::Network, fmt::format("Abruf von {} fehlgeschlagen: {} ({})", url,
                                                                           network_reason(rc), detail)));
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // For curl a 404 page is a successful transfer. Without this check its text would be parsed as
    // a release list or hashed as the asset.
    if (status < 200 || status >= 300)
        return std::unexpected(
            err(BaseError::Detail::Network, fmt::format("Abruf von {} fehlgeschlagen: HTTP {}", url, status)));
    return std::move(body.text);
}

// The size limit keeps a faulty or endless answer from filling the memory before it is parsed.
Result<Release> Updater::get_latest_release() const {
    auto body = download(releases_url(), "application/json", kMaxReleaseListBytes);
    if (!body) return std::unexpected(body.error());
    return parse_latest_release(*body);
}

Result<UpdateOutcome> Updater::update() const {
    auto release = get_latest_release();
    if (!release) return std::unexpected(release.error());
    return update(*release);
}

// Installs the given release if it is newer than current_version; an equal or older one returns
// UpToDate without any download. It takes the release as an argument so that one fetched earlier
// can be installed without a second query.
Result<UpdateOutcome> Updater::update(const Release& release) const {
    auto newer = version_is_newer(release.version, config_.current_version);
    if (!newer) return std::unexpected(newer.error());
    if (!*newer) return UpdateOutcome{UpdateStatus::UpToDate, config_.current_version};

    auto asset = release.asset_for(config_.target, config_.identifier);
    if (!asset)
        return std::unexpected(err(BaseError::Detail::Release, fmt::format("kein Asset für Target '{}' in Version {}",
                                                                           config_.target, release.version)));
    // Nothing is installed that does not match the checksum published with it.
    std::string sum_name = asset->name + ".sha256";
    auto sum_asset = release.asset_named(sum_name);
    if (!sum_asset)
        return std::unexpected(
            err(BaseError::Detail::Checksum,
                fmt::format("keine Prüfsummendatei {} veröffentlicht – Update nicht installiert", sum_name)));
    // The small checksum file is fetched first, so a missing or unusable one is noticed before the
    // large download.
    auto sum_text = download(sum_asset->download_url, "application/octet-stream", kMaxChecksumFileBytes);
    if (!sum_text) return std::unexpected(sum_text.error());
    std::string_view st = *sum_text;
    while (!st.empty() && is_space(st.front())) st.remove_prefix(1);
    // Takes the first word, since such files often hold the sum followed by the file name.
    // Lowercasing lets a sum written in capitals match the output of sha256_hex.
    std::string expected = ascii_lower(std::string_view(st.begin(), std::find_if(st.begin(), st.end(), is_space)));
    // Requires 64 hex digits, the length of a SHA-256 sum. An error page or an empty file is thus
    // reported as having no sum, not as a mismatch.
    if (expected.size() != 64 || !std::all_of(expected.begin(), expected.end(),
                                              [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return std::unexpected(
            err(BaseError::Detail::Checksum,
                fmt::format("Prüfsummendatei {} enthält keine SHA-256-Summe – Update nicht installiert", sum_name)));

    auto data = download(asset->download_url, "application/octet-stream");
    if (!data) return std::unexpected(data.error());
    // The sum covers the asset as downloaded, still packed, so it is compared before the archive
    // reader sees any of the data.
    std::string actual = sha256_hex(*data);
    if (actual != expected)
        return std::unexpected(
            err(BaseError::Detail::Checksum, fmt::format("{} stimmt nicht mit der veröffentlichten Prüfsumme überein "
                                                         "(erwartet {}, erhalten {}) – Update nicht installiert",
                                                         asset->name, expected, actual)));

    auto program = extract_program(asset->name, *data, config_.bin_name);
    if (!program) return std::unexpected(program.error());
    if (auto r = replace_file(config_.install_path, *program); !r) return std::unexpected(r.error());
    log::debug(kLogTarget, "{} installiert nach {}", asset->name, config_.install_path.string());
    return UpdateOutcome{UpdateStatus::Updated, release.version};
}

}  // namespace tovu::update
