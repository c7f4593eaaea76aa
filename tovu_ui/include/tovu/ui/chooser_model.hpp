// The state behind the kit's own chooser (PathChooser.qml): the folder it
// shows and its entries, what the operator typed or clicked, and the checks
// before it answers. Every look at the disk (reading a folder, whether a
// typed path exists, making a folder) runs on a thread of its own; its
// outcome comes back to the UI thread, and only the latest one counts.
//
// What it answers: a folder chooser the folder it shows, a subfolder clicked
// in its list, or the path typed into its path line, whichever came last
// (`choice` says which, in full); a file chooser the name typed or clicked,
// taken as a file URL, an absolute path or a name in the folder shown. A
// typed folder is opened instead of answered. A save name without one of the
// filters' extensions takes the chosen filter's when the request asks so.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "tovu/ui/chooser_paths.hpp"
#include "tovu/ui/file_chooser.hpp"

namespace tovu::ui {

class ChooserModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the chooser")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool folderMode READ folder_mode CONSTANT)
    Q_PROPERTY(bool saveMode READ save_mode CONSTANT)
    Q_PROPERTY(QString acceptLabel READ accept_label CONSTANT)
    Q_PROPERTY(QStringList filters READ filters CONSTANT)
    Q_PROPERTY(QString proposedName READ proposed_name CONSTANT)
    Q_PROPERTY(int filterIndex READ filter_index NOTIFY filterIndexChanged)
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(bool atTop READ at_top NOTIFY folderChanged)
    Q_PROPERTY(int selected READ selected NOTIFY selectedChanged)
    Q_PROPERTY(QString choice READ choice NOTIFY choiceChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString emptyText READ empty_text NOTIFY emptyTextChanged)
    // A folder typed that does not exist yet: offered to be made, with every
    // level missing above it ("" for none).
    Q_PROPERTY(QString missingFolder READ missing_folder NOTIFY messageChanged)

public:
    // The operator's answer: the path, the filter shown, and whether a file
    // of that name exists already (save choosers ask before replacing it).
    struct Answer {
        std::filesystem::path path;
        int filter = -1;
        bool exists = false;
    };
    // Called once: with the answer, or with none when the operator cancelled.
    using Answered = std::function<void(std::optional<Answer>)>;

    enum Role { NameRole = Qt::UserRole + 1, FolderRole, SizeRole, DateRole };

    ChooserModel(const ChooserRequest& request, Answered answered, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString title() const { return title_; }
    bool folder_mode() const { return mode_ == ChooserMode::Folder; }
    bool save_mode() const { return mode_ == ChooserMode::SaveFile; }
    QString accept_label() const;
    QStringList filters() const { return filters_; }
    QString proposed_name() const { return proposed_name_; }
    int filter_index() const { return filter_index_; }
    QString folder() const { return path_text(folder_); }
    bool at_top() const { return folder_.empty() || folder_ == folder_.root_path(); }
    int selected() const { return selected_; }
    QString choice() const;
    QString message() const { return message_; }
    bool busy() const { return busy_; }
    QString empty_text() const;
    QString missing_folder() const { return missing_.empty() ? QString() : path_text(missing_); }

    // The path line: Enter opens the folder typed (a file chooser takes a
    // file typed there as its answer); every edit makes it the choice of a
    // folder chooser.
    Q_INVOKABLE void go(const QString& typed);
    Q_INVOKABLE void pathEdited(const QString& text);
    Q_INVOKABLE void up();
    // A click on a row: a folder chooser's choice, a file chooser's name.
    Q_INVOKABLE void select(int row);
    // A double click or Enter on a row: a folder is opened, a file taken.
    Q_INVOKABLE void open(int row);
    // Another filter: the list shows its files. A save name that carries the
    // former filter's extension takes the new one's (when the request asks
    // for filter extensions); returns the name to show.
    Q_INVOKABLE QString chooseFilter(int index, const QString& name);
    // "Neuer Ordner": makes `name` in the folder shown and opens it.
    Q_INVOKABLE void makeFolder(const QString& name);
    // Makes the missing folder offered, all its levels at once, and then
    // answers with it (when it was offered to the answer button) or opens it
    // (when it was typed into the path line).
    Q_INVOKABLE void makeMissingFolder();
    // The accept button (and Enter in the name field, `name` its text).
    Q_INVOKABLE void accept(const QString& name);
    Q_INVOKABLE void cancel();

signals:
    void filterIndexChanged();
    void folderChanged();
    void selectedChanged();
    void choiceChanged();
    void messageChanged();
    void busyChanged();
    void emptyTextChanged();
    // The name field is to show `name` (a file clicked in the list).
    void nameShown(const QString& name);
    // The path line is to show the folder again (a row was clicked).
    void pathReset();
    // A new folder was made (the row that asked for its name closes).
    void folderMade();

private:
    enum class Choice { Shown, Typed, Row };

    void show_folder(const std::filesystem::path& folder);
    void take_listing(FolderListing listing);
    void refilter();
    void set_message(const QString& text);
    // Says that `folder` does not exist and offers to make it.
    void offer_missing(const std::filesystem::path& folder, bool then_answer);
    void set_busy(bool busy);
    void answer(std::optional<Answer> answer);
    void check_folder_choice(const std::filesystem::path& target);
    void check_file_choice(const std::filesystem::path& target);
    // Runs `work` on a thread of its own and `then` with its result on the UI
    // thread, unless a later one of the same kind (`counter`: a folder read,
    // a check before answering) was started meanwhile.
    template <class Work, class Then>
    void off_ui(std::uint64_t ChooserModel::*counter, Work work, Then then);

    ChooserMode mode_;
    QString title_;
    QStringList filters_;
    QString proposed_name_;
    bool add_extension_ = false;
    int filter_index_ = -1;
    std::filesystem::path folder_;
    std::vector<FolderEntry> all_;   // the folder's entries
    std::vector<FolderEntry> rows_;  // those shown (folders, files of the filter)
    int selected_ = -1;
    Choice choice_ = Choice::Shown;
    QString typed_;
    QString message_;
    std::filesystem::path missing_;  // offered to be made
    bool missing_answers_ = false;   // made, it is the answer
    bool busy_ = false;
    bool listed_ = false;  // the folder shown has been read
    std::uint64_t list_serial_ = 0;
    std::uint64_t check_serial_ = 0;
    Answered answered_;
};

}  // namespace tovu::ui
