// A file imported into a managed list, in any encoding: decoded to UTF-8
// (UTF-8 with or without a byte order mark, UTF-16 with one or without,
// Latin-1/Windows-1252), split into entries in text and CSV mode, sorted
// as the list editor sorts, and the list's name made from the text.
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.hpp"
#include "lists/managed_lists.hpp"
#include "tovu/core/text.hpp"

using namespace tovu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto decoded = rec::lists::decode_import_text(fuzz::as_text(data, size));
    if (!decoded) return 0;
    if (!is_valid_utf8(decoded->text)) std::abort();
    for (const bool csv : {false, true}) {
        for (const auto& entry : rec::lists::parse_import_entries(decoded->text, csv))
            if (entry.empty() || !is_valid_utf8(entry)) std::abort();
    }
    const auto sorted = rec::lists::sort_list_text(decoded->text);
    if (rec::lists::split_list_entries(sorted.text).size() != sorted.entries) std::abort();
    const std::string name = rec::lists::sanitize_list_name(decoded->text.substr(0, 200));
    if (name.empty() || name.find('/') != std::string::npos) std::abort();
    return 0;
}
