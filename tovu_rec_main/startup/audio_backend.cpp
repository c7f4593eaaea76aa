/*
 * Lower-cases the name once and then compares whole strings, so "TOVU_Verazed" gives Verazed,
 * while "asio2" falls through to Default.
 */
#include "startup/audio_backend.hpp"

#include "tovu/core/text.hpp"

namespace tovu::rec::startup {

settings::AudioBackend parse_audio_backend(std::string_view name) {
    const std::string lower = ascii_lower(name);
    if (lower == "asio") return settings::AudioBackend::Asio;
    if (lower == "verazed" || lower == "tovu_verazed") return settings::AudioBackend::Verazed;
    return settings::AudioBackend::Default;
}

}  // namespace tovu::rec::startup
