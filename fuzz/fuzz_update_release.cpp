// The release server's answer: the list of releases (JSON), the version
// comparison against the running version and the choice of the asset and
// of its published checksum file.
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.hpp"
#include "tovu/update/update_service.hpp"

using namespace tovu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > update::kMaxReleaseListBytes) return 0;  // the download ends before
    auto release = update::parse_latest_release(fuzz::as_text(data, size));
    if (!release) return 0;
    const auto newer = update::version_is_newer(release->version, TOVU_VERSION);
    const auto older = update::version_is_newer(TOVU_VERSION, release->version);
    if (newer.has_value() != older.has_value()) std::abort();
    if (newer && *newer && *older) std::abort();
    if (!release->assets.empty()) {
        const auto& first = release->assets.front();
        (void)update::version_is_newer(first.name, release->version);
        if (!release->asset_named(first.name)) std::abort();
    }
    if (auto asset = release->asset_for("x86_64-unknown-linux-gnu", "tovu_rec_main")) {
        if (asset->name.ends_with(".sha256")) std::abort();
        (void)release->asset_named(asset->name + ".sha256");
    }
    return 0;
}
