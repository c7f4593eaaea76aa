// Text typed into a number field: read under every combination of the
// fields' rules (separator point or comma, either point, NaN a number,
// "-0" shown), checked as an entry while typing, and what reads is printed
// again and must read back to the same float. The first byte chooses the
// rules, the rest is the text (UTF-8).
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "fuzz_support.hpp"
#include "tovu/ui/number_text.hpp"

using namespace tovu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    ui::NumberRules rules;
    rules.separator = (data[0] & 1u) ? QLatin1Char(',') : QLatin1Char('.');
    rules.either_point = (data[0] & 2u) != 0;
    rules.nan_is_number = (data[0] & 4u) != 0;
    rules.negative_zero = (data[0] & 8u) != 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    const auto value = ui::parse_number(text, rules);
    if (value && !ui::number_text_start(text, rules)) std::abort();
    if (value) {
        const QString printed = ui::format_number(*value, rules);
        const auto again = ui::parse_number(printed, rules);
        if (!again) std::abort();
        if (std::isnan(*value) ? !std::isnan(*again)
                               : std::bit_cast<std::uint32_t>(*again) != std::bit_cast<std::uint32_t>(*value) &&
                                     !(*value == 0.0f && *again == 0.0f))
            std::abort();
        const int decimals = data[0] >> 4;
        (void)ui::normalise_number(*value, decimals, -1000.0f, 1000.0f, rules);
        (void)ui::step_number(*value, 0.1f, decimals, -1e30f, 1e30f, rules);
    }

    ui::NumberEntryRules entry;
    entry.set_nan_is_number(rules.nan_is_number);
    entry.set_negative_zero(rules.negative_zero);
    QString input = text;
    int pos = static_cast<int>(input.size());
    (void)entry.validate(input, pos);
    (void)entry.parse(text);
    return 0;
}
