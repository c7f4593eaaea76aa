#include "lists/list_wiring.hpp"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

#include <malloc.h>

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "lists/list_actions.hpp"
#include "lists/lists_port.hpp"
#include "tovu/core/log.hpp"
#include "tovu/ui/file_chooser.hpp"
#include "tovu/ui/file_filters.hpp"
#include "tovu/ui/serial_strand.hpp"

namespace tovu::rec::lists {

namespace {

QStringList to_qt(const std::vector<std::string>& names) {
    QStringList out;
    for (const auto& n : names) out.push_back(QString::fromStdString(n));
    return out;
}

// What the list manager shows, by name (UI thread only): the list whose text
// the editor holds, and that text as read or saved last. The selection
// follows it whenever the names change.
struct ShownList {
    std::optional<std::string> name;
    QString stored_text;
};

// Whether the editor holds entries that are not in its list's file.
bool unsaved(const ListsPort& w, const ShownList& shown) {
    return shown.name && w.lists_model().list_editor_text() != shown.stored_text;
}

// The name the window shows at `index` (the selected row), if any.
std::optional<std::string> name_shown_at(const ListsPort& w, int index) {
    const QStringList names = w.lists_model().managed_lists_model();
    if (index < 0 || index >= names.size()) return std::nullopt;
    return names[index].toStdString();
}

// Editor texts from this size on (in UTF-16 units) give their memory back
// to the system once they are shown or replaced.
constexpr qsizetype kLargeText = qsizetype{1} << 20;

// Gives back to the system what a large list left freed: the allocator
// keeps freed blocks in its arenas for reuse (the strand's temporaries of an
// import, the editor's document and layout), so the program would stay at
// its largest list's size. The editor's glyph nodes go with the window's
// next frame; the trim runs once now and once after that frame, on the
// strand.
void release_freed_memory(const ListsPort& w, const std::weak_ptr<tovu::ui::SerialStrand>& strand) {
    const auto trim = [](const std::weak_ptr<tovu::ui::SerialStrand>& on) {
        if (const auto s = on.lock()) s->post([] { ::malloc_trim(0); });
    };
    QQuickWindow* window = w.window();
    // The markup's bindings held the old text as a script string.
    if (QQmlEngine* engine = window != nullptr ? qmlEngine(window) : nullptr) engine->collectGarbage();
    trim(strand);
    if (window == nullptr) return;
    auto once = std::make_shared<QMetaObject::Connection>();
    // frameSwapped comes from the render thread; the trim is posted from the UI thread.
    *once = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [once, strand, trim, poster = w.poster()] {
            if (!QObject::disconnect(*once)) return;
            poster.post([strand, trim](ListsPort&) { trim(strand); });
        },
        Qt::DirectConnection);
    window->update();
}

// Runs `action` on the strand and shows its outcome.
template <class Action>
void run(const ListsPort& w, const std::shared_ptr<tovu::ui::SerialStrand>& strand, std::shared_ptr<ShownList> shown,
         Action action) {
    strand->post([action = std::move(action), shown = std::move(shown), poster = w.poster(),
                  weak = std::weak_ptr(strand)]() mutable {
        ListsUpdate update = action();
        poster.post([update = std::move(update), shown, weak](ListsPort& win) {
            if (update.editor_list) {
                if (update.editor_list->empty())
                    shown->name.reset();
                else
                    shown->name = *update.editor_list;
            }
            if (update.renamed && shown->name == update.renamed->first) shown->name = update.renamed->second;
            const qsizetype replaced = win.lists_model().list_editor_text().size();
            apply_lists_update(win, update);
            // The editor and the stored text share one string.
            const QString& editor = win.lists_model().list_editor_text();
            // A list opened (a sorted text is not saved yet).
            if (update.editor_text && update.editor_list) shown->stored_text = editor;
            if (update.saved_text) {
                QString saved = QString::fromStdString(*update.saved_text);
                shown->stored_text = saved == editor ? editor : std::move(saved);
            }
            if (update.editor_text && std::max(replaced, editor.size()) >= kLargeText) release_freed_memory(win, weak);
            if (update.names && shown->name) {
                const auto& names = *update.names;
                const auto it = std::ranges::find(names, *shown->name);
                if (it == names.end()) shown->name.reset();
                win.lists_model().set_selected_list_index(it == names.end() ? -1
                                                                            : static_cast<int>(it - names.begin()));
            }
        });
    });
}

void show_chooser_failure(const ListsPort& poster, const char* what, const BaseError& error) {
    poster.post([text = QString::fromStdString(what + error.message())](ListsPort& w) {
        w.lists_model().set_list_status_text(text);
    });
}

class DialogFileChooser final : public FileChooser {
public:
    explicit DialogFileChooser(const ListsPort& window) : window_(window.window()) {}

    void choose_file_to_open(const std::string& title, const std::vector<Filter>& filters, Done done) override {
        show(title, filters, std::nullopt, std::move(done));
    }
    void choose_file_to_save(const std::string& title, const std::vector<Filter>& filters,
                             const std::string& proposed_name, Done done) override {
        show(title, filters, proposed_name, std::move(done));
    }

private:
    void show(const std::string& title, const std::vector<Filter>& filters, std::optional<std::string> proposed,
              Done done) {
        tovu::ui::ChooserRequest request;
        request.mode = proposed ? tovu::ui::ChooserMode::SaveFile : tovu::ui::ChooserMode::OpenFile;
        request.title = QString::fromStdString(title);
        request.name_filters = tovu::ui::file_name_filters(filters);
        if (proposed) request.proposed_name = QString::fromStdString(*proposed);
        request.add_filter_extension = proposed.has_value();
        tovu::ui::choose_path(window_.data(), request, [done = std::move(done)](tovu::ui::ChooserAnswer answer) {
            if (answer.failure.isEmpty()) {
                done(answer.path);
                return;
            }
            log::warn("tovu_rec_main::lists", "Dateiauswahl: {}", answer.failure.toStdString());
            done(std::unexpected(BaseError::ui(answer.failure.toStdString())));
        });
    }

    QPointer<QQuickWindow> window_;
};

// Asks for a file and imports it into the selected list (or a list named
// after it).
void import_with(const ListsPort& window, const std::shared_ptr<tovu::ui::SerialStrand>& strand,
                 const std::shared_ptr<ShownList>& shown, const std::shared_ptr<FileChooser>& chooser) {
    const ListsPort* w = &window;
    chooser->choose_file_to_open(
        "Liste importieren", {{"Liste", {"txt", "csv"}}},
        [strand, shown, poster = w->poster()](Result<std::optional<std::filesystem::path>> file) {
            if (!file) return show_chooser_failure(poster, "Import-Fehler: ", file.error());
            if (!*file) return;
            poster.post([strand, shown, file = **file](ListsPort& win) {
                run(win, strand, shown, [file, selected = name_shown_at(win, win.lists_model().selected_list_index())] {
                    return import_list_action(file, selected);
                });
            });
        });
}

// The list manager's actions. Every action names its list as the window
// shows it: the selected row, and for saving the list whose text the editor
// holds. The window may be gone once a chooser answers. A chooser that fails
// says so in the status line; a cancelled one says nothing.
struct ListManagement final : ListManagementPort {
    // The port is shared: its models live as long as the window.
    std::shared_ptr<ListsPort> w;
    std::shared_ptr<tovu::ui::SerialStrand> strand;
    std::shared_ptr<ShownList> shown;
    std::shared_ptr<FileChooser> chooser;
    std::function<void(const std::string&, const std::string&)> update_mapping;
    // Runs `then` unless the editor holds unsaved entries and the operator keeps them.
    std::function<void(std::function<void()> then)> leave_editor;

    ListManagement(std::shared_ptr<ListsPort> w, std::shared_ptr<tovu::ui::SerialStrand> strand,
                   std::shared_ptr<ShownList> shown, std::shared_ptr<FileChooser> chooser,
                   std::function<void(const std::string&, const std::string&)> update_mapping,
                   std::function<void(std::function<void()>)> leave_editor)
        : w(std::move(w)),
          strand(std::move(strand)),
          shown(std::move(shown)),
          chooser(std::move(chooser)),
          update_mapping(std::move(update_mapping)),
          leave_editor(std::move(leave_editor)) {}

    void select_list(int row) override {
        const auto name = name_shown_at(*w, row);
        if (!name) return;
        // The list open in the editor stays as it is, typed entries too.
        if (shown->name == *name) {
            w->lists_model().set_selected_list_index(row);
            return;
        }
        leave_editor([w = w, strand = strand, shown = shown, name = *name] {
            run(*w, strand, shown, [name] { return select_list_action(name); });
        });
    }
    void create_list(const QString& list_name) override {
        if (list_name.trimmed().isEmpty()) return;
        leave_editor([w = w, strand = strand, shown = shown, name = list_name.toStdString()] {
            run(*w, strand, shown, [name] { return create_list_action(name); });
        });
    }
    void delete_list(int row) override {
        const auto name = name_shown_at(*w, row);
        if (!name) return;
        run(*w, strand, shown, [name = *name] { return delete_list_action(name); });
    }
    void rename_list(int row, const QString& new_name) override {
        const auto name = name_shown_at(*w, row);
        if (!name) return;
        run(*w, strand, shown, [name = *name, new_name = new_name.toStdString(), update_mapping = update_mapping] {
            return rename_list_action(name, new_name, update_mapping);
        });
    }
    void save_list(int row, const QString& entries_text) override {
        auto name = shown->name;
        if (!name) name = name_shown_at(*w, row);
        if (!name) return;
        run(*w, strand, shown,
            [name = *name, text = entries_text.toStdString()] { return save_list_action(name, text); });
    }
    void sort_list(int row) override {
        run(*w, strand, shown, [selected = row >= 0, text = w->lists_model().list_editor_text().toStdString()] {
            return sort_list_action(selected, text);
        });
    }
    void backup_lists() override {
        run(*w, strand, shown, [] { return backup_lists_action(); });
    }
    void import_list() override {
        // The import opens the list it fills in the editor.
        leave_editor(
            [w = w, strand = strand, shown = shown, chooser = chooser] { import_with(*w, strand, shown, chooser); });
    }
    void export_list(int row) override {
        const auto name = name_shown_at(*w, row);
        if (!name) return;
        chooser->choose_file_to_save("Liste exportieren", {{"Text", {"txt"}}, {"CSV", {"csv"}}}, *name + ".txt",
                                     [name = *name, strand = strand, shown = shown,
                                      poster = w->poster()](Result<std::optional<std::filesystem::path>> file) {
                                         if (!file)
                                             return show_chooser_failure(poster, "Export-Fehler: ", file.error());
                                         if (!*file) return;
                                         poster.post([name, strand, shown, file = **file](ListsPort& w2) {
                                             run(w2, strand, shown,
                                                 [name, file] { return export_list_action(name, file); });
                                         });
                                     });
    }
};

}  // namespace

std::shared_ptr<FileChooser> make_dialog_file_chooser(const ListsPort& window) {
    return std::make_shared<DialogFileChooser>(window);
}

void apply_lists_update(const ListsPort& w, const ListsUpdate& u) {
    if (u.names) {
        w.lists_model().set_managed_lists_model(to_qt(*u.names));
        // The title schema's list choice offers the same lists.
        QStringList choices{QStringLiteral("(keine)")};
        choices.append(to_qt(*u.names));
        w.title_scheme().set_list_names(choices);
    }
    if (u.selected_index) w.lists_model().set_selected_list_index(*u.selected_index);
    if (u.editor_name) w.lists_model().set_list_editor_name(QString::fromStdString(*u.editor_name));
    if (u.editor_text) w.lists_model().set_list_editor_text(QString::fromStdString(*u.editor_text));
    if (u.status) w.lists_model().set_list_status_text(QString::fromStdString(*u.status));
}

void wire_list_management(const ListsPort& window, std::shared_ptr<tovu::ui::SerialStrand> strand,
                          std::shared_ptr<FileChooser> chooser,
                          std::function<void(const std::string&, const std::string&)> update_mapping, Ask ask) {
    auto shown = std::make_shared<ShownList>();
    run(window, strand, shown, [] {
        ListsUpdate u;
        u.names = ensure_schema_lists();
        return u;
    });
    const auto w = std::make_shared<ListsPort>(window);
    // Opening another list while the editor holds unsaved entries asks
    // first; a no keeps the editor and its list selected.
    const auto leave_editor = [w, shown, ask](std::function<void()> then) {
        if (!unsaved(*w, *shown)) return then();
        const auto keep = [w, shown] {
            const int at =
                static_cast<int>(w->lists_model().managed_lists_model().indexOf(QString::fromStdString(*shown->name)));
            w->lists_model().set_selected_list_index(at);
        };
        keep();
        if (!ask) return;
        ask("Ungespeicherte Einträge",
            fmt::format("Die Einträge in '{}' sind nicht gespeichert. Verwerfen?", *shown->name), then, keep);
    };
    w->lists_model().set_port(std::make_shared<ListManagement>(
        w, std::move(strand), std::move(shown), std::move(chooser), std::move(update_mapping), leave_editor));
}

}  // namespace tovu::rec::lists
