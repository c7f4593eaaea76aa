/*
 * Keeps the documents in one vector in tab order, with an index into it for the active one.
 * Lookups compare recovery ids, so a tab's position can shift without callers noticing. Adding,
 * closing and activating keep the index below the size, or at 0 when the vector is empty, and ask
 * for a redraw.
 */
#include "app/open_documents.hpp"

#include <algorithm>

namespace tovu::editor {

std::uint64_t OpenDocuments::add(Document doc) {
    const std::uint64_t id = doc.recovery_id;
    documents_.push_back(std::move(doc));
    active_ = documents_.size() - 1;
    mark_redraw();
    return id;
}

bool OpenDocuments::close(std::uint64_t recovery_id) {
    const auto it = std::ranges::find(documents_, recovery_id, &Document::recovery_id);
    if (it == documents_.end()) return false;
    const auto closed = std::size_t(it - documents_.begin());
    documents_.erase(it);
    // The active document stays active when another tab before it closes.
    if (closed < active_) --active_;
    // With three tabs and the last one active, closing it leaves index 2 for two tabs, which
    // becomes 1. A closed active tab further left keeps its index, which now names its right
    // neighbour.
    if (active_ != 0 && active_ >= documents_.size()) active_ = documents_.empty() ? 0 : documents_.size() - 1;
    mark_redraw();
    return true;
}

bool OpenDocuments::activate(std::uint64_t recovery_id) {
    const auto it = std::ranges::find(documents_, recovery_id, &Document::recovery_id);
    if (it == documents_.end()) return false;
    active_ = std::size_t(it - documents_.begin());
    mark_redraw();
    return true;
}

// The pointer goes into the vector, so a later add or close can leave it dangling.
Document* OpenDocuments::find(std::uint64_t recovery_id) {
    const auto it = std::ranges::find(documents_, recovery_id, &Document::recovery_id);
    return it == documents_.end() ? nullptr : &*it;
}

const Document* OpenDocuments::find(std::uint64_t recovery_id) const {
    const auto it = std::ranges::find(documents_, recovery_id, &Document::recovery_id);
    return it == documents_.end() ? nullptr : &*it;
}

Document* OpenDocuments::active() {
    return active_ < documents_.size() ? &documents_[active_] : nullptr;
}

const Document* OpenDocuments::active() const {
    return active_ < documents_.size() ? &documents_[active_] : nullptr;
}

}  // namespace tovu::editor
