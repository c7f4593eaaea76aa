#include "tovu/settings/update_server.hpp"

#include "tovu/settings/settings_file.hpp"

namespace tovu::config {

namespace {

constexpr std::string_view kFile = "update_server.json";
constexpr std::string_view kTarget = "tovu_audio_base::config::update";

}  // namespace

UpdateServer default_update_server() {
    return UpdateServer{"https://releases.tovu.example", "tovu"};
}

void read_json(const Json& v, UpdateServer& out) {
    ObjectReader r(v, "UpdateServer");
    UpdateServer m;
    m.server = r.required<std::string>("server");
    m.owner = r.required<std::string>("owner");
    out = std::move(m);
}

Json to_json_value(const UpdateServer& v) {
    Json o = Json::object();
    o["server"] = v.server;
    o["owner"] = v.owner;
    return o;
}

Result<UpdateServer> load_update_server() {
    return load_settings(kFile, kTarget, default_update_server);
}

VoidResult save_update_server(const UpdateServer& rec) {
    return save_settings(kFile, rec);
}

}  // namespace tovu::config
