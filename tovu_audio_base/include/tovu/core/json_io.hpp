// JSON form shared by every file the library writes: records as ordered
// objects, two-space pretty printing, shortest round-trip floats, strict
// reading (duplicate keys, wrong types, out-of-range numbers and unknown
// enumeration names are errors; unknown keys are skipped).
#pragma once

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tovu/core/error.hpp"

namespace tovu {

using Json = nlohmann::ordered_json;

// A reading or writing error of a JSON text; its what() is the message that
// ends up inside the Json case of BaseError.
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses one JSON value; only white space may surround it. Keys given twice
// in an object are an error ("duplicate field `k`"), except inside objects
// reached through one of `map_keys` (free-form maps keep the last value).
Json parse_json_strict(std::string_view text, std::span<const std::string_view> map_keys = {});

// Pretty form: two-space indent, unescaped UTF-8, no final line break,
// numbers with a fraction or exponent in format_json_number's form.
// Throws JsonError when a string is not valid UTF-8.
std::string dump_json_pretty(const Json& j);

// The shortest decimal form that reads back to `v`, one form for every value:
// positional from 1e-5 up to below 1e16, whole numbers with ".0" (0.0, -12.5,
// 123456790.0, 0.00001), else the digits with an exponent without "+" or
// leading zeros (1e-7, 1.5e20). Not finite: "null".
std::string format_json_number(double v);

// A 32-bit float as the JSON number whose shortest decimal form reads back
// to the same float (0.1f is written as 0.1, not 0.10000000149011612).
// Non-finite values become null.
Json json_float(float v);
Json json_double(double v);

// Writes encode()'s value in the pretty form to dir/file_name through
// write_file_atomic, creating the folder first. Io when the folder or the
// file cannot be written, Json when the value cannot be encoded (a text that
// is not UTF-8); nothing is written then.
VoidResult save_json_file(const std::filesystem::path& dir, std::string_view file_name,
                          const std::function<Json()>& encode);

// Describes a JSON value's type for error messages ("string \"x\"", "integer `5`").
std::string json_type_text(const Json& v);

[[noreturn]] void throw_invalid_type(const Json& v, std::string_view expected);

// ---- reading values -------------------------------------------------------

inline void read_json(const Json& v, bool& out) {
    if (!v.is_boolean()) throw_invalid_type(v, "a boolean");
    out = v.get<bool>();
}
inline void read_json(const Json& v, std::string& out) {
    if (!v.is_string()) throw_invalid_type(v, "a string");
    out = v.get<std::string>();
}
void read_json(const Json& v, float& out);
void read_json(const Json& v, double& out);

template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) void read_json(const Json& v, I& out) {
    const char* name = std::is_same_v<I, std::uint8_t>    ? "u8"
                       : std::is_same_v<I, std::uint16_t> ? "u16"
                       : std::is_same_v<I, std::uint32_t> ? "u32"
                       : std::is_same_v<I, std::uint64_t> ? "u64"
                       : std::is_same_v<I, std::int8_t>   ? "i8"
                       : std::is_same_v<I, std::int16_t>  ? "i16"
                       : std::is_same_v<I, std::int32_t>  ? "i32"
                                                          : "i64";
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
            throw JsonError(fmt::format("invalid value: integer `{}`, expected {}", u, name));
        out = static_cast<I>(u);
        return;
    }
    if (v.is_number_integer()) {
        auto s = v.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<I>) {
            if (s < 0) throw JsonError(fmt::format("invalid value: integer `{}`, expected {}", s, name));
            if (static_cast<std::uint64_t>(s) > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
                throw JsonError(fmt::format("invalid value: integer `{}`, expected {}", s, name));
        } else {
            if (s < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
                s > static_cast<std::int64_t>(std::numeric_limits<I>::max()))
                throw JsonError(fmt::format("invalid value: integer `{}`, expected {}", s, name));
        }
        out = static_cast<I>(s);
        return;
    }
    throw_invalid_type(v, name);
}

template <class T>
void read_json(const Json& v, std::optional<T>& out) {
    if (v.is_null()) {
        out.reset();
        return;
    }
    T t{};
    read_json(v, t);
    out = std::move(t);
}

template <class T>
void read_json(const Json& v, std::vector<T>& out) {
    if (!v.is_array()) throw_invalid_type(v, "a sequence");
    out.clear();
    out.reserve(v.size());
    for (const auto& e : v) {
        T t{};
        read_json(e, t);
        out.push_back(std::move(t));
    }
}

template <class T>
void read_json(const Json& v, std::map<std::string, T>& out) {
    if (!v.is_object()) throw_invalid_type(v, "a map");
    out.clear();
    for (auto it = v.begin(); it != v.end(); ++it) {
        T t{};
        read_json(it.value(), t);
        out[it.key()] = std::move(t);
    }
}

// Reads an enumeration written as the JSON string of one of its names.
template <class E, std::size_t N>
void read_json_enum(const Json& v, E& out, const std::pair<E, const char*> (&names)[N]) {
    if (!v.is_string()) throw_invalid_type(v, "an enum variant name");
    const auto& s = v.get_ref<const std::string&>();
    for (const auto& [value, name] : names) {
        if (s == name) {
            out = value;
            return;
        }
    }
    std::string list;
    for (std::size_t i = 0; i < N; ++i) {
        if (i) list += ", ";
        list += fmt::format("`{}`", names[i].second);
    }
    throw JsonError(fmt::format("unknown variant `{}`, expected one of {}", s, list));
}

template <class E, std::size_t N>
const char* enum_name(E value, const std::pair<E, const char*> (&names)[N]) {
    for (const auto& [v, name] : names)
        if (v == value) return name;
    return names[0].second;
}

// Reads the members of a record object. Unknown keys are ignored.
class ObjectReader {
public:
    ObjectReader(const Json& v, std::string_view record_name);

    const Json* find(const char* key) const;

    // A key the record cannot do without: missing gives "missing field `key`".
    template <class T>
    T required(const char* key) const {
        const Json* v = find(key);
        if (!v) throw JsonError(fmt::format("missing field `{}`", key));
        T out{};
        read_json(*v, out);
        return out;
    }
    // A key with a default for when it is missing.
    template <class T>
    T optional(const char* key, T dflt) const {
        const Json* v = find(key);
        if (!v) return dflt;
        T out{};
        read_json(*v, out);
        return out;
    }

private:
    const Json& obj_;
};

// ---- writing values -------------------------------------------------------

inline Json to_json_value(bool v) {
    return v;
}
inline Json to_json_value(const std::string& v) {
    return v;
}
inline Json to_json_value(float v) {
    return json_float(v);
}
inline Json to_json_value(double v) {
    return json_double(v);
}
template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) Json to_json_value(I v) {
    return Json(v);
}
// An enumeration as the name its json_name gives.
template <class E>
requires std::is_enum_v<E> Json to_json_value(E v) {
    return json_name(v);
}
template <class T>
Json to_json_value(const std::optional<T>& v) {
    return v ? to_json_value(*v) : Json(nullptr);
}
template <class T>
Json to_json_value(const std::vector<T>& v) {
    Json a = Json::array();
    for (const auto& e : v) a.push_back(to_json_value(e));
    return a;
}
template <class T>
Json to_json_value(const std::map<std::string, T>& m) {
    Json o = Json::object();
    for (const auto& [k, e] : m) o[k] = to_json_value(e);
    return o;
}

}  // namespace tovu
