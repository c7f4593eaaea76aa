// The resident memory of a running process, as /proc tells it.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>
#include <utility>

namespace tovu::bench {

// VmRSS and RssAnon of `pid` in KiB; 0 when it is gone.
inline std::pair<long, long> resident_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    long rss = 0, anon = 0;
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") in >> rss;
        if (key == "RssAnon:") in >> anon;
        in.ignore(1 << 10, '\n');
    }
    return {rss, anon};
}

}  // namespace tovu::bench
