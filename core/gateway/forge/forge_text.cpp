/*
 * Parses and normalises the small pieces of text the adapters exchange with forges: times, pull
 * request numbers, search text and header values. The functions share no state, and bad input
 * gives 0 or no value instead of an exception.
 */
#include "forge/forge_text.h"

#include <date/date.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <chrono>
#include <limits>
#include <sstream>

#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"

namespace ostrel::gateway::forge {

std::string lower_unicode(std::string_view text) {
  if (!is_valid_utf8(text)) return ascii_lower(text);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps the result the same on every machine; a Turkish locale, for one,
  // lower-cases "I" differently.
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

namespace {

bool digits(std::string_view s, size_t pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  out = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

uint64_t parse_ts(std::string_view s) {
  // YYYY-MM-DD[Tt ]hh:mm:ss[.frac](Z|z|±hh:mm)
  int y, mo, d, h, mi, se;
  // The length test must precede the indexed reads: 19 characters of date and time plus at least
  // one for the zone.
  if (!digits(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
      !digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digits(s, 11, 2, h) || s[13] != ':' ||
      !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, se))
    return 0;
  size_t pos = 19;
  if (pos < s.size() && s[pos] == '.') {
    size_t start = ++pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    if (pos == start) return 0;
  }
  if (pos >= s.size()) return 0;
  int64_t offset = 0;
  if (s[pos] == 'Z' || s[pos] == 'z') {
    if (pos + 1 != s.size()) return 0;
  } else if (s[pos] == '+' || s[pos] == '-') {
    int oh, om;
    if (pos + 6 != s.size() || !digits(s, pos + 1, 2, oh) || s[pos + 3] != ':' || !digits(s, pos + 4, 2, om) ||
        oh > 23 || om > 59)
      return 0;
    offset = (oh * 60 + om) * 60 * (s[pos] == '+' ? 1 : -1);
  } else {
    return 0;
  }
  date::year_month_day ymd{date::year{y}, date::month{static_cast<unsigned>(mo)}, date::day{static_cast<unsigned>(d)}};
  // Second 60 is let through for leap seconds and simply counts into the next minute. The calendar
  // check refuses days such as 30 February.
  if (!ymd.ok() || h > 23 || mi > 59 || se > 60) return 0;
  int64_t days = date::sys_days{ymd}.time_since_epoch().count();
  // The offset is subtracted to reach UTC: "2024-01-01T02:00:00+02:00" has an offset of 7200 and
  // gives 1704067200, midnight UTC.
  int64_t secs = days * 86400 + h * 3600 + mi * 60 + se - offset;
  return secs < 0 ? 0 : static_cast<uint64_t>(secs);
}

std::optional<uint64_t> parse_pr_number(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, as unsigned overflow would wrap silently. After
    // 1844674407370955161 a digit 5 still fits, being the maximum, while a 6 is refused.
    if (n > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

uint64_t now_unix() {
  auto secs =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return secs < 0 ? 0 : static_cast<uint64_t>(secs);
}

bool has_header_breaking_bytes(std::string_view text) {
  // The explicit length 3 is needed: without it the view would end at the NUL and leave that byte
  // out of the search.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace ostrel::gateway::forge
