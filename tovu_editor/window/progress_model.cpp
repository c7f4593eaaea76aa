#include "window/progress_model.hpp"

namespace tovu::editor {

bool ProgressModel::notify(std::string_view name) {
    if (name == "progress_text") {
        emit progress_textChanged();
        return true;
    }
    if (name == "progress_log_text") {
        emit progress_log_textChanged();
        return true;
    }
    if (name == "progress_cancellable") {
        emit progress_cancellableChanged();
        return true;
    }
    if (name == "progress_visible") {
        emit progress_visibleChanged();
        return true;
    }
    if (name == "progress_over_document") {
        emit progress_over_documentChanged();
        return true;
    }
    return false;
}

}  // namespace tovu::editor
