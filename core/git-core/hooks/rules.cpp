#include "hooks/rules.h"

#include <spdlog/spdlog.h>

#include <cstring>
#include <optional>
#include <system_error>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/json_reader.h"
#include "ostrel/common/tree_file.h"
#include "ostrel/base/utf8.h"
#include "repo/registry.h"

namespace fs = std::filesystem;

namespace ostrel::git_core::hooks {

namespace {

// A rules file is a handful of entries; one beyond this is not read.
constexpr std::size_t kHookRulesMaxBytes = 1u << 20;

using nlohmann::json;
using ostrel::json::kind_of;
using ostrel::json::type_problem;

Result<std::string> string_of(const json& v, const char* what) {
  if (!v.is_string()) return invalid_argument(type_problem(what, "a string", kind_of(v)));
  return v.get<std::string>();
}

Result<HookRule> rule_of(const json& v) {
  HookRule rule;
  const json *name = nullptr, *triggers = nullptr, *run = nullptr, *automatic = nullptr;
  if (v.is_object()) {
    auto field = [&](const char* key) -> const json* {
      auto it = v.find(key);
      return it == v.end() ? nullptr : &*it;
    };
    name = field("name");
    triggers = field("triggers");
    run = field("run");
    automatic = field("auto");
    for (const auto& [key, ptr] : {std::pair{"name", name}, std::pair{"triggers", triggers}, std::pair{"run", run}})
      if (!ptr) return invalid_argument(std::string("missing field `") + key + "` in struct HookRule");
  } else if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    name = &v[0];
    triggers = &v[1];
    run = &v[2];
    if (v.size() == 4) automatic = &v[3];
  } else {
    return invalid_argument(type_problem("struct HookRule", "an object", kind_of(v)));
  }
  auto n = string_of(*name, "name");
  if (!n) return n.error();
  rule.name = *n;
  if (!triggers->is_array()) return invalid_argument(type_problem("triggers", "an array", kind_of(*triggers)));
  for (const auto& t : *triggers) {
    auto s = string_of(t, "triggers");
    if (!s) return s.error();
    rule.triggers.push_back(*s);
  }
  auto r = string_of(*run, "run");
  if (!r) return r.error();
  rule.run = *r;
  if (automatic) {
    if (!automatic->is_boolean()) return invalid_argument(type_problem("auto", "a boolean", kind_of(*automatic)));
    rule.automatic = automatic->get<bool>();
  }
  return rule;
}

bool exists_at(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::status(p, ec));
}

std::vector<HookRule> built_in_rules(const fs::path& repo) {
  std::vector<HookRule> out;
  auto has = [&](const char* name) { return exists_at(repo / name); };
  if (has("yarn.lock")) out.push_back({"Yarn Install", {"package.json", "yarn.lock"}, "yarn install", false});
  else if (has("pnpm-lock.yaml"))
    out.push_back({"PNPM Install", {"package.json", "pnpm-lock.yaml"}, "pnpm install", false});
  else if (has("package-lock.json") || has("package.json"))
    out.push_back({"NPM Install", {"package.json", "package-lock.json"}, "npm install", false});
  if (has("requirements.txt"))
    out.push_back({"Pip Install", {"requirements.txt"}, "pip install -r requirements.txt", false});
  else if (has("Pipfile"))
    out.push_back({"Pipenv Install", {"Pipfile", "Pipfile.lock"}, "pipenv install --dev", false});
  if (has("Gemfile")) out.push_back({"Bundle Install", {"Gemfile", "Gemfile.lock"}, "bundle install", false});
  if (has("composer.json"))
    out.push_back({"Composer Install", {"composer.json", "composer.lock"}, "composer install", false});
  if (has("go.mod")) out.push_back({"Go Mod Tidy", {"go.mod", "go.sum"}, "go mod tidy", false});
  return out;
}

// A compiled pattern: one token per character class, with "**" components as their own tokens.
enum class Tok { Literal, Any, Star, Set, AnyPrefix, AnySuffix, Everything };
struct Token {
  explicit Token(Tok k, char ch = 0) : kind(k), c(ch) {}
  Tok kind;
  char c = 0;
  bool negated = false;
  std::vector<std::pair<char, char>> ranges;
};

std::optional<std::vector<Token>> compile(std::string_view p, std::string* why) {
  std::vector<Token> out;
  if (p == "**") return std::vector<Token>{Token(Tok::Everything)};
  for (std::size_t i = 0; i < p.size();) {
    char c = p[i];
    if (c == '*') {
      std::size_t run = 0;
      while (i + run < p.size() && p[i + run] == '*') ++run;
      if (run >= 3) {
        *why = "wildcards are either regular `*` or recursive `**`";
        return std::nullopt;
      }
      if (run == 2) {
        bool starts = i == 0 || p[i - 1] == '/';
        bool ends = i + 2 == p.size() || p[i + 2] == '/';
        if (!starts || !ends) {
          *why = "recursive wildcards must form a single path component";
          return std::nullopt;
        }
        if (i + 2 < p.size()) {  // "**/": any leading components, none included
          out.emplace_back(Tok::AnyPrefix);
          i += 3;
        } else {  // "/**" at the end: drop the "/" just written, any trailing components
          out.pop_back();
          out.emplace_back(Tok::AnySuffix);
          i += 2;
        }
        continue;
      }
      out.emplace_back(Tok::Star);
      ++i;
    } else if (c == '?') {
      out.emplace_back(Tok::Any);
      ++i;
    } else if (c == '[') {
      Token t(Tok::Set);
      std::size_t j = i + 1;
      if (j < p.size() && p[j] == '!') {
        t.negated = true;
        ++j;
      }
      bool first = true;
      while (j < p.size() && (p[j] != ']' || first)) {
        char lo = p[j];
        if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
          t.ranges.push_back({lo, p[j + 2]});
          j += 3;
        } else {
          t.ranges.push_back({lo, lo});
          ++j;
        }
        first = false;
      }
      if (j >= p.size()) {
        *why = "unclosed character class";
        return std::nullopt;
      }
      out.push_back(std::move(t));
      i = j + 1;
    } else {
      out.emplace_back(Tok::Literal, c);
      ++i;
    }
  }
  return out;
}

bool set_has(const Token& t, char c) {
  bool in = false;
  for (auto [lo, hi] : t.ranges)
    in = in || (static_cast<unsigned char>(c) >= static_cast<unsigned char>(lo) &&
                static_cast<unsigned char>(c) <= static_cast<unsigned char>(hi));
  return in != t.negated;
}

bool match_from(const std::vector<Token>& toks, std::size_t ti, std::string_view s, std::size_t si) {
  while (ti < toks.size()) {
    const Token& t = toks[ti];
    switch (t.kind) {
      case Tok::Everything: return true;
      case Tok::Star:
        for (std::size_t k = si; k <= s.size(); ++k)
          if (match_from(toks, ti + 1, s, k)) return true;
        return false;
      case Tok::AnyPrefix:  // "" or "<anything>/"
        if (match_from(toks, ti + 1, s, si)) return true;
        for (std::size_t k = si; k < s.size(); ++k)
          if (s[k] == '/' && match_from(toks, ti + 1, s, k + 1)) return true;
        return false;
      case Tok::AnySuffix:  // "" or "/<anything>"
        return si == s.size() || s[si] == '/';
      case Tok::Any:
        if (si >= s.size()) return false;
        break;
      case Tok::Set:
        if (si >= s.size() || !set_has(t, s[si])) return false;
        break;
      case Tok::Literal:
        if (si >= s.size() || s[si] != t.c) return false;
        break;
    }
    ++ti;
    ++si;
  }
  return si == s.size();
}

}  // namespace

Result<std::vector<HookRule>> parse_hook_rules(std::string_view text) {
  auto doc = ostrel::json::parse_strict(text);
  if (!doc) return doc.error();
  const json* hooks = nullptr;
  if (doc->is_object()) {
    auto it = doc->find("hooks");
    if (it != doc->end()) hooks = &*it;
  } else if (doc->is_array()) {
    if (doc->size() > 1) return invalid_argument("invalid length, expected struct ZazUvuroHooksConfig with 1 element");
    if (doc->size() == 1) hooks = &(*doc)[0];
  } else {
    return invalid_argument(type_problem("struct ZazUvuroHooksConfig", "an object", kind_of(*doc)));
  }
  std::vector<HookRule> rules;
  if (!hooks) return rules;
  if (!hooks->is_array()) return invalid_argument(type_problem("hooks", "an array", kind_of(*hooks)));
  for (const auto& v : *hooks) {
    auto rule = rule_of(v);
    if (!rule) return rule.error();
    rules.push_back(std::move(*rule));
  }
  return rules;
}

std::vector<HookRule> load_hook_rules(const fs::path& registered) {
  // Rules are files of the working tree, which core.worktree may put away from the git folder
  // registered in its place.
  const fs::path repo = repo::tree_root_of(registered);
  const fs::path relative = fs::path(".zazuvuro") / "hooks.json";
  fs::path file = repo / relative;
  std::error_code ec;
  fs::file_status st = fs::status(file, ec);
  if (ec || !fs::exists(st)) return built_in_rules(repo);
  // Repository content: never through a link out of the tree, never a huge file whole.
  Result<std::string> text = fs::is_directory(st) ? Result<std::string>(not_found("Is a directory"))
                                                  : read_tree_file(repo, relative, kHookRulesMaxBytes);
  if (!text || !is_valid_utf8(*text)) {
    spdlog::warn("Failed to read {}: {}", file.string(),
                 fs::is_directory(st) ? "Is a directory"
                 : text               ? "stream did not contain valid UTF-8"
                                      : text.error().message);
    return {};
  }
  auto rules = parse_hook_rules(*text);
  if (!rules) {
    spdlog::warn("Failed to parse {}: {}", file.string(), rules.error().message);
    return {};
  }
  return std::move(*rules);
}

bool glob_is_valid(std::string_view pattern, std::string* why) { return compile(pattern, why).has_value(); }

bool glob_match(std::string_view pattern, const std::vector<std::string>& paths) {
  std::string why;
  auto toks = compile(pattern, &why);
  if (!toks) {
    spdlog::warn("Invalid glob pattern '{}': {}", pattern, why);
    return false;
  }
  for (const auto& p : paths)
    if (is_valid_utf8(p) && match_from(*toks, 0, p, 0)) return true;
  return false;
}

gitclient::v1::ProposedAction proposed_action_from_rule(const HookRule& rule) {
  gitclient::v1::ProposedAction a;
  a.set_name(rule.name);
  a.set_run(rule.run);
  a.set_category("environment");
  a.set_severity("medium");
  a.set_primary_label("Run");
  a.set_guide_only(false);
  return a;
}

}  // namespace ostrel::git_core::hooks
