// Settings records written as JSON objects member by member: one list of a
// record's members (key, member, whether the key must be there) serves both
// reading and writing, so the two cannot drift apart. Keys are written in the
// list's order; a missing optional key keeps the member of the defaults.
#pragma once

#include <optional>
#include <string_view>
#include <tuple>

#include "tovu/core/json_io.hpp"

namespace tovu::settings {

enum class Presence {
    Required,        // a missing key is an error
    Optional,        // a missing key keeps the default
    WrittenWhenSet,  // optional, and left out of the file while unset (an std::optional member)
};

template <class R, class M>
struct RecordField {
    const char* key;
    M R::*member;
    Presence presence;
};

template <class R, class M>
constexpr RecordField<R, M> required_key(const char* key, M R::*member) {
    return {key, member, Presence::Required};
}
template <class R, class M>
constexpr RecordField<R, M> optional_key(const char* key, M R::*member) {
    return {key, member, Presence::Optional};
}
template <class R, class M>
constexpr RecordField<R, M> key_when_set(const char* key, M R::*member) {
    return {key, member, Presence::WrittenWhenSet};
}

// A record's name (for error messages) and its members in file order.
template <class R, class... M>
struct RecordFields {
    std::string_view name;
    std::tuple<RecordField<R, M>...> fields;
};

template <class R, class... M>
constexpr RecordFields<R, M...> record_fields(std::string_view name, RecordField<R, M>... fields) {
    return {name, {fields...}};
}

namespace record_detail {

template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

template <class R, class M>
void read_field(const ObjectReader& reader, R& rec, const RecordField<R, M>& field) {
    M& member = rec.*field.member;
    member = field.presence == Presence::Required ? reader.required<M>(field.key)
                                                  : reader.optional<M>(field.key, std::move(member));
}

template <class R, class M>
void write_field(Json& o, const R& rec, const RecordField<R, M>& field) {
    using tovu::to_json_value;
    const M& member = rec.*field.member;
    if constexpr (is_optional<M>) {
        if (field.presence == Presence::WrittenWhenSet && !member) return;
    }
    o[field.key] = to_json_value(member);
}

}  // namespace record_detail

// Reads an object into `out`: unknown keys are skipped, a wrong type or a
// missing required key throws JsonError (out stays as it was then).
template <class R, class... M>
void read_record(const Json& v, R& out, const RecordFields<R, M...>& record, const R& defaults = R{}) {
    const ObjectReader reader(v, record.name);
    R rec = defaults;
    std::apply([&](const auto&... field) { (record_detail::read_field(reader, rec, field), ...); }, record.fields);
    out = std::move(rec);
}

// The record as an object, its keys in the list's order.
template <class R, class... M>
Json write_record(const R& rec, const RecordFields<R, M...>& record) {
    Json o = Json::object();
    std::apply([&](const auto&... field) { (record_detail::write_field(o, rec, field), ...); }, record.fields);
    return o;
}

}  // namespace tovu::settings
