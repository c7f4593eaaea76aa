/*
 * Carries out the editor's clipboard, cut, trim, silence and padding commands on a document. A
 * changing command notes cursor and selection with begin_step, applies its edits to the samples
 * while collecting the splices, fills in the state afterwards and hands everything to record,
 * which makes it one undo step. Positions are in frames and are multiplied by the channel count to
 * index the interleaved samples. The returned text is a status message; nothing comes back when
 * there was nothing to do, and a paste reports its conversion error the same way.
 */
#include "edits/edit_actions.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "kernels/kernels.hpp"
#include "ops/sample_ops.hpp"
#include "tovu/resample/resample.hpp"

namespace tovu::editor {

namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;

// Pushes a step whose edits are already applied and brings the document up
// to date.
void record(Document& doc, UndoStep step, const std::vector<Splice>& touched) {
    // Read from the step before it is moved into the history. The refresh comes last and limits
    // both values to the new length.
    doc.cursor = step.cursor_after;
    doc.selection = step.selection_after;
    push_logged_step(doc, std::move(step));
    refresh_after_edit(doc, touched);
}

// Call it before the document's cursor or selection changes. The after values are left for the
// caller to set, since record copies them into the document.
UndoStep begin_step(const Document& doc, std::string label) {
    UndoStep step;
    step.selection_before = doc.selection;
    step.cursor_before = doc.cursor;
    step.label = std::move(label);
    return step;
}

SampleStore zeros(Frame frames, std::size_t ch) {
    return SampleStore(std::vector<float>(frames * ch, 0.0f));
}

// The clipboard in the document's channel layout and rate.
Result<SampleStore> convert_clipboard(const SampleClipboard& clip, std::size_t doc_ch, std::uint32_t doc_rate) {
    // r is the clipboard's channel count, s the document's; a count of 0 is taken as 1 so that the
    // divisions below hold.
    const std::size_t r = std::max<std::size_t>(clip.channels, 1);
    const std::size_t s = std::max<std::size_t>(doc_ch, 1);
    const bool same_rate = clip.sample_rate == doc_rate;
    if (r == s && same_rate) return clip.samples;
    std::vector<float> src = clip.samples.to_vector();
    const std::size_t n = src.size() / r;
    std::vector<float> block;
    if (r == s) {
        block = std::move(src);
    } else if (s < 2) {
        // A mono document gets the mean of the clipboard's channels.
        block = frame_channel_means(src, r, 0, n);
    } else {
        block.resize(n * s);
        // Missing channels repeat the clipboard's last one: mono fills both sides of a stereo
        // document, stereo into four gives 0, 1, 1, 1. Surplus channels are left out.
        for (std::size_t f = 0; f < n; ++f)
            for (std::size_t c = 0; c < s; ++c) block[f * s + c] = src[f * r + std::min(c, r - 1)];
    }
    // Runs after the channel step, so the block already has s channels here.
    if (!same_rate) {
        auto converted = resample::resample_interleaved(block, static_cast<unsigned>(s), clip.sample_rate, doc_rate);
        if (!converted) return std::unexpected(converted.error());
        block = std::move(*converted);
    }
    return SampleStore(std::move(block));
}

}  // namespace

std::optional<FrameRange> edit_range(const Document& doc) {
    const auto sel = normalised_selection(doc.selection, doc.frames());
    // A selection without frames counts as none, so copy and delete do nothing and paste inserts
    // at the cursor. Callers may rely on first < second when they subtract.
    if (!sel || sel->first >= sel->second) return std::nullopt;
    return sel;
}

Frame target_frames(std::uint32_t ms, std::uint32_t sample_rate) {
    // Multiplied before dividing to keep the fraction: 10 ms at 44100 Hz gives 441 frames, while
    // 44100 / 1000 first would give 440. The result is rounded down, so 1 ms gives 44.
    return static_cast<Frame>(ms) * static_cast<Frame>(sample_rate) / 1000u;
}

std::optional<SampleClipboard> copy_selection(const Document& doc) {
    const auto r = edit_range(doc);
    if (!r) return std::nullopt;
    const std::size_t ch = doc.ch();
    return SampleClipboard{doc.samples.slice(r->first * ch, (r->second - r->first) * ch), doc.channels,
                           doc.sample_rate};
}

bool delete_selection(Document& doc, std::string label, float crossfade_ms) {
    const auto r = edit_range(doc);
    if (!r) return false;
    UndoStep step = begin_step(doc, std::move(label));
    step.edits.push_back(
        delete_range(doc.samples, doc.channels, r->first, r->second, crossfade_frames(doc.sample_rate, crossfade_ms)));
    const std::vector<Splice> touched{apply_edit_op(step.edits.back(), doc.samples, doc.channels)};
    // Taken after the edit, so frames() is already the shortened length; the cursor lands where
    // the cut began.
    step.cursor_after = std::min(doc.frames(), r->first);
    step.selection_after = std::nullopt;
    record(doc, std::move(step), touched);
    return true;
}

std::optional<std::string> copy_action(const Document& doc, std::optional<SampleClipboard>& clipboard) {
    auto copied = copy_selection(doc);
    if (!copied) return std::nullopt;
    // Replaced only once there is something to copy; without a selection the old clipboard stays.
    clipboard = std::move(*copied);
    return "Auswahl kopiert";
}

std::optional<std::string> cut_action(Document& doc, std::optional<SampleClipboard>& clipboard, float crossfade_ms) {
    auto copied = copy_selection(doc);
    if (!copied) return std::nullopt;
    // The clipboard is filled before the deletion takes these samples out of the document.
    clipboard = std::move(*copied);
    if (!delete_selection(doc, "Ausschneiden", crossfade_ms)) return std::nullopt;
    return "Auswahl ausgeschnitten";
}

std::optional<std::string> delete_action(Document& doc, float crossfade_ms) {
    if (!delete_selection(doc, "Löschen", crossfade_ms)) return std::nullopt;
    return "Auswahl gelöscht";
}

std::optional<std::string> paste_clipboard(Document& doc, const SampleClipboard& clipboard, float crossfade_ms) {
    const std::size_t ch = doc.ch();
    // Converted before anything is changed, so a failure or an empty clipboard leaves the
    // document, its selection and its history alone.
    auto converted = convert_clipboard(clipboard, ch, doc.sample_rate);
    if (!converted) return fmt::format("Einfügen fehlgeschlagen: {}", converted.error().message());
    const SampleStore& block = *converted;
    const Frame n = block.size() / ch;
    if (n == 0) return std::nullopt;

    UndoStep step = begin_step(doc, "Einfügen");
    std::vector<Splice> touched;
    Frame p = doc.cursor;
    if (const auto r = edit_range(doc)) {
        // Deleted without a crossfade, since the pasted block brings its own fades at this point.
        // Both edits go into one step, so a single undo brings the selected audio back.
        step.edits.push_back(delete_range(doc.samples, doc.channels, r->first, r->second, 0));
        touched.push_back(apply_edit_op(step.edits.back(), doc.samples, doc.channels));
        p = r->first;
    }
    const Frame frames = doc.frames();
    p = std::min(p, frames);
    // The fade needs x frames on either side of p, and half the block at most so that its two
    // fades do not overlap. With 480 frames wanted and p at 100, x is 100; at the very start or
    // end of the file it is 0 and the block is inserted plainly.
    const Frame x = std::min({crossfade_frames(doc.sample_rate, crossfade_ms), p, frames - p, n / 2});
    if (x == 0) {
        step.edits.push_back(Insert{block, p});
        step.cursor_after = p + n;
    } else {
        // The block's first x frames fade in over the audio before p, its
        // last x frames fade out into the audio from p on.
        const std::size_t xs = static_cast<std::size_t>(x * ch);
        std::vector<float> head = block.copy(0, xs);
        std::vector<float> tail = block.copy((n - x) * ch, xs);
        const std::vector<float> before = doc.samples.copy((p - x) * ch, xs);
        const std::vector<float> after = doc.samples.copy(p * ch, xs);
        for (std::size_t j = 0; j < x; ++j) {
            // Angles are taken at the middle of each frame: for x = 2 they are π/8 and 3π/8. The
            // squares of cosine and sine add up to 1, which keeps the power even for unrelated
            // signals.
            const float theta = (static_cast<float>(j) + 0.5f) / static_cast<float>(x) * kHalfPi;
            const float c = std::cos(theta), s = std::sin(theta);
            for (std::size_t k = j * ch; k < (j + 1) * ch; ++k) {
                head[k] = before[k] * c + head[k] * s;
                tail[k] = tail[k] * c + after[k] * s;
            }
        }
        SampleStore inserted(std::move(head));
        // The untouched middle, so that head, middle and tail together are again n frames; it is
        // empty when n is 2x.
        inserted.append(block.slice(xs, (n - 2 * x) * ch));
        inserted.append(SampleStore(std::move(tail)));
        // Takes out the 2x frames around p and puts in n. With n = 1000, x = 100 and p = 500,
        // frames 400 to 600 give way to 1000 new ones: the file grows by 800 and the block ends at
        // 1400, where the cursor goes.
        step.edits.push_back(Replace{doc.samples.slice((p - x) * ch, 2 * xs), std::move(inserted), p - x});
        step.cursor_after = p - x + n;
    }
    touched.push_back(apply_edit_op(step.edits.back(), doc.samples, doc.channels));
    step.cursor_after = std::min(step.cursor_after, doc.frames());
    step.selection_after = std::nullopt;
    record(doc, std::move(step), touched);
    return "Eingefügt";
}

std::optional<std::string> trim_to_selection(Document& doc) {
    const auto r = edit_range(doc);
    if (!r) return std::nullopt;
    const auto [s, e] = *r;
    const std::size_t ch = doc.ch();
    const Frame frames = doc.frames();
    // The selection covers the whole file, so no step is recorded.
    if (e >= frames && s == 0) return std::nullopt;
    UndoStep step = begin_step(doc, "Trimmen");
    std::vector<Splice> touched;
    // The end goes first, while e and s still fit the samples; removing the front would shift
    // both. Of 1000 frames with 200 to 700 selected, 700 to 1000 goes, then 0 to 200, and 500
    // remain.
    if (e < frames) {
        step.edits.push_back(Delete{doc.samples.slice(e * ch, (frames - e) * ch), e});
        touched.push_back(apply_edit_op(step.edits.back(), doc.samples, doc.channels));
    }
    if (s > 0) {
        step.edits.push_back(Delete{doc.samples.slice(0, s * ch), 0});
        touched.push_back(apply_edit_op(step.edits.back(), doc.samples, doc.channels));
    }
    // The cursor stays on the same audio where that is left: with 200 to 700 kept, 450 becomes
    // 250, 150 becomes 0 and 900 is limited to 500.
    const Frame cursor_in = doc.cursor < s ? 0 : doc.cursor - s;
    step.cursor_after = std::min(doc.frames(), std::min(e - s, cursor_in));
    step.selection_after = std::nullopt;
    record(doc, std::move(step), touched);
    // The old view start may lie past the end of the shortened file.
    doc.view_start = 0;
    return "Auf Auswahl getrimmt";
}

std::optional<std::string> silence_selection(Document& doc, float crossfade_ms) {
    const auto r = edit_range(doc);
    if (!r) return std::nullopt;
    const auto [s, e] = *r;
    const std::size_t ch = doc.ch();
    const Frame L = e - s;
    // At most half the selection, so the two fades cannot meet: 5 frames allow 2 on each side, a
    // single frame none.
    const Frame f = std::min(L / 2, crossfade_frames(doc.sample_rate, crossfade_ms));
    std::vector<float> inserted(L * ch, 0.0f);
    if (f > 0) {
        const std::vector<float> head = doc.samples.copy(s * ch, f * ch);
        const std::vector<float> tail = doc.samples.copy((e - f) * ch, f * ch);
        for (std::size_t j = 0; j < f; ++j) {
            const float theta = (static_cast<float>(j) + 0.5f) / static_cast<float>(f) * kHalfPi;
            const float c = std::cos(theta), sn = std::sin(theta);
            for (std::size_t k = 0; k < ch; ++k) {
                // Both fades lie inside the selection: its first f frames fade out and its last f
                // fade in, with plain zeros between them.
                inserted[j * ch + k] = head[j * ch + k] * c;
                inserted[(L - f + j) * ch + k] = tail[j * ch + k] * sn;
            }
        }
    }
    UndoStep step = begin_step(doc, "Nullen");
    step.edits.push_back(Replace{doc.samples.slice(s * ch, L * ch), SampleStore(std::move(inserted)), s});
    const std::vector<Splice> touched{apply_edit_op(step.edits.back(), doc.samples, doc.channels)};
    // The length does not change, so the selection still covers the same place and can stay.
    step.selection_after = step.selection_before;
    step.cursor_after = std::min(doc.frames(), step.cursor_before);
    record(doc, std::move(step), touched);
    return "Auswahl auf Stille gesetzt";
}

std::optional<std::string> insert_silence(Document& doc, std::uint32_t pad_target_ms) {
    // Less than one whole frame, as with 0 ms, would record an empty step. The product is formed
    // in 64 bits, so long times do not overflow.
    if (static_cast<std::uint64_t>(pad_target_ms) * doc.sample_rate < 1000) return std::nullopt;
    const Frame n = target_frames(pad_target_ms, doc.sample_rate);
    UndoStep step = begin_step(doc, "Stille einfügen");
    step.edits.push_back(Insert{zeros(n, doc.ch()), doc.cursor});
    const std::vector<Splice> touched{apply_edit_op(step.edits.back(), doc.samples, doc.channels)};
    step.cursor_after = std::min(doc.frames(), step.cursor_before + n);
    step.selection_after = std::nullopt;
    record(doc, std::move(step), touched);
    return fmt::format("{} ms Stille eingefügt", pad_target_ms);
}

std::optional<std::string> pad_trim_to_target_time(Document& doc, std::uint32_t pad_target_ms, bool at_start) {
    const std::size_t ch = doc.ch();
    const Frame target = target_frames(pad_target_ms, doc.sample_rate);
    const Frame frames = doc.frames();
    const Frame p = std::min(frames, doc.cursor);
    UndoStep step = begin_step(doc, at_start ? "Anfang auf Zielzeit" : "Ende auf Zielzeit");
    if (at_start) {
        // Returns a status without recording a step, since nothing has to change.
        if (p == target) return "Anfang ist bereits auf der Zielzeit";
        // The cursor marks a point in the audio that must end up target frames from the start. For
        // a target of 24000, a cursor at 30000 removes the first 6000 frames, one at 10000 puts
        // 14000 zeros in front.
        if (p > target)
            step.edits.push_back(Delete{doc.samples.slice(0, (p - target) * ch), 0});
        else
            step.edits.push_back(Insert{zeros(target - p, ch), 0});
    } else {
        // The frames after the cursor are what counts here. With 100000 frames, the cursor at
        // 60000 and a target of 24000, q is 40000 and the last 16000 are cut from 84000 on.
        const Frame q = frames - p;
        if (q == target) return "Ende ist bereits auf der Zielzeit";
        if (q > target)
            step.edits.push_back(Delete{doc.samples.slice((p + target) * ch, (q - target) * ch), p + target});
        else
            step.edits.push_back(Insert{zeros(target - q, ch), frames});
    }
    const std::vector<Splice> touched{apply_edit_op(step.edits.back(), doc.samples, doc.channels)};
    if (at_start) {
        // Selects the stretch that now has the target length; the cursor sits at its end and so
        // still on the same audio.
        step.selection_after = FrameRange{0, target};
        step.cursor_after = std::min(doc.frames(), target);
    } else {
        step.selection_after = FrameRange{step.cursor_before, step.cursor_before + target};
        step.cursor_after = std::min(doc.frames(), step.cursor_before);
    }
    // Built before the step, and the label with it, is moved away.
    std::string status = fmt::format("{} ({} ms)", step.label, pad_target_ms);
    record(doc, std::move(step), touched);
    return status;
}

std::optional<std::string> undo_action(Document& doc) {
    const auto label = undo_document(doc);
    // A step with an empty label was still undone and gets its message; just a missing label means
    // that nothing happened.
    if (!label) return std::nullopt;
    return fmt::format("Rückgängig: {}", *label);
}

std::optional<std::string> redo_action(Document& doc) {
    const auto label = redo_document(doc);
    if (!label) return std::nullopt;
    return fmt::format("Wiederholt: {}", *label);
}

}  // namespace tovu::editor
