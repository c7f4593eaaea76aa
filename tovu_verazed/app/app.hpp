// The capture program tovu_verazed: start-up as a short sequence of named
// steps, the UI event loop and the orderly shutdown.
//
// The program ends in order on the tray's "Beenden" and on SIGTERM or SIGINT
// (the main program stops it by signal): every thread it started is asked
// to stop and joined (within time limits), the audio thread writes out and
// syncs the raw file, the shared memory is unlinked, and the process exits
// with status 0.
//
// Log target "tovu_verazed".
#pragma once

#include <string_view>

namespace tovu::verazed {

inline constexpr std::string_view kProgramName = "tovu_verazed";

// The program: start-up, event loop, shutdown. Returns the exit status.
int run(int argc, char** argv);

}  // namespace tovu::verazed
