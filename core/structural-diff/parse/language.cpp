/*
 * Maps a Language to its log name and a plain number back to a Language, both by using the
 * enumeration value as an index from 0 to 62.
 */
#include "parse/language.h"

#include <array>

namespace structural_diff {

namespace {

// Indexed by enumeration value, so the order must match Language exactly: CPlusPlus is 7 and its
// name sits at index 7.
constexpr std::array<std::string_view, kLanguageCount> kNames = {
    "Ada",    "Apex",       "Bash",          "C",          "Clojure",       "CMake",    "CommonLisp", "CPlusPlus",
    "CSharp", "Css",        "Dart",          "DeviceTree", "Elixir",        "Elm",      "Elvish",     "EmacsLisp",
    "Erlang", "FSharp",     "Gleam",         "Go",         "Hack",          "Hare",     "Haskell",    "Hcl",
    "Html",   "Janet",      "Java",          "JavaScript", "JavascriptJsx", "Json",     "Julia",      "Kotlin",
    "LaTeX",  "Lua",        "Make",          "Newick",     "Nix",           "ObjC",     "OCaml",      "OCamlInterface",
    "Pascal", "Perl",       "Php",           "Python",     "Qml",           "R",        "Racket",     "Ruby",
    "Rust",   "Scala",      "Scheme",        "Scss",       "Smali",         "Solidity", "Sql",        "Swift",
    "Toml",   "TypeScript", "TypeScriptTsx", "Vhdl",       "Xml",           "Yaml",     "Zig",
};

// Fails the build when the enumeration grows without the count; it cannot notice two names that
// have been swapped.
static_assert(static_cast<uint32_t>(Language::Zig) + 1 == kLanguageCount);

}  // namespace

std::string_view language_name(Language language) { return kNames[static_cast<std::size_t>(language)]; }

std::optional<Language> language_from_number(uint32_t number) {
  if (number >= kLanguageCount) return std::nullopt;
  return static_cast<Language>(number);
}

}  // namespace structural_diff
