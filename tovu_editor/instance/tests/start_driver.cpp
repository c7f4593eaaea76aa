// Test driver: the first steps of an editor start. Prints one line per
// event on standard output:
//   "instance <pid>"  this process runs as the editor (then "arg <path>" per
//                     own argument, and "open <path>" per handed-over path,
//                     until SIGTERM)
//   "nolock"          as above, without the single-instance lock
//   "handed <pid>"    the paths went to the editor with that PID
#include <unistd.h>
#include <csignal>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "instance/open_requests.hpp"

namespace {
volatile sig_atomic_t g_stop = 0;
void on_term(int) {
    g_stop = 1;
}
}  // namespace

int main(int argc, char** argv) {
    using namespace tovu::editor;
    std::signal(SIGTERM, on_term);
    const std::vector<std::string> args(argv + 1, argv + argc);
    InstanceClaim claim = claim_instance_or_hand_over(args, std::filesystem::current_path());
    if (claim.kind == InstanceClaim::Kind::HandedOver) {
        std::printf("handed %d%s\n", claim.holder, claim.error ? " failed" : "");
        return 0;
    }
    std::printf(claim.kind == InstanceClaim::Kind::First ? "instance %d\n" : "nolock %d\n", ::getpid());
    for (const auto& a : args) std::printf("arg %s\n", a.c_str());
    std::fflush(stdout);
    while (!g_stop) {
        for (const auto& path : take_open_requests()) std::printf("open %s\n", path.c_str());
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}
