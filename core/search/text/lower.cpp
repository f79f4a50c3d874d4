/*
 * Lower-cases UTF-8 one code point at a time, with or without a map from lowered bytes back to
 * source offsets, and finds substrings. Both lowering functions take ASCII by arithmetic and leave
 * the rest to ICU through lower_code_point, so they yield the same text. An offset from find_all
 * in the lowered text becomes a source offset by indexing origin with it.
 */
#include "text/lower.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace ostrel::search::text {

namespace {

// Appends the lower-case form of one code point.
void lower_code_point(UChar32 c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    return;
  }
  // The root locale keeps the result independent of the machine's language. Each code point is
  // lowered alone, so a capital sigma at a word's end gets the ordinary small form.
  icu::UnicodeString s(c);
  s.toLower(icu::Locale::getRoot());
  s.toUTF8String(out);
}

}  // namespace

LoweredText lower_with_origin(std::string_view source) {
  LoweredText out;
  out.text.reserve(source.size());
  out.origin.reserve(source.size() + 1);
  const auto* s = reinterpret_cast<const uint8_t*>(source.data());
  int32_t i = 0, n = static_cast<int32_t>(source.size());
  while (i < n) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    std::size_t before = out.text.size();
    // U8_NEXT sets c negative for ill-formed input but still advances i, so the loop ends.
    if (c < 0) {
      out.text.append(source.substr(start, i - start));
    } else {
      lower_code_point(c, out.text);
    }
    // One entry per byte written: for U+0130 followed by "x" the origins are 0, 0, 0, 2 and the
    // closing 3.
    out.origin.insert(out.origin.end(), out.text.size() - before, static_cast<std::uint32_t>(start));
  }
  out.origin.push_back(static_cast<std::uint32_t>(source.size()));
  return out;
}

std::string lower(std::string_view source) {
  std::string out;
  out.reserve(source.size());
  const auto* s = reinterpret_cast<const uint8_t*>(source.data());
  int32_t i = 0, n = static_cast<int32_t>(source.size());
  while (i < n) {
    if (s[i] < 0x80) {  // most text is ASCII: no decoding needed
      char c = static_cast<char>(s[i++]);
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
      continue;
    }
    int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c < 0) out.append(source.substr(start, i - start));
    else lower_code_point(c, out);
  }
  return out;
}

std::vector<std::uint32_t> find_all(std::string_view haystack, std::string_view needle) {
  std::vector<std::uint32_t> out;
  if (needle.empty()) return out;
  std::size_t pos = 0;
  while (pos < haystack.size()) {
    std::size_t at = haystack.find(needle, pos);
    if (at == std::string_view::npos) break;
    out.push_back(static_cast<std::uint32_t>(at));
    pos = at + needle.size();
  }
  return out;
}

}  // namespace ostrel::search::text
