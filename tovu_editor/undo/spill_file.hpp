// Spill files of the undo history: the edits of one undo step on disk.
//
// Layout, little-endian: the magic "TOVUUDO2", an unsigned 32-bit count of
// operations, then per operation its kind byte (0 Insert, 1 Delete,
// 2 Replace), at_frame as unsigned 64-bit and its sample blocks (one, or two
// for Replace: removed, then inserted). A sample block is an unsigned 64-bit
// sample count followed by the samples as 32-bit floats. Last comes the
// SHA-256 of everything before it as 64 hexadecimal digits, so that a file
// damaged on disk is refused rather than undone into the document.
#pragma once

#include <filesystem>
#include <vector>

#include "samples/edit_op.hpp"
#include "tovu/core/error.hpp"

namespace tovu::editor {

// Writes the file (created or truncated, mode 0600: the user's alone; no sync
// to disk: the file serves the running process only). On failure the file
// is deleted and the error reads "<path>: <reason>".
VoidResult write_spill_file(const std::filesystem::path& path, const std::vector<EditOp>& edits);

// Reads a spill file back. Errors (Io case, message "<path>: <reason>"):
// "unbekanntes Auslagerungs-Format" for another magic, "unbekannter Op-Tag N"
// for another kind byte, "Prüfsumme stimmt nicht – die Datei ist beschädigt"
// when the content differs from what was written, "Daten hinter der
// Prüfsumme", and the read error of a file that is missing or ends before
// the data it announces. A damaged count never makes the reader
// allocate far ahead of the data actually present.
Result<std::vector<EditOp>> read_spill_file(const std::filesystem::path& path);

}  // namespace tovu::editor
