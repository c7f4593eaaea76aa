#include "markers/marker_store.hpp"

#include <algorithm>
#include <utility>

#include "markers/marker_folder.hpp"
#include "markers/marker_models.hpp"
#include "tovu/core/log.hpp"

namespace tovu::rec {

namespace {
constexpr const char* kLogTarget = "tovu_rec_main::callbacks::marker";
}

void sort_markers_by_position(std::vector<settings::Marker>& markers) {
    auto by_position = [](const settings::Marker& a, const settings::Marker& b) {
        return a.position_samples < b.position_samples;
    };
    if (!std::is_sorted(markers.begin(), markers.end(), by_position))
        std::stable_sort(markers.begin(), markers.end(), by_position);
}

void MarkerUndoStack::push(MarkerSnapshot snapshot) {
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(snapshot));
    while (steps_.size() > kLimit) steps_.pop_front();
}

std::optional<MarkerSnapshot> MarkerUndoStack::pop() {
    std::lock_guard lock(mutex_);
    if (steps_.empty()) return std::nullopt;
    MarkerSnapshot step = std::move(steps_.back());
    steps_.pop_back();
    return step;
}

std::size_t MarkerUndoStack::size() const {
    std::lock_guard lock(mutex_);
    return steps_.size();
}

void MarkerUndoStack::clear() {
    std::lock_guard lock(mutex_);
    steps_.clear();
}

// What the window was last given. Shared with the posted closures, which may
// outlive the store.
struct MarkerStore::PublishState {
    std::mutex mutex;
    std::shared_ptr<MarkerView> view;
    MarkerSnapshot newest;    // the newest state handed to a closure
    std::uint64_t shown = 0;  // generation the window shows
    bool new_view = true;     // the next show starts the view's lists over
    // The window's lists, kept in step with the shown state (UI thread only).
    MarkerListBuilder lists;
};

MarkerStore::MarkerStore(std::filesystem::path marker_folder, std::vector<settings::Marker> initial,
                         std::uint32_t sample_rate)
    : MarkerStore(std::make_shared<MarkerFolderWriter>(std::move(marker_folder)), std::move(initial), sample_rate) {}

MarkerStore::MarkerStore(std::shared_ptr<MarkerChangeSink> sink, std::vector<settings::Marker> initial,
                         std::uint32_t sample_rate)
    : publish_(std::make_shared<PublishState>()), sink_(std::move(sink)) {
    sort_markers_by_position(initial);
    current_.list = std::make_shared<const std::vector<settings::Marker>>(std::move(initial));
    current_.sample_rate = sample_rate;
    current_.generation = 1;
}

MarkerStore::~MarkerStore() {
    sink_->flush();
}

MarkerSnapshot MarkerStore::snapshot() const {
    std::lock_guard lock(mutex_);
    return current_;
}

std::uint32_t MarkerStore::sample_rate() const {
    std::lock_guard lock(mutex_);
    return current_.sample_rate;
}

MarkerSnapshot MarkerStore::commit_locked(std::shared_ptr<const std::vector<settings::Marker>> list,
                                          std::uint32_t sample_rate, bool save) {
    const MarkerSnapshot before = current_;
    current_.list = std::move(list);
    current_.sample_rate = sample_rate;
    ++current_.generation;
    sink_->markers_changed(before, current_, save);
    return current_;
}

void MarkerStore::push_undo() {
    undo_.push(snapshot());
}

bool MarkerStore::undo() {
    auto step = undo_.pop();
    if (!step) {
        log::info(kLogTarget, "Undo: nichts rückgängig zu machen");
        return false;
    }
    MarkerSnapshot restored;
    {
        std::lock_guard lock(mutex_);
        restored = commit_locked(step->list, step->sample_rate, true);
    }
    log::info(kLogTarget, "Marker-Aktion rückgängig gemacht ({} Marker)", restored.markers().size());
    post_publish(restored, {});
    return true;
}

void MarkerStore::after_change(const MarkerSnapshot& snapshot, ChangeOptions options) {
    if (options.publish) post_publish(snapshot, std::move(options.then));
}

void MarkerStore::save_now() {
    std::lock_guard lock(mutex_);
    sink_->markers_changed(current_, current_, true);
}

void MarkerStore::set_view(std::shared_ptr<MarkerView> view) {
    std::lock_guard lock(publish_->mutex);
    publish_->view = std::move(view);
    publish_->shown = 0;
    publish_->new_view = true;
}

void MarkerStore::publish(std::function<void(MarkerView&)> then) {
    post_publish(snapshot(), std::move(then));
}

void MarkerStore::post_publish(const MarkerSnapshot& snapshot, std::function<void(MarkerView&)> then) {
    std::shared_ptr<MarkerView> view;
    {
        std::lock_guard lock(publish_->mutex);
        if (snapshot.generation > publish_->newest.generation) publish_->newest = snapshot;
        view = publish_->view;
    }
    if (!view) return;
    // The closure shows the newest state handed out so far: closures posted
    // by two threads may run in the other order than their changes were
    // made, and an older state must not replace a newer one in the window.
    // The closure holds the publishing state weakly: a view that keeps
    // closures (and the view the state holds) must not keep each other alive.
    view->post([weak = std::weak_ptr(publish_), then = std::move(then)](MarkerView& window) {
        if (const auto state = weak.lock()) {
            std::optional<MarkerSnapshot> show;
            bool new_view = false;
            {
                std::lock_guard lock(state->mutex);
                if (state->newest.generation > state->shown) {
                    show = state->newest;
                    state->shown = show->generation;
                    new_view = std::exchange(state->new_view, false);
                }
            }
            if (show) {
                if (new_view) state->lists.reset();
                const MarkerListChange& change = state->lists.update(*show);
                window.show_markers(state->lists.models(), change);
            }
        }
        if (then) then(window);
    });
}

std::uint64_t add_marker(MarkerStore& store, settings::MarkerType type, std::uint64_t position, ChangeOptions options) {
    settings::Marker marker;
    marker.id = settings::next_marker_id.fetch_add(1);
    marker.marker_type = type;
    marker.position_samples = position;
    store.change([&](std::vector<settings::Marker>& list) { list.push_back(marker); }, std::move(options));
    return marker.id;
}

}  // namespace tovu::rec
