// What every fuzz target does once before its first input: only errors are
// logged, and HOME and the work folders lie in the process's scratch folder.
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovu::fuzz::scratch_dir();
    tovu::fuzz::quiet_logs();
    return 0;
}
