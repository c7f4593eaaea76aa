// A long made-up programme for the scan tests and benchmarks: speech-like
// noise bursts, sung notes with vibrato and music-like chords, in sections of
// 40 s to 4 min with short pauses between, at changing loudness. Generated
// deterministically from a seed, in pieces of any size, fast enough for ten
// hours (table oscillators, a small noise generator).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace tovu::rec::scans::test_support {

// Works as a small state machine that turns one random stream into samples. fill() asks
// next_section() for a new section whenever left_ runs out, and sample() plays it as a chain of
// shorter events such as syllables, notes or chords, counted down in event_left_. All progress
// lives in the members, so two calls for 100 and 200 samples give the same sound as one for 300.
// The rate must be above zero, or no section would have a length.
class ProgrammeAudio {
public:
    enum class Kind { Speech, Song, Music, Pause };

    // The added 1 lets seed 0 start the generator at 1; a state of zero would stay zero under the
    // shifts in uniform().
    explicit ProgrammeAudio(std::uint32_t rate, std::uint64_t seed = 1) : rate_(rate), rng_(seed * 2654435761u + 1) {
        for (std::size_t i = 0; i < kTable; ++i)
            sine_[i] = std::sin(2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kTable);
        next_section();
    }

    // Fills `out` with the next samples (mono).
    void fill(std::span<float> out) {
        for (float& x : out) {
            while (left_ == 0) next_section();
            x = sample();
            --left_;
            ++n_;
        }
    }

    std::uint64_t samples_made() const { return n_; }

private:
    static constexpr std::size_t kTable = 4096;

    float uniform() {  // 0 … 1
        rng_ ^= rng_ << 13;
        rng_ ^= rng_ >> 7;
        rng_ ^= rng_ << 17;
        // The top 24 bits fit a float exactly, so the result stays below 1 and uniform() * 8 never
        // reaches 8.
        return static_cast<float>(rng_ >> 40) / static_cast<float>(1ull << 24);
    }
    float noise() { return 2.0f * uniform() - 1.0f; }
    std::uint64_t secs(float s) const { return static_cast<std::uint64_t>(s * static_cast<float>(rate_)); }
    float table(float phase) const {  // phase in turns
        const float p = phase - std::floor(phase);
        // Takes the entry at or below the phase without interpolating: phase 1.25 leaves 0.25,
        // entry 1024, which is 1. The mask needs kTable to be a power of two.
        return sine_[static_cast<std::size_t>(p * kTable) & (kTable - 1)];
    }

    void next_section() {
        if (kind_ != Kind::Pause) {
            kind_ = Kind::Pause;
            left_ = secs(0.6f + 3.4f * uniform());
            return;
        }
        const float r = uniform();
        kind_ = r < 0.4f ? Kind::Speech : (r < 0.7f ? Kind::Song : Kind::Music);
        const float len = kind_ == Kind::Speech
                              ? 40.0f + 140.0f * uniform()
                              : (kind_ == Kind::Song ? 60.0f + 180.0f * uniform() : 40.0f + 160.0f * uniform());
        left_ = secs(len);
        gain_ = std::pow(10.0f, (-28.0f + 18.0f * uniform()) / 20.0f);
        // Makes the first sample of the section draw a fresh event instead of finishing one left
        // from an earlier section.
        event_left_ = 0;
    }

    float sample() {
        const float dt = 1.0f / static_cast<float>(rate_);
        switch (kind_) {
            case Kind::Pause:
                return 0.0f;
            case Kind::Speech: {
                if (event_left_ == 0) {  // the next syllable, gap or phrase pause
                    ++syllable_;
                    // Gaps count too, so events 1, 3, 5, 7, 9 and 11 sound and the 12th is a
                    // longer pause; event 13 sounds again.
                    if (syllable_ % 12 == 0) {
                        voiced_ = false;
                        event_left_ = secs(0.3f + 0.5f * uniform());
                    } else {
                        voiced_ = !voiced_;
                        event_left_ = voiced_ ? secs(0.12f + 0.13f * uniform()) : secs(0.05f + 0.1f * uniform());
                    }
                    event_len_ = event_left_;
                }
                --event_left_;
                if (!voiced_) return 0.0f;
                lp_ += 0.25f * (noise() - lp_);
                // event_left_ is already lowered here, so pos ends at exactly 1 and the burst
                // fades out fully; halfway, table(0.25) gives the peak.
                const float pos = 1.0f - static_cast<float>(event_left_) / static_cast<float>(event_len_);
                return gain_ * 2.0f * lp_ * table(0.5f * pos);  // a half-sine syllable envelope
            }
            case Kind::Song: {
                if (event_left_ == 0) {
                    static constexpr std::array<float, 8> kScale = {196.0f, 220.0f, 246.9f, 261.6f,
                                                                    293.7f, 329.6f, 349.2f, 392.0f};
                    f0_ = kScale[static_cast<std::size_t>(uniform() * 8) & 7];
                    event_left_ = secs(0.4f + 0.8f * uniform());
                }
                --event_left_;
                vib_phase_ += 5.5f * dt;
                // Up to 25 cents either way: 196 Hz rises to about 198.9 Hz at most.
                const float f = f0_ * std::exp2(25.0f / 1200.0f * table(vib_phase_));
                phase_ += f * dt;
                return gain_ * (0.6f * table(phase_) + 0.25f * table(2 * phase_) + 0.15f * table(3 * phase_));
            }
            case Kind::Music: {
                if (event_left_ == 0) {
                    // The inner cast picks a whole semitone from 0 to 11, so the root lies between
                    // 110 and about 208 Hz.
                    const float root = 110.0f * std::exp2(static_cast<float>(static_cast<int>(uniform() * 12)) / 12);
                    chord_ = {root, root * 1.26f, root * 1.5f};
                    event_left_ = secs(2.0f);
                }
                --event_left_;
                float x = 0.0f;
                for (std::size_t k = 0; k < 3; ++k) {
                    chord_phase_[k] += chord_[k] * dt;
                    const float p = chord_phase_[k];
                    x += 0.5f * table(p) + 0.25f * table(2 * p) + 0.12f * table(3 * p) + 0.06f * table(4 * p);
                }
                // The partials of one voice sum to at most 0.93, so the bracket stays below 1.06
                // and the gain of at most 0.32 keeps the result far from full scale.
                return gain_ * (0.35f * x + 0.08f * noise());
            }
        }
        return 0.0f;
    }

    std::uint32_t rate_;
    std::uint64_t rng_;
    std::array<float, kTable> sine_{};
    Kind kind_ = Kind::Speech;  // the first section is a pause
    std::uint64_t left_ = 0;
    std::uint64_t n_ = 0;
    float gain_ = 0.1f;
    std::uint64_t event_left_ = 0, event_len_ = 1;
    std::uint64_t syllable_ = 0;
    bool voiced_ = false;
    float lp_ = 0.0f;
    float f0_ = 220.0f, phase_ = 0.0f, vib_phase_ = 0.0f;
    std::array<float, 3> chord_{}, chord_phase_{};
};

}  // namespace tovu::rec::scans::test_support
