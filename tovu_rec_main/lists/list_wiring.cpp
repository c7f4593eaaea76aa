#include "lists/list_wiring.hpp"

#include <QQuickWindow>
#include <QUrl>

#include "lists/list_actions.hpp"
#include "tovu/core/log.hpp"
#include "tovu/ui/file_chooser.hpp"
#include "tovu/ui/file_filters.hpp"
#include "tovu/ui/serial_strand.hpp"
#include "window/main_window.hpp"

namespace tovu::rec::lists {

using window::MainWindow;

namespace {

QStringList to_qt(const std::vector<std::string>& names) {
    QStringList out;
    for (const auto& n : names) out.push_back(QString::fromStdString(n));
    return out;
}

// Runs `action` on the strand and shows its outcome.
template <class Action>
void run(MainWindow& w, const std::shared_ptr<tovu::ui::SerialStrand>& strand, Action action) {
    strand->post([action = std::move(action), poster = w.poster()]() mutable {
        ListsUpdate update = action();
        poster.post([update = std::move(update)](MainWindow& win) { apply_lists_update(win, update); });
    });
}

class DialogFileChooser final : public FileChooser {
public:
    explicit DialogFileChooser(MainWindow& window) : window_(window.window()) {}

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
        tovu::ui::choose_path(window_.data(), request, [done = std::move(done)](tovu::ui::ChooserAnswer answer) {
            if (!answer.failure.isEmpty())
                log::warn("tovu_rec_main::lists", "Dateiauswahl: {}", answer.failure.toStdString());
            done(answer.path);
        });
    }

    QPointer<QQuickWindow> window_;
};

}  // namespace

std::shared_ptr<FileChooser> make_dialog_file_chooser(MainWindow& window) {
    return std::make_shared<DialogFileChooser>(window);
}

void apply_lists_update(MainWindow& w, const ListsUpdate& u) {
    if (u.names) w.set_managed_lists_model(to_qt(*u.names));
    if (u.selected_index) w.set_selected_list_index(*u.selected_index);
    if (u.editor_name) w.set_list_editor_name(QString::fromStdString(*u.editor_name));
    if (u.editor_text) w.set_list_editor_text(QString::fromStdString(*u.editor_text));
    if (u.status) w.set_list_status_text(QString::fromStdString(*u.status));
}

void wire_list_management(MainWindow& window, std::shared_ptr<tovu::ui::SerialStrand> strand,
                          std::shared_ptr<FileChooser> chooser,
                          std::function<void(const std::string&, const std::string&)> update_mapping) {
    run(window, strand, [] {
        ListsUpdate u;
        u.names = ensure_schema_lists();
        return u;
    });
    MainWindow* w = &window;
    window.on_select_list([w, strand](int index) { run(*w, strand, [index] { return select_list_action(index); }); });
    window.on_create_list([w, strand](const QString& name) {
        run(*w, strand, [name = name.toStdString()] { return create_list_action(name); });
    });
    window.on_delete_list([w, strand](int index) { run(*w, strand, [index] { return delete_list_action(index); }); });
    window.on_rename_list([w, strand, update_mapping](int index, const QString& name) {
        run(*w, strand, [index, name = name.toStdString(), update_mapping] {
            return rename_list_action(index, name, update_mapping);
        });
    });
    window.on_save_list([w, strand](int index, const QString& text) {
        run(*w, strand, [index, text = text.toStdString()] { return save_list_action(index, text); });
    });
    window.on_sort_list([w, strand](int index) {
        run(*w, strand, [index, text = w->list_editor_text().toStdString()] { return sort_list_action(index, text); });
    });
    window.on_backup_lists([w, strand] { run(*w, strand, [] { return backup_lists_action(); }); });
    window.on_import_list([w, strand, chooser] {
        chooser->choose_file_to_open("Liste importieren", {{"Liste", {"txt", "csv"}}},
                                     [w, strand, poster = w->poster()](std::optional<std::filesystem::path> file) {
                                         if (!file) return;
                                         // The window may be gone once the chooser returns.
                                         poster.post([strand, file = *file](MainWindow& win) {
                                             run(win, strand, [file, selected = win.selected_list_index()] {
                                                 return import_list_action(file, selected);
                                             });
                                         });
                                         (void)w;
                                     });
    });
    window.on_export_list([w, strand, chooser](int index) {
        // The list is chosen by its place when the export starts.
        strand->post([index, strand, chooser, poster = w->poster()] {
            auto name = list_name_at(index);
            if (!name) return;
            poster.post([name = *name, strand, chooser](MainWindow& win) {
                chooser->choose_file_to_save(
                    "Liste exportieren", {{"Text", {"txt"}}, {"CSV", {"csv"}}}, name + ".txt",
                    [name, strand, poster = win.poster()](std::optional<std::filesystem::path> file) {
                        if (!file) return;
                        poster.post([name, strand, file = *file](MainWindow& w2) {
                            run(w2, strand, [name, file] { return export_list_action(name, file); });
                        });
                    });
            });
        });
    });
}

}  // namespace tovu::rec::lists
