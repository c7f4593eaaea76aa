/*
 * Turns a property's snake_case name into its change signal: the first exact, case-sensitive match
 * emits and returns true, so notify("can_save") emits canSaveChanged. The signal carries no value,
 * so listeners read it back through the getter.
 */
#include "window/document_model.hpp"

namespace tovu::editor {

bool DocumentModel::notify(std::string_view name) {
    if (name == "document_tabs") {
        emit documentTabsChanged();
        return true;
    }
    if (name == "active_document") {
        emit activeDocumentChanged();
        return true;
    }
    if (name == "has_document") {
        emit hasDocumentChanged();
        return true;
    }
    if (name == "has_selection") {
        emit hasSelectionChanged();
        return true;
    }
    if (name == "can_paste") {
        emit canPasteChanged();
        return true;
    }
    if (name == "can_save") {
        emit canSaveChanged();
        return true;
    }
    if (name == "can_undo") {
        emit canUndoChanged();
        return true;
    }
    if (name == "can_redo") {
        emit canRedoChanged();
        return true;
    }
    if (name == "channel_count") {
        emit channelCountChanged();
        return true;
    }
    if (name == "is_playing") {
        emit isPlayingChanged();
        return true;
    }
    // Reached only when no name matched; nothing has been emitted, so the caller can offer the
    // name elsewhere.
    return false;
}

}  // namespace tovu::editor
