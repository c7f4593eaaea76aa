/*
 * Turns an error's kind into German operator text; a missing device ignores the stored message.
 */
#include "tovu/audio/audio_error.hpp"

namespace tovu::audio {

std::string AudioError::to_string() const {
    switch (kind_) {
        case Kind::NoDevice:
            return "Kein Audio-Eingabegerät gefunden";
        case Kind::Stream:
            return "Stream-Fehler: " + message_;
        case Kind::Other:
            return "Audio-Fehler: " + message_;
    }
    // Any kind without a case yields the bare message.
    return message_;
}

}  // namespace tovu::audio
