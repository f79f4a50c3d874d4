/*
 * Turns instants into UTC text and back. format_instant splits a nanosecond count into calendar
 * day and time of day; parse_instant walks the text once with a Cursor, and its helpers stop at
 * the first character that does not fit and hand back the reason. Date and time ranges are checked
 * only after the whole text has been read, so trailing characters are reported before an
 * impossible date.
 */
#include "proposals/timestamp.h"

#include <cstdio>

namespace ostrel::gateway::proposals {

namespace {

using namespace std::chrono;

constexpr char kPremature[] = "premature end of input";
constexpr char kInvalid[] = "input contains invalid characters";
constexpr char kTrailing[] = "trailing input";
constexpr char kOutOfRange[] = "input is out of range";

// The representable range of an Instant (nanoseconds in 64 bits), with room for the lifetime.
constexpr int kMinYear = 1678;
constexpr int kMaxYear = 2261;

struct Cursor {
  std::string_view text;
  std::size_t at = 0;
  bool done() const { return at >= text.size(); }
  // Reads without a bounds test, so done() must be false first.
  char peek() const { return text[at]; }
};

// Exactly `count` digits, or the reason reading stopped.
std::variant<int, const char*> digits(Cursor& c, int count) {
  int value = 0;
  for (int i = 0; i < count; ++i) {
    if (c.done()) return kPremature;
    const char ch = c.peek();
    if (ch < '0' || ch > '9') return kInvalid;
    value = value * 10 + (ch - '0');
    ++c.at;
  }
  return value;
}

// Null means the character matched and was consumed; otherwise the cursor stays put and the reason
// comes back.
const char* expect(Cursor& c, char wanted) {
  if (c.done()) return kPremature;
  if (c.peek() != wanted) return kInvalid;
  ++c.at;
  return nullptr;
}

// Setting bit 0x20 folds ASCII letters, as 'U' to 'u'. It also makes '@' equal '`', so one side
// should be letters only.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  }
  return true;
}

}  // namespace

std::string format_instant(Instant at) {
  // floor, unlike truncation, keeps the time of day non-negative before 1970: one nanosecond
  // before the epoch becomes 1969-12-31 at 23:59:59.999999999.
  const auto day = floor<days>(at);
  const year_month_day ymd{day};
  const hh_mm_ss<nanoseconds> tod{at - day};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(tod.hours().count()), static_cast<int>(tod.minutes().count()),
                static_cast<int>(tod.seconds().count()));
  std::string out = buf;
  const long long nanos = tod.subseconds().count();
  // 250000000 ns gives ".250", 250500000 gives ".250500" and 1 gives ".000000001"; a whole second
  // gets no fraction.
  if (nanos != 0) {
    if (nanos % 1000000 == 0) {
      std::snprintf(buf, sizeof buf, ".%03lld", nanos / 1000000);
    } else if (nanos % 1000 == 0) {
      std::snprintf(buf, sizeof buf, ".%06lld", nanos / 1000);
    } else {
      std::snprintf(buf, sizeof buf, ".%09lld", nanos);
    }
    out += buf;
  }
  return out + "Z";
}

std::variant<Instant, std::string> parse_instant(std::string_view text) {
  Cursor c{text};
  int parts[6] = {};
  const int widths[6] = {4, 2, 2, 2, 2, 2};
  for (int i = 0; i < 6; ++i) {
    if (i == 1 || i == 2) {
      if (auto* why = expect(c, '-')) return std::string(why);
    } else if (i == 3) {
      if (c.done()) return std::string(kPremature);
      const char sep = c.peek();
      if (sep != 'T' && sep != 't' && sep != ' ') return std::string(kInvalid);
      ++c.at;
    } else if (i > 3) {
      if (auto* why = expect(c, ':')) return std::string(why);
    }
    auto value = digits(c, widths[i]);
    if (auto* why = std::get_if<const char*>(&value)) return std::string(*why);
    parts[i] = std::get<int>(value);
  }
  long long nanos = 0;
  if (!c.done() && c.peek() == '.') {
    ++c.at;
    int count = 0;
    while (!c.done() && c.peek() >= '0' && c.peek() <= '9') {
      // Digits past the ninth are consumed but dropped, so a finer fraction is cut off, not
      // rounded.
      if (count < 9) nanos = nanos * 10 + (c.peek() - '0');
      ++count;
      ++c.at;
    }
    if (count == 0) return std::string(c.done() ? kPremature : kInvalid);
    // Scales a short fraction to nanoseconds: ".5" reads as 5 and is multiplied by ten eight
    // times, giving 500000000.
    for (int i = count; i < 9; ++i) nanos *= 10;
  }
  while (!c.done() && c.peek() == ' ') ++c.at;
  // The offset is required; a text that ends after the time is not taken as UTC.
  if (c.done()) return std::string(kPremature);
  int offset_minutes = 0;
  const char sign = c.peek();
  if (sign == 'Z' || sign == 'z') {
    ++c.at;
  } else if (iequals(text.substr(c.at, 3), "UTC")) {
    c.at += 3;
  } else if (sign == '+' || sign == '-') {
    ++c.at;
    auto hours = digits(c, 2);
    if (auto* why = std::get_if<const char*>(&hours)) return std::string(*why);
    if (!c.done() && c.peek() == ':') ++c.at;
    auto minutes = digits(c, 2);
    if (auto* why = std::get_if<const char*>(&minutes)) return std::string(*why);
    if (std::get<int>(hours) > 23 || std::get<int>(minutes) > 59) return std::string(kOutOfRange);
    offset_minutes = (std::get<int>(hours) * 60 + std::get<int>(minutes)) * (sign == '-' ? -1 : 1);
  } else {
    return std::string(kInvalid);
  }
  if (!c.done()) return std::string(kTrailing);

  const year_month_day ymd{year{parts[0]}, month{static_cast<unsigned>(parts[1])},
                           day{static_cast<unsigned>(parts[2])}};
  // A leap second (60) is accepted and folded into the next second, as lenient readers do.
  if (!ymd.ok() || parts[3] > 23 || parts[4] > 59 || parts[5] > 60) return std::string(kOutOfRange);
  // Has to precede the sum below: nanoseconds in 64 bits overflow a little outside these years.
  if (parts[0] < kMinYear || parts[0] > kMaxYear) return std::string(kOutOfRange);
  Instant at = sys_days{ymd} + hours{parts[3]} + minutes{parts[4]} + seconds{parts[5]} + nanoseconds{nanos};
  // Local time minus its offset is UTC: 12:00 at +05:30 has an offset of 330 minutes and becomes
  // 06:30.
  return at - minutes{offset_minutes};
}

}  // namespace ostrel::gateway::proposals
