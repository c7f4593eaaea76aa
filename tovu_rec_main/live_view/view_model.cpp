/*
 * Works out the window's geometry for the wave views and passes their actions on. The wave width
 * is computed on each read from window and panel width, so a change of either announces it anew.
 * Wheel, click and switch actions go straight to one of two ports and do nothing until that port
 * is set.
 */
#include "live_view/view_model.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tovu::rec::live_view {

namespace {

// Narrowest and widest the right panel can be dragged, and what it leaves the rest.
constexpr double kMinPanelWidth = 260.0;
constexpr double kLeftColumnReservedWidth = 760.0;
// Largest panel width the layout accepts (a program value beyond it is capped).
constexpr double kMaxPanelWidth = 100000.0;

}  // namespace

ViewModel::ViewModel(QObject* parent) : QObject(parent) {
    connect(this, &ViewModel::rightPanelWidthValueChanged, this, &ViewModel::waveWidthChanged);
    connect(this, &ViewModel::windowWidthChanged, this, &ViewModel::waveWidthChanged);
}

void ViewModel::waveScroll(double delta) {
    if (navigation_) navigation_->wave_scroll(delta);
}
void ViewModel::zoom(double delta) {
    if (navigation_) navigation_->zoom(delta);
}
void ViewModel::overviewScroll(double delta) {
    if (navigation_) navigation_->overview_scroll(delta);
}
void ViewModel::overviewClicked(double widthFraction) {
    if (navigation_) navigation_->overview_clicked(widthFraction);
}
void ViewModel::miscToggle() {
    if (switches_) switches_->misc_toggle();
}
void ViewModel::viewToggle() {
    if (switches_) switches_->view_toggle();
}

void ViewModel::set_window_width(double width) {
    if (width == window_width_) return;
    window_width_ = width;
    emit windowWidthChanged();
}

void ViewModel::set_left_side_min_width(double width) {
    if (width == left_side_min_width_) return;
    left_side_min_width_ = width;
    emit leftSideMinWidthChanged();
}

// NaN, negative values and −infinity give 0, +infinity gives the cap. They are sorted out first
// because std::min would hand a NaN on.
double ViewModel::right_panel_width() const {
    const double r = right_panel_width_value();
    if (!std::isfinite(r) || r < 0.0) return std::isinf(r) && r > 0.0 ? kMaxPanelWidth : 0.0;
    return std::min(r, kMaxPanelWidth);
}

double ViewModel::wave_a_width() const {
    return view_kit::finite_or(window_width_, 0.0) - right_panel_width() - 30.0;
}

double ViewModel::lane_height_a() const {
    return 100.0 / std::max(static_cast<double>(wave_channel_count()), 1.0) - 1.0;
}

void ViewModel::dragSplitter(double press_x, double pointer_x) {
    const double moved = view_kit::finite_or(pointer_x, 0.0) - view_kit::finite_or(press_x, 0.0);
    // A pointer moving left widens the panel: at 360 px, press 5 and pointer −45 give 360 + 50 =
    // 410.
    const double candidate = right_panel_width() - moved;
    // The left side keeps at least 760 px, and never less than its rows need.
    const double reserved = std::max(kLeftColumnReservedWidth, view_kit::finite_or(left_side_min_width_, 0.0));
    // A 1400 px window leaves the panel at most 1400 − 760 = 640. A 900 px window would leave 140,
    // so the bound is raised to 260 and the panel keeps its minimum.
    const double upper = std::max(kMinPanelWidth, view_kit::finite_or(window_width_, 0.0) - reserved);
    set_right_panel_width_value(std::max(kMinPanelWidth, std::min(candidate, upper)));
}

void ViewModel::toggleScale() {
    set_wave_scale_db(!wave_scale_db());
    viewToggle();
}

// Exactly −2 and 2 still give −1. At tab 4 a turn down gives 4 again, so the wheel counts as taken
// though the tab stays.
int ViewModel::tabAfterWheel(int current_tab, double delta) const {
    if (delta < -2.0) return std::min(current_tab + 1, 4);
    if (delta > 2.0) return std::max(current_tab - 1, 0);
    return -1;
}

}  // namespace tovu::rec::live_view
