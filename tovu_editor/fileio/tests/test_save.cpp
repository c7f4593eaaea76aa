// Saving documents, read back by sox, soxi and ffprobe: the format table,
// dither, full scale, tags, the one backup, and failures (unwritable folder,
// full disk, a failing ffmpeg, SIGKILL during the save) that leave the old
// file whole and no temporary file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

#include <fmt/format.h>

#include "fileio/document_files.hpp"
#include "fileio/save.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/audio_file.hpp"
#include "tovu/audio/wav_writer.hpp"

namespace fs = std::filesystem;

namespace tovu::editor {
namespace {

using test::entry_names;
using test::EnvOverride;
using test::read_file;
using test::run_tool;
using test::TempDir;
using test::write_file;
using test::write_script;

std::string soxi(const fs::path& p, const char* what) {
    auto r = run_tool({"soxi", what, p.string()});
    while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r.out;
}

std::vector<float> sox_floats(const fs::path& p) {
    const std::string raw = run_tool({"sox", p.string(), "-t", "f32", "-"}).out;
    std::vector<float> v(raw.size() / 4);
    std::memcpy(v.data(), raw.data(), v.size() * 4);
    return v;
}

// A stereo ramp through the whole range, with both full-scale ends.
std::vector<float> test_samples(std::size_t frames) {
    std::vector<float> v(2 * frames);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(v.size() - 1);
    return v;
}

SaveJob job_for(const fs::path& target, std::vector<float> samples, SourceFormat source) {
    SaveJob job;
    job.target = target;
    job.samples = SampleStore(std::span<const float>(samples));
    job.source_format = source;
    job.sample_rate = source.sample_rate;
    job.channels = source.channels;
    return job;
}

TEST(Save, FormatTableAsSoxReadsIt) {
    TempDir dir;
    const auto samples = test_samples(4801);
    const SourceFormat s16{48000, 2, 16, false}, s24{48000, 2, 24, false}, s8{44100, 2, 8, false},
        s32{44100, 2, 32, false}, f32{44100, 2, 32, true};
    struct Case {
        const char* name;
        SourceFormat source;
        SaveFormat format;
        bool dither;
        std::string bits, encoding, detail;
    } cases[] = {
        {"as_s16", s16, SaveFormat::AsSource, false, "16", "Signed Integer PCM", "WAV 16 bit, 48000 Hz"},
        {"as_s16_dither", s16, SaveFormat::AsSource, true, "16", "Signed Integer PCM",
         "WAV 16 bit, 48000 Hz, TPDF-Dither"},
        {"as_s24", s24, SaveFormat::AsSource, true, "24", "Signed Integer PCM", "WAV 24 bit, 48000 Hz"},
        {"as_s8", s8, SaveFormat::AsSource, false, "16", "Signed Integer PCM", "WAV 16 bit, 44100 Hz"},
        {"as_s32_dither", s32, SaveFormat::AsSource, true, "16", "Signed Integer PCM",
         "WAV 16 bit, 44100 Hz, TPDF-Dither"},
        {"as_float", f32, SaveFormat::AsSource, true, "32", "Floating Point PCM", "WAV 32 bit float, 44100 Hz"},
        {"pcm16", f32, SaveFormat::Pcm16, false, "16", "Signed Integer PCM", "WAV 16 bit, 44100 Hz"},
        {"pcm24", s16, SaveFormat::Pcm24, false, "24", "Signed Integer PCM", "WAV 24 bit, 48000 Hz"},
        {"float", s16, SaveFormat::Float32, true, "32", "Floating Point PCM", "WAV 32 bit float, 48000 Hz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = dir.path() / (std::string(c.name) + ".wav");
        SaveJob job = job_for(target, samples, c.source);
        job.save_format = c.format;
        job.dither_16bit = c.dither;
        auto saved = save_document(job);
        ASSERT_TRUE(saved) << saved.error();
        // The message says the format written.
        EXPECT_EQ(saved->message, "Gespeichert: " + target.string() + " (" + c.detail + ")");
        EXPECT_EQ(saved->log_detail, c.detail);
        ASSERT_TRUE(saved->written);
        EXPECT_EQ(saved->written->bits_per_sample, std::stoi(c.bits));
        EXPECT_EQ(saved->written->is_float,
                  c.format == SaveFormat::Float32 || (c.format == SaveFormat::AsSource && c.source.is_float));
        EXPECT_EQ(soxi(target, "-b"), c.bits);
        EXPECT_EQ(soxi(target, "-e"), c.encoding);
        EXPECT_EQ(soxi(target, "-r"), std::to_string(c.source.sample_rate));
        EXPECT_EQ(soxi(target, "-c"), "2");
        EXPECT_EQ(soxi(target, "-s"), "4801");

        const auto back = sox_floats(target);
        ASSERT_EQ(back.size(), samples.size());
        const bool dithered = c.detail.ends_with("TPDF-Dither");
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (c.bits == "32") {
                ASSERT_EQ(back[i], samples[i]) << i;
            } else if (dithered) {
                // Within the noise (under a step) and the rounding (half a step).
                ASSERT_NEAR(back[i], samples[i], 1.5 / 32768) << i;
            } else {
                // The nearest step; +1.0 is the top step.
                const double full = c.bits == "16" ? 32768.0 : 8388608.0;
                const double step = std::min(std::nearbyint(samples[i] * full), full - 1);
                ASSERT_EQ(back[i], static_cast<float>(step / full)) << i;
            }
        }
    }
    // Only the saved files: no temporary file is left.
    EXPECT_EQ(entry_names(dir.path()).size(), std::size(cases));
}

TEST(Save, AnotherRateIsConvertedOnTheWayOrTheSaveFails) {
    TempDir dir;
    // Two seconds of 1 kHz at 48 kHz, saved at 44.1 kHz as dithered 16 bit.
    std::vector<float> tone(2 * 96000);
    for (std::size_t f = 0; f < 96000; ++f)
        tone[2 * f] = tone[2 * f + 1] =
            0.5f * std::sin(2.0f * 3.14159265f * 1000.0f * static_cast<float>(f) / 48000.0f);
    const auto target = dir.path() / "tone.wav";
    SaveJob job = job_for(target, tone, {48000, 2, 16, false});
    job.save_rate = 44100;
    job.dither_16bit = true;
    auto saved = save_document(job);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->log_detail, "WAV 16 bit, 44100 Hz, TPDF-Dither");
    EXPECT_EQ(soxi(target, "-r"), "44100");
    EXPECT_EQ(soxi(target, "-s"), "88200");
    const auto back = sox_floats(target);
    int crossings = 0;
    double energy = 0;
    for (std::size_t f = 4410; f < 4410 + 44100; ++f) {
        if ((back[2 * f] < 0) != (back[2 * f - 2] < 0)) ++crossings;
        energy += double(back[2 * f]) * back[2 * f];
    }
    EXPECT_NEAR(crossings, 2000, 2);  // one second of 1 kHz
    EXPECT_NEAR(std::sqrt(energy / 44100), 0.5 / std::sqrt(2.0), 0.01);

    // A conversion that cannot be made fails the save; the old file stays.
    write_file(target, "old");
    job.sample_rate = 0;
    auto failed = save_document(job);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().message().starts_with("Abtastratenwandlung fehlgeschlagen: ")) << failed.error();
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"tone.wav"});
}

TEST(Save, DitherIsRepeatableAndNeverPassesFullScale) {
    TempDir dir;
    // A quarter step inside full scale at both ends, and 8192.25 steps.
    const float near_top = 1.0f - 0.25f / 32768, near_bottom = -near_top, quarter_past = 8192.25f / 32768;
    std::vector<float> samples(2 * 20000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = i % 3 == 0 ? near_top : i % 3 == 1 ? near_bottom : quarter_past;
    for (const char* name : {"a.wav", "b.wav"}) {
        SaveJob job = job_for(dir.path() / name, samples, {44100, 2, 16, false});
        job.dither_16bit = true;
        ASSERT_TRUE(save_document(job));
    }
    EXPECT_TRUE(read_file(dir.path() / "a.wav") == read_file(dir.path() / "b.wav"));
    const std::string bytes = read_file(dir.path() / "a.wav").substr(44);
    auto stored = [&](std::size_t i) {
        return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    };
    int top = 0, bottom = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto v = stored(i);
        if (samples[i] == near_top) {
            ASSERT_GE(v, 32766) << i;  // never wrapped round to the negative end
            top += v == 32767;
        } else if (samples[i] == near_bottom) {
            ASSERT_LE(v, -32766) << i;
            bottom += v == -32768;
        }
    }
    // The noise reaches full scale at both ends, and no further.
    EXPECT_GT(top, 0);
    EXPECT_GT(bottom, 0);
    // Triangular noise of ±1 step, then the nearest step: 8192.25 becomes
    // 8193 with the chance 0.75² / 2, 8191 with 0.25² / 2, never more or
    // less, and on average stays where it was.
    int lifted = 0, dropped = 0, count = 0;
    double sum = 0;
    for (std::size_t i = 2; i < samples.size(); i += 3, ++count) {
        const auto v = stored(i);
        ASSERT_TRUE(v >= 8191 && v <= 8193) << i << ": " << v;
        lifted += v == 8193;
        dropped += v == 8191;
        sum += v;
    }
    EXPECT_NEAR(static_cast<double>(lifted) / count, 0.28125, 0.015);
    EXPECT_NEAR(static_cast<double>(dropped) / count, 0.03125, 0.006);
    EXPECT_NEAR(sum / count, 8192.25, 0.02);
}

// Amplitude of the frequency `hz` in one channel of a whole number of its
// periods, in dB of full scale.
double tone_db(const std::vector<float>& x, double hz, double rate) {
    double re = 0, im = 0;
    for (std::size_t n = 0; n < x.size(); ++n) {
        const double phase = 2.0 * M_PI * hz * static_cast<double>(n) / rate;
        re += x[n] * std::cos(phase);
        im -= x[n] * std::sin(phase);
    }
    return 20.0 * std::log10(2.0 * std::hypot(re, im) / static_cast<double>(x.size()));
}

// A -90 dBFS tone (about one step) saved as dithered 16 bit keeps its level
// with no distortion above the noise floor; digital silence stays silent.
TEST(Save, DitherKeepsAQuietToneAndSilence) {
    TempDir dir;
    constexpr std::size_t kSilence = 48000, kTone = 480000;  // 1 s and 10 s at 48 kHz
    const double amplitude = std::pow(10.0, -90.0 / 20.0);
    std::vector<float> samples(kSilence + kTone, 0.0f);
    for (std::size_t n = 0; n < kTone; ++n)
        samples[kSilence + n] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * 1000.0 * n / 48000.0));
    const auto target = dir.path() / "quiet.wav";
    SaveJob job = job_for(target, samples, {48000, 1, 32, true});
    job.channels = 1;
    job.save_format = SaveFormat::Pcm16;
    job.dither_16bit = true;
    auto saved = save_document(job);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->log_detail, "WAV 16 bit, 48000 Hz, TPDF-Dither");

    const auto back = sox_floats(target);
    ASSERT_EQ(back.size(), samples.size());
    EXPECT_EQ(std::count(back.begin(), back.begin() + kSilence, 0.0f), static_cast<std::ptrdiff_t>(kSilence));
    const std::vector<float> tone(back.begin() + kSilence, back.end());
    EXPECT_NEAR(tone_db(tone, 1000, 48000), -90.0, 0.1);
    for (double harmonic : {2000.0, 3000.0, 5000.0}) {
        SCOPED_TRACE(harmonic);
        EXPECT_LT(tone_db(tone, harmonic, 48000), -130.0);
    }
}

// A 16- or 24-bit file opened and saved in its own format, with or without
// dither, is the same file again, sample for sample, however often.
// A 5.1 file read for a document and saved keeps its speaker positions in
// every sample format (ffprobe names its layout); a save with another
// channel count writes none.
TEST(Save, TheChannelMaskOfTheFileIsKept) {
    TempDir dir;
    const fs::path source = dir.path() / "film.wav";
    std::vector<float> samples(6 * 4800);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.1f * std::sin(0.01f * static_cast<float>(i));
    {
        const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        auto w = audio::WavStreamWriter::start(fd, {audio::WavSampleFormat::Pcm24, 6, 48000, 4800, false, 0x60F});
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->write(samples));
        ASSERT_TRUE(w->finish());
        ::close(fd);
    }
    auto loaded = read_audio_for_document(source);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->format.channel_mask, 0x60Fu);
    const auto layout = [](const fs::path& p) {
        return test::run_tool({"ffprobe", "-v", "error", "-show_entries", "stream=channel_layout", "-of",
                               "default=nw=1:nk=1", p.string()})
            .out;
    };
    for (const SaveFormat format : {SaveFormat::AsSource, SaveFormat::Pcm16, SaveFormat::Float32}) {
        SaveJob job = job_for(source, loaded->samples.to_vector(), loaded->format);
        job.save_format = format;
        ASSERT_TRUE(save_document(job));
        auto f = audio::read_wav_format(source);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->channel_mask, 0x60Fu) << static_cast<int>(format);
        EXPECT_EQ(layout(source), "5.1(side)\n");
    }
    // The document lost a channel: the positions no longer fit.
    std::vector<float> five;
    for (std::size_t i = 0; i < samples.size() / 6; ++i)
        five.insert(five.end(), samples.begin() + 6 * i, samples.begin() + 6 * i + 5);
    SaveJob fewer = job_for(dir.path() / "five.wav", five, loaded->format);
    fewer.channels = 5;
    ASSERT_TRUE(save_document(fewer));
    auto f = audio::read_wav_format(dir.path() / "five.wav");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->channels, 5);
    EXPECT_EQ(f->channel_mask, 0u);
}

TEST(Save, AnUneditedFileIsWrittenBackUnchanged) {
    TempDir dir;
    for (const char* bits : {"16", "24"}) {
        for (bool dither : {false, true}) {
            SCOPED_TRACE(std::string(bits) + (dither ? " bit with dither" : " bit"));
            const auto path = dir.path() / "take.wav";
            ASSERT_EQ(run_tool({"sox", "-n", "-r", "44100", "-c", "2", "-b", bits, path.string(), "synth", "2", "sine",
                                "440", "pinknoise"})
                          .status,
                      0);
            const std::string original = run_tool({"sox", path.string(), "-t", "s" + std::string(bits), "-"}).out;
            ASSERT_FALSE(original.empty());
            for (int save = 0; save < 2; ++save) {
                auto loaded = read_audio_for_document(path);
                ASSERT_TRUE(loaded) << loaded.error();
                SaveJob job;
                job.target = path;
                job.samples = loaded->samples;
                job.source_format = loaded->format;
                job.sample_rate = loaded->format.sample_rate;
                job.channels = loaded->format.channels;
                job.dither_16bit = dither;
                ASSERT_TRUE(save_document(job));
                EXPECT_TRUE(run_tool({"sox", path.string(), "-t", "s" + std::string(bits), "-"}).out == original)
                    << "save " << save + 1;
            }
        }
    }
}

TEST(Save, OneBackupHoldsTheFirstState) {
    TempDir dir;
    const auto target = dir.path() / "take.wav";
    write_file(target, "original");
    SaveJob job = job_for(target, test_samples(100), {44100, 2, 16, false});
    job.backup = true;
    ASSERT_TRUE(save_document(job));
    const std::string first_save = read_file(target);
    job.samples = SampleStore(std::span<const float>(test_samples(50)));
    ASSERT_TRUE(save_document(job));
    EXPECT_EQ(read_file(target.string() + ".bak"), "original");
    EXPECT_NE(read_file(target), first_save);
    EXPECT_EQ(entry_names(dir.path()), (std::vector<std::string>{"take.wav", "take.wav.bak"}));

    // Saving elsewhere ("Speichern unter") makes no backup of the new target.
    SaveJob other = job_for(dir.path() / "other.wav", test_samples(10), {44100, 2, 16, false});
    write_file(other.target, "keep?");
    ASSERT_TRUE(save_document(other));
    EXPECT_FALSE(fs::exists(other.target.string() + ".bak"));
}

// A save replaces the document's file and first copies it to its backup:
// both keep the original's mode, and its owner and group where the process
// may set them (root may; another user keeps what it can).
TEST(Save, TheFileAndItsBackupKeepTheOriginalsModeAndOwner) {
    const bool root = ::geteuid() == 0;
    for (const char* name : {"take.wav", "take.mp3"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const auto target = dir.path() / name;
        write_file(target, "original");
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        if (root) {
            ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
        }
        SaveJob job = job_for(target, test_samples(4410), {44100, 2, 16, false});
        job.backup = true;
        auto saved = save_document(job);
        ASSERT_TRUE(saved) << saved.error();
        for (const fs::path& file : {target, fs::path(target.string() + ".bak")}) {
            SCOPED_TRACE(file.filename().string());
            struct stat st {};
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u);
            if (root) {
                EXPECT_EQ(st.st_uid, 65534u);
                EXPECT_EQ(st.st_gid, 65534u);
            }
        }
        EXPECT_NE(read_file(target), "original");
        EXPECT_EQ(read_file(target.string() + ".bak"), "original");
    }
}

TEST(Save, CompressedTargetsGoThroughFfmpegWithTheSourceTags) {
    TempDir dir;
    const auto mp3 = dir.path() / "song.mp3";
    ASSERT_EQ(run_tool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=1", "-ac", "2", "-metadata",
                        "title=Lied", mp3.string()})
                  .status,
              0);
    auto loaded = read_audio_for_document(mp3);
    ASSERT_TRUE(loaded) << loaded.error();

    SaveJob job;
    job.target = mp3;
    job.samples = loaded->samples;
    job.source_path = mp3;
    job.source_format = loaded->format;
    job.sample_rate = loaded->format.sample_rate;
    job.channels = loaded->format.channels;
    job.mp3_bitrate = 20;
    job.backup = true;
    auto saved = save_document(job);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->log_detail, "MP3, 32 kbit/s");
    auto probe = run_tool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,bit_rate:format_tags=title",
                           "-of", "default=nw=1", mp3.string()})
                     .out;
    EXPECT_NE(probe.find("codec_name=mp3"), std::string::npos) << probe;
    EXPECT_NE(probe.find("bit_rate=32000"), std::string::npos) << probe;
    EXPECT_NE(probe.find("TAG:title=Lied"), std::string::npos) << probe;
    // As ID3v2.3, which id3lib (Debian's id3v2, as many players) reads.
    const auto listed = run_tool({"id3v2", "-l", mp3.string()}).out;
    EXPECT_NE(listed.find("TIT2 (Title/songname/content description): Lied\n"), std::string::npos) << listed;
    EXPECT_TRUE(fs::exists(mp3.string() + ".bak"));

    // From a WAV document: no tags to copy.
    SaveJob flac = job_for(dir.path() / "song.flac", test_samples(4410), {44100, 2, 16, false});
    auto flac_saved = save_document(flac);
    ASSERT_TRUE(flac_saved) << flac_saved.error();
    EXPECT_EQ(flac_saved->log_detail, "FLAC 16 bit (verlustfrei)");
    probe = run_tool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name:format_tags=title", "-of",
                      "default=nw=1", flac.target.string()})
                .out;
    EXPECT_EQ(probe, "codec_name=flac\n");
}

// A FLAC save keeps the document's depth unless another format is chosen;
// float gives FLAC's 24 bit. An unedited 16-bit document comes back as it was.
TEST(Save, FlacKeepsTheDocumentsDepth) {
    TempDir dir;
    const SourceFormat s16{44100, 2, 16, false}, s24{44100, 2, 24, false}, f32{44100, 2, 32, true};
    // Samples on the 16-bit grid, as a 16-bit file loads.
    std::vector<float> samples = test_samples(4410);
    for (float& v : samples) v = std::round(v * 32767.0f) / 32768.0f;
    struct Case {
        const char* name;
        SourceFormat source;
        SaveFormat format;
        const char* sample_fmt;
        const char* raw_bits;
    } cases[] = {
        {"as16.flac", s16, SaveFormat::AsSource, "s16", "16"},
        {"as24.flac", s24, SaveFormat::AsSource, "s32", "24"},
        {"asfloat.flac", f32, SaveFormat::AsSource, "s32", "24"},
        {"chosen24.flac", s16, SaveFormat::Pcm24, "s32", "24"},
        {"chosen16.flac", s24, SaveFormat::Pcm16, "s16", "16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveJob job = job_for(dir.path() / c.name, samples, c.source);
        job.save_format = c.format;
        job.dither_16bit = true;  // on the grid already: no noise
        auto saved = save_document(job);
        ASSERT_TRUE(saved) << saved.error();
        EXPECT_EQ(saved->log_detail, fmt::format("FLAC {} bit (verlustfrei)", c.raw_bits));
        const auto probe = run_tool({"ffprobe", "-v", "error", "-show_entries", "stream=sample_fmt,bits_per_raw_sample",
                                     "-of", "default=nw=1", job.target.string()});
        EXPECT_EQ(probe.out, fmt::format("sample_fmt={}\nbits_per_raw_sample={}\n", c.sample_fmt, c.raw_bits));
    }
    EXPECT_EQ(sox_floats(dir.path() / "as16.flac"), samples);
}

TEST(Save, FailuresLeaveTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    const auto folder = dir.path() / "music";
    fs::create_directory(folder);
    const auto wav = folder / "take.wav";
    const auto flac = folder / "take.flac";
    write_file(wav, "old wav");
    write_file(flac, "old flac");
    const auto samples = test_samples(48000);

    // A failing ffmpeg.
    const auto broken = dir.path() / "ffmpeg";
    write_script(broken, "cat > /dev/null\necho defekt >&2\nexit 1");
    {
        EnvOverride choice("TOVU_FFMPEG", broken.string());
        SaveJob job = job_for(flac, samples, {48000, 2, 16, false});
        auto r = save_document(job);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), "ffmpeg fehlgeschlagen (Code 1): defekt");
    }
    // Unsupported compressed target.
    {
        auto r = save_document(job_for(folder / "take.aac", samples, {48000, 2, 16, false}));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), "Nicht unterstütztes Exportformat: .aac");
    }
    EXPECT_EQ(read_file(wav), "old wav");
    EXPECT_EQ(read_file(flac), "old flac");
    EXPECT_EQ(entry_names(folder), (std::vector<std::string>{"take.flac", "take.wav"}));
}

// Runs `body` in a child process with a mount namespace of its own; the
// child's exit status (0: passed). Skips where namespaces are not allowed.
int in_own_mount_namespace(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            std::_Exit(77);
        std::_Exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Save, UnwritableFolderLeavesTheOldFile) {
    TempDir dir;
    const auto folder = dir.path() / "music";
    fs::create_directory(folder);
    const auto wav = folder / "take.wav";
    write_file(wav, "old wav");
    // Root ignores permission bits: the folder is mounted read-only instead.
    const int status = in_own_mount_namespace([&] {
        CHILD_CHECK(::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0);
        CHILD_CHECK(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0);
        SaveJob job = job_for(wav, test_samples(48000), {48000, 2, 16, false});
        job.backup = true;
        auto r = save_document(job);
        CHILD_CHECK(!r);
        CHILD_CHECK(r.error().message() ==
                    "Sicherung " + wav.string() + ".bak fehlgeschlagen: Datenträger ist schreibgeschützt");
        job.backup = false;
        r = save_document(job);
        CHILD_CHECK(!r);
        CHILD_CHECK(r.error().message() == "WAV schreiben: Datenträger ist schreibgeschützt");
        for (const char* ext : {"flac", "mp3"}) {
            job.target = folder / (std::string("take.") + ext);
            r = save_document(job);
            CHILD_CHECK(!r);
        }
        CHILD_CHECK(read_file(wav) == "old wav");
        CHILD_CHECK(entry_names(folder) == std::vector<std::string>{"take.wav"});
        return 0;
    });
    if (status == 77) GTEST_SKIP() << "no mount namespaces here";
    EXPECT_EQ(status, 0);
}

TEST(Save, FullDiskLeavesTheOldFile) {
    TempDir dir;
    const auto folder = dir.path() / "small";
    fs::create_directory(folder);
    const int status = in_own_mount_namespace([&] {
        CHILD_CHECK(::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") == 0);
        write_file(folder / "take.wav", "old");
        SaveJob job = job_for(folder / "take.wav", test_samples(48000), {48000, 2, 16, false});
        job.save_format = SaveFormat::Float32;
        auto r = save_document(job);
        CHILD_CHECK(!r);
        CHILD_CHECK(r.error().message().starts_with("WAV schreiben: "));
        CHILD_CHECK(read_file(folder / "take.wav") == "old");
        CHILD_CHECK(entry_names(folder) == std::vector<std::string>{"take.wav"});
        return 0;
    });
    if (status == 77) GTEST_SKIP() << "no mount namespaces here";
    EXPECT_EQ(status, 0);
}

TEST(Save, KilledAtAnyMomentLeavesTheOldOrTheWholeNewFile) {
    TempDir dir;
    const auto target = dir.path() / "long.wav";
    const auto samples = test_samples(48000 * 60);  // a minute of stereo float
    auto job = job_for(target, samples, {48000, 2, 32, true});
    ASSERT_TRUE(save_document(job));
    const std::string complete = read_file(target);

    // How long one save takes here.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(save_document(job));
    const auto full = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);

    std::mt19937 rng(20261217);
    std::uniform_int_distribution<long> when(0, full.count() * 5 / 4);
    int old_seen = 0, new_seen = 0;
    for (int round = 0; round < 12; ++round) {
        write_file(target, "old state");
        const pid_t pid = ::fork();
        if (pid == 0) {
            (void)save_document(job);
            std::_Exit(0);
        }
        ::usleep(static_cast<useconds_t>(when(rng)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const std::string now = read_file(target);
        if (now == "old state") {
            ++old_seen;
        } else {
            ASSERT_TRUE(now == complete) << "round " << round << ": a partial file under the target's name";
            ++new_seen;
        }
        // Whatever temporary file a killed save left has the save's own
        // name; it is left for the next save, once nobody wrote it for a while.
        for (const auto& name : entry_names(dir.path())) {
            if (name == "long.wav") continue;
            EXPECT_TRUE(name.starts_with("long.wav.") && name.ends_with(".tmp") && name.size() == 29) << name;
            fs::last_write_time(dir.path() / name, fs::file_time_type::clock::now() - std::chrono::minutes(2));
        }
    }
    RecordProperty("old", old_seen);
    RecordProperty("new", new_seen);
    ASSERT_TRUE(save_document(job));
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"long.wav"});
}

// Only leftovers of saves of this very file and of its backup copy go: by the
// exact name pattern,
// when no process has them open and nobody wrote them for a minute.
TEST(Save, RemovesOnlyStaleTemporaryFilesOfItsOwnTarget) {
    TempDir dir;
    const auto target = dir.path() / "Song.wav";
    const auto hours_ago = fs::file_time_type::clock::now() - std::chrono::hours(3);
    struct Case {
        std::string name;
        bool old;
        bool stays;
    } cases[] = {
        {"Song.wav.0123456789abcdef.tmp", true, false},  // a killed save's leftover
        {"Song.wav.fedcba9876543210.tmp", false, true},  // written just now
        {"Song.wav.0000000000000001.tmp", true, true},   // open (a save in progress)
        {"Other.wav.0123456789abcdef.tmp", true, true},  // another file's
        {"Song.wav.0123456789ABCDEF.tmp", true, true},   // not the pattern
        {"Song.wav.0123456789abcde.tmp", true, true},
        {"Song.wav.tmp", true, true},
        // What a save killed while it copied the backup left.
        {"Song.wav.bak.0123456789abcdef.tmp", true, false},
        {"Song.wav.bak.fedcba9876543210.tmp", false, true},
        {"Song.wav.bak", true, true},  // the backup itself
        {"Song.wav.bak.bak.0123456789abcdef.tmp", true, true},
    };
    for (const auto& c : cases) {
        write_file(dir.path() / c.name, "left over");
        if (c.old) fs::last_write_time(dir.path() / c.name, hours_ago);
    }
    const int held = ::open((dir.path() / "Song.wav.0000000000000001.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(save_document(job_for(target, test_samples(480), {48000, 2, 16, false})));
    ::close(held);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(dir.path() / c.name), c.stays) << c.name;
}

}  // namespace
}  // namespace tovu::editor
