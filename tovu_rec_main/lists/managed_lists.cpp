/*
 * Maps list names to text files and carries out the work on them, from reading and writing to
 * import, export and backup. A name becomes a path only in list_file_path, so two names with the
 * same sanitized form mean the same file. Content is read through read_list_text and
 * split_list_entries, and written through write_list_text, which replaces the whole file. For an
 * import, decode_import_text makes UTF-8 of the raw bytes, parse_import_entries cuts it into
 * entries and import_entries merges those into a list. The functions share no state but the folder
 * on disk.
 */
#include "lists/managed_lists.hpp"

#include <fcntl.h>
#include <iconv.h>
#include <stdio.h>

#include <fmt/format.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <set>
#include <system_error>

#include "tovu/core/files.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/text.hpp"
#include "tovu/core/unicode.hpp"
#include "tovu/settings/naming.hpp"
#include "tovu/settings/rec_main.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::lists {

namespace {

// A list file larger than this is no word list; it reads as empty.
constexpr std::uint64_t kMaxListFileBytes = std::uint64_t{64} << 20;

// LF goes between entries only: {"a", "b"} gives "a\nb", and no entries give an empty text.
// split_list_entries reads this form and the LF-ended one of sort_list_text alike.
std::string join_lines(const std::vector<std::string>& entries) {
    std::string out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out += '\n';
        out += entries[i];
    }
    return out;
}

// symlink_status does not follow links, so a link whose target is gone still counts as existing
// and its name as taken.
bool path_exists(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// `bytes` converted from `encoding` to UTF-8 by iconv; nothing when they
// are no text in it.
std::optional<std::string> to_utf8_from(std::string_view bytes, const char* encoding) {
    const iconv_t cd = ::iconv_open("UTF-8", encoding);
    // iconv_open signals failure with the value -1 cast to iconv_t, not with a null pointer.
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char buffer[4096];
    bool ok = true;
    while (in_left > 0) {
        char* to = buffer;
        std::size_t to_left = sizeof buffer;
        const std::size_t done = ::iconv(cd, &in, &in_left, &to, &to_left);
        // Appended before the error check, because a call that stops with E2BIG has still filled
        // the buffer with good output.
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        // E2BIG only means the 4096-byte buffer is full; iconv has advanced `in` and `in_left`, so
        // the next round carries on from there. Any other error, such as an invalid sequence or a
        // character cut off at the end, rejects the whole text.
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    ::iconv_close(cd);
    if (!ok) return std::nullopt;
    return out;
}

// Whether the bytes at the odd (`odd`) or even positions are all zero, as in
// UTF-16 text of Latin letters without a byte order mark.
bool zero_every_other(std::string_view bytes, bool odd) {
    // UTF-16 code units take two bytes, so an odd length rules it out. "A\0b\0" has its zeros at
    // the odd positions 1 and 3, which means little-endian; "\0A\0b" means big-endian.
    if (bytes.size() < 2 || bytes.size() % 2 != 0) return false;
    for (std::size_t i = odd ? 1 : 0; i < bytes.size(); i += 2)
        if (bytes[i] != '\0') return false;
    return true;
}

}  // namespace

// The order of the tests matters. Byte order marks come first, and the zero-byte patterns must
// precede the UTF-8 test, since a zero byte is valid UTF-8 and "A\0b\0" would pass as such. The
// single-byte encodings come last because Latin-1 accepts every byte sequence.
std::optional<ImportText> decode_import_text(std::string_view bytes) {
    auto utf16 = [](std::string_view rest, const char* encoding) -> std::optional<ImportText> {
        auto text = to_utf8_from(rest, encoding);
        if (!text) return std::nullopt;
        return ImportText{std::move(*text), "UTF-16"};
    };
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    else if (bytes.starts_with("\xFF\xFE"))
        return utf16(bytes.substr(2), "UTF-16LE");
    else if (bytes.starts_with("\xFE\xFF"))
        return utf16(bytes.substr(2), "UTF-16BE");
    else if (zero_every_other(bytes, true))
        return utf16(bytes, "UTF-16LE");
    else if (zero_every_other(bytes, false))
        return utf16(bytes, "UTF-16BE");
    if (is_valid_utf8(bytes)) return ImportText{std::string(bytes), {}};
    // Windows-1252 lacks five of the bytes; Latin-1 has them all.
    auto text = to_utf8_from(bytes, "WINDOWS-1252");
    if (!text) text = to_utf8_from(bytes, "ISO-8859-1");
    if (!text) return std::nullopt;
    // The label is the same whichever of the two encodings converted the text. The byte E4 becomes
    // "ä" in both.
    return ImportText{std::move(*text), "Latin-1"};
}

fs::path lists_dir() {
    return work_dir() / "lists";
}

// Works by code point, so a multi-byte letter is kept whole and a replaced character gives one
// "_". Slashes and dots are replaced too, which keeps the result a single path component:
// "Predigt/Lesung" becomes "Predigt_Lesung".
std::string sanitize_list_name(std::string_view name) {
    std::string out;
    std::size_t pos = 0;
    while (pos < name.size()) {
        const std::size_t at = pos;
        const char32_t c = next_code_point(name, pos);
        if (c == U' ' || c == U'-' || c == U'_' || is_unicode_alphanumeric(c)) {
            out.append(name.substr(at, pos - at));
        } else {
            out += '_';
        }
    }
    std::string trimmed(trim_unicode_space(out));
    // Only blank or empty names get here with nothing left; "///" has already become "___" and
    // stays that.
    return trimmed.empty() ? std::string("Liste") : trimmed;
}

fs::path list_file_path(std::string_view name) {
    return lists_dir() / (sanitize_list_name(name) + ".txt");
}

std::vector<std::string> list_managed_lists() {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(lists_dir(), ec);
    if (ec) return names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path& p = it->path();
        // This also leaves out the "backups" folder, which lies in the same directory but has no
        // such extension.
        if (p.extension().string() != ".txt") continue;
        names.push_back(to_utf8_lossy(p.stem().string()));
    }
    std::ranges::stable_sort(names);
    return names;
}

std::vector<std::string> split_list_entries(std::string_view text) {
    std::vector<std::string> entries;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        // Without a further LF the rest of the text was the last line, and the empty view ends the
        // loop.
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
        if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        const std::string_view entry = trim_unicode_space(line);
        if (!entry.empty()) entries.emplace_back(entry);
    }
    return entries;
}

std::string read_list_text(std::string_view name) {
    auto text = read_regular_file(list_file_path(name), kMaxListFileBytes);
    if (!text || !is_valid_utf8(*text)) return {};
    return std::move(*text);
}

std::vector<std::string> load_list_entries(std::string_view name) {
    return split_list_entries(read_list_text(name));
}

VoidResult write_list_text(std::string_view name, std::string_view text) {
    if (auto made = create_dir_all(lists_dir()); !made) return made;
    return write_file_atomic(list_file_path(name), text);
}

VoidResult create_list(std::string_view name) {
    // The test is on the path, not the name: after "Predigt/Lesung", creating "Predigt_Lesung"
    // finds the same file and leaves its content alone.
    if (path_exists(list_file_path(name))) return {};
    return write_list_text(name, "");
}

// Works on the given text alone and touches no file. "b\nA\na" has the keys b, a, a and gives
// "A\na\nb\n" with 3 entries; "A" stays ahead of "a" because it came first.
SortedText sort_list_text(std::string_view text) {
    std::vector<std::string> entries = split_list_entries(text);
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(entries.size());
    // The key is computed before the entry is moved: std::move is only a cast here, and the string
    // is taken when the pair is built.
    for (auto& e : entries) keyed.emplace_back(unicode_lower(e), std::move(e));
    std::ranges::stable_sort(keyed, {}, &std::pair<std::string, std::string>::first);
    SortedText out;
    out.entries = keyed.size();
    for (const auto& [key, entry] : keyed) {
        out.text += entry;
        out.text += '\n';
    }
    return out;
}

VoidResult rename_list_file(std::string_view old_name, std::string_view new_name) {
    const fs::path from = list_file_path(old_name);
    const fs::path to = list_file_path(new_name);
    // Equal paths arise when the names differ only in replaced characters, as "A/B" and "A_B" do.
    // Without this test the rename would fail with EEXIST on the list's own file.
    if (!path_exists(from) || from == to) return {};
    if (auto made = create_dir_all(to.parent_path()); !made) return made;
    // Never replaces the file of another list: the rename fails when the
    // target name is taken, also when it was taken a moment ago.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        // Saved at once, since the calls that build the message may change errno.
        const int err = errno;
        if (err == EEXIST) {
            return std::unexpected(BaseError::io(
                std::errc::file_exists, fmt::format("Die Liste '{}' gibt es schon ({})", sanitize_list_name(new_name),
                                                    to.filename().string())));
        }
        // A source file that vanished after the check above ends here too, with ENOENT.
        return std::unexpected(io_error_errno(err, "Umbenennen"));
    }
    return {};
}

bool rename_list_references(settings::TitleSchema& schema, std::string_view old_name, std::string_view new_name) {
    bool changed = false;
    for (auto& part : schema.parts) {
        if (part.list_name && *part.list_name == old_name) {
            part.list_name = std::string(new_name);
            changed = true;
        }
    }
    return changed;
}

bool is_csv_import(const fs::path& file) {
    return ascii_lower(file.extension().string()) == ".csv";
}

std::vector<std::string> parse_import_entries(std::string_view text, bool csv) {
    if (!csv) return split_list_entries(text);
    std::vector<std::string> entries;
    std::size_t start = 0;
    // The bound is inclusive: a last cell that runs to the end sets `start` to size + 1, which
    // ends the loop. Line breaks separate cells just as tabs, commas and semicolons do, so
    // "Taufe;;\"Trauung\"\n" gives Taufe and Trauung.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\t,;\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view cell = trim_unicode_space(text.substr(start, end - start));
        while (cell.starts_with('"')) cell.remove_prefix(1);
        while (cell.ends_with('"')) cell.remove_suffix(1);
        // Trimmed again because blanks inside the quotes come to light only once these are
        // stripped.
        cell = trim_unicode_space(cell);
        if (!cell.empty()) entries.emplace_back(cell);
        start = end + 1;
    }
    return entries;
}

Result<std::size_t> import_entries(std::string_view target, const std::vector<std::string>& imported) {
    std::vector<std::string> entries = load_list_entries(target);
    std::set<std::string> seen;
    for (const auto& e : entries) seen.insert(unicode_lower(e));
    std::size_t added = 0;
    for (const auto& e : imported) {
        // `seen` takes in the imported entries as well, so repeats within the import are dropped
        // and the first spelling wins. With "Taufe" in the list, importing "taufe", "Trauung" and
        // "TRAUUNG" adds only "Trauung" and gives 1.
        if (!seen.insert(unicode_lower(e)).second) continue;
        entries.push_back(e);
        ++added;
    }
    if (auto written = write_list_text(target, join_lines(entries)); !written) return std::unexpected(written.error());
    return added;
}

VoidResult export_list(std::string_view name, const fs::path& file) {
    return write_file_atomic(file, join_lines(load_list_entries(name)));
}

Result<fs::path> backup_lists() {
    namespace chr = std::chrono;
    const chr::local_seconds local = settings::to_local_time(chr::system_clock::now());
    const auto day = chr::floor<chr::days>(local);
    const chr::year_month_day ymd(day);
    // The time since local midnight, split into fields: 25689 seconds give 07, 08 and 09 in the
    // folder name. The zero padding makes the names sort by time.
    const chr::hh_mm_ss hms(local - day);
    const fs::path folder = lists_dir() / "backups" /
                            fmt::format("{:04}-{:02}-{:02}_{:02}-{:02}-{:02}", static_cast<int>(ymd.year()),
                                        static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                                        hms.hours().count(), hms.minutes().count(), hms.seconds().count());
    if (auto made = create_dir_all(folder); !made) return std::unexpected(made.error());
    for (const auto& name : list_managed_lists()) {
        const fs::path source = list_file_path(name);
        // With an error code passed in, a copy that fails does not throw, and the loop goes on to
        // the next list.
        std::error_code ec;
        fs::copy_file(source, folder / source.filename(), fs::copy_options::overwrite_existing, ec);
    }
    return folder;
}

}  // namespace tovu::rec::lists
