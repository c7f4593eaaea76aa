// The editor's open documents in tab order and which of them is active
// (UI thread only). This is the one place that adds, closes and activates
// documents. Everything else names a document by its recovery id; a tab's
// index is what the tab row reports, turned into a document at once and
// never kept across calls. Every change of the tabs, and whatever else
// changes what the documents show, marks the pictures to be drawn anew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "document/document.hpp"

namespace tovu::editor {

class OpenDocuments {
public:
    // Adds `doc` (its recovery id already given) as the last tab, active;
    // its recovery id.
    std::uint64_t add(Document doc);
    // Closes the document; false when it is not open. The active document
    // stays active; when it is the one closed, the tab that takes its place
    // is active, or the last one.
    bool close(std::uint64_t recovery_id);
    // Makes the document active; false when it is not open.
    bool activate(std::uint64_t recovery_id);

    // The document with that recovery id, when it is still open.
    Document* find(std::uint64_t recovery_id);
    const Document* find(std::uint64_t recovery_id) const;
    // The active document, when one is open.
    Document* active();
    const Document* active() const;
    // The active tab's index (0 without documents).
    std::size_t active_index() const { return active_; }

    // The tabs, in order.
    std::size_t size() const { return documents_.size(); }
    bool empty() const { return documents_.empty(); }
    // The document of a tab (std::out_of_range past the last one).
    Document& at(std::size_t tab) { return documents_.at(tab); }
    const Document& at(std::size_t tab) const { return documents_.at(tab); }
    auto begin() { return documents_.begin(); }
    auto end() { return documents_.end(); }
    auto begin() const { return documents_.cbegin(); }
    auto end() const { return documents_.cend(); }

    // The documents, their names or their notices changed: the tabs and
    // every picture are made anew at the next view tick.
    void mark_redraw() { redraw_ = true; }
    // Whether they were, and clears the mark (the view tick).
    bool take_redraw() { return std::exchange(redraw_, false); }

private:
    std::vector<Document> documents_;
    std::size_t active_ = 0;
    bool redraw_ = true;
};

}  // namespace tovu::editor
