/*
 * Turns the review window's requests for a folder or a file into requests to the shared UI
 * chooser. Both methods fill in a request and pass it to ask(), which translates the chooser's
 * answer into the caller's `picked` callback.
 */
#include "review_ui/file_chooser.hpp"

#include <QQuickWindow>

#include "tovu/core/log.hpp"
#include "tovu/ui/file_chooser.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::review_ui {

namespace {

// The callback owns `picked` and holds no reference to the chooser object, so that object may go
// away while a chooser is open. An answer with neither path nor failure is a cancel and ends
// without a call.
void ask(QQuickWindow* over, const tovu::ui::ChooserRequest& request, Picked picked) {
    tovu::ui::choose_path(over, request, [picked = std::move(picked)](tovu::ui::ChooserAnswer answer) {
        if (answer.path) {
            picked(*answer.path);
        } else if (!answer.failure.isEmpty()) {
            log::warn("tovu_rec_main::file_chooser", "Dateiauswahl: {}", answer.failure.toStdString());
            picked(std::unexpected(BaseError::ui(answer.failure.toStdString())));
        }
    });
}

class QuickFileChooser final : public FileChooser {
public:
    void choose_folder(QQuickWindow* over, const std::string& title, const fs::path& start, Picked picked) override {
        tovu::ui::ChooserRequest request;
        request.mode = tovu::ui::ChooserMode::Folder;
        request.title = QString::fromStdString(title);
        // An empty path is passed on unchanged.
        request.folder = start;
        ask(over, request, std::move(picked));
    }
    void choose_file(QQuickWindow* over, const std::string& title, const std::string& filter_name,
                     const std::vector<std::string>& extensions, Picked picked) override {
        tovu::ui::ChooserRequest request;
        request.mode = tovu::ui::ChooserMode::OpenFile;
        request.title = QString::fromStdString(title);
        // The name "Audio" with wav and flac becomes the single filter "Audio (*.wav *.flac)".
        // Without extensions no filter is set and filter_name goes unused.
        if (!extensions.empty()) {
            QStringList patterns;
            for (const auto& e : extensions) patterns.append(QStringLiteral("*.") + QString::fromStdString(e));
            request.name_filters = {QString::fromStdString(filter_name) + QStringLiteral(" (") +
                                    patterns.join(QLatin1Char(' ')) + QLatin1Char(')')};
        }
        ask(over, request, std::move(picked));
    }
};

}  // namespace

std::shared_ptr<FileChooser> make_quick_file_chooser() {
    return std::make_shared<QuickFileChooser>();
}

}  // namespace tovu::rec::review_ui
