/*
 * Reads and writes JSON text with stricter rules than nlohmann::json has by itself: duplicate
 * fields are refused on input, and floats are written with their shortest round-trip digits.
 * parse_json_strict builds the tree that ObjectReader and the read_json overloads take apart. In
 * the other direction json_float and json_double make number values, dump_json_pretty lays out the
 * tree and save_json_file puts the text on disk. Format and type errors travel as JsonError until
 * save_json_file turns them into an error result.
 */
#include "tovu/core/json_io.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "tovu/core/files.hpp"
#include "tovu/core/paths.hpp"

namespace tovu {

namespace {

// Thrown from the parser callback to abandon the parse. Its own type lets parse_json_strict tell
// it from nlohmann's exceptions and name the key in the message.
struct DuplicateKey {
    std::string key;
};

}  // namespace

Json parse_json_strict(std::string_view text, std::span<const std::string_view> map_keys) {
    // One frame per open object: the keys seen so far and whether the object
    // is a free-form map (duplicates allowed, last one wins).
    struct Frame {
        std::set<std::string> keys;
        bool is_map;
    };
    std::vector<Frame> stack;
    std::string last_key;
    // True only between a key and the start of its value. In {"m": [{}]} the array start clears
    // it, so the inner object is not taken for a map even when "m" is in map_keys; last_key alone
    // would still match.
    bool key_pending = false;

    auto cb = [&](int depth, Json::parse_event_t ev, Json& parsed) -> bool {
        (void)depth;
        switch (ev) {
            case Json::parse_event_t::object_start: {
                bool is_map = key_pending && std::find(map_keys.begin(), map_keys.end(), last_key) != map_keys.end();
                stack.push_back(Frame{{}, is_map});
                key_pending = false;
                break;
            }
            case Json::parse_event_t::object_end:
                if (!stack.empty()) stack.pop_back();
                key_pending = false;
                break;
            case Json::parse_event_t::key: {
                std::string k = parsed.get<std::string>();
                if (!stack.empty()) {
                    auto& f = stack.back();
                    // Keys are compared within one object only: {"a": {"a": 1}} passes, while
                    // {"a": 1, "a": 2} throws unless that object is a map.
                    if (!f.keys.insert(k).second && !f.is_map) throw DuplicateKey{k};
                }
                last_key = std::move(k);
                key_pending = true;
                break;
            }
            case Json::parse_event_t::array_start:
            case Json::parse_event_t::array_end:
            case Json::parse_event_t::value:
                key_pending = false;
                break;
        }
        return true;
    };

    // The parser would skip a byte order mark; only white space may stand
    // before the value.
    if (text.starts_with("\xEF\xBB\xBF")) throw JsonError("expected value at line 1 column 1 (byte order mark)");
    try {
        return Json::parse(text.begin(), text.end(), cb, /*allow_exceptions=*/true, /*ignore_comments=*/false);
    } catch (const DuplicateKey& d) {
        throw JsonError(fmt::format("duplicate field `{}`", d.key));
    } catch (const nlohmann::json::exception& e) {
        throw JsonError(e.what());
    }
}

std::string format_json_number(double v) {
    // JSON has no spelling for NaN or infinity.
    if (!std::isfinite(v)) return "null";
    // Shortest round-trip digits in scientific form: "-1.2345679e+08".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e_at = sci.find('e');
    std::string_view mantissa = sci.substr(0, e_at);
    int exponent = 0;
    // from_chars accepts a leading minus but no plus, so "e+08" is read from its first digit and
    // "e-05" from its sign.
    std::from_chars(sci.data() + e_at + (sci[e_at + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    std::string out;
    if (mantissa.starts_with('-')) {
        out += '-';
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    const int n = static_cast<int>(digits.size());
    // The exponent is the power of ten of the first digit. From -5 to 15 the number is written out
    // in full; beyond that it keeps an exponent, so 1e16 gives "1e16" and 1.5e-7 gives "1.5e-7".
    if (exponent < -5 || exponent > 15) {
        // d[.ddd]e[-]x
        out += digits[0];
        if (n > 1) out.append(".").append(digits, 1);
        out += fmt::format("e{}", exponent);
    } else if (exponent < 0) {
        // 0.00012 has digits "12" and exponent -4: three zeros follow the point, then the digits.
        out.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
    } else if (exponent + 1 >= n) {
        // 1200.0 has digits "12" and exponent 3, so two zeros are padded on. The ".0" makes a
        // parser read the value back as a float, not an integer.
        out.append(digits).append(static_cast<std::size_t>(exponent + 1 - n), '0').append(".0");
    } else {
        const auto point = static_cast<std::size_t>(exponent + 1);
        // 12.5 has digits "125" and exponent 1, so the point goes after two digits.
        out.append(digits, 0, point).append(".").append(digits, point);
    }
    return out;
}

namespace {

std::string quoted(const std::string& s) {
    // The strict handler throws on invalid UTF-8 instead of replacing bytes; dump_json_pretty
    // turns that into a JsonError.
    return Json(s).dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::strict);
}

void dump_pretty(const Json& j, std::size_t indent, std::string& out) {
    switch (j.type()) {
        case Json::value_t::object:
        case Json::value_t::array: {
            const bool object = j.is_object();
            if (j.empty()) {
                out += object ? "{}" : "[]";
                return;
            }
            out += object ? "{\n" : "[\n";
            bool first = true;
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!first) out += ",\n";
                first = false;
                out.append(indent + 2, ' ');
                if (object) out.append(quoted(it.key())).append(": ");
                dump_pretty(it.value(), indent + 2, out);
            }
            out += '\n';
            out.append(indent, ' ');
            out += object ? '}' : ']';
            return;
        }
        // Floats bypass the library's dump to get the digits of format_json_number; integers,
        // booleans and null take the default branch.
        case Json::value_t::number_float:
            out += format_json_number(j.get<double>());
            return;
        case Json::value_t::string:
            out += quoted(j.get_ref<const std::string&>());
            return;
        default:
            out += j.dump();
            return;
    }
}

}  // namespace

std::string dump_json_pretty(const Json& j) {
    try {
        std::string out;
        dump_pretty(j, 0, out);
        return out;
    } catch (const nlohmann::json::exception& e) {
        throw JsonError(e.what());
    }
}

Json json_float(float v) {
    if (!std::isfinite(v)) return Json(nullptr);
    // The double nearest to the float's shortest decimal form, so that the
    // writer's shortest digits of the double are the float's.
    char buf[64];
    // For 0.1f the text is "1e-01" and the result the double 0.1. A plain cast would give
    // 0.10000000149011612, and those digits would land in the file.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    double d = 0;
    std::from_chars(buf, res.ptr, d);
    return Json(d);
}

Json json_double(double v) {
    if (!std::isfinite(v)) return Json(nullptr);
    return Json(v);
}

VoidResult save_json_file(const std::filesystem::path& dir, std::string_view file_name,
                          const std::function<Json()>& encode) {
    if (auto r = create_dir_all(dir); !r) return std::unexpected(r.error());
    std::string text;
    try {
        // The whole text is built in memory before the file is touched, so a failing encode leaves
        // an existing file as it was. The folder has been created by then.
        text = dump_json_pretty(encode());
    } catch (const JsonError& e) {
        return std::unexpected(BaseError::json(e.what()));
    } catch (const nlohmann::json::exception& e) {
        // encode may use the library directly and let its exceptions through; those raised while
        // dumping already arrive as JsonError.
        return std::unexpected(BaseError::json(e.what()));
    }
    if (auto r = write_file_atomic(dir / file_name, text); !r) return std::unexpected(r.error());
    return {};
}

std::string json_type_text(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return fmt::format("boolean `{}`", v.get<bool>());
        case Json::value_t::string:
            return fmt::format("string \"{}\"", v.get_ref<const std::string&>());
        case Json::value_t::number_integer:
            return fmt::format("integer `{}`", v.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return fmt::format("integer `{}`", v.get<std::uint64_t>());
        case Json::value_t::number_float:
            return fmt::format("floating point `{}`", v.dump());
        case Json::value_t::object:
            return "map";
        case Json::value_t::array:
            return "sequence";
        default:
            return "value";
    }
}

void throw_invalid_type(const Json& v, std::string_view expected) {
    throw JsonError(fmt::format("invalid type: {}, expected {}", json_type_text(v), expected));
}

void read_json(const Json& v, float& out) {
    if (!v.is_number()) throw_invalid_type(v, "f32");
    double d = v.get<double>();
    // A number beyond the float range would turn into infinity, which is
    // written back as null and would break the file on the next load. The
    // limit is the midpoint between the largest float and 2^128: everything
    // below it rounds to a finite float.
    constexpr double kFloatLimit = 0x1.ffffffp127;
    // The limit itself is refused too: it is a tie, and ties round to even, here up to infinity.
    // 3.4e38 passes, 1e39 throws, and out keeps its old value on a throw.
    if (!std::isfinite(d) || std::fabs(d) >= kFloatLimit)
        throw JsonError(fmt::format("invalid value: floating point `{}`, expected f32", v.dump()));
    out = static_cast<float>(d);
}

void read_json(const Json& v, double& out) {
    if (!v.is_number()) throw_invalid_type(v, "f64");
    // Integers are accepted as well; beyond 2^53 they may be rounded to the nearest double.
    out = v.get<double>();
}

ObjectReader::ObjectReader(const Json& v, std::string_view record_name) : obj_(v) {
    // Checked up front because find on a value that is not an object reports the key as absent,
    // which would hide the wrong type.
    if (!v.is_object()) throw_invalid_type(v, fmt::format("struct {}", record_name));
}

const Json* ObjectReader::find(const char* key) const {
    auto it = obj_.find(key);
    // nullptr means the key is absent. A key with an explicit null gives a pointer to a null
    // value, so callers can tell the two apart.
    return it == obj_.end() ? nullptr : &*it;
}

}  // namespace tovu
