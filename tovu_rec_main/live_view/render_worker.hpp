// The render worker of wave view A: takes each frame the live scroller drew,
// lays the marker lines and the silence ranges of the visible stretch over it
// and hands everything to the window. The images are made here, so the UI
// thread only swaps them in.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "run_state/scroller_frame.hpp"
#include "tovu/settings/markers.hpp"

namespace tovu::rec::live_view {

class LiveViewPort;

// What one frame puts into the window.
struct ViewAUpdate {
    QList<double> mark_x;
    QList<QColor> mark_colors;
    QList<double> band_x, band_end_x;
    QList<QColor> band_colors;
    QList<QImage> lane0_images, lane1_images;
    QList<double> lane0_x, lane0_width, lane1_x, lane1_width;
    std::optional<QImage> ruler;  // none: keep the last one
    double content_width = 0.0;
    int channel_count = 1;
};

// One frame with the markers of the store (sorted by position), at view
// start `start` over `span` frames (0 counts as 1). The frame's pixels move
// into the update's images.
ViewAUpdate build_view_a_update(run_state::ScrollerFrame frame, const std::vector<settings::Marker>& markers,
                                std::uint64_t start, std::uint64_t span);

// Writes the update into the window (UI thread).
void apply_view_a_update(const LiveViewPort& window, const ViewAUpdate& update);

struct RenderWorker {
    std::shared_ptr<std::atomic<bool>> running;
    run_state::FrameChannel* frames = nullptr;
    const std::atomic<std::uint64_t>* live_view_start = nullptr;
    const std::atomic<std::uint64_t>* live_view_span = nullptr;
    // The current markers (a snapshot; no lock held while drawing).
    std::function<std::shared_ptr<const std::vector<settings::Marker>>()> markers;
    // Posts the update to the window.
    std::function<void(ViewAUpdate)> show;
};

// The thread body: runs until `running` is cleared (checked every 100 ms).
void run_render_worker(const RenderWorker& w);

}  // namespace tovu::rec::live_view
