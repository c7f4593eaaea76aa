/*
 * Keeps the undo and redo stacks of edit steps within a memory budget by writing steps out to
 * spill files, or by dropping them. A new or moved step is pushed to the back of its vector, then
 * the fit function for that stack works from index 0, the step furthest from use. A spilled step
 * keeps its selection, cursor, label and log in memory, and its edits come back through
 * load_spilled_step before the step can move to the other stack. Writers run in threads of their
 * own, while deletions are queued to one shared remover thread, so a file goes after its writer
 * has ended and a folder after its files.
 */
#include "undo/undo_history.hpp"

#include <fmt/format.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "undo/spill_file.hpp"

namespace fs = std::filesystem;

namespace tovu::editor {

namespace {

constexpr std::string_view kTarget = "tovu_editor::undo";

std::string error_text(const BaseError& e) {
    return e.message();
}

// Waits for a writer thread and gives its failure text, if any.
std::optional<std::string> writer_failure(const std::shared_future<VoidResult>& writer) {
    // A future without shared state means that no writer was started, which counts as no failure.
    if (!writer.valid()) return std::nullopt;
    // get() rethrows what the writer threw, so an exception there ends as a text like an ordinary
    // error result. A shared_future can be asked again, so asking here does not use up the result
    // for other holders.
    try {
        const VoidResult& r = writer.get();
        if (!r) return error_text(r.error());
    } catch (...) {
        return std::string("Auslagerungs-Thread abgestürzt");
    }
    return std::nullopt;
}

// One thread that deletes spill files and folders in the order asked.
class Remover {
public:
    Remover() : thread_([this](std::stop_token stop) { run(stop); }) {}
    ~Remover() {
        wait();
        thread_.request_stop();
        cv_.notify_all();
    }

    void post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        cv_.notify_all();
    }

    // Blocks until the queue is empty and the running task has ended. It must not be called from
    // inside a task, because busy_ stays true until that task returns.
    void wait() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return tasks_.empty() && !busy_; });
    }

private:
    void run(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        for (;;) {
            cv_.wait(lock, [&] { return !tasks_.empty() || stop.stop_requested(); });
            // Reached with an empty queue only after a stop request, so tasks already queued still
            // run before the thread ends.
            if (tasks_.empty()) return;
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            // The task has left the queue but is not done, so busy_ keeps wait() from returning
            // too early.
            busy_ = true;
            // The task runs without the lock, so others can post meanwhile, even when the task
            // waits long for a writer. An exception leaving the task would end the process.
            lock.unlock();
            task();
            lock.lock();
            busy_ = false;
            if (tasks_.empty()) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    bool busy_ = false;
    // Declared last so that the mutex, the conditions, the queue and the flag exist before the
    // thread starts to use them.
    std::jthread thread_;
};

// Never destroyed: histories of static lifetime may still post at exit;
// what is left undone then is removed by the next start's clean-up of the
// spill folders of dead processes.
Remover& remover() {
    static Remover* instance = new Remover;
    return *instance;
}

// The spill folders of the histories alive, each as often as it is used.
// A history that replaces another of the same document (the document
// loaded in full after a partial one) spills into the folder the other
// leaves: the folder is removed only while none uses it, else the removal
// could come between a spill's creating the folder and its writing the file.
class FoldersInUse {
public:
    void add(const fs::path& dir) {
        std::lock_guard lock(mutex_);
        dirs_.insert(dir);
    }
    void remove(const fs::path& dir) {
        std::lock_guard lock(mutex_);
        // Erasing by iterator takes out one use. Erasing by value would drop all equal paths: with
        // two histories in one folder, the first to leave would make it look unused.
        if (auto it = dirs_.find(dir); it != dirs_.end()) dirs_.erase(it);
    }
    // Removes the folder if it is empty and no history uses it.
    void remove_folder_if_unused(const fs::path& dir) {
        // The lock is held through the removal too, so no history can register the folder between
        // the check and the delete.
        std::lock_guard lock(mutex_);
        if (dirs_.contains(dir)) return;
        std::error_code ignored;
        fs::remove(dir, ignored);
    }

private:
    std::mutex mutex_;
    std::multiset<fs::path> dirs_;
};

// Never destroyed: the remover's thread may still ask it at the exit.
FoldersInUse& folders_in_use() {
    static FoldersInUse* const folders = new FoldersInUse;
    return *folders;
}

// Deletes a spill file once its writer (if any) has ended; errors ignored.
void remove_later(fs::path path, std::shared_future<VoidResult> writer = {}) {
    // Waiting for the writer keeps it from creating the file after the delete. The last holder of
    // a std::async result blocks in its destructor until the thread ends, so handing the future to
    // the task moves that wait to the remover thread.
    remover().post([path = std::move(path), writer = std::move(writer)] {
        if (writer.valid()) writer.wait();
        std::error_code ignored;
        fs::remove(path, ignored);
    });
}

}  // namespace

void UndoHistory::wait_for_removals() {
    remover().wait();
}

// Blocks until the writer has ended, since the file may be incomplete before. It works from the
// read request alone and touches no UndoHistory; the result goes back through one of the
// finish_spilled functions.
Result<std::vector<EditOp>> load_spilled_step(const SpilledStepRead& read) {
    if (auto failure = writer_failure(read.writer)) return std::unexpected(BaseError::io(*failure));
    return read_spill_file(read.path);
}

UndoHistory::UndoHistory(UndoHistory&& other) noexcept
    : saved_index_(other.saved_index_),
      settled_logs_(std::move(other.settled_logs_)),
      next_log_serial_(other.next_log_serial_),
      undo_(std::move(other.undo_)),
      redo_(std::move(other.redo_)),
      full_notice_(other.full_notice_),
      full_noticed_(other.full_noticed_),
      spill_dir_(std::exchange(other.spill_dir_, std::nullopt)),
      spill_seq_(other.spill_seq_),
      next_id_(other.next_id_),
      budget_(other.budget_) {
    // The source must hold no entries, or its destructor would queue the deletion of spill files
    // that now belong to this object.
    other.undo_.clear();
    other.redo_.clear();
}

UndoHistory& UndoHistory::operator=(UndoHistory&& other) noexcept {
    if (this == &other) return *this;
    // Running the destructor first queues this history's own spill files and folder for removal,
    // which a plain member-wise move would leave out. The object is then built anew in the same
    // place by the noexcept move constructor.
    this->~UndoHistory();
    new (this) UndoHistory(std::move(other));
    return *this;
}

UndoHistory::~UndoHistory() {
    clear_undo();
    clear_redo();
    // After the files queued before it; succeeds only when it is empty.
    if (spill_dir_) {
        folders_in_use().remove(*spill_dir_);
        remover().post([dir = *spill_dir_] { folders_in_use().remove_folder_if_unused(dir); });
    }
}

// The new folder is registered before the old one is released, so setting the same folder again
// never leaves it without a use in between. Entries spilled earlier keep their full paths and stay
// readable.
void UndoHistory::set_spill_dir(std::optional<fs::path> dir) {
    if (dir) folders_in_use().add(*dir);
    if (spill_dir_) folders_in_use().remove(*spill_dir_);
    spill_dir_ = std::move(dir);
}

// Bytes of the budget that an entry takes up. Spilled entries count as 0 from the moment their
// writer starts, and the fit functions rely on this to skip them.
std::uint64_t UndoHistory::charge(const Entry& e) {
    const auto* step = std::get_if<UndoStep>(&e.content);
    if (!step) return 0;
    std::uint64_t sum = 0;
    for (const EditOp& op : step->edits) sum += edit_op_charge(op);
    return sum;
}

std::uint64_t UndoHistory::charged_bytes() const {
    std::uint64_t sum = 0;
    for (const Entry& e : undo_) sum += charge(e);
    for (const Entry& e : redo_) sum += charge(e);
    return sum;
}

std::vector<bool> UndoHistory::spilled_flags() const {
    std::vector<bool> out;
    for (const Entry& e : undo_) out.push_back(std::holds_alternative<Spilled>(e.content));
    return out;
}

std::vector<bool> UndoHistory::redo_spilled_flags() const {
    std::vector<bool> out;
    for (const Entry& e : redo_) out.push_back(std::holds_alternative<Spilled>(e.content));
    return out;
}

// The index counts from the oldest undo step. Gives nothing when it is out of range or the step is
// in memory.
std::optional<fs::path> UndoHistory::spill_path(std::size_t index) const {
    if (index >= undo_.size()) return std::nullopt;
    if (const auto* s = std::get_if<Spilled>(&undo_[index].content)) return s->spill_path;
    return std::nullopt;
}

void UndoHistory::discard_spilled(Spilled& s) {
    remove_later(std::move(s.spill_path), std::move(s.writer));
}

const std::optional<StepLogEntry>& UndoHistory::log_of(const Entry& e) {
    if (const auto* step = std::get_if<UndoStep>(&e.content)) return step->log;
    return std::get<Spilled>(e.content).log;
}

// Keeps the log entry of a step that leaves the undo stack while its effect stays in the samples.
// Undone steps are not settled.
void UndoHistory::settle_log(const Entry& e) {
    if (const auto& log = log_of(e)) settled_logs_.push_back(*log);
}

void UndoHistory::set_newest_log(std::string message, std::string detail, std::chrono::system_clock::time_point when) {
    // With no step to attach to, nothing is stored and no serial is used up.
    if (undo_.empty()) return;
    StepLogEntry entry{next_log_serial_++, std::move(message), std::move(detail), when};
    if (auto* step = std::get_if<UndoStep>(&undo_.back().content))
        step->log = std::move(entry);
    else
        std::get<Spilled>(undo_.back().content).log = std::move(entry);
}

// Settled entries come first, then those on the undo stack from oldest to newest. Logs of steps
// waiting on the redo stack are left out.
std::vector<StepLogEntry> UndoHistory::held_log_entries() const {
    std::vector<StepLogEntry> out = settled_logs_;
    for (const Entry& e : undo_)
        if (const auto& log = log_of(e)) out.push_back(*log);
    return out;
}

void UndoHistory::remove_entry(std::size_t index) {
    Entry e = std::move(undo_[index]);
    // Only the oldest steps go, and the samples keep them.
    settle_log(e);
    undo_.erase(undo_.begin() + static_cast<std::ptrdiff_t>(index));
    if (auto* s = std::get_if<Spilled>(&e.content)) discard_spilled(*s);
    // saved_index_ is the undo stack size at which the document matches its saved state. Removing
    // a step below it shifts it down: saved at 3, removing index 0 gives 2. Saved at 0, the state
    // before the oldest step can no longer be reached, so the mark is cleared.
    if (saved_index_ && index < *saved_index_)
        --*saved_index_;
    else
        saved_index_.reset();
}

// Moves one in-memory step to disk and leaves a Spilled entry in its place. spill_dir_ must be set
// and the entry must not be spilled already; callers ensure the latter by passing only entries
// with a charge above 0. On failure the entry stays in memory with its edits.
VoidResult UndoHistory::spill_entry(std::vector<Entry>& list, std::size_t index) {
    auto* step = std::get_if<UndoStep>(&list[index].content);
    if (!step) {
        std::fputs("spill_entry nur für RAM-Einträge aufgerufen\n", stderr);
        std::abort();
    }
    // The steps of an unsaved document are the user's alone.
    if (auto made = create_private_dir_all(*spill_dir_); !made) return std::unexpected(made.error());
    // The number goes into the file name, 7 giving 000007.undo, and is not taken back if the
    // writer fails to start.
    ++spill_seq_;
    fs::path path = *spill_dir_ / fmt::format("{:06}.undo", spill_seq_);
    // The edits move to the writer; should its thread not start they come
    // back and the step stays in memory.
    auto edits = std::make_shared<std::vector<EditOp>>(std::move(step->edits));
    std::shared_future<VoidResult> writer;
    try {
        // The path is captured by copy because the entry needs it too. The edits are released as
        // soon as they are written, not when the last holder of the future lets go.
        writer = std::async(std::launch::async, [path, edits]() mutable {
                     VoidResult r = write_spill_file(path, *edits);
                     edits.reset();
                     return r;
                 }).share();
    } catch (const std::system_error& e) {
        step->edits = std::move(*edits);
        return std::unexpected(BaseError::io(fmt::format("{}: {}", path.string(), e.what())));
    }
    // Built completely before the assignment below, because step points into the very content that
    // the assignment replaces.
    Spilled s{step->selection_before, step->selection_after, std::move(step->label),
              step->cursor_before,    step->cursor_after,    std::move(step->log),
              step->format,           std::move(path),       std::move(writer)};
    list[index].content = std::move(s);
    return {};
}

void UndoHistory::push_step(UndoStep step) {
    // A new step starts another line of edits, so the undone steps no longer fit the samples.
    clear_redo();
    // A mark above the stack size lay among the redo steps just cleared. Saved at 5 and undone to
    // 3, a new step makes that state unreachable; saved at 3, undoing the new step leads back to
    // it.
    if (saved_index_ && *saved_index_ > undo_.size()) saved_index_.reset();
    const bool full = undo_.size() >= kMaxSteps;
    undo_.push_back({next_id_++, std::move(step)});
    if (full) {
        remove_entry(0);
        // full_noticed_ stays set, so the notice is raised at the first overflow and not at each
        // later one.
        if (!full_noticed_) full_notice_ = full_noticed_ = true;
    }
    fit_undo_in_budget();
}

// Spills from the oldest step on until the charges of both stacks fit. With a budget of 100 and
// undo charges of 40, 50 and 30, spilling the first brings 120 down to 80 and the loop ends. The
// newest step is left out of the loop so that the next undo normally needs no file.
void UndoHistory::fit_undo_in_budget() {
    std::uint64_t sum = charged_bytes();
    std::size_t j = 0;
    while (sum > budget_ && j + 1 < undo_.size()) {
        const std::uint64_t c = charge(undo_[j]);
        if (c == 0) {
            ++j;
            continue;
        }
        bool drop = !spill_dir_;
        if (!drop) {
            if (auto r = spill_entry(undo_, j); !r) {
                log::warn(kTarget, "Undo-Auslagerung fehlgeschlagen ({}) – älteste Aktion verworfen",
                          error_text(r.error()));
                drop = true;
            } else {
                ++j;
            }
        }
        if (drop) {
            // Undo needs an unbroken run of steps, so the ones older than the failed step go with
            // it. Those have a charge of 0, which is why subtracting c alone keeps the sum right.
            // Index 0 is removed each time because the rest move down.
            for (std::size_t k = 0; k <= j; ++k) remove_entry(0);
            j = 0;
        }
        sum -= c;
    }

    // The newest step is spilled only if it exceeds the budget by itself. The charge test also
    // rules out a step already spilled, which counts 0.
    if (spill_dir_ && !undo_.empty() && charge(undo_.back()) > budget_) {
        if (auto r = spill_entry(undo_, undo_.size() - 1); !r)
            log::warn(kTarget, "Undo-Auslagerung der übergroßen Aktion fehlgeschlagen ({}) – bleibt im RAM",
                      error_text(r.error()));
    }
}

void UndoHistory::fit_redo_in_budget() {
    std::uint64_t sum = charged_bytes();
    // The back of redo_ is the next step to redo, so index 0 is the one furthest away. Unlike the
    // undo loop, this one may spill the next step as well.
    for (std::size_t j = 0; sum > budget_ && j < redo_.size();) {
        const std::uint64_t c = charge(redo_[j]);
        if (c == 0) {
            ++j;
            continue;
        }
        if (spill_dir_) {
            auto r = spill_entry(redo_, j);
            if (r) {
                sum -= c;
                ++j;
                continue;
            }
            log::warn(kTarget, "Redo-Auslagerung fehlgeschlagen ({})", error_text(r.error()));
        }
        // The next redo step stays (in memory); the steps up to this one
        // can no longer be redone: they go.
        if (j + 1 == redo_.size()) break;
        // Steps at lower indices build on step j and cannot be redone without it. With three steps
        // and a failure at j = 1, indices 0 and 1 go and the next redo step remains.
        for (std::size_t k = 0; k <= j; ++k) {
            if (auto* sp = std::get_if<Spilled>(&redo_[k].content)) discard_spilled(*sp);
            sum -= charge(redo_[k]);
        }
        redo_.erase(redo_.begin(), redo_.begin() + static_cast<std::ptrdiff_t>(j + 1));
        j = 0;
    }
}

// Leaves saved_index_ alone; push_step clears the mark once it lies above the stack. The logs are
// not settled, since the samples no longer hold what these steps did.
void UndoHistory::clear_redo() {
    std::vector<Entry> entries = std::move(redo_);
    redo_.clear();
    for (Entry& e : entries)
        if (auto* sp = std::get_if<Spilled>(&e.content)) discard_spilled(*sp);
}

// Moves label and log out of the spilled entry, so the caller has to take that entry off its stack
// afterwards.
UndoStep UndoHistory::step_of(Spilled& s, std::vector<EditOp> edits) {
    return UndoStep{s.selection_before, s.selection_after, std::move(s.label), std::move(edits),
                    s.cursor_before,    s.cursor_after,    std::move(s.log),   s.format};
}

const UndoStep* UndoHistory::to_redo(UndoStep step) {
    // Copied before the push, because fitting the budget may spill or drop the step at once. The
    // copy has no edits, and the returned pointer shows other data after the next undo or redo.
    moved_ = UndoStep{step.selection_before, step.selection_after, step.label, {},
                      step.cursor_before,    step.cursor_after,    step.log,   step.format};
    redo_.push_back({next_id_++, std::move(step)});
    fit_redo_in_budget();
    return &moved_;
}

const UndoStep* UndoHistory::revert_step(UndoStep step, SampleStore& samples, std::size_t channels,
                                         std::vector<Splice>* touched) {
    // Edits are reverted last to first, since each was applied to the samples its predecessors
    // left: A then B is undone as B then A.
    for (auto it = step.edits.rbegin(); it != step.edits.rend(); ++it) {
        const Splice s = revert_edit_op(*it, samples, channels);
        if (touched) touched->push_back(s);
    }
    return to_redo(std::move(step));
}

void UndoHistory::fail_spilled_undo(const std::string& reason) {
    log::error(kTarget, "Undo-Auslagerung nicht lesbar ({}) – ältere Historie verworfen", reason);
    clear_undo();
    // The mark counted steps from the bottom of a stack that is now gone. The redo steps stay, as
    // the samples have not changed and still fit them.
    saved_index_.reset();
}

const UndoStep* UndoHistory::undo_step(SampleStore& samples, std::size_t channels, std::vector<Splice>* touched) {
    if (undo_.empty()) return nullptr;
    // Here the wait for the writer and the file read happen in the calling thread. To read
    // elsewhere, a caller uses spilled_top, load_spilled_step and finish_spilled_undo one after
    // the other.
    if (auto read = spilled_top()) {
        return finish_spilled_undo(read->entry_id, load_spilled_step(*read), samples, channels, touched);
    }
    Entry e = std::move(undo_.back());
    undo_.pop_back();
    return revert_step(std::move(std::get<UndoStep>(e.content)), samples, channels, touched);
}

// Gives nothing when the stack is empty or its newest step is in memory. The stack itself is not
// changed, so the entry stays until the finish call.
std::optional<SpilledStepRead> UndoHistory::spilled_top() const {
    if (undo_.empty()) return std::nullopt;
    const auto* s = std::get_if<Spilled>(&undo_.back().content);
    if (!s) return std::nullopt;
    return SpilledStepRead{undo_.back().id, false, s->spill_path, s->writer};
}

std::optional<UndoStep> UndoHistory::take_spilled(std::uint64_t entry_id, Result<std::vector<EditOp>> edits) {
    // The stack may have changed while the file was read. Ids are given anew at each push, so even
    // a step undone and redone meanwhile no longer matches, and a late result is dropped without
    // any change.
    if (undo_.empty() || undo_.back().id != entry_id) return std::nullopt;
    auto* s = std::get_if<Spilled>(&undo_.back().content);
    if (!s) return std::nullopt;
    if (!edits) {
        // The entry leaves the stack with its file kept; the older ones go.
        Entry failed = std::move(undo_.back());
        undo_.pop_back();
        settle_log(failed);
        fail_spilled_undo(error_text(edits.error()));
        return std::nullopt;
    }
    // No writer is passed on: edits that came through load_spilled_step have already waited for
    // it.
    remove_later(s->spill_path);
    UndoStep step = step_of(*s, std::move(*edits));
    undo_.pop_back();
    return step;
}

const UndoStep* UndoHistory::finish_spilled_undo(std::uint64_t entry_id, Result<std::vector<EditOp>> edits,
                                                 SampleStore& samples, std::size_t channels,
                                                 std::vector<Splice>* touched) {
    auto step = take_spilled(entry_id, std::move(edits));
    if (!step) return nullptr;
    return revert_step(std::move(*step), samples, channels, touched);
}

// Changes no samples and only moves the step to the redo stack, so the samples must already stand
// as they were before the step.
const UndoStep* UndoHistory::finish_spilled_undo_prepared(std::uint64_t entry_id, Result<std::vector<EditOp>> edits) {
    auto step = take_spilled(entry_id, std::move(edits));
    if (!step) return nullptr;
    return to_redo(std::move(*step));
}

void UndoHistory::apply_redo(const UndoStep& step, SampleStore& samples, std::size_t channels,
                             std::vector<Splice>* touched) {
    // In the order of the original edits, the reverse of revert_step.
    for (const EditOp& op : step.edits) {
        const Splice s = apply_edit_op(op, samples, channels);
        if (touched) touched->push_back(s);
    }
}

const UndoStep* UndoHistory::push_redone(UndoStep step) {
    moved_ = UndoStep{step.selection_before, step.selection_after, step.label, {},
                      step.cursor_before,    step.cursor_after,    step.log,   step.format};
    // Pushed directly and not through push_step, which would clear the remaining redo steps.
    undo_.push_back({next_id_++, std::move(step)});
    fit_undo_in_budget();
    return &moved_;
}

const UndoStep* UndoHistory::redo_step(SampleStore& samples, std::size_t channels, std::vector<Splice>* touched) {
    if (redo_.empty()) return nullptr;
    if (auto read = spilled_redo_top())
        return finish_spilled_redo(read->entry_id, load_spilled_step(*read), samples, channels, touched);
    UndoStep step = std::move(std::get<UndoStep>(redo_.back().content));
    redo_.pop_back();
    apply_redo(step, samples, channels, touched);
    return push_redone(std::move(step));
}

std::optional<SpilledStepRead> UndoHistory::spilled_redo_top() const {
    if (redo_.empty()) return std::nullopt;
    const auto* s = std::get_if<Spilled>(&redo_.back().content);
    if (!s) return std::nullopt;
    return SpilledStepRead{redo_.back().id, true, s->spill_path, s->writer};
}

std::optional<UndoStep> UndoHistory::take_spilled_redo(std::uint64_t entry_id, Result<std::vector<EditOp>> edits) {
    if (redo_.empty() || redo_.back().id != entry_id) return std::nullopt;
    auto* s = std::get_if<Spilled>(&redo_.back().content);
    if (!s) return std::nullopt;
    if (!edits) {
        // Every later redo step builds on this one.
        log::error(kTarget, "Redo-Auslagerung nicht lesbar ({}) – Wiederholen-Schritte verworfen",
                   error_text(edits.error()));
        clear_redo();
        return std::nullopt;
    }
    remove_later(s->spill_path);
    UndoStep step = step_of(*s, std::move(*edits));
    redo_.pop_back();
    return step;
}

const UndoStep* UndoHistory::finish_spilled_redo(std::uint64_t entry_id, Result<std::vector<EditOp>> edits,
                                                 SampleStore& samples, std::size_t channels,
                                                 std::vector<Splice>* touched) {
    auto step = take_spilled_redo(entry_id, std::move(edits));
    if (!step) return nullptr;
    apply_redo(*step, samples, channels, touched);
    return push_redone(std::move(*step));
}

// Counterpart for redo: the samples must already contain the step's edits, as none are applied
// here.
const UndoStep* UndoHistory::finish_spilled_redo_prepared(std::uint64_t entry_id, Result<std::vector<EditOp>> edits) {
    auto step = take_spilled_redo(entry_id, std::move(edits));
    if (!step) return nullptr;
    return push_redone(std::move(*step));
}

// Settles the logs from oldest to newest. saved_index_ is left as it is, so a caller that goes on
// using the history has to set or clear it.
void UndoHistory::clear_undo() {
    std::vector<Entry> entries = std::move(undo_);
    undo_.clear();
    // The samples keep what the steps did.
    for (Entry& e : entries) {
        settle_log(e);
        if (auto* s = std::get_if<Spilled>(&e.content)) discard_spilled(*s);
    }
}

void UndoHistory::reset_saved() {
    clear_undo();
    // Must follow clear_undo, which adds the logs of the dropped steps to this list.
    settled_logs_.clear();
    clear_redo();
    // The empty undo stack now stands for the saved state.
    saved_index_ = 0;
}

}  // namespace tovu::editor
