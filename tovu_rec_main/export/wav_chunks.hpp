// A WAV file of known length written in chunks on a few threads at once:
// each chunk of the file's bytes (the first one starting with the header) is
// read from its source, scaled, encoded and written by whichever thread is
// free, so that reading, converting and the disk's writing overlap and the
// disk has several writes in hand. Where the file system takes them, the
// writes go past the page cache straight to the disk (O_DIRECT), into space
// reserved for the whole file up front; elsewhere they go through the page
// cache, with its write-back started as they come. The bytes are those
// audio::WavStreamWriter writes for the same samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>

#include "tovu/audio/wav_writer.hpp"

namespace tovu::rec::title_export {

// Reads samples [first, first + out.size()) of the stream into `out`, from
// any thread; gives how many it read (fewer where the stream ends) or the
// German text of the error.
using WavSampleSource =
    std::function<std::expected<std::size_t, std::string>(std::uint64_t first, std::span<float> out)>;

// File offsets and lengths of writes past the page cache are multiples of
// this, and so are their buffers' addresses.
inline constexpr std::size_t kDirectWriteAlign = 4096;

struct WavChunkOptions {
    // Bytes of the file per chunk (a multiple of kDirectWriteAlign).
    std::size_t chunk_bytes = std::size_t{4} << 20;
    // Threads that read, convert and write, the calling one among them.
    unsigned threads = 4;
    // Whether to try writes past the page cache.
    bool direct = true;
};

// Writes the WAV of `format` to the empty file `fd` from its start: the
// header, then the format's frames of samples taken from `source`, each
// multiplied by `gain` unless it is 1. The file has exactly the WAV's length
// afterwards; it is neither synced nor closed here. Errors: the source's
// text; "WAV schreiben: …" for the header's size check and the writes; a
// source that ends early gives "WAV schreiben: WAV unvollständig: …".
std::expected<void, std::string> write_wav_chunks(int fd, const audio::WavStreamFormat& format, float gain,
                                                  const WavSampleSource& source, const WavChunkOptions& options = {});

}  // namespace tovu::rec::title_export
