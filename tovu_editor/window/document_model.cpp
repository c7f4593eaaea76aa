#include "window/document_model.hpp"

namespace tovu::editor {

bool DocumentModel::notify(std::string_view name) {
    if (name == "document_tabs") {
        emit document_tabsChanged();
        return true;
    }
    if (name == "active_document") {
        emit active_documentChanged();
        return true;
    }
    if (name == "has_document") {
        emit has_documentChanged();
        return true;
    }
    if (name == "has_selection") {
        emit has_selectionChanged();
        return true;
    }
    if (name == "can_paste") {
        emit can_pasteChanged();
        return true;
    }
    if (name == "can_save") {
        emit can_saveChanged();
        return true;
    }
    if (name == "can_undo") {
        emit can_undoChanged();
        return true;
    }
    if (name == "can_redo") {
        emit can_redoChanged();
        return true;
    }
    if (name == "channel_count") {
        emit channel_countChanged();
        return true;
    }
    if (name == "is_playing") {
        emit is_playingChanged();
        return true;
    }
    return false;
}

}  // namespace tovu::editor
