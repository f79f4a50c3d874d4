/*
 * Lower-cases UTF-8 text through ICU under the root locale, so "I" becomes "i" whatever the
 * machine's language setting is.
 */
#include "engine/unicode_case.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace ostrel::ai_engine::engine {

std::string unicode_lower(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

}  // namespace ostrel::ai_engine::engine
