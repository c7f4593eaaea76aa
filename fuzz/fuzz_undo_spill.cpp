// The editor's undo spill files read back (from memory). Inputs whose first
// byte is odd get the SHA-256 the writer appends computed over the rest, so
// that the reader goes past its checksum into the operations; what reads
// is applied to a small buffer, undone, and written and read again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "tovu/core/digest.hpp"
#include "undo/spill_file.hpp"

using namespace tovu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string bytes(fuzz::as_text(data + 1, size - 1));
    if (data[0] & 1u) {
        Sha256 sum;
        sum.update(std::as_bytes(std::span(bytes)));
        bytes += sum.hex();
    }
    const fuzz::MemFile file(bytes);
    auto edits = editor::read_spill_file(file.path());
    if (!edits) return 0;

    const std::size_t channels = 1 + data[0] % 3u;
    editor::SampleStore buffer(std::vector<float>(64, 0.5f));
    for (const auto& op : *edits) (void)editor::apply_edit_op(op, buffer, channels);
    for (auto it = edits->rbegin(); it != edits->rend(); ++it) (void)editor::revert_edit_op(*it, buffer, channels);

    const auto out = fuzz::scratch_dir() / "again.spill";
    if (!editor::write_spill_file(out, *edits)) std::abort();
    auto again = editor::read_spill_file(out);
    if (!again || again->size() != edits->size()) std::abort();
    return 0;
}
