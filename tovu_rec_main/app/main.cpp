// Main program. Its windows and session control are not built yet: for now it
// names its work folder and says that its window is not available.
#include <cstdio>

#include "tovu/core/paths.hpp"

int main() {
    std::printf("tovu_rec_main: Arbeitsordner %s\n", tovu::work_dir().c_str());
    std::printf("tovu_rec_main: Das Hauptfenster ist noch nicht verfügbar.\n");
    return 0;
}
