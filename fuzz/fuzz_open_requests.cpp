// The running editor's mailbox, which a second start writes the files to
// open into: the bytes as the mailbox file, taken as the running editor
// takes it (and removed).
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "fuzz_support.hpp"
#include "instance/open_requests.hpp"

using namespace tovu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto mailbox = editor::mailbox_path();
    std::filesystem::create_directories(mailbox.parent_path());
    std::ofstream(mailbox, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    (void)editor::take_open_requests();
    if (std::filesystem::exists(mailbox)) std::abort();  // taken, parsed or not
    return 0;
}
