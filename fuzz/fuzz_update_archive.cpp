// A downloaded update asset unpacked in memory: the first byte chooses the
// kind the asset's name gives (.tar.gz, .tgz, .zip, .gz or a bare program
// file), the rest is the download.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_support.hpp"
#include "tovu/update/update_service.hpp"

using namespace tovu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    constexpr std::string_view kNames[] = {
        "tovu_rec_main-x86_64-unknown-linux-gnu.tar.gz", "tovu_rec_main-x86_64-unknown-linux-gnu.tgz",
        "tovu_rec_main-x86_64-unknown-linux-gnu.zip", "tovu_rec_main-x86_64-unknown-linux-gnu.gz", "tovu_rec_main"};
    const std::string_view name = kNames[data[0] % std::size(kNames)];
    const std::string_view download = fuzz::as_text(data + 1, size - 1);
    auto program = update::extract_program(name, download, "tovu_rec_main");
    if (program && name == "tovu_rec_main" && *program != download) std::abort();
    (void)update::sha256_hex(download);
    return 0;
}
