// A session-model process for the tests that kill it: opens the session
// folder given, makes `changes` marker changes (Start and End markers in
// turn, 5 ms apart), writing "<n> <marker id>" to descriptor 3 after each,
// then (with a third argument "flush") waits until the model has saved them
// and writes "durable", then waits to be killed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "session_model/session_model.hpp"

using namespace tovu::rec;

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) return 2;
    const std::filesystem::path dir = argv[1];
    const int changes = std::atoi(argv[2]);
    auto model = SessionModel::open({dir / "marker", dir / "tracklist.json", SessionFormat{48000, 2}});
    for (int i = 0; i < changes; ++i) {
        const auto type = i % 2 == 0 ? tovu::settings::MarkerType::Start : tovu::settings::MarkerType::End;
        const std::uint64_t id = add_marker(*model->markers(), type, std::uint64_t(i + 1) * 48000);
        ::dprintf(3, "%d %llu\n", i, static_cast<unsigned long long>(id));
        if (i + 1 < changes) ::usleep(5000);
    }
    if (argc == 4) {
        model->flush();
        ::dprintf(3, "durable\n");
    }
    for (;;) ::pause();
}
