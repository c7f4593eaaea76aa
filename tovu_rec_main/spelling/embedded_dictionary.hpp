// The bytes of the German affix file and word list, embedded at build time.
#pragma once

#include <string_view>

namespace tovu::rec::spelling {

std::string_view embedded_affix_text();
std::string_view embedded_word_list();

}  // namespace tovu::rec::spelling
