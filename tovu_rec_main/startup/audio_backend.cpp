#include "startup/audio_backend.hpp"

#include "tovu/core/text.hpp"

namespace tovu::rec::session {

config::AudioBackend parse_audio_backend(std::string_view name) {
    const std::string lower = ascii_lower(name);
    if (lower == "asio") return config::AudioBackend::Asio;
    if (lower == "verazed" || lower == "tovu_verazed") return config::AudioBackend::Verazed;
    return config::AudioBackend::Default;
}

}  // namespace tovu::rec::session
