// Where the update check looks for releases: the release server's address
// and the account that owns the repository, in update_server.json in the
// work folder, so that they can be changed without rebuilding the programs.
#pragma once

#include <string>

#include "tovu/core/error.hpp"
#include "tovu/core/json_io.hpp"

namespace tovu::settings {

struct UpdateServer {
    // Scheme and host of the release server; only https:// is accepted when
    // the update check runs.
    std::string server;
    // Account that owns the repository on that server.
    std::string owner;
    bool operator==(const UpdateServer&) const = default;
};

// https://releases.tovu.example, owner "tovu".
UpdateServer default_update_server();

// update_server.json in the work folder, under the settings load rule: a
// missing file is created with the defaults, a broken one is moved aside
// (warnings to "tovu_audio_base::config::update"). Both keys are required.
Result<UpdateServer> load_update_server();
VoidResult save_update_server(const UpdateServer& rec);

// JSON form of the record. The reader throws JsonError when the value does
// not fit.
void read_json(const Json& v, UpdateServer& out);
Json to_json_value(const UpdateServer& v);

}  // namespace tovu::settings
