#include "app/app.hpp"

#include <malloc.h>

int main(int argc, char** argv) {
    // Fixed allocator thresholds instead of glibc's sliding ones: once a
    // large block (a list's text) was freed, those would keep up to 64 MiB
    // free at the top of every thread's arena, and a worker thread's arena
    // top is not given back even by malloc_trim. Blocks up to 32 MiB come
    // from the arenas as they would anyway; a free top beyond 4 MiB goes
    // back to the system.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 4 << 20);
    return tovu::rec::app::run_main(argc, argv);
}
