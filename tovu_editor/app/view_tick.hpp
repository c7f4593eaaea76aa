// The view tick: every view property of the window brought up to date from
// the documents, once per tick. Pictures are drawn again only when what they
// show changed; every other property is written each tick, and the window
// hears only of values that differ. It writes the document, status, wave
// view and toolbar ports and the window's title; UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/open_documents.hpp"
#include "document/document.hpp"
#include "tovu/dsp/fft.hpp"
#include "window_port/document_port.hpp"
#include "window_port/status_port.hpp"
#include "window_port/toolbar_port.hpp"
#include "window_port/wave_view_port.hpp"

namespace tovu::editor {

// A size the window reports, as whole pixels: negatives and NaN give 0.
std::uint32_t view_pixels(float v);

class ViewTick {
public:
    ViewTick(DocumentPort& document, StatusPort& status, WaveViewPort& wave, ToolbarPort& toolbar,
             Property<std::string>& window_title);
    ViewTick(const ViewTick&) = delete;
    ViewTick& operator=(const ViewTick&) = delete;

    // The lanes' width and height and the overview's width, in pixels.
    struct Sizes {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t overview_width = 0;
    };
    // Shows the tabs of `documents` and the active one (none without
    // documents), with `position` the play position heard (the view pages
    // to keep it in sight when `follow_cursor`). Their redraw mark makes
    // every picture anew and is taken.
    void publish(OpenDocuments& documents, bool can_paste, std::optional<Frame> position, bool follow_cursor,
                 Sizes sizes);

private:
    void publish_views(Document& doc, std::size_t active, std::size_t count, std::uint32_t w, std::uint32_t h,
                       std::uint32_t ow, std::optional<Frame> position);
    void publish_spectrum(const Document& doc, std::size_t active, std::uint32_t w);
    void publish_meters(const Document& doc, Frame position);

    DocumentPort& document_;
    StatusPort& status_;
    WaveViewPort& wave_;
    ToolbarPort& toolbar_;
    Property<std::string>& window_title_;
    std::uint64_t view_hash_ = 0;  // the lanes
    std::uint64_t ruler_hash_ = 0;
    std::uint64_t overview_hash_ = 0;
    std::uint64_t spectrum_hash_ = 0;
    std::optional<dsp::FftPlan> spectrum_plan_;
    std::vector<float> spectrum_window_;
};

}  // namespace tovu::editor
