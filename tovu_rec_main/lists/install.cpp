/*
 * Hands wire_list_management what it needs to run the list manager: a file chooser for the window,
 * a callback that carries a list's new name into the title schema, and a question with a yes and a
 * no branch.
 */
#include "lists/install.hpp"

#include <functional>
#include <string>
#include <utility>

#include "close/confirm.hpp"
#include "lists/list_wiring.hpp"
#include "lists/managed_lists.hpp"
#include "session_model/session_model.hpp"

namespace tovu::rec::lists {

void install(const ListsPort& window, std::shared_ptr<tovu::ui::SerialStrand> strand,
             std::shared_ptr<SessionModel> model, close::ConfirmDialog& confirm) {
    wire_list_management(
        window, std::move(strand), make_dialog_file_chooser(window),
        [m = std::move(model)](const std::string& old_name, const std::string& new_name) {
            // rename_list_action calls this on the strand once the file has its new name. The
            // lambda copies both names, so it does not depend on the caller's strings.
            m->change_settings([old_name, new_name](settings::MainConfig& c) {
                rename_list_references(c.title_schema, old_name, new_name);
            });
        },
        [c = &confirm](const std::string& title, const std::string& question, std::function<void()> yes,
                       std::function<void()> no) {
            // Discarding loses what was typed: Return keeps it.
            c->open_with_cancel(title, question, "Verwerfen", "Abbrechen", std::move(yes), std::move(no),
                                close::DefaultAnswer::cancel);
        });
}

}  // namespace tovu::rec::lists
