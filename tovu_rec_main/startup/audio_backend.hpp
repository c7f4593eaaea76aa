// The audio backend a settings text names: "asio", "verazed" or
// "tovu_verazed" in any mix of ASCII letter cases (nothing trimmed);
// everything else, the empty text too, is the default backend.
#pragma once

#include <string_view>

#include "tovu/settings/rec_main.hpp"

namespace tovu::rec::startup {

settings::AudioBackend parse_audio_backend(std::string_view name);

}  // namespace tovu::rec::startup
