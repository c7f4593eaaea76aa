/*
 * Runs the edit actions on small in-memory documents and compares status text, samples, cursor,
 * selection and history depth with hand-worked results. Most documents run at 1000 Hz, so a
 * millisecond is one frame and crossfade lengths can be read as frame counts. Sample values mostly
 * count upwards, which makes a misplaced sample show up by its value. After most edits a shared
 * helper undoes and redoes the step and leaves the document edited, so a test can go on from
 * there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "edits/edit_actions.hpp"
#include "tovu/resample/resample.hpp"

using namespace tovu::editor;

namespace {

// The samples are interleaved, so the length of v has to be a multiple of channels. The default
// rate of 1000 Hz makes 1 ms equal to 1 frame in the calls below.
Document doc_of(std::vector<float> v, std::size_t channels, std::uint32_t rate = 1000) {
    return make_document(SampleStore(std::move(v)), channels, rate,
                         {rate, static_cast<std::uint16_t>(channels), 32, true});
}

// With the default base no sample is 0, so inserted silence cannot be mistaken for audio. In
// stereo, frame f holds 2f + 1 and 2f + 2; frame 2 is {5, 6}.
std::vector<float> counting(std::size_t n, float base = 1.0f) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = base + static_cast<float>(i);
    return v;
}

// Undo gives back the samples before the step, redo those after it.
void expect_undo_redo_exact(Document& d, const std::vector<float>& before, const std::string& label) {
    // Taken before the undo, since the redo has to reproduce exactly this state. The helper ends
    // on the redone state, so the caller still has the edit in place and one step to undo.
    const std::vector<float> after = d.samples.to_vector();
    EXPECT_EQ(undo_action(d), "Rückgängig: " + label);
    EXPECT_TRUE(d.samples.same_bits(before)) << label;
    EXPECT_EQ(redo_action(d), "Wiederholt: " + label);
    EXPECT_TRUE(d.samples.same_bits(after)) << label;
}

}  // namespace

TEST(EditActions, CopyCutAndDelete) {
    const auto original = counting(20);  // stereo, 10 frames
    Document d = doc_of(original, 2);
    std::optional<SampleClipboard> clip;
    EXPECT_FALSE(copy_action(d, clip));
    EXPECT_FALSE(clip);
    EXPECT_FALSE(delete_action(d, 0.0f));

    // Normalised this is [2, 6): four stereo frames, samples 4 to 11 of the interleaved data, with
    // the values 5 to 12.
    d.selection = FrameRange{6, 2};  // drawn right to left
    d.cursor = 8;
    EXPECT_EQ(copy_action(d, clip), "Auswahl kopiert");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples.to_vector(), std::vector<float>(original.begin() + 4, original.begin() + 12));
    EXPECT_EQ(clip->channels, 2u);
    EXPECT_EQ(clip->sample_rate, 1000u);

    EXPECT_EQ(cut_action(d, clip, 0.0f), "Auswahl ausgeschnitten");
    EXPECT_EQ(d.frames(), 6u);
    // The cursor goes to the join at frame 2; it is not merely shifted by the cut, which would
    // give 8 − 4 = 4.
    EXPECT_EQ(d.cursor, 2u);
    EXPECT_FALSE(d.selection);
    EXPECT_EQ(d.samples.to_vector(), (std::vector<float>{1, 2, 3, 4, 13, 14, 15, 16, 17, 18, 19, 20}));
    expect_undo_redo_exact(d, original, "Ausschneiden");
    // The helper left the cut redone, so this undo brings back the ten original frames for the
    // crossfade case below. It also restores the cursor, and the selection in normalised order.
    ASSERT_TRUE(undo_action(d));
    EXPECT_EQ(d.selection, (FrameRange{2, 6}));
    EXPECT_EQ(d.cursor, 8u);

    // With a crossfade of 2 frames at 1 kHz the join is blended; the file
    // still becomes exactly the selection shorter.
    d.selection = FrameRange{2, 5};
    EXPECT_EQ(delete_action(d, 2.0f), "Auswahl gelöscht");
    EXPECT_EQ(d.frames(), 7u);
    // Sample 4 opens frame 2, where frame 5 would follow directly in a hard cut, with the value 2
    // × 5 + 1 = 11. Any other value shows that the join was blended.
    EXPECT_NE(d.samples.at(4), 11.0f);
    expect_undo_redo_exact(d, original, "Löschen");
}

TEST(EditActions, PasteConvertsChannelsAndRate) {
    // Going to mono averages the channels: (0.2 + 0.4) / 2 = 0.3 and (−1 + 0) / 2 = −0.5. The
    // cursor then stands behind the two pasted frames, at 1 + 2 = 3.
    const SampleClipboard stereo{SampleStore(std::vector<float>{0.2f, 0.4f, -1.0f, 0.0f}), 2, 1000};
    Document mono = doc_of({0.0f, 0.0f, 0.0f}, 1);
    mono.cursor = 1;
    EXPECT_EQ(paste_clipboard(mono, stereo, 0.0f), "Eingefügt");
    EXPECT_EQ(mono.samples.to_vector(), (std::vector<float>{0.0f, 0.3f, -0.5f, 0.0f, 0.0f}));
    EXPECT_EQ(mono.cursor, 3u);
    expect_undo_redo_exact(mono, {0.0f, 0.0f, 0.0f}, "Einfügen");

    // Going from mono to stereo repeats each sample in both channels.
    const SampleClipboard single{SampleStore(std::vector<float>{0.5f, 0.25f}), 1, 1000};
    Document st = doc_of({1, 2, 3, 4}, 2);
    st.cursor = 2;  // at the end: no crossfade
    (void)paste_clipboard(st, single, 100.0f);
    EXPECT_EQ(st.samples.to_vector(), (std::vector<float>{1, 2, 3, 4, 0.5f, 0.5f, 0.25f, 0.25f}));

    // 48 kHz into 44.1 kHz: the resampled length.
    std::vector<float> tone(4800);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = std::sin(static_cast<float>(i) * 0.1f);
    const SampleClipboard hi_rate{SampleStore(tone), 1, 48000};
    Document cd = doc_of(std::vector<float>(441, 0.0f), 1, 44100);
    (void)paste_clipboard(cd, hi_rate, 0.0f);
    EXPECT_EQ(cd.frames(), 441u + tovu::resample::resampled_frames(4800, 48000, 44100));
    // Pins the length as a number too, so that a mistake in the resampler's own length function
    // would not go unnoticed: 4800 × 44100 / 48000 = 4410.
    EXPECT_EQ(cd.frames(), 441u + 4410u);

    const SampleClipboard empty{SampleStore(), 1, 1000};
    Document e = doc_of({1, 2}, 1);
    EXPECT_FALSE(paste_clipboard(e, empty, 0.0f));
    // An empty clipboard must not leave an undo step behind.
    EXPECT_EQ(e.history.depth(), 0u);
}

TEST(EditActions, PasteOverASelectionBlendsTheJoins) {
    // 1 kHz, crossfade 2 ms = 2 frames; the selection [4, 6) is removed
    // without a crossfade, then the 6-frame block goes in at 4 with both
    // ends blended: the file grows by 6 − 2 − 2·2 = 0 frames... less the
    // two frames deleted: 10 − 2 + 6 − 4 = 10.
    const auto original = counting(10, 0.0f);
    Document d = doc_of(original, 1);
    // After the removal the frames are 0 1 2 3 6 7 8 9. The block's first two frames overlap 2 and
    // 3, its last two overlap 6 and 7, so it occupies frames 2 to 7.
    d.selection = FrameRange{6, 4};
    const SampleClipboard clip{SampleStore(std::vector<float>(6, 100.0f)), 1, 1000};
    EXPECT_EQ(paste_clipboard(d, clip, 2.0f), "Eingefügt");
    const auto v = d.samples.to_vector();
    ASSERT_EQ(v.size(), 10u);
    // The fade gains are taken at frame centres, (i + 0.5) / 2 of a quarter turn: π/8 and 3π/8.
    // Cosine fades out and sine fades in, so the squares of the two gains add up to 1.
    const float t0 = (0.5f / 2.0f) * (std::numbers::pi_v<float> / 2.0f);
    const float t1 = (1.5f / 2.0f) * (std::numbers::pi_v<float> / 2.0f);
    EXPECT_EQ(v[1], 1.0f);
    EXPECT_FLOAT_EQ(v[2], 2.0f * std::cos(t0) + 100.0f * std::sin(t0));
    EXPECT_FLOAT_EQ(v[3], 3.0f * std::cos(t1) + 100.0f * std::sin(t1));
    EXPECT_EQ(v[4], 100.0f);
    EXPECT_FLOAT_EQ(v[6], 100.0f * std::cos(t0) + 6.0f * std::sin(t0));
    EXPECT_FLOAT_EQ(v[7], 100.0f * std::cos(t1) + 7.0f * std::sin(t1));
    EXPECT_EQ(v[8], 8.0f);
    // The block starts two frames before the insertion point because of the overlap; the cursor
    // goes to its end.
    EXPECT_EQ(d.cursor, 2u + 6u);
    // Removing the selection and inserting the block must count as one step, or a single undo
    // would stop halfway.
    EXPECT_EQ(d.history.depth(), 1u);
    expect_undo_redo_exact(d, original, "Einfügen");

    // At frame 0 and with a one-frame clipboard there is no crossfade.
    Document z = doc_of(counting(4), 1);
    (void)paste_clipboard(z, clip, 2.0f);
    EXPECT_EQ(z.samples.to_vector(), (std::vector<float>{100, 100, 100, 100, 100, 100, 1, 2, 3, 4}));
    Document one = doc_of(counting(4), 1);
    one.cursor = 2;
    (void)paste_clipboard(one, {SampleStore(std::vector<float>{9.0f}), 1, 1000}, 2.0f);
    EXPECT_EQ(one.samples.to_vector(), (std::vector<float>{1, 2, 9, 3, 4}));
}

TEST(EditActions, TrimAndSilence) {
    const auto original = counting(10);
    Document d = doc_of(original, 1);
    d.selection = FrameRange{0, 10};
    // The selection already covers the whole document, so there is nothing to trim.
    EXPECT_FALSE(trim_to_selection(d));
    d.selection = FrameRange{7, 3};
    d.cursor = 5;
    d.view_start = 4;
    EXPECT_EQ(trim_to_selection(d), "Auf Auswahl getrimmt");
    EXPECT_EQ(d.samples.to_vector(), (std::vector<float>{4, 5, 6, 7}));
    // Three frames are removed in front, so 5 − 3 = 2.
    EXPECT_EQ(d.cursor, 2u);  // the same audio position
    EXPECT_EQ(d.view_start, 0u);
    expect_undo_redo_exact(d, original, "Trimmen");

    // Three frames with a long crossfade: f = 1.
    Document s = doc_of({1, 1, 2, 2, 3, 3, 4, 4, 5, 5}, 2);
    // The 1000 frame crossfade is limited to one frame at each edge of the three selected ones.
    // Frame 1 fades out and frame 3 fades in, both at the centre angle π/4, and only frame 2 is
    // fully silent.
    s.selection = FrameRange{1, 4};
    EXPECT_EQ(silence_selection(s, 1000.0f), "Auswahl auf Stille gesetzt");
    const auto v = s.samples.to_vector();
    const float q = std::numbers::pi_v<float> / 4.0f;
    EXPECT_EQ(v[2], 2.0f * std::cos(q));
    EXPECT_EQ(v[3], 2.0f * std::cos(q));
    EXPECT_EQ(v[4], 0.0f);
    EXPECT_EQ(v[6], 4.0f * std::sin(q));
    EXPECT_EQ(v[8], 5.0f);
    EXPECT_EQ(s.selection, (FrameRange{1, 4}));
    expect_undo_redo_exact(s, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5}, "Nullen");
}

TEST(EditActions, InsertSilenceAndPadToTargetTime) {
    Document d = doc_of(counting(4), 2, 48000);
    d.cursor = 1;
    EXPECT_FALSE(insert_silence(d, 0));
    EXPECT_EQ(insert_silence(d, 1), "1 ms Stille eingefügt");
    EXPECT_EQ(d.frames(), 2u + 48u);
    EXPECT_EQ(d.cursor, 49u);
    EXPECT_EQ(d.samples.at(2), 0.0f);
    // The old frame 1 now starts at sample (1 + 48) × 2 = 98.
    EXPECT_EQ(d.samples.at(98), 3.0f);
    expect_undo_redo_exact(d, counting(4), "Stille einfügen");
    Document slow = doc_of(counting(4), 1, 999);
    EXPECT_FALSE(insert_silence(slow, 1));  // 1 ms × 999 Hz < 1000

    // Cursor at 0.2 s, target 0.5 s: 0.3 s of zeros at the start.
    Document p = doc_of(std::vector<float>(48000, 0.5f), 1, 48000);
    p.cursor = 9600;
    EXPECT_EQ(pad_trim_to_target_time(p, 500, true), "Anfang auf Zielzeit (500 ms)");
    EXPECT_EQ(p.frames(), 48000u + 14400u);
    // The target is 24000 frames and the cursor is at 9600, so 14400 zeros go in front and carry
    // the cursor to 24000.
    EXPECT_EQ(p.samples.at(14399), 0.0f);
    EXPECT_EQ(p.samples.at(14400), 0.5f);
    EXPECT_EQ(p.selection, (FrameRange{0, 24000}));
    EXPECT_EQ(p.cursor, 24000u);
    EXPECT_EQ(pad_trim_to_target_time(p, 500, true), "Anfang ist bereits auf der Zielzeit");
    // Being on target already still returns a text, but records no step.
    EXPECT_EQ(p.history.depth(), 1u);
    // Trimming the start: the cursor at 1 s, target 0.5 s.
    p.cursor = 48000;
    EXPECT_EQ(pad_trim_to_target_time(p, 500, true), "Anfang auf Zielzeit (500 ms)");
    EXPECT_EQ(p.frames(), 62400u - 24000u);

    // The end: trimmed to the target after the cursor, padded at the end.
    Document e = doc_of(counting(10), 1, 1000);
    e.cursor = 2;
    // Five frames from the cursor at 2 end at frame 7, so the last three of ten are dropped.
    EXPECT_EQ(pad_trim_to_target_time(e, 5, false), "Ende auf Zielzeit (5 ms)");
    EXPECT_EQ(e.samples.to_vector(), (std::vector<float>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(e.selection, (FrameRange{2, 7}));
    EXPECT_EQ(e.cursor, 2u);
    EXPECT_EQ(pad_trim_to_target_time(e, 5, false), "Ende ist bereits auf der Zielzeit");
    e.cursor = 7;
    (void)pad_trim_to_target_time(e, 3, false);
    EXPECT_EQ(e.samples.to_vector(), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 0, 0, 0}));
    EXPECT_EQ(e.selection, (FrameRange{7, 10}));
    // Only the padding is undone, so the expected state is the trimmed seven frames, not the first
    // ten.
    expect_undo_redo_exact(e, {1, 2, 3, 4, 5, 6, 7}, "Ende auf Zielzeit");
}

TEST(EditActions, TenMinutesOfPaddingAt96kHzIsExact) {
    // 600000 × 96000 does not fit in 32 bits.
    EXPECT_EQ(target_frames(600000, 96000), 57600000u);
    // The largest possible inputs: their product is just below 2^64, so the multiplication does
    // not overflow before the division by 1000.
    EXPECT_EQ(target_frames(4294967295u, 4294967295u), 18446744065119617u);
    Document d = doc_of({0.25f}, 1, 96000);
    d.cursor = 1;
    EXPECT_EQ(pad_trim_to_target_time(d, 600000, false), "Ende auf Zielzeit (600000 ms)");
    EXPECT_EQ(d.frames(), 1u + 57600000u);
    EXPECT_EQ(d.selection, (FrameRange{1, 57600001u}));
}

TEST(EditActions, UndoWithoutStepsShowsNothing) {
    Document d = doc_of(counting(4), 1);
    EXPECT_FALSE(undo_action(d));
    EXPECT_FALSE(redo_action(d));
}
