// The marker and title code sees the main window through two small
// interfaces; these are their implementations over MainWindow.
#pragma once

#include <QPointer>
#include <QQuickWindow>

#include <functional>
#include <memory>

#include "markers/marker_view.hpp"
#include "titles/title_model.hpp"
#include "window/main_window.hpp"

namespace tovu::rec::close {
// Declared only, since this header holds no more than a reference to it.
class ConfirmDialog;
}

namespace tovu::rec::app {

// Does not own the window. Every call works on the rows the window's title model holds at that
// moment; the view keeps no copy.
class WindowTitleView : public TitleView {
public:
    explicit WindowTitleView(window::MainWindow& window);
    void set_title_rows(std::vector<TitleRow> rows) override;
    std::vector<TitleRow> title_rows() override;
    void set_title_row(std::size_t index, const TitleRow& row) override;
    void set_title_status_text(const std::string& text) override;
    void sync_title_editor() override;
    // What follows the title list in the title editor (its index and range).
    void set_editor_follower(std::function<void()> follow) { follow_ = std::move(follow); }

private:
    window::MainWindow& window_;
    // Qt sets this to null when the window object is destroyed. `window_` may be used only while
    // it is set.
    QPointer<QQuickWindow> alive_;
    // Empty until set_editor_follower() is called; sync_title_editor() does nothing until then.
    std::function<void()> follow_;
};

// Has to be owned by a std::shared_ptr: post() takes a weak pointer to the view, and without an
// owner that pointer is empty and the posted work never runs.
class WindowMarkerView : public MarkerView, public std::enable_shared_from_this<WindowMarkerView> {
public:
    // `refresh_title_times` rewrites the time columns of the title rows (UI thread).
    WindowMarkerView(window::MainWindow& window, close::ConfirmDialog& confirm,
                     std::function<void()> refresh_title_times);

    void post(std::function<void(MarkerView&)> fn) override;
    bool window_exists() override;
    void show_markers(const MarkerListModels& models, const MarkerListChange& change) override;
    double cursor_position() override;
    void set_cursor_position(double samples) override;
    std::int32_t selected_marker_id() override;
    void set_selected_marker_id(std::int32_t id) override;
    double total_samples() override;
    bool playback_running() override;
    double playback_position() override;
    bool marker_jump_immediately() override;
    void set_marker_status_text(const std::string& text) override;
    void ask_confirmation(const std::string& title, const std::string& text, const std::string& accept_label,
                          std::function<void()> accept) override;
    void play_from_cursor() override;
    void refresh_titles() override;
    void refresh_title_times() override;

private:
    window::MainWindow& window_;
    // Fetched once in the constructor, so post() does not have to go through `window_`.
    window::Poster poster_;
    // Not owned, and not covered by `alive_`: the dialog has to exist as long as questions can be
    // asked.
    close::ConfirmDialog& confirm_;
    std::function<void()> refresh_title_times_;
    QPointer<QQuickWindow> alive_;
};

}  // namespace tovu::rec::app
