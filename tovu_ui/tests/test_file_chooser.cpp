// How the chooser reads the dialogs' answers: the desktop's dialogs answer
// with file URLs, Qt's fallback dialog with paths without scheme, a typed
// whole path put behind its folder.
#include <gtest/gtest.h>

#include <QUrl>

#include <filesystem>
#include <optional>

#include "tovu/ui/file_chooser.hpp"

namespace tovu::ui {
namespace {

namespace fs = std::filesystem;

TEST(ChooserAnswer, LocalPathsAreReadFromEveryFormOfAnswer) {
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/home/op/Aufnahmen"));
    const struct {
        QUrl answer;
        std::optional<fs::path> path;
    } cases[] = {
        {QUrl(QStringLiteral("file:///home/op/Aufnahmen/neu.wav")), fs::path("/home/op/Aufnahmen/neu.wav")},
        {QUrl(QStringLiteral("/home/op/Aufnahmen/neu.wav")), fs::path("/home/op/Aufnahmen/neu.wav")},
        {QUrl(QStringLiteral("neu.wav")), fs::path("/home/op/Aufnahmen/neu.wav")},
        {QUrl(QStringLiteral("unter/neu.wav")), fs::path("/home/op/Aufnahmen/unter/neu.wav")},
        {QUrl(QStringLiteral("/home/op/Aufnahmen//tmp/anders/neu.wav")), fs::path("/tmp/anders/neu.wav")},
        {QUrl::fromLocalFile(QStringLiteral("/home/op/Lieder mit Ä.wav")), fs::path("/home/op/Lieder mit Ä.wav")},
        {QUrl(QStringLiteral("https://example.org/neu.wav")), std::nullopt},
        {QUrl(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.toString().toStdString());
        EXPECT_EQ(local_path_of(c.answer, folder), c.path);
    }
    // A relative name without a local folder has no place.
    EXPECT_EQ(local_path_of(QUrl(QStringLiteral("neu.wav")), QUrl()), std::nullopt);
}

}  // namespace
}  // namespace tovu::ui
