/*
 * Builds the cleaned text in two steps. sanitize_diagnostic_content first settles on one reading
 * of the content: a single JSON value, else one JSON value per non-blank line, else plain lines.
 * JSON is redacted by member name and inside its strings, then written out again; a plain line
 * with a secret word and a sign loses what follows the sign. The bearer, URL and home rules then
 * run in that order over the result, whichever reading produced it.
 */
#include "commands/diagnostics/redaction.h"

#include <string.h>

#include <array>
#include <vector>

#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"

namespace ostrel::desktop::commands::diagnostics {

namespace {

using JsonValue = nlohmann::json;

// Compared with text already in ASCII lower case, so entries must be lower case. Joined and
// underscored spellings both stand here because normalised_key does not remove separators.
constexpr std::array<std::string_view, 11> kSecretWords = {"access_token",  "accesstoken", "api_key",  "apikey",
                                                           "authorization", "bearer",      "password", "refresh_token",
                                                           "refreshtoken",  "secret",      "token"};

// Byte length of the white-space character at the start of `text`, or 0.
std::size_t white_space_at(std::string_view text) {
  if (text.empty()) return 0;
  // Three bytes are enough, since no Unicode white space takes more in UTF-8, and the small window
  // bounds the cost for callers that ask at every byte.
  auto rest = trim_unicode_white_space_start(text.substr(0, std::min<std::size_t>(text.size(), 3)));
  std::size_t taken = std::min<std::size_t>(text.size(), 3) - rest.size();
  if (taken == 0) return 0;
  // Only the first character: its length from the lead byte.
  unsigned char c = static_cast<unsigned char>(text[0]);
  return c < 0x80 ? 1 : c >= 0xE0 ? 3 : 2;
}

bool is_quote(char c) { return c == '"' || c == '\''; }

// Brings key spellings to the form used in the word list: "API Key" and "api-key" both become
// "api_key".
std::string normalised_key(std::string_view key) {
  std::string out = ascii_lower(key);
  for (char& c : out)
    if (c == ' ' || c == '-') c = '_';
  return out;
}

bool pair_key_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

bool pair_value_end(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '&' || c == ',' || c == ';' || is_quote(c) || c == '#';
}

}  // namespace

// A substring match: "token" is also found in "tokens" and "csrf_token", so callers treat those as
// secret too.
bool looks_secret(std::string_view text) {
  std::string lower = ascii_lower(text);
  for (auto word : kSecretWords)
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

// Copies the text through and acts at each '=' or ':', when the key is already in the output and
// only the value is still to come. "a=1&token=abc&b=2" passes the first sign, since "a" is not
// secret, and becomes "a=1&token=[REDACTED]&b=2".
std::string redact_secret_pairs(std::string_view text) {
  if (!looks_secret(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c != '=' && c != ':') {
      out.push_back(c);
      ++i;
      continue;
    }
    std::size_t key_start = i;
    while (key_start > 0 && pair_key_char(text[key_start - 1])) --key_start;
    std::string_view key = text.substr(key_start, i - key_start);
    out.push_back(c);
    ++i;
    if (key.empty() || !looks_secret(normalised_key(key))) continue;
    // A "://" after the key is a URL, not a value.
    if (c == ':' && text.substr(i, 2) == "//") continue;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || is_quote(text[i]))) out.push_back(text[i++]);
    std::size_t end = i;
    while (end < text.size() && !pair_value_end(text[end])) ++end;
    // An empty value gets no marker: "token=&a=1" comes out unchanged.
    if (end > i) out += kRedacted;
    i = end;
  }
  return out;
}

void redact_json_value(JsonValue& value) {
  if (value.is_array()) {
    for (auto& e : value) redact_json_value(e);
  } else if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      // A secret name replaces the whole member, whatever its type: an object, array or number
      // under "tokens" becomes one string and is not descended into.
      if (looks_secret(normalised_key(it.key()))) it.value() = std::string(kRedacted);
      else redact_json_value(it.value());
    }
  } else if (value.is_string()) {
    const auto& s = value.get_ref<const std::string&>();
    // The call returns a new string before the assignment replaces the one that s refers to.
    if (looks_secret(s)) value = redact_secret_pairs(s);
  }
}

// Coarser than redact_secret_pairs: once a line holds a secret word, the text after its first ':'
// or '=' goes, even if the word comes later. "12:00 token=abc" becomes "12:[REDACTED]".
std::string redact_secret_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(pos, end - pos);
    std::size_t sign = line.find_first_of(":=");
    if (!looks_secret(line) || sign == std::string_view::npos) {
      out += line;
    } else {
      std::size_t v = sign + 1;
      // Keeps quotes and white space after the sign, in whatever order they come, so token: 'abc'
      // becomes token: '[REDACTED] and the closing quote goes with the value.
      for (;;) {
        if (v < line.size() && is_quote(line[v])) {
          ++v;
          continue;
        }
        std::size_t ws = white_space_at(line.substr(v));
        if (ws == 0) break;
        v += ws;
      }
      out += line.substr(0, v);
      out += kRedacted;
    }
    if (nl != std::string_view::npos) out.push_back('\n');
    pos = end + 1;
  }
  return out;
}

namespace {

// The next "bearer " from `from`, letters compared without regard to ASCII case.
std::size_t find_bearer(std::string_view text, std::size_t from) {
  static constexpr std::string_view kWord = "bearer ";
  for (std::size_t i = from; i + kWord.size() <= text.size(); ++i) {
    if ((text[i] | 0x20) != 'b') continue;
    // The blank is compared exactly, because with bit 0x20 set a zero byte would pass for a space.
    std::size_t k = 1;
    while (k < kWord.size() && (kWord[k] == ' ' ? text[i + k] == ' ' : (text[i + k] | 0x20) == kWord[k])) ++k;
    if (k == kWord.size()) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string redact_bearer_tokens(std::string_view text) {
  std::string out;
  std::size_t copied = 0, search = 0;
  for (;;) {
    std::size_t hit = find_bearer(text, search);
    if (hit == std::string_view::npos) break;
    if (out.empty()) out.reserve(text.size());
    // The 7 is the length of "bearer ". As end is never before start, each round moves the search
    // forward even when the token is empty.
    std::size_t start = hit + 7, end = start;
    while (end < text.size()) {
      char c = text[end];
      if (is_quote(c) || c == ',' || c == ';' || white_space_at(text.substr(end)) > 0) break;
      ++end;
    }
    out += text.substr(copied, start - copied);
    out += kRedacted;
    copied = search = end;
  }
  out += text.substr(copied);
  return out;
}

std::string redact_url_user_info(std::string_view text) {
  std::string out;
  if (text.find("://") != std::string_view::npos) out.reserve(text.size());
  std::size_t copied = 0, search = 0;
  for (;;) {
    std::size_t hit = text.find("://", search);
    if (hit == std::string_view::npos) break;
    std::size_t start = hit + 3, end = start;
    while (end < text.size()) {
      char c = text[end];
      if (c == '/' || c == '?' || c == '#' || is_quote(c) || white_space_at(text.substr(end)) > 0) break;
      ++end;
    }
    std::string_view authority = text.substr(start, end - start);
    std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos && at + 1 < authority.size()) {
      out += text.substr(copied, start - copied);
      out += kRedacted;
      out += authority.substr(at);
      copied = end;
    }
    search = end;
  }
  out += text.substr(copied);
  return out;
}

std::string replace_home(std::string text, std::string_view home_bytes) {
  std::string home = lossy_utf8(home_bytes);
  // A home of one or two bytes is ignored: with "/" every slash in the text would become '~'.
  if (home.size() < 3) return text;
  // Three spellings of one folder: as given, with forward slashes, and with backslashes doubled as
  // JSON output escapes them. C:\Users\me also gives C:/Users/me and C:\\Users\\me.
  std::string slashed = home, doubled;
  for (char& c : slashed)
    if (c == '\\') c = '/';
  for (char c : home) {
    doubled.push_back(c);
    if (c == '\\') doubled.push_back('\\');
  }
  std::string out = std::move(text);
  const std::string* variants[] = {&home, &slashed, &doubled};
  for (int v = 0; v < 3; ++v) {
    const std::string& variant = *variants[v];
    // A variant equal to an earlier one has nothing left to replace.
    if (variant.size() < 3 || (v > 0 && variant == *variants[0]) || (v > 1 && variant == *variants[1])) continue;
    if (!::memmem(out.data(), out.size(), variant.data(), variant.size())) continue;
    std::string next;
    next.reserve(out.size());
    std::size_t pos = 0;
    for (;;) {
      const void* hit = ::memmem(out.data() + pos, out.size() - pos, variant.data(), variant.size());
      if (!hit) break;
      std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - out.data());
      next.append(out, pos, at - pos);
      next.push_back('~');
      pos = at + variant.size();
    }
    next.append(out, pos, std::string::npos);
    out = std::move(next);
  }
  return out;
}

namespace {

// With exceptions turned off, a failed parse gives a discarded value. The text must be one whole
// value, so empty text and two values in a row are both refused.
std::optional<JsonValue> parse_one_value(std::string_view text) {
  JsonValue v = JsonValue::parse(text.begin(), text.end(), nullptr, false);
  if (v.is_discarded()) return std::nullopt;
  return v;
}

// The replace handler writes U+FFFD for invalid UTF-8, where the default would throw. An indent of
// -1 gives the compact one-line form.
std::string dump_value(const JsonValue& v, int indent) {
  return v.dump(indent, ' ', false, JsonValue::error_handler_t::replace);
}

// Every non-blank line one JSON value: the lines in compact form; nothing otherwise.
std::optional<std::string> json_lines(std::string_view text) {
  std::string out;
  bool any = false, first = true, malformed = false;
  for_each_line(text, [&](std::size_t, std::string_view line) {
    if (!first) out.push_back('\n');
    first = false;
    std::string_view trimmed = trim_unicode_white_space(line);
    if (trimmed.empty()) return false;
    auto v = parse_one_value(trimmed);
    if (!v) return malformed = true;
    redact_json_value(*v);
    out += dump_value(*v, -1);
    any = true;
    return false;
  });
  // One malformed line discards the work on all the others, and the caller falls back to
  // redact_secret_lines.
  if (malformed || !any) return std::nullopt;
  if (!text.empty() && text.back() == '\n') out.push_back('\n');
  return out;
}

}  // namespace

std::string sanitize_diagnostic_content(std::string_view content, const std::optional<std::string>& home) {
  std::string text = lossy_utf8(content);
  std::string structured;
  // Tried first because pretty-printed JSON spans lines that are not values by themselves.
  if (auto whole = parse_one_value(text)) {
    redact_json_value(*whole);
    structured = dump_value(*whole, 2);
  } else if (auto lines = json_lines(text)) {
    structured = std::move(*lines);
  } else {
    structured = redact_secret_lines(text);
  }
  // Each text-wide rule copies only when it has something to change.
  std::string out = std::move(structured);
  if (find_bearer(out, 0) != std::string::npos) out = redact_bearer_tokens(out);
  if (out.find("://") != std::string::npos) out = redact_url_user_info(out);
  // Runs after JSON was dumped, which is why replace_home also looks for doubled backslashes.
  if (home) out = replace_home(std::move(out), *home);
  return out;
}

}  // namespace ostrel::desktop::commands::diagnostics
