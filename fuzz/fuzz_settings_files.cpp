// The JSON files of the work folder and of a session, read as the programs
// read them: the text decoded as each settings record (main program,
// session, capture, editor, the two shared files, the update server), as a
// title list, and as marker files in a marker folder. What decodes is
// written back and must read again to the same text.
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "fuzz_support.hpp"
#include "tovu/core/files.hpp"
#include "tovu/settings/editor.hpp"
#include "tovu/settings/markers.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/settings_file.hpp"
#include "tovu/settings/shared.hpp"
#include "tovu/settings/tracklist.hpp"
#include "tovu/settings/update_server.hpp"
#include "tovu/settings/verazed.hpp"

using namespace tovu;

namespace {

template <class T>
void decode_as(std::string_view text, std::span<const std::string_view> map_keys = {}) {
    auto decoded = settings::decode_settings<T>(text, map_keys);
    if (!decoded) return;
    std::string written;
    try {
        written = dump_json_pretty(to_json_value(*decoded));
    } catch (const JsonError&) {
        return;  // a text the writer refuses (the save reports it)
    }
    auto again = settings::decode_settings<T>(written, map_keys);
    if (!again) std::abort();
    if (dump_json_pretty(to_json_value(*again)) != written) std::abort();
}

void write(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxSettingsFileBytes) return 0;
    const std::string_view text = fuzz::as_text(data, size);
    decode_as<settings::MainConfig>(text);
    decode_as<settings::SessionConfig>(text);
    decode_as<settings::VerazedConfig>(text);
    decode_as<settings::EditorConfig>(text);
    decode_as<settings::MainToAll>(text, settings::kMainToAllMapKeys);
    decode_as<settings::VerazedToAll>(text);
    decode_as<settings::UpdateServer>(text);
    decode_as<settings::RawSessionFormat>(text);

    {
        const fuzz::MemFile file(text);
        if (auto list = settings::load_track_list(file.path())) {
            auto written = settings::track_list_text(*list);
            if (written) {
                const fuzz::MemFile again_file(*written);
                auto again = settings::load_track_list(again_file.path());
                if (!again || *again != *list) std::abort();
            }
        }
    }

    // Two marker files: the whole text under the first marker's name, its
    // second half once more under the second's.
    const auto dir = fuzz::fresh_dir("marker");
    write(dir / settings::marker_file_name(1), text);
    write(dir / settings::marker_file_name(2), text.substr(text.size() / 2));
    const auto contents = settings::read_marker_folder(dir, 48000);
    for (const auto& m : contents.store.markers)
        if (m.id == 0) std::abort();
    return 0;
}
