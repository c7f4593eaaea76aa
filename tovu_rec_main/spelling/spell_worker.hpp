// The spell check while the operator types: requests go into a channel, one
// worker thread waits until they pause for 220 ms and checks only the newest
// text: its flagged words at once, then suggestions for the first of them. Suggestions for a word
// the operator picks are worked out on the same thread, without waiting.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tovu::rec::spelling {

// Kinds of request: a part field of the title editor (with its row), the
// album field, the title text of the title editor (check only).
enum class SpellKind : std::int32_t { Part = 0, Album = 1, TitleText = 2 };

struct SpellRequest {
    SpellKind kind = SpellKind::Album;
    std::int32_t row = 0;
    std::string text;
};

struct SpellResult {
    SpellKind kind = SpellKind::Album;
    std::int32_t row = 0;
    std::vector<std::string> errors;        // flagged words of the text
    std::vector<std::string> suggestions;   // for the first flagged word; none for TitleText
    std::optional<std::string> first_word;  // the first flagged word
    // The flagged words go out first; the suggestions, being slower, follow
    // in a second result for the same request.
    bool suggestions_follow = false;
    bool operator==(const SpellResult&) const = default;
};

// Suggestions for a word the operator picked in a field.
struct PickedWordSuggestions {
    std::int32_t field = -1;
    std::string word;
    std::vector<std::string> suggestions;
    bool operator==(const PickedWordSuggestions&) const = default;
};

inline constexpr std::chrono::milliseconds kSpellQuietTime{220};

// The channel between the UI handlers and the worker. Sending never blocks.
class SpellChannel {
public:
    // A request replaces the one still waiting (whatever its kind).
    void send(SpellRequest request);
    // A picked word is handled before waiting requests, without a pause.
    void send_pick(std::int32_t field, std::string word);
    // Ends the worker; later sends are dropped.
    void close();

    // Worker side. Waits for the next piece of work: a pick at once, or a
    // request once no newer one came within `quiet`. Nothing once the
    // channel was closed or `stop` was set.
    struct Work {
        std::optional<SpellRequest> request;
        std::optional<std::pair<std::int32_t, std::string>> pick;
    };
    std::optional<Work> next(std::chrono::milliseconds quiet, std::stop_token stop);

private:
    std::mutex mutex_;
    std::condition_variable_any cv_;
    std::optional<SpellRequest> request_;
    std::optional<std::pair<std::int32_t, std::string>> pick_;
    std::uint64_t sent_ = 0;  // counts requests, so a wait sees a newer one
    bool closed_ = false;
};

// What the worker does with a request and a pick (the spell checker's
// functions; tests count the calls).
struct SpellFunctions {
    std::function<std::vector<std::string>(std::string_view)> find_errors;
    std::function<std::vector<std::string>(std::string_view)> suggestions;
};
SpellFunctions dictionary_functions();

// The worker's result for one request.
SpellResult check_request(const SpellRequest& request, const SpellFunctions& fns);

// Thread body: runs until the channel is closed or `stop` is set. Results
// are handed to the deliver functions on the worker thread (they post them
// to the UI thread). A request whose text has flagged words that get
// suggestions gives two results: the flagged words at once (with
// `suggestions_follow`), then the whole result.
void run_spell_worker(SpellChannel& channel, std::stop_token stop, const SpellFunctions& fns,
                      const std::function<void(SpellResult)>& deliver,
                      const std::function<void(PickedWordSuggestions)>& deliver_pick,
                      std::chrono::milliseconds quiet = kSpellQuietTime);

}  // namespace tovu::rec::spelling
