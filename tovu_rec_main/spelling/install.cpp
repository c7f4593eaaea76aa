/*
 * Runs the dictionary build in a worker job and, if no dictionary is available afterwards, passes
 * a fixed notice to the callback from there.
 */
#include "spelling/install.hpp"

#include <utility>

#include "spelling/spell_checker.hpp"
#include "tovu/ui/worker_pool.hpp"

namespace tovu::rec::spelling {

void start_dictionary_warm_up(tovu::ui::WorkerPool& workers, std::function<void(std::string_view)> say) {
    workers.spawn("tovu-spell-warm", [say = std::move(say)] {
        warm_spell_dictionary();
        if (!spell_checking_available()) say(kSpellCheckingOffText);
    });
}

}  // namespace tovu::rec::spelling
