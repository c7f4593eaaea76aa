// Puts spell-check results into the main window: the flagged words of a
// field, and the spelling suggestions of one field (UI thread only).
#pragma once

#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "spelling/spell_worker.hpp"

namespace tovu::rec::title_panel {

class TitlePanelPort;

// The spelling field index of the album field.
inline constexpr int kAlbumField = 1000;

QStringList to_string_list(const std::vector<std::string>& texts);

// Part rows get the flagged words in their row, the album and the title text
// in their lists; parts and the album also show or withdraw their spelling
// suggestions.
void show_field_suggestions(const TitlePanelPort& w, const spelling::SpellResult& result);

// With a word: the suggestions of `field` are shown. Without: the
// suggestions shown for `field` are withdrawn; another field's stay.
void show_spelling(const TitlePanelPort& w, int field, const std::optional<std::string>& word,
                   const std::vector<std::string>& suggestions);

}  // namespace tovu::rec::title_panel
