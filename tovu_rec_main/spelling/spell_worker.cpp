/*
 * Holds a one-slot mailbox for requests and another for picks, and the loop that empties them on
 * the worker thread. Senders fill a slot under the mutex and notify, and next() sleeps until a
 * slot is full, the channel is closed or a stop is asked for. run_spell_worker turns each piece of
 * work into calls of the given functions and hands the results to the deliver callbacks, outside
 * the channel's lock, so that sending goes on during a slow check.
 */
#include "spelling/spell_worker.hpp"

#include "spelling/spell_checker.hpp"

namespace tovu::rec::spelling {

void SpellChannel::send(SpellRequest request) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        request_ = std::move(request);
        // request_ stays set when a newer text replaces it, so this count is what tells a waiting
        // next() that the text has changed.
        ++sent_;
    }
    cv_.notify_all();
}

void SpellChannel::send_pick(std::int32_t field, std::string word) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        pick_.emplace(field, std::move(word));
    }
    cv_.notify_all();
}

void SpellChannel::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    cv_.notify_all();
}

std::optional<SpellChannel::Work> SpellChannel::next(std::chrono::milliseconds quiet, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        cv_.wait(lock, stop, [&] { return closed_ || pick_ || request_; });
        if (closed_ || stop.stop_requested()) return std::nullopt;
        if (pick_) {
            Work work;
            // Moving out of an optional leaves it engaged, so without the reset the next call
            // would take the same pick again. A waiting request stays in its slot and gets a fresh
            // quiet time in the next call.
            work.pick = std::move(pick_);
            pick_.reset();
            return work;
        }
        // Debounce: every newer request starts the quiet time again.
        const std::uint64_t seen = sent_;
        // The wait gives the predicate's value: false means that the quiet time ran out
        // undisturbed, and the request is taken.
        const bool interrupted =
            cv_.wait_for(lock, stop, quiet, [&] { return closed_ || pick_.has_value() || sent_ != seen; });
        if (closed_ || stop.stop_requested()) return std::nullopt;
        if (interrupted) continue;  // a newer request or a pick came in
        Work work;
        work.request = std::move(request_);
        request_.reset();
        return work;
    }
}

SpellFunctions dictionary_functions() {
    return {[](std::string_view text) { return find_spelling_errors(text); },
            [](std::string_view word) { return spelling_suggestions(word); }};
}

// Gives the final result in one piece, where run_spell_worker delivers the flagged words ahead of
// the suggestions.
SpellResult check_request(const SpellRequest& request, const SpellFunctions& fns) {
    SpellResult result;
    result.kind = request.kind;
    result.row = request.row;
    result.errors = fns.find_errors(request.text);
    if (!result.errors.empty()) {
        result.first_word = result.errors.front();
        if (request.kind != SpellKind::TitleText) result.suggestions = fns.suggestions(*result.first_word);
    }
    return result;
}

void run_spell_worker(SpellChannel& channel, std::stop_token stop, const SpellFunctions& fns,
                      const std::function<void(SpellResult)>& deliver,
                      const std::function<void(PickedWordSuggestions)>& deliver_pick, std::chrono::milliseconds quiet) {
    while (auto work = channel.next(quiet, stop)) {
        if (work->pick) {
            PickedWordSuggestions picked;
            picked.field = work->pick->first;
            picked.word = std::move(work->pick->second);
            picked.suggestions = fns.suggestions(picked.word);
            deliver_pick(std::move(picked));
        } else if (work->request) {
            SpellResult flagged;
            flagged.kind = work->request->kind;
            flagged.row = work->request->row;
            flagged.errors = fns.find_errors(work->request->text);
            if (flagged.errors.empty() || flagged.kind == SpellKind::TitleText) {
                if (!flagged.errors.empty()) flagged.first_word = flagged.errors.front();
                deliver(std::move(flagged));
                continue;
            }
            flagged.suggestions_follow = true;
            // Passed as a copy, since the same object is completed below and sent again;
            // first_word is still unset in this first result.
            deliver(flagged);
            flagged.suggestions_follow = false;
            flagged.first_word = flagged.errors.front();
            flagged.suggestions = fns.suggestions(*flagged.first_word);
            deliver(std::move(flagged));
        }
    }
}

}  // namespace tovu::rec::spelling
