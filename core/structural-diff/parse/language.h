#pragma once
// The languages of the structural diff, numbered 0..62; 63 stands for "no language".
#include <cstdint>
#include <optional>
#include <string_view>

namespace structural_diff {

enum class Language : uint8_t {
  Ada,
  Apex,
  Bash,
  C,
  Clojure,
  CMake,
  CommonLisp,
  CPlusPlus,
  CSharp,
  Css,
  Dart,
  DeviceTree,
  Elixir,
  Elm,
  Elvish,
  EmacsLisp,
  Erlang,
  FSharp,
  Gleam,
  Go,
  Hack,
  Hare,
  Haskell,
  Hcl,
  Html,
  Janet,
  Java,
  JavaScript,
  JavascriptJsx,
  Json,
  Julia,
  Kotlin,
  LaTeX,
  Lua,
  Make,
  Newick,
  Nix,
  ObjC,
  OCaml,
  OCamlInterface,
  Pascal,
  Perl,
  Php,
  Python,
  Qml,
  R,
  Racket,
  Ruby,
  Rust,
  Scala,
  Scheme,
  Scss,
  Smali,
  Solidity,
  Sql,
  Swift,
  Toml,
  TypeScript,
  TypeScriptTsx,
  Vhdl,
  Xml,
  Yaml,
  Zig,
};

inline constexpr uint32_t kLanguageCount = 63;
inline constexpr uint32_t kNoLanguage = 63;

// Name of a value as in log lines, e.g. "CPlusPlus".
std::string_view language_name(Language language);

// The number of an optional language: its enumeration value, or 63 for none.
inline uint32_t language_number(std::optional<Language> language) {
  return language ? static_cast<uint32_t>(*language) : kNoLanguage;
}

// The language with this number, or none for 63 and anything larger.
std::optional<Language> language_from_number(uint32_t number);

}  // namespace structural_diff
