// The editor's crash recovery snapshots: the record (JSON) is read, and what
// reads is written again and must read back the same; then record and WAV
// (the input after a line "--wav--") lie in the recovery folder under a
// dead editor's name, and the start's scan finds them and checks the WAV
// against the record.
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "fuzz_support.hpp"
#include "recovery/recovery_files.hpp"

using namespace tovu;

namespace {

void write(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [record, wav] = fuzz::split_once(fuzz::as_text(data, size), "\n--wav--\n");
    if (record.size() > (1u << 20)) return 0;  // the scan reads no longer record
    std::string error;
    const auto meta = editor::read_recovery_meta(record, &error);
    if (meta) {
        (void)editor::path_display_name(meta->orig_path);
        if (const auto written = editor::write_recovery_meta(*meta)) {
            const auto again = editor::read_recovery_meta(*written);
            if (!again || *again != *meta) std::abort();
        }  // else a path that is no UTF-8 text, refused by the writer
    } else if (error.empty()) {
        std::abort();
    }

    // A process id above the system's limit: never a running editor.
    const auto folder = editor::recovery_dir();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    constexpr std::uint32_t kDeadPid = 4000000000u;
    write(editor::recovery_meta_path(folder, kDeadPid, 1), record);
    write(editor::recovery_wav_path(folder, kDeadPid, 1), wav);
    const auto entries = editor::scan_recovery_folder();
    if (entries.size() > 1 || entries.empty() != !meta) std::abort();
    for (const auto& entry : entries) {
        (void)editor::check_recovery_entry(entry);
        (void)editor::recovery_question(entries);
    }
    return 0;
}
