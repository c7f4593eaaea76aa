// Test helpers for the marker and title code: a stand-in window that queues
// posted closures until the test runs them, and folder snapshots.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "markers/marker_view.hpp"
#include "test_support/test_env.hpp"
#include "tovu/settings/markers.hpp"

namespace tovu::rec::test {

// Keeps what the code under test tells the window in public fields that a test reads, and answers
// its questions from fields that a test sets. The mutex guards the queue alone; the other fields
// have no lock, so closures should run on the thread that checks them.
class FakeMarkerView : public MarkerView {
public:
    // Any thread may post, as to the real window.
    void post(std::function<void(MarkerView&)> fn) override {
        std::lock_guard lock(queue_mutex);
        queue.push_back(std::move(fn));
    }
    // Runs the posted closures (and those they post) in order; a gone window drops them.
    void run_posted() {
        for (;;) {
            std::function<void(MarkerView&)> fn;
            {
                // The lock ends before the closure runs. A closure that posts again would
                // otherwise lock a mutex its own thread already holds.
                std::lock_guard lock(queue_mutex);
                if (queue.empty()) return;
                fn = std::move(queue.front());
                queue.pop_front();
            }
            // Tested anew for each closure: if one of them makes the window go away, the rest are
            // still taken from the queue but not run.
            if (exists) fn(*this);
        }
    }

    bool window_exists() override { return exists; }
    void show_markers(const MarkerListModels& m, const MarkerListChange&) override {
        models = m;
        ++shows;
        // A hidden marker panel ends the move-by-click mode.
        if (!m.panel_shown) move_by_click = false;
    }
    double cursor_position() override { return cursor; }
    void set_cursor_position(double v) override { cursor = v; }
    std::int32_t selected_marker_id() override { return selected; }
    void set_selected_marker_id(std::int32_t id) override { selected = id; }
    double total_samples() override { return span; }
    bool playback_running() override { return playing; }
    double playback_position() override { return playhead; }
    bool marker_jump_immediately() override { return jump; }
    void set_marker_status_text(const std::string& t) override { status = t; }
    void ask_confirmation(const std::string& title, const std::string& text, const std::string& accept_label,
                          std::function<void()> accept) override {
        confirm_title = title;
        confirm_text = text;
        confirm_accept = accept_label;
        // The question is just stored. A test answers yes by calling pending_accept and no by
        // leaving it alone; a second question replaces the first.
        pending_accept = std::move(accept);
    }
    void play_from_cursor() override { ++plays; }
    void refresh_titles() override { ++title_refreshes; }
    void refresh_title_times() override { ++title_time_refreshes; }

    std::mutex queue_mutex;
    std::deque<std::function<void(MarkerView&)>> queue;
    bool exists = true;
    MarkerListModels models;
    int shows = 0;
    bool move_by_click = false;
    double cursor = 0.0;
    // -1 stands for no selection, the same as in the view model.
    std::int32_t selected = -1;
    double span = 0.0;
    bool playing = false;
    double playhead = 0.0;
    bool jump = false;
    std::string status;
    std::string confirm_title, confirm_text, confirm_accept;
    std::function<void()> pending_accept;
    int plays = 0;
    int title_refreshes = 0;
    int title_time_refreshes = 0;
};

// Every file of a folder by name with its content.
inline std::map<std::string, std::string> folder_files(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    // The error_code overloads do not throw: a missing folder gives an empty map, and an error
    // while stepping ends the loop with what was gathered so far.
    for (std::filesystem::directory_iterator it(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        files[it->path().filename().string()] = tovu::test::read_file(it->path());
    return files;
}

// Fields beyond these three keep their defaults.
inline settings::Marker make_marker(std::uint64_t id, settings::MarkerType type, std::uint64_t position) {
    settings::Marker m;
    m.id = id;
    m.marker_type = type;
    m.position_samples = position;
    return m;
}

}  // namespace tovu::rec::test
