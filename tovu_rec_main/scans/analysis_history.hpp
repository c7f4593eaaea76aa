// The history of a live recording's analysis series (the 20 ms envelope and
// the frame features): appended at the end as audio arrives, read back by
// index. Only the newest part stays in memory; the older part is moved to an
// unnamed file beside the recording (gone when the program ends), where a
// later pass finds it when a segment boundary in the past moves. Without a
// folder for that file everything stays in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tovu/dsp/boundary.hpp"
#include "tovu/dsp/classify.hpp"

namespace tovu::rec::scans {

// Records of a fixed size: the newest in memory, older ones in a file.
class RecordHistory {
public:
    explicit RecordHistory(std::size_t record_bytes);
    ~RecordHistory();
    RecordHistory(RecordHistory&& other) noexcept;
    RecordHistory& operator=(RecordHistory&& other) noexcept;
    RecordHistory(const RecordHistory&) = delete;
    RecordHistory& operator=(const RecordHistory&) = delete;

    // Where older records may go: an unnamed file is made in this folder
    // when records are first moved out. Without it (or when the file cannot
    // be made or written) they stay in memory.
    void set_file_folder(std::filesystem::path folder);

    // Appends whole records (bytes.size() a multiple of the record size).
    void append(std::span<const unsigned char> bytes);
    // Records `first` … `first` + count − 1 (all below size()) into `out`.
    void read(std::uint64_t first, std::uint64_t count, unsigned char* out) const;
    // Moves the records before `index` out of memory, when a file can take them.
    void move_out_before(std::uint64_t index);

    std::uint64_t size() const noexcept { return filed_ + tail_.size() / record_; }
    std::uint64_t in_file() const noexcept { return filed_; }
    std::size_t record_bytes() const noexcept { return record_; }

private:
    bool open_file();
    void close_file() noexcept;

    std::size_t record_;
    std::filesystem::path folder_;
    int fd_ = -1;
    bool file_failed_ = false;
    std::uint64_t filed_ = 0;          // records in the file: 0 … filed_ − 1
    std::vector<unsigned char> tail_;  // records filed_ … size() − 1
};

// The 20 ms envelope of the recording. Keeps the pause level of every
// stretch it was asked for: the values of a stretch never change, and the
// stretches of segments that stay are asked for again on every pass.
class EnvelopeHistory final : public dsp::EnvelopeReader {
public:
    EnvelopeHistory() : values_(sizeof(float)) {}

    void set_file_folder(std::filesystem::path folder) { values_.set_file_folder(std::move(folder)); }
    void append(std::span<const float> values);
    void move_out_before(std::uint64_t index) { values_.move_out_before(index); }
    std::uint64_t in_file() const noexcept { return values_.in_file(); }

    std::size_t size() const override { return static_cast<std::size_t>(values_.size()); }
    void read(std::size_t first, std::span<float> out) const override;
    std::optional<float> pause_level(std::size_t first, std::size_t end) const override;

    // Forgets the levels not asked for since the last call.
    void forget_unused_levels();
    std::size_t kept_levels() const noexcept { return levels_.size(); }

private:
    struct Level {
        std::optional<float> value;
        bool used = true;
    };
    RecordHistory values_;
    mutable std::map<std::pair<std::size_t, std::size_t>, Level> levels_;
};

// The frame analyzer's features, frame by frame.
class FrameHistory {
public:
    FrameHistory();

    void set_file_folder(std::filesystem::path folder) { records_.set_file_folder(std::move(folder)); }
    void append(const dsp::FrameFeatures& frames);
    // Frames first … last − 1 (last ≤ size()).
    dsp::FrameFeatures read(std::uint64_t first, std::uint64_t last) const;
    void move_out_before(std::uint64_t frame) { records_.move_out_before(frame); }

    std::uint64_t size() const noexcept { return records_.size(); }
    std::uint64_t in_file() const noexcept { return records_.in_file(); }

private:
    RecordHistory records_;
};

}  // namespace tovu::rec::scans
