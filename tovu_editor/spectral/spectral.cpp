/*
 * Turns stored samples into frequency data and pictures along two paths. The spectrogram maps
 * pixel rows to ranges of bins and pixel columns to start frames, then runs one transform per
 * column, shared out among threads. The spectrum path transforms one block at the cursor or
 * averages several over a selection, and a separate step draws the resulting magnitudes as bars.
 * On both paths the plan's input is filled completely, the plan is executed, and only then are the
 * magnitudes read. A plan is therefore scratch space that two threads must not use at once.
 */
#include "spectral/spectral.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

namespace tovu::editor {

namespace {

constexpr float kTwoPi = 2.0f * 3.1415927f;

struct Stop {
    float at;
    float r, g, b;
};
// The positions must rise from 0 to 1, because spectrogram_colour searches them in order and
// interpolates between neighbours.
constexpr std::array<Stop, 5> kStops = {{
    {0.0f, 26, 26, 26},
    {0.35f, 23, 58, 106},
    {0.65f, 33, 150, 243},
    {0.85f, 100, 220, 230},
    {1.0f, 255, 255, 255},
}};

std::uint8_t component(float start, float end, float u) {
    const float v = std::round(start + (end - start) * u);
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

// Bin 512 of a 1024-point transform is the Nyquist frequency. At 48000 Hz, 1000 Hz gives 21.3 and
// so bin 21, while 20 Hz rounds to 0 and is raised to 1, which keeps the constant part out of the
// picture.
std::uint32_t bin_of(float f, float nyquist) {
    const float b = std::round(f / nyquist * 512.0f);
    return static_cast<std::uint32_t>(std::clamp(b, 1.0f, 512.0f));
}

}  // namespace

std::vector<float> hann_window(std::size_t n) {
    std::vector<float> w(n, 1.0f);
    // A single entry stays 1, as the formula would divide by zero.
    if (n < 2) return w;
    const float d = static_cast<float>(n - 1);
    for (std::size_t i = 0; i < n; ++i) w[i] = 0.5f * (1.0f - std::cos(kTwoPi * static_cast<float>(i) / d));
    return w;
}

float spectrogram_row_frequency(std::uint32_t sample_rate, std::uint32_t height, std::uint32_t k) {
    const float nyquist = static_cast<float>(std::max<std::uint32_t>(sample_rate, 1)) * 0.5f;
    const float L = std::log(nyquist / 20.0f);
    // At least two rows keep the divisor below from being zero. With three rows at 48000 Hz the
    // boundaries are 24000, about 693 and 20 Hz, equal steps on a logarithmic scale.
    const float rows = static_cast<float>(std::max<std::uint32_t>(height, 2));
    return 20.0f * std::exp((1.0f - static_cast<float>(k) / (rows - 1.0f)) * L);
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> spectrogram_row_bins(std::uint32_t sample_rate,
                                                                          std::uint32_t height) {
    const float nyquist = static_cast<float>(std::max<std::uint32_t>(sample_rate, 1)) * 0.5f;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rows(height);
    for (std::uint32_t r = 0; r < height; ++r) {
        const float upper = spectrogram_row_frequency(sample_rate, height, r);
        // The lower edge of a row is the upper edge of the next, and both ranges include the
        // shared bin, so no bin between them is lost. The bottom row has no next boundary and ends
        // at 20 Hz.
        const float lower = r + 1 >= height ? 20.0f : spectrogram_row_frequency(sample_rate, height, r + 1);
        std::uint32_t lo = bin_of(lower, nyquist);
        std::uint32_t hi = bin_of(upper, nyquist);
        if (lo > hi) std::swap(lo, hi);
        rows[r] = {lo, hi};
    }
    return rows;
}

dsp::Rgba spectrogram_colour(float level_db) {
    const float t = std::clamp((level_db + 90.0f) / 90.0f, 0.0f, 1.0f);
    // k is the upper stop of the pair and never passes the last one. For -45 dB, t is 0.5, which
    // lies between the stops at 0.35 and 0.65; u is then about 0.5, giving red 28 and green 104.
    std::size_t k = 1;
    while (k + 1 < kStops.size() && kStops[k].at < t) ++k;
    const Stop& a = kStops[k - 1];
    const Stop& b = kStops[k];
    const float u = (t - a.at) / std::max(b.at - a.at, 1e-6f);
    return {component(a.r, b.r, u), component(a.g, b.g, u), component(a.b, b.b, u), 255};
}

dsp::RgbaImage render_spectrogram_image(const LaneSource& lane, std::uint32_t sample_rate, std::uint32_t width,
                                        std::uint32_t height, std::size_t channel) {
    dsp::RgbaImage img = dsp::filled_image(width, height, spectrogram_colour(-90.0f));
    if (width == 0 || height == 0) return img;
    const std::size_t ch = lane.channels == 0 ? 1 : lane.channels;
    if (channel >= ch) channel = 0;
    const Frame frames = lane.samples.size() / ch;
    const Frame fpp = frames_per_pixel(frames, width, lane.zoom);
    // Must come before the column count, where frames - view_start would wrap. That count rounds
    // up: 2500 frames at 1000 per pixel give 3 columns, the last starting at frame 2000.
    if (lane.view_start >= frames) return img;
    // Columns that start inside the file.
    const std::uint32_t columns =
        static_cast<std::uint32_t>(std::min<Frame>(width, (frames - lane.view_start + fpp - 1) / fpp));

    // Neighbouring rows often cover the same bins (the low rows of a tall
    // lane); each run of equal rows is measured and coloured once.
    struct RowRun {
        std::uint32_t lo, hi, first_row, rows;
    };
    std::vector<RowRun> runs;
    const auto rows = spectrogram_row_bins(sample_rate, height);
    for (std::uint32_t r = 0; r < height; ++r) {
        // Only neighbouring rows are joined: bins (1,1), (1,1), (1,2) give a run of two rows and a
        // run of one.
        if (!runs.empty() && runs.back().lo == rows[r].first && runs.back().hi == rows[r].second)
            ++runs.back().rows;
        else
            runs.push_back({rows[r].first, rows[r].second, r, 1});
    }
    const std::vector<float> window = hann_window(kSpectrogramFft);

    // Columns are independent: they are split among threads, each with its
    // own plan and scratch blocks.
    auto draw = [&](std::uint32_t x0, std::uint32_t x1) {
        dsp::FftPlan plan(kSpectrogramFft);
        std::vector<float> interleaved(kSpectrogramFft * ch);
        std::vector<float> mags(kSpectrogramFft / 2 + 1);
        for (std::uint32_t x = x0; x < x1; ++x) {
            const Frame s = lane.view_start + static_cast<Frame>(x) * fpp;
            // x stays below columns, so s lies inside the file and the subtraction cannot wrap.
            const std::size_t n = static_cast<std::size_t>(std::min<Frame>(frames - s, kSpectrogramFft));
            lane.samples.read(s * ch, std::span<float>(interleaved.data(), n * ch));
            float* in = plan.input();
            for (std::size_t i = 0; i < n; ++i) in[i] = interleaved[i * ch + channel] * window[i];
            // The plan is reused for the next column, so the part past the end of the file has to
            // be cleared each time.
            std::fill(in + n, in + kSpectrogramFft, 0.0f);
            plan.execute();
            dsp::magnitudes_of_input(plan, mags.data());
            for (const RowRun& run : runs) {
                float m = 0.0f;
                // The strongest bin stands for the row, so a narrow peak is not averaged away
                // where a row covers many bins.
                for (std::uint32_t k = run.lo; k <= run.hi; ++k) m = std::max(m, mags[k]);
                // The small term keeps silence from giving the logarithm of zero: it yields -200
                // dB, which is then limited to -90.
                const float level = std::clamp(20.0f * std::log10(m + 1e-10f), -90.0f, 0.0f);
                const dsp::Rgba c = spectrogram_colour(level);
                // Each thread writes only the pixels of its own columns, so the shared image needs
                // no lock.
                for (std::uint32_t r = run.first_row; r < run.first_row + run.rows; ++r)
                    std::copy(c.begin(), c.end(), img.pixels.data() + (static_cast<std::size_t>(r) * width + x) * 4);
            }
        }
    };
    // hardware_concurrency may return 0, which becomes 1. Each thread should have at least 128
    // columns: 1000 columns allow 7 threads, and rounding up gives shares of 143 with 142 left for
    // the last.
    const unsigned threads = std::clamp<unsigned>(std::min(std::thread::hardware_concurrency(), 8u), 1u,
                                                  std::max<std::uint32_t>(columns / 128, 1));
    if (threads <= 1) {
        draw(0, columns);
        return img;
    }
    std::vector<std::jthread> pool;
    const std::uint32_t per = (columns + threads - 1) / threads;
    for (unsigned t = 1; t < threads; ++t) {
        const std::uint32_t x0 = std::min(columns, t * per), x1 = std::min(columns, x0 + per);
        if (x0 < x1) pool.emplace_back(draw, x0, x1);
    }
    draw(0, std::min(columns, per));
    // The threads write to img and use other locals by reference. They have to finish before the
    // return, since the pool's own destructor would run only after the return value is made.
    pool.clear();  // joins
    return img;
}

std::vector<float> compute_spectrum(dsp::FftPlan& plan, const SampleStore& samples, std::size_t channels,
                                    std::span<const float> window, Frame start) {
    const std::size_t ch = std::max<std::size_t>(channels, 1);
    const Frame frames = samples.size() / ch;
    float* in = plan.input();
    // Clears what an earlier block left in the plan, and leaves zeros where the samples end before
    // the block does.
    std::fill(in, in + kSpectrumFft, 0.0f);
    if (start < frames) {
        const std::size_t n = static_cast<std::size_t>(std::min<Frame>(frames - start, kSpectrumFft));
        std::vector<float> block(n * ch);
        samples.read(start * ch, block);
        const float count = static_cast<float>(ch);
        for (std::size_t i = 0; i < n; ++i) {
            float sum = 0.0f;
            for (std::size_t c = 0; c < ch; ++c) sum += block[i * ch + c];
            // Channels are averaged as signals before the transform, so equal and opposite
            // channels cancel out.
            in[i] = sum / count;
        }
    }
    const std::size_t w = std::min(window.size(), kSpectrumFft);
    for (std::size_t i = 0; i < w; ++i) in[i] *= window[i];
    plan.execute();
    std::vector<float> mags(kSpectrumFft / 2 + 1);
    dsp::magnitudes_of_input(plan, mags.data());
    return mags;
}

std::size_t spectrum_block_count(Frame length) {
    // Without this, length - 1 would wrap and give the full number of blocks.
    if (length == 0) return 1;
    // A length of 2048 gives one block, 2049 gives two and 5000 gives three. Beyond the limit of
    // 128 blocks, the rest of a long selection does not add any more.
    return static_cast<std::size_t>(std::min<Frame>((length - 1) / kSpectrumHop, kSpectrumMaxBlocks - 1)) + 1;
}

std::vector<float> view_spectrum(dsp::FftPlan& plan, const SampleStore& samples, std::size_t channels,
                                 std::span<const float> window, std::optional<std::pair<Frame, Frame>> selection,
                                 Frame cursor) {
    if (!selection || selection->second <= selection->first)
        return compute_spectrum(plan, samples, channels, window, cursor);
    const std::size_t blocks = spectrum_block_count(selection->second - selection->first);
    std::vector<float> sum(kSpectrumFft / 2 + 1, 0.0f);
    for (std::size_t b = 0; b < blocks; ++b) {
        // Each block reads up to 4096 frames from its start whatever the selection's length, so
        // the last ones can reach past its end.
        const auto m = compute_spectrum(plan, samples, channels, window, selection->first + b * kSpectrumHop);
        // Powers are averaged, not magnitudes: 1 and 7 in the same bin give √((1 + 49) / 2) = 5.
        for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += m[k] * m[k];
    }
    const float n = static_cast<float>(blocks);
    for (float& v : sum) v = std::sqrt(v / n);
    return sum;
}

dsp::RgbaImage render_spectrum_image(std::span<const float> magnitudes, std::uint32_t sample_rate,
                                     std::uint32_t width) {
    constexpr std::uint32_t kHeight = 140;
    auto img = dsp::filled_image(width, kHeight, {26, 26, 26, 255});
    const std::size_t bins = magnitudes.size();
    if (width == 0 || bins < 2) return img;
    // Does not check its position, so callers keep x below width and y below kHeight.
    auto put = [&](std::uint32_t x, std::uint32_t y, const dsp::Rgba& c) {
        const std::size_t i = (std::size_t{y} * width + x) * 4;
        std::copy(c.begin(), c.end(), img.pixels.begin() + static_cast<std::ptrdiff_t>(i));
    };
    const dsp::Rgba grid{51, 51, 51, 255};
    // These rows follow the bars' scale: -20 dB is 20 / 90 × 139 = 30.9, cut to 30.
    for (std::uint32_t y : {30u, 61u, 92u, 123u})
        for (std::uint32_t x = 0; x < width; ++x) put(x, y, grid);
    const double nyq = sample_rate / 2;
    const double span = width > 1 ? double(width - 1) : 0.0;
    for (double f : {100.0, 1000.0, 10000.0}) {
        if (nyq < f) continue;
        // The inverse of the column-to-frequency formula used for the bars. With a Nyquist
        // frequency of 24000 Hz and 1000 columns, 1000 Hz falls on column 551.
        const double c = std::log(f / 20.0) / std::log(nyq / 20.0) * span;
        if (!(c >= 0.0) || c >= double(width)) continue;
        for (std::uint32_t y = 0; y < kHeight; ++y) put(static_cast<std::uint32_t>(c), y, grid);
    }
    std::vector<float> level(bins);
    for (std::size_t i = 0; i < bins; ++i)
        level[i] = std::clamp(20.0f * std::log10(magnitudes[i] + 1e-10f), -90.0f, 0.0f);
    const dsp::Rgba bar{76, 175, 80, 255};
    std::size_t previous = 0;
    for (std::uint32_t x = 0; x < width; ++x) {
        const double t = span > 0.0 ? double(x) / span : 0.0;
        const double fx = 20.0 * std::pow(nyq / 20.0, t);
        const double b = nyq > 0.0 ? std::round(fx / nyq * double(bins - 1)) : 0.0;
        // Values outside the bins are handled before the cast, which would be undefined for a NaN
        // or a negative number.
        std::size_t bin = b >= double(bins - 1) || !(b >= 0.0) ? (b >= 0.0 ? bins - 1 : 0) : std::size_t(b);
        if (bin == 0) bin = 1;
        // At high frequencies neighbouring columns lie several bins apart, so each one also covers
        // the bins since the previous column: after 300, a column at 305 takes the highest of 300
        // to 305. The first column starts from bin 1.
        const std::size_t lo = std::max<std::size_t>(std::min(bin, previous), 1);
        previous = bin;
        float v = -90.0f;
        for (std::size_t i = lo; i <= bin; ++i) v = std::max(v, level[i]);
        // 0 dB gives row 0 and a bar of full height, -45 dB gives row 69, and -90 dB still leaves
        // the bottom row drawn.
        const auto top = std::min<std::uint32_t>(static_cast<std::uint32_t>(v / -90.0f * 139.0f), 139);
        for (std::uint32_t y = top; y < kHeight; ++y) put(x, y, bar);
    }
    return img;
}

}  // namespace tovu::editor
