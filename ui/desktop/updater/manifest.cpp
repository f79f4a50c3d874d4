/*
 * Parses the JSON manifest of a release and the semantic versions it is compared by.
 * parse_manifest checks the shape of the document before it copies any field, then validates the
 * version with parse_semantic_version but keeps its text. The ordering relies on what that parser
 * enforces, above all that numeric identifiers have no leading zeros, so a SemanticVersion filled
 * in by hand must keep the same rule.
 */
#include "updater/manifest.h"

#include <charconv>

#include "ostrel/common/json_reader.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::updater {
namespace {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool identifier_chars(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) return false;
  return true;
}

// Empty pieces are kept: "a..b" gives "a", "" and "b", and empty text gives one empty piece. The
// callers' checks refuse these.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  while (true) {
    std::size_t dot = s.find('.');
    parts.push_back(s.substr(0, dot));
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return parts;
}

// "0" passes and "01" does not. A number too large for the type makes from_chars report an error
// and is refused rather than wrapped.
std::optional<unsigned long long> numeric_part(std::string_view s) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  unsigned long long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Numbers are compared as text, so they may have any length: "9" ranks below "10" because it is
// shorter. A numeric identifier ranks below one with letters, and two of those compare by
// character code.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  bool an = all_digits(a), bn = all_digits(b);
  if (an && bn) {
    if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros: longer is larger
    return a.compare(b) <=> 0;
  }
  if (an != bn) return an ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

// A missing key and null both give an empty optional, which is a success. Only a value of another
// type is an error.
Result<std::optional<std::string>> optional_text(const nlohmann::json& doc, const char* key) {
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return invalid_argument(json::type_problem(key, "a string", json::kind_of(*it)));
  return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

// The first difference decides, so 1.0.0-rc.2 < 1.0.0-rc.10 < 1.0.0 < 1.0.1.
std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& o) const {
  if (auto c = major <=> o.major; c != 0) return c;
  if (auto c = minor <=> o.minor; c != 0) return c;
  if (auto c = patch <=> o.patch; c != 0) return c;
  // A release ranks above its own pre-releases.
  if (prerelease.empty() || o.prerelease.empty()) return prerelease.empty() <=> o.prerelease.empty();
  for (std::size_t i = 0; i < prerelease.size() && i < o.prerelease.size(); ++i)
    if (auto c = compare_identifier(prerelease[i], o.prerelease[i]); c != 0) return c;
  // All shared identifiers are equal here, so the longer list ranks higher: "rc" is below "rc.1".
  return prerelease.size() <=> o.prerelease.size();
}

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  auto bad = [&] { return invalid_argument("invalid semantic version \"" + bounded_quote(text) + "\""); };
  std::string_view core = text;
  // The build part is cut off first because it may contain a dash: in "1.0.0+a-b" that dash starts
  // no pre-release. It is checked but not stored.
  if (std::size_t plus = core.find('+'); plus != std::string_view::npos) {
    for (auto part : split_dots(core.substr(plus + 1)))
      if (!identifier_chars(part)) return bad();
    core = core.substr(0, plus);
  }
  SemanticVersion v;
  // Only the first dash separates, so "1.0.0-x-y" has the single identifier "x-y".
  if (std::size_t dash = core.find('-'); dash != std::string_view::npos) {
    for (auto part : split_dots(core.substr(dash + 1))) {
      // The leading zero rule covers purely numeric identifiers: "01" is refused, "0" and "0a"
      // pass.
      if (!identifier_chars(part) || (all_digits(part) && part.size() > 1 && part[0] == '0')) return bad();
      v.prerelease.emplace_back(part);
    }
    core = core.substr(0, dash);
  }
  auto numbers = split_dots(core);
  if (numbers.size() != 3) return bad();
  auto a = numeric_part(numbers[0]), b = numeric_part(numbers[1]), c = numeric_part(numbers[2]);
  if (!a || !b || !c) return bad();
  v.major = *a;
  v.minor = *b;
  v.patch = *c;
  return v;
}

Result<UpdateManifest> parse_manifest(std::string_view body) {
  auto parsed = json::parse_strict(body);
  if (!parsed) return invalid_argument("invalid update manifest: " + parsed.error().message);
  const nlohmann::json& doc = *parsed;
  if (!doc.is_object())
    return invalid_argument("invalid update manifest: it must be an object, found " +
                            std::string(json::describe(json::kind_of(doc))));
  for (const auto& [key, value] : doc.items()) {
    if (key != "version" && key != "date" && key != "notes" && key != "url" && key != "signature")
      return invalid_argument("invalid update manifest: unknown key \"" + bounded_quote(key) + "\"");
  }
  UpdateManifest m;
  // Checks all three before the reads below, since indexing a const document with a missing key is
  // undefined and get throws on a wrong type.
  for (const char* key : {"version", "url", "signature"}) {
    auto it = doc.find(key);
    if (it == doc.end()) return invalid_argument(std::string("invalid update manifest: missing \"") + key + "\"");
    if (!it->is_string())
      return invalid_argument("invalid update manifest: " + json::type_problem(key, "a string", json::kind_of(*it)));
  }
  m.version = doc["version"].get<std::string>();
  m.url = doc["url"].get<std::string>();
  m.signature = doc["signature"].get<std::string>();
  auto date = optional_text(doc, "date");
  if (!date) return invalid_argument("invalid update manifest: " + date.error().message);
  auto notes = optional_text(doc, "notes");
  if (!notes) return invalid_argument("invalid update manifest: " + notes.error().message);
  m.date = std::move(*date);
  m.notes = std::move(*notes);
  if (auto v = parse_semantic_version(m.version); !v)
    return invalid_argument("invalid update manifest: " + v.error().message);
  std::string scheme = ascii_lower(m.url.substr(0, m.url.find(':')));
  if (m.url.find("://") == std::string::npos || (scheme != "http" && scheme != "https"))
    return invalid_argument("invalid update manifest: \"url\" must be an http or https URL");
  return m;
}

}  // namespace ostrel::desktop::updater
