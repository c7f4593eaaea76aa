/*
 * Turns a port member's name into the matching change signal and returns whether it was known. The
 * signal carries no value; bindings read it again through the property's getter, which asks the
 * port.
 */
#include "window/progress_model.hpp"

namespace tovu::editor {

bool ProgressModel::notify(std::string_view name) {
    if (name == "progress_text") {
        emit progressTextChanged();
        return true;
    }
    if (name == "progress_log_text") {
        emit progressLogTextChanged();
        return true;
    }
    if (name == "progress_cancellable") {
        emit progressCancellableChanged();
        return true;
    }
    if (name == "progress_visible") {
        emit progressVisibleChanged();
        return true;
    }
    if (name == "progress_over_document") {
        emit progressOverDocumentChanged();
        return true;
    }
    return false;
}

}  // namespace tovu::editor
