/*
 * Rebuilds the title rows on the disk strand and shows them with one callback posted to the UI
 * thread. refresh has refresh_title_model fill a local collecting view, then moves the rows and
 * status text into the callback for the real view. Rows and the list behind them are replaced in
 * the same callback, so a row index and the list it points into belong together.
 */
#include "title_panel/title_rows.hpp"

#include <utility>
#include <vector>

#include "tovu/ui/serial_strand.hpp"

namespace tovu::rec::title_panel {

namespace {

// Title rows built away from the window, to be shown there afterwards.
struct CollectedTitleRows final : TitleView {
    std::vector<TitleRow> rows;
    std::string status;
    void set_title_rows(std::vector<TitleRow> r) override { rows = std::move(r); }
    std::vector<TitleRow> title_rows() override { return rows; }
    void set_title_row(std::size_t index, const TitleRow& row) override {
        if (index < rows.size()) rows[index] = row;
    }
    void set_title_status_text(const std::string& text) override { status = text; }
    void sync_title_editor() override {}
};

}  // namespace

void TitleRows::refresh(std::optional<std::string> status_after, std::function<void()> then,
                        TitleSession::Status status) const {
    const TitleRowsSetup& s = setup_;
    // The job captures copies of the setup's members, not `this`, so it does not need this
    // TitleRows to outlive it.
    s.disk->post([list = s.titles, rate = s.sample_rate, session = s.session(), window = s.window.poster(),
                  view = s.view, shown = s.shown, status_after = std::move(status_after), then = std::move(then),
                  status] {
        CollectedTitleRows collected;
        TitleList copy(list->copy());
        refresh_title_model(collected, copy, rate, session);
        // Stays empty for Keep without a status_after; the callback then leaves the status line
        // alone.
        std::optional<std::string> text;
        if (status_after)
            text = *status_after;
        else if (status == TitleSession::Status::Count)
            text = std::move(collected.status);
        // A count is no failure; a result passed on keeps its colour.
        const bool count = !status_after && text.has_value();
        // `listed` comes from the copy the rows were built from, so later changes to the shared
        // list cannot shift the indexes.
        window.post([view, shown, rows = std::move(collected.rows), listed = copy.copy(), text = std::move(text), then,
                     count](TitlePanelPort& w) mutable {
            view->set_title_rows(std::move(rows));
            *shown = std::move(listed);
            if (text) view->set_title_status_text(*text);
            if (count) w.title_model().set_title_status_ok(true);
            // What the change's sender does first: it knows where its title went.
            if (then) then();
            view->sync_title_editor();
        });
    });
}

}  // namespace tovu::rec::title_panel
