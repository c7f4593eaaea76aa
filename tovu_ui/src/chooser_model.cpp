/*
 * Backs a chooser for folders and files as a Qt list model: it holds the entries of one folder,
 * follows what is typed or selected, and hands at most one answer to its callback. Disk work goes
 * through off_ui, which runs it on a detached thread and brings the result back to the UI thread.
 * Listings count with list_serial_ and the checks before an answer with check_serial_, so the
 * newest request of each kind wins and neither kind cancels the other. A listing that arrives ends
 * in take_listing, which fills all_; refilter then derives rows_ from it. The work closures hold
 * copies of their paths and must not touch the model.
 */
#include "tovu/ui/chooser_model.hpp"

#include <pthread.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "tovu/ui/ui_poster.hpp"

namespace tovu::ui {

namespace fs = std::filesystem;

namespace {

// What a path is on the disk.
enum class Kind { Missing, Folder, Other };
// The result of one stat call. It follows links, so a link to a folder counts as Folder, and a
// link whose target is gone is Missing with ENOENT.
struct Look {
    Kind kind = Kind::Missing;
    // An errno value that is set only with Kind::Missing. Missing therefore also covers paths that
    // could not be examined, and callers must test for ENOENT before they say that something does
    // not exist.
    int error = 0;  // why it could not be looked at
};
Look look_at(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {Kind::Missing, errno};
    return {S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other, 0};
}

QString quoted(const fs::path& path) {
    return QStringLiteral("„%1“").arg(path_text(path));
}

// The chooser's threads run on their own (a folder on a hung network drive
// holds up nothing else, the program's end neither); what they find goes to
// the UI thread only while the application is not on its way out. The gate
// is never destroyed: a thread may still pass it after the program's end.
struct PostGate {
    // Held across both the test of `open` and the post that follows, so the gate cannot close
    // between the two.
    std::mutex mutex;
    bool open = true;
};
PostGate& post_gate() {
    static PostGate* const gate = [] {
        auto* g = new PostGate;
        // Qt runs this routine while the application object is being destroyed. Taking the mutex
        // makes it wait for a thread that is just posting; threads that come later find the gate
        // closed and drop their result.
        qAddPostRoutine([] {
            std::lock_guard lock(post_gate().mutex);
            post_gate().open = false;
        });
        return g;
    }();
    return *gate;
}

}  // namespace

// Runs `work` on a thread of its own and then `then` on the UI thread with the result. Call it on
// the UI thread, because the counter is changed without a lock and UiWeak records the model's
// thread. `then` is skipped when the model is gone, the gate is closed or a newer call used the
// same counter.
template <class Work, class Then>
void ChooserModel::off_ui(std::uint64_t ChooserModel::*counter, Work work, Then then) {
    const std::uint64_t serial = ++(this->*counter);
    UiWeak<ChooserModel> weak(this);
    PostGate& gate = post_gate();
    try {
        std::thread([&gate, weak, counter, serial, work = std::move(work), then = std::move(then)]() mutable {
            ::pthread_setname_np(::pthread_self(), "tovu-chooser");
            // The slow part runs before the lock is taken. With the lock held here, one hanging
            // drive would block the other chooser threads and the closing of the gate.
            auto result = work();
            std::lock_guard lock(gate.mutex);
            if (!gate.open) return;
            post_to_ui(weak,
                       [counter, serial, result = std::move(result), then = std::move(then)](ChooserModel& m) mutable {
                           // If two folders are opened quickly with serials 4 and 5, the counter
                           // stands at 5 when result 4 arrives, so that result is dropped. It
                           // leaves the busy flag alone too, which result 5 will clear.
                           if (serial == m.*counter) then(m, std::move(result));
                       });
        }).detach();
    } catch (const std::system_error&) {
        // No `then` will run for this request, and the serial already moved on, so an earlier
        // result on this counter is dropped as well. The busy flag has to be cleared here.
        set_busy(false);
        set_message(QStringLiteral("Der Datenträger kann gerade nicht gelesen werden (kein Thread frei)."));
    }
}

// Starts the first listing at once, so the model is busy and has no rows when the constructor
// returns. A folder chooser drops the name filters, and filter_index_ is -1 without filters. That
// index is computed from filters_, so filters_ must be declared before it in the class.
ChooserModel::ChooserModel(const ChooserRequest& request, Answered answered, QObject* parent)
    : QAbstractListModel(parent),
      mode_(request.mode),
      title_(request.title),
      filters_(request.mode == ChooserMode::Folder ? QStringList() : request.name_filters),
      proposed_name_(request.proposed_name),
      add_extension_(request.add_filter_extension),
      filter_index_(filters_.isEmpty() ? -1 : 0),
      answered_(std::move(answered)) {
    if (title_.isEmpty())
        title_ = mode_ == ChooserMode::Folder     ? QStringLiteral("Ordner wählen")
                 : mode_ == ChooserMode::SaveFile ? QStringLiteral("Speichern unter")
                                                  : QStringLiteral("Datei öffnen");
    // The folder asked for, or the nearest one above it that exists (until
    // that is known, names count in the folder asked for).
    folder_ = request.folder.is_absolute() ? request.folder.lexically_normal() : text_path(QDir::homePath());
    set_busy(true);
    off_ui(
        &ChooserModel::list_serial_, [wanted = request.folder] { return list_folder(first_folder(wanted)); },
        [](ChooserModel& m, FolderListing listing) { m.take_listing(std::move(listing)); });
}

QString ChooserModel::accept_label() const {
    switch (mode_) {
        case ChooserMode::Folder:
            return QStringLiteral("Ordner wählen");
        case ChooserMode::SaveFile:
            return QStringLiteral("Speichern");
        case ChooserMode::OpenFile:
            break;
    }
    return QStringLiteral("Öffnen");
}

int ChooserModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a row has no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ChooserModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const FolderEntry& e = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case NameRole:
            return e.name;
        case FolderRole:
            return e.folder;
        case SizeRole:
            return e.folder ? QString() : chooser_size_text(e.size);
        case DateRole:
            return chooser_date_text(e.modified);
        default:
            return {};
    }
}

QHash<int, QByteArray> ChooserModel::roleNames() const {
    return {{NameRole, "name"}, {FolderRole, "isFolder"}, {SizeRole, "sizeText"}, {DateRole, "dateText"}};
}

// The text of what would be chosen now. Typed text that does not resolve to a path is returned
// trimmed, so it stays visible instead of turning into the shown folder.
QString ChooserModel::choice() const {
    switch (choice_) {
        case Choice::Row:
            if (selected_ >= 0) return path_text(folder_ / text_path(rows_[std::size_t(selected_)].name));
            break;
        case Choice::Typed:
            if (const auto typed = typed_path(typed_, folder_)) return path_text(*typed);
            return typed_.trimmed();
        case Choice::Shown:
            break;
    }
    return path_text(folder_);
}

QString ChooserModel::empty_text() const {
    if (busy_) return QStringLiteral("Lese Ordner …");
    // Before the first successful listing nothing is known about the folder, so it is not called
    // empty.
    if (!listed_ || !rows_.empty()) return {};
    if (mode_ == ChooserMode::Folder) return QStringLiteral("Keine Unterordner – dieser Ordner kann gewählt werden.");
    return QStringLiteral("Keine passenden Dateien in diesem Ordner.");
}

void ChooserModel::set_message(const QString& text) {
    // The same text still has to go through while a folder offer is pending, because the offer
    // must be withdrawn and its end signalled.
    if (text == message_ && missing_.empty()) return;
    message_ = text;
    missing_.clear();
    emit messageChanged();
}

// Sets the message and the offer together. It cannot use set_message, which clears missing_.
// `then_answer` decides what makeMissingFolder does after success: answer with the new folder, or
// show it.
void ChooserModel::offer_missing(const fs::path& folder, bool then_answer) {
    message_ = QStringLiteral("Den Ordner %1 gibt es noch nicht.").arg(quoted(folder));
    missing_ = folder;
    missing_answers_ = then_answer;
    emit messageChanged();
}

void ChooserModel::makeMissingFolder() {
    if (missing_.empty()) return;
    // Copied, because missing_ can change or be cleared before the thread is done.
    const fs::path target = missing_;
    const bool then_answer = missing_answers_;
    set_busy(true);
    off_ui(
        &ChooserModel::list_serial_,
        [target] {
            std::error_code ec;
            fs::create_directories(target, ec);
            int error = ec.value();
            // create_directories reports no error for a folder that exists by now, which is fine
            // for this offer, unlike in makeFolder. The second look makes sure that a folder
            // really stands there.
            if (!ec && !fs::is_directory(target, ec)) error = ec ? ec.value() : ENOTDIR;
            return std::make_pair(error, error == 0 ? list_folder(target) : FolderListing{});
        },
        [target, then_answer](ChooserModel& m, std::pair<int, FolderListing> made) {
            if (made.first != 0) {
                m.set_busy(false);
                m.set_message(QStringLiteral("Der Ordner %1 kann nicht angelegt werden: %2")
                                  .arg(quoted(target), reason_text(made.first)));
                return;
            }
            // The offer came from accept, so the new folder is the answer and the listing made
            // along with it is not used.
            if (then_answer) {
                m.set_busy(false);
                m.answer(Answer{target, -1, true});
                return;
            }
            m.take_listing(std::move(made.second));
        });
}

void ChooserModel::set_busy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    emit busyChanged();
    // empty_text depends on busy_, so its readers have to be told as well.
    emit emptyTextChanged();
}

// Only requests the listing. folder_ and rows_ keep their old values until take_listing accepts
// the result, so a folder that cannot be shown leaves the view as it was.
void ChooserModel::show_folder(const fs::path& folder) {
    set_busy(true);
    off_ui(
        &ChooserModel::list_serial_, [folder] { return list_folder(folder); },
        [](ChooserModel& m, FolderListing listing) { m.take_listing(std::move(listing)); });
}

void ChooserModel::take_listing(FolderListing listing) {
    set_busy(false);
    if (!listing.exists) {
        // The folder shown stays; the line says why the other one is not. A
        // folder chooser offers to make a folder typed that is not there.
        if (mode_ == ChooserMode::Folder && listing.error == ENOENT) {
            // This offer comes from navigation, so making the folder shows it and does not answer
            // the chooser.
            offer_missing(listing.folder, false);
            return;
        }
        set_message(listing.problem);
        emit pathReset();
        return;
    }
    folder_ = listing.folder;
    all_ = std::move(listing.entries);
    listed_ = true;
    // Set before refilter runs, so that its own test for Choice::Row finds nothing to do and
    // choiceChanged goes out once, after folderChanged.
    choice_ = Choice::Shown;
    typed_.clear();
    // A folder that exists may still have been read only in part, so the problem is shown on this
    // path too. An empty problem clears the old message.
    set_message(listing.problem);
    refilter();
    emit folderChanged();
    emit choiceChanged();
    emit pathReset();
}

// Rebuilds rows_ from all_ without reading the disk again. Folders pass in every mode, files only
// outside folder mode and when they match the current filter.
void ChooserModel::refilter() {
    const QStringList patterns = filter_index_ >= 0 && filter_index_ < filters_.size()
                                     ? filter_patterns(filters_[filter_index_])
                                     : QStringList();
    beginResetModel();
    rows_.clear();
    for (const FolderEntry& e : all_) {
        if (e.folder || (mode_ != ChooserMode::Folder && name_matches(e.name, patterns))) rows_.push_back(e);
    }
    endResetModel();
    // Row numbers mean something else after the rebuild, so a selection kept by number would point
    // at another entry.
    if (selected_ != -1) {
        selected_ = -1;
        emit selectedChanged();
    }
    // Only a choice made by row is lost with the rows; a typed path survives a change of filter.
    if (choice_ == Choice::Row) {
        choice_ = Choice::Shown;
        emit choiceChanged();
    }
    emit emptyTextChanged();
}

// Folder mode moves to the typed folder without answering. The file modes leave it to accept,
// which opens a typed folder or answers with a file.
void ChooserModel::go(const QString& typed) {
    if (mode_ != ChooserMode::Folder) {
        accept(typed);
        return;
    }
    const auto target = typed_path(typed, folder_);
    if (!target) {
        set_message(typed_path_problem(typed));
        return;
    }
    show_folder(*target);
}

void ChooserModel::pathEdited(const QString& text) {
    // An offer to make a folder speaks of the path as it was.
    if (!missing_.empty()) set_message({});
    const Choice before = choice_;
    // Text equal to the shown folder's path counts as no typing, so editing back to it restores
    // the plain choice.
    if (text == path_text(folder_)) {
        choice_ = Choice::Shown;
        typed_.clear();
    } else {
        choice_ = Choice::Typed;
        typed_ = text;
    }
    if (selected_ != -1) {
        selected_ = -1;
        emit selectedChanged();
    }
    // While typing goes on the kind of choice stays Typed but its text changes, so each edit is
    // signalled.
    if (before != choice_ || choice_ == Choice::Typed) emit choiceChanged();
}

void ChooserModel::up() {
    if (at_top()) return;
    show_folder(folder_.parent_path());
}

// In folder mode the row becomes the choice and replaces typed text. In the file modes choice_
// stays untouched and a file only sends its name through nameShown; accept later gets the name as
// its argument.
void ChooserModel::select(int row) {
    if (row < 0 || row >= rowCount()) return;
    if (selected_ != row) {
        selected_ = row;
        emit selectedChanged();
    }
    const FolderEntry& e = rows_[std::size_t(row)];
    if (mode_ == ChooserMode::Folder) {
        if (!e.folder) return;
        choice_ = Choice::Row;
        typed_.clear();
        emit pathReset();
        emit choiceChanged();
    } else if (!e.folder) {
        emit nameShown(e.name);
    }
}

void ChooserModel::open(int row) {
    if (row < 0 || row >= rowCount()) return;
    const FolderEntry& e = rows_[std::size_t(row)];
    if (e.folder)
        show_folder(folder_ / text_path(e.name));
    else if (mode_ != ChooserMode::Folder)
        accept(e.name);
}

// Switches the filter and returns the name to show from then on. The extension is replaced only
// when saving with added extensions, and only if it belongs to the previous filter. From "Text
// (*.txt)" to "PDF (*.pdf)", "Notiz.TXT" has its dot at 5, "TXT" matches "txt" without regard to
// case, and "Notiz" becomes "Notiz.pdf".
QString ChooserModel::chooseFilter(int index, const QString& name) {
    if (index < 0 || index >= filters_.size() || index == filter_index_) return name;
    const int before = filter_index_;
    filter_index_ = index;
    emit filterIndexChanged();
    refilter();
    if (mode_ != ChooserMode::SaveFile || !add_extension_ || before < 0) return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // No extension to replace: there is no dot, the name starts with its only dot (".neu"), or the
    // last dot belongs to a folder, as in "v1.2/neu".
    if (dot <= 0 || name.indexOf(QLatin1Char('/'), dot) >= 0) return name;
    const QString own = name.mid(dot + 1);
    for (const QString& pattern : filter_patterns(filters_[before]))
        if (pattern.startsWith(QLatin1String("*.")) && own.compare(pattern.mid(2), Qt::CaseInsensitive) == 0)
            return path_text(with_filter_extension(text_path(name.left(dot)), filters_, index));
    return name;
}

// Makes one folder directly inside the shown one and then shows it. Names with a slash, "." and
// ".." are refused, so the target stays a direct child of folder_.
void ChooserModel::makeFolder(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String("..")) {
        set_message(QStringLiteral("Bitte einen Namen für den neuen Ordner eingeben."));
        return;
    }
    if (trimmed.contains(QLatin1Char('/'))) {
        set_message(QStringLiteral("Ein Ordnername darf kein „/“ enthalten."));
        return;
    }
    const fs::path target = folder_ / text_path(trimmed);
    set_busy(true);
    off_ui(
        &ChooserModel::list_serial_,
        [target] {
            std::error_code ec;
            const bool made = fs::create_directory(target, ec);
            int error = ec.value();
            // create_directory returns false with no error when the folder is already there. Here
            // that is a failure, since a new folder was asked for.
            if (!ec && !made) error = EEXIST;
            return std::make_pair(error, error == 0 ? list_folder(target) : FolderListing{});
        },
        [target](ChooserModel& m, std::pair<int, FolderListing> made) {
            if (made.first != 0) {
                m.set_busy(false);
                m.set_message(QStringLiteral("Der Ordner %1 kann nicht angelegt werden: %2")
                                  .arg(quoted(target), reason_text(made.first)));
                return;
            }
            emit m.folderMade();
            m.take_listing(std::move(made.second));
        });
}

// In folder mode `name` is ignored and the target comes from choice_; in the file modes `name` is
// resolved against folder_. Nothing is answered here directly, because the target is first looked
// at off the UI thread.
void ChooserModel::accept(const QString& name) {
    // Empty once an answer was given, so a late or repeated accept does nothing.
    if (!answered_) return;
    if (mode_ == ChooserMode::Folder) {
        fs::path target = folder_;
        if (choice_ == Choice::Row && selected_ >= 0) {
            target = folder_ / text_path(rows_[std::size_t(selected_)].name);
        } else if (choice_ == Choice::Typed) {
            const auto typed = typed_path(typed_, folder_);
            if (!typed) {
                set_message(typed_path_problem(typed_));
                return;
            }
            target = *typed;
        }
        if (target.empty()) return;  // the first folder is not read yet
        check_folder_choice(target);
        return;
    }
    const auto target = typed_path(name, folder_);
    if (!target) {
        set_message(typed_path_problem(name));
        return;
    }
    check_file_choice(*target);
}

// Answers only if the target is a folder at this moment. One that does not exist is offered for
// making with `true`, so that makeMissingFolder then answers at once.
void ChooserModel::check_folder_choice(const fs::path& target) {
    off_ui(
        &ChooserModel::check_serial_, [target] { return look_at(target); },
        [target](ChooserModel& m, Look look) {
            if (look.kind == Kind::Folder) {
                m.answer(Answer{target, -1, true});
            } else if (look.kind == Kind::Other) {
                m.set_message(QStringLiteral("%1 ist kein Ordner.").arg(quoted(target)));
            } else if (look.error == ENOENT) {
                m.offer_missing(target, true);
            } else {
                m.set_message(QStringLiteral("%1: %2").arg(quoted(target), reason_text(look.error)));
            }
        });
}

// Looks at the path as typed, at the path with the filter's extension, and at the parent folder in
// one trip. With "/a/neu" typed and "*.txt" chosen, `named` is "/a/neu.txt", yet an existing
// folder "/a/neu" is opened instead of saved to.
void ChooserModel::check_file_choice(const fs::path& typed) {
    const ChooserMode mode = mode_;
    const fs::path named =
        mode == ChooserMode::SaveFile && add_extension_ ? with_filter_extension(typed, filters_, filter_index_) : typed;
    struct Found {
        Look typed;
        Look named;
        Look folder;
    };
    off_ui(
        &ChooserModel::check_serial_,
        [typed, named] {
            Found f;
            f.typed = look_at(typed);
            f.named = named == typed ? f.typed : look_at(named);
            f.folder = look_at(named.parent_path());
            return f;
        },
        [typed, named, mode](ChooserModel& m, Found f) {
            // A folder typed or double-clicked is opened, not answered.
            if (f.typed.kind == Kind::Folder) {
                m.show_folder(typed);
                return;
            }
            if (mode == ChooserMode::OpenFile) {
                if (f.typed.kind == Kind::Other)
                    m.answer(Answer{typed, m.filter_index_, true});
                else if (f.typed.error == ENOENT)
                    m.set_message(QStringLiteral("Die Datei %1 gibt es nicht.").arg(quoted(typed)));
                else
                    m.set_message(QStringLiteral("%1: %2").arg(quoted(typed), reason_text(f.typed.error)));
                return;
            }
            if (f.named.kind == Kind::Folder) {
                m.set_message(QStringLiteral("%1 ist ein Ordner.").arg(quoted(named)));
                return;
            }
            if (f.named.kind == Kind::Other) {
                m.answer(Answer{named, m.filter_index_, true});
                return;
            }
            // The file is not there yet, so its folder must be. Saving does not offer to make a
            // missing folder.
            if (f.folder.kind != Kind::Folder) {
                m.set_message(
                    f.folder.kind == Kind::Other || f.folder.error == ENOENT
                        ? QStringLiteral("Den Ordner %1 gibt es nicht.").arg(quoted(named.parent_path()))
                        : QStringLiteral("%1: %2").arg(quoted(named.parent_path()), reason_text(f.folder.error)));
                return;
            }
            // The last field tells whether the target was found on the disk; only this path, a new
            // file to save, passes false.
            m.answer(Answer{named, m.filter_index_, false});
        });
}

void ChooserModel::cancel() {
    answer(std::nullopt);
}

void ChooserModel::answer(std::optional<Answer> answer) {
    // answered_ is emptied before the call, so a callback that calls cancel or accept again finds
    // nothing to run. The callback lives in a local meanwhile, and no member is read after it
    // returns.
    if (auto fn = std::exchange(answered_, nullptr)) fn(std::move(answer));
}

}  // namespace tovu::ui
