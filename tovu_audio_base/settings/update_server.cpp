/*
 * Maps a two-field record, the server and its owner, to and from JSON through one field table, and
 * keeps it in a settings file of its own. Loading hands the default over as a function beside the
 * file name, while saving passes the record itself to the shared settings code.
 */
#include "tovu/settings/update_server.hpp"

#include "settings/record_fields.hpp"
#include "tovu/settings/settings_file.hpp"

namespace tovu::settings {

namespace {

constexpr std::string_view kFile = "update_server.json";
constexpr std::string_view kTarget = "tovu_audio_base::config::update";
// Reading and writing both go through this table, so a field added here is covered in both
// directions.
constexpr auto kUpdateServerFields = record_fields<UpdateServer>(
    "UpdateServer", required_key("server", &UpdateServer::server), required_key("owner", &UpdateServer::owner));

}  // namespace

UpdateServer default_update_server() {
    return UpdateServer{"https://releases.tovu.example", "tovu"};
}

void read_json(const Json& v, UpdateServer& out) {
    read_record(v, out, kUpdateServerFields);
}

Json to_json_value(const UpdateServer& v) {
    return write_record(v, kUpdateServerFields);
}

Result<UpdateServer> load_update_server() {
    return load_settings(kFile, kTarget, default_update_server);
}

VoidResult save_update_server(const UpdateServer& rec) {
    return save_settings(kFile, rec);
}

}  // namespace tovu::settings
