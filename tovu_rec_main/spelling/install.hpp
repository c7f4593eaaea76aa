// The spelling dictionary built at the start, away from the UI thread.
#pragma once

#include <functional>
#include <string_view>

namespace tovu::ui {
class WorkerPool;
}

namespace tovu::rec::spelling {

// Builds the dictionary on `workers`; when it cannot be built, `say` (called
// there) gets the line that spell checking is off.
void start_dictionary_warm_up(tovu::ui::WorkerPool& workers, std::function<void(std::string_view)> say);

}  // namespace tovu::rec::spelling
