/*
 * Chooses a language from a path and the start of a text. guess asks its sources in a fixed order
 * and the first hit wins: an editor mode header, an interpreter line, two checks of the content,
 * the file-name patterns, and last an XML declaration. The header and interpreter readers take a
 * few leading lines, cut out a name and look it up in a fixed table. The helpers pass views into
 * the caller's path and text, so both must stay alive during the call. An unknown name is not an
 * error; the next source is tried.
 */
#include "parse/guess.h"

#include <fnmatch.h>

#include <string>
#include <utility>
#include <vector>

namespace structural_diff {

namespace {

using L = Language;

// Lines split at "\n" with one trailing "\r" removed; at most `max` of them.
std::vector<std::string_view> first_lines(std::string_view text, std::size_t max) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // Stops as soon as `max` lines are found, so a large text is not read to its end. start may
  // equal the size after a final line feed; the next search then finds nothing and adds no line,
  // so "a\n" gives one line and "a\n\n" gives two.
  while (lines.size() < max && start <= text.size()) {
    const std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (nl == std::string_view::npos) {
      // A final line without its line feed; an empty remainder is no line.
      if (start < text.size()) lines.push_back(line);
      break;
    }
    lines.push_back(line);
    start = nl + 1;
  }
  return lines;
}

// Changes A to Z alone and leaves other bytes as they are, independent of the locale. The captures
// of the header forms still carry their surrounding spaces, so " C++ " has to become "c++" before
// the table lookup.
std::string ascii_lower_trim(std::string_view s) {
  auto is_ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && is_ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ws(s.back())) s.remove_suffix(1);
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

constexpr std::string_view kMarker = "-*-";

// Capture of "-\*-.*mode:([^;]+?);.*-\*-" searched in `line`. The leftmost marker with a
// match decides; the greedy ".*" picks the last "mode:" that can still complete the match.
// Hand-written so a long first line cannot make a backtracking engine recurse deeply.
std::optional<std::string_view> match_mode_form(std::string_view line) {
  // Only the leftmost marker matters: a later one leaves fewer "mode:" candidates.
  const std::size_t s = line.find(kMarker);
  const std::size_t last_marker = line.rfind(kMarker);
  if (s == std::string_view::npos) return std::nullopt;
  // Candidates from the last "mode:" backwards; `semi` tracks the first ';' at or after the
  // capture start so the whole scan stays linear.
  std::size_t semi = std::string_view::npos;
  // Each step searches just the stretch between this capture start and the previous one. If it
  // holds no ';', the one found further right is still the nearest and is kept.
  std::size_t scanned_from = line.size();
  // The lower bound keeps "mode:" behind the opening marker, so text before the header is not
  // taken for a mode.
  for (std::size_t m = line.rfind("mode:"); m != std::string_view::npos && m >= s + kMarker.size();
       m = m == 0 ? std::string_view::npos : line.rfind("mode:", m - 1)) {
    const std::size_t c = m + 5;
    if (c < scanned_from) {
      const std::size_t found = line.substr(c, scanned_from - c).find(';');
      if (found != std::string_view::npos) semi = c + found;
      scanned_from = c;
    }
    // A name needs at least one character, and a marker must begin after the ';'. In "-*- mode:
    // python; x: 1 -*-" the capture starts at 9, the ';' is at 16 and the last marker at 23, so
    // the result is " python". Testing the last marker is enough, because if that one comes too
    // early, the others do as well.
    if (semi != std::string_view::npos && semi > c && last_marker >= semi + 1) { return line.substr(c, semi - c); }
  }
  return std::nullopt;
}

// Capture of "-\*-(.+)-\*-": from the leftmost marker to the last one at least one
// character later.
std::optional<std::string_view> match_short_form(std::string_view line) {
  // The last marker closes the capture. In "-*- C++ -*-" it starts at 8 and the text begins at 3,
  // which gives " C++ ".
  const std::size_t last_marker = line.rfind(kMarker);
  if (last_marker == std::string_view::npos) return std::nullopt;
  for (std::size_t s = line.find(kMarker); s != std::string_view::npos; s = line.find(kMarker, s + 1)) {
    const std::size_t begin = s + kMarker.size();
    // Requires a character between the markers: a lone marker and "-*--*-" both give no value.
    if (last_marker >= begin + 1) return line.substr(begin, last_marker - begin);
  }
  return std::nullopt;
}

// Capture of "#! *(?:/usr/bin/env )?([^ ]+)" searched in `line`.
std::optional<std::string_view> match_interpreter(std::string_view line) {
  // Looks for "#!" anywhere in the line, not just at its start. "#! /bin/sh -e" gives "/bin/sh"
  // and "#!/usr/bin/env python3" gives "python3".
  for (std::size_t s = line.find("#!"); s != std::string_view::npos; s = line.find("#!", s + 1)) {
    std::size_t p = s + 2;
    while (p < line.size() && line[p] == ' ') ++p;
    // Reads up to the next space or the end of the line, so arguments are left out. No value when
    // the position holds a space or lies at the end.
    auto run_at = [&](std::size_t q) -> std::optional<std::string_view> {
      std::size_t e = q;
      while (e < line.size() && line[e] != ' ') ++e;
      if (e == q) return std::nullopt;
      return line.substr(q, e - q);
    };
    constexpr std::string_view kEnv = "/usr/bin/env ";
    // p can equal the line length here; substr accepts that and returns an empty view, which
    // differs from the prefix.
    if (line.substr(p, kEnv.size()) == kEnv) {
      if (auto r = run_at(p + kEnv.size())) return r;
    }
    // Reached without the env prefix, or when no name directly follows it. The run is then
    // "/usr/bin/env" itself, and "env" is not in the interpreter table, so the lookup finds
    // nothing.
    if (auto r = run_at(p)) return r;
  }
  return std::nullopt;
}

// Last component of a path the way a path library names it: trailing separators ignored,
// "." components skipped, none for ".." or an empty path.
std::optional<std::string_view> file_name(std::string_view path) {
  // Each turn strips trailing separators and then one "." component: "a/b/" gives "b", and "a/./"
  // becomes "a/." and then "a". A lone "." or "/" ends up empty and has no name. The path shrinks
  // each time round, so the loop ends.
  while (true) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    if (path.empty()) return std::nullopt;
    const std::size_t slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (last == ".") {
      path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
      continue;
    }
    if (last == "..") return std::nullopt;
    return last;
  }
}

// Takes what follows the last dot: "a.tar.gz" gives "gz". A leading dot does not count, so
// ".bashrc" has no extension, while "a." has an empty one, which is not the same as none.
std::optional<std::string_view> extension(std::string_view path) {
  const auto name = file_name(path);
  if (!name) return std::nullopt;
  const std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

// The name is lowercased before the comparison, so a key with a capital letter would not match.
// Different keys may lead to the same language, as "js" and "js2" do.
const std::vector<std::pair<std::string_view, L>>& mode_names() {
  static const std::vector<std::pair<std::string_view, L>> k = {
      {"ada", L::Ada},
      {"c", L::C},
      {"c++", L::CPlusPlus},
      {"clojure", L::Clojure},
      {"csharp", L::CSharp},
      {"css", L::Css},
      {"dart", L::Dart},
      {"elixir", L::Elixir},
      {"elm", L::Elm},
      {"elvish", L::Elvish},
      {"emacs-lisp", L::EmacsLisp},
      {"fsharp", L::FSharp},
      {"gleam", L::Gleam},
      {"go", L::Go},
      {"haskell", L::Haskell},
      {"hcl", L::Hcl},
      {"html", L::Html},
      {"janet", L::Janet},
      {"java", L::Java},
      {"js", L::JavaScript},
      {"js2", L::JavaScript},
      {"lisp", L::CommonLisp},
      {"nxml", L::Xml},
      {"objc", L::ObjC},
      {"perl", L::Perl},
      {"python", L::Python},
      {"racket", L::Racket},
      {"rjsx", L::JavascriptJsx},
      {"ruby", L::Ruby},
      {"rust", L::Rust},
      {"scala", L::Scala},
      {"scss", L::Scss},
      {"sh", L::Bash},
      {"solidity", L::Solidity},
      {"sql", L::Sql},
      {"swift", L::Swift},
      {"toml", L::Toml},
      {"tuareg", L::OCaml},
      {"typescript", L::TypeScript},
      {"vhdl", L::Vhdl},
      {"yaml", L::Yaml},
      {"zig", L::Zig},
  };
  return k;
}

// Compared exactly, including case, with the last path component of the interpreter. There is no
// prefix matching: "python3" has its own entry beside "python", and another versioned name would
// need one too.
const std::vector<std::pair<std::string_view, L>>& interpreter_names() {
  static const std::vector<std::pair<std::string_view, L>> k = {
      {"ash", L::Bash},
      {"bash", L::Bash},
      {"dash", L::Bash},
      {"ksh", L::Bash},
      {"mksh", L::Bash},
      {"pdksh", L::Bash},
      {"rc", L::Bash},
      {"sh", L::Bash},
      {"zsh", L::Bash},
      {"tcc", L::C},
      {"ccl", L::CommonLisp},
      {"clisp", L::CommonLisp},
      {"ecl", L::CommonLisp},
      {"lisp", L::CommonLisp},
      {"sbc", L::CommonLisp},
      {"elixir", L::Elixir},
      {"elvish", L::Elvish},
      {"escript", L::Erlang},
      {"hhvm", L::Hack},
      {"runghc", L::Haskell},
      {"runhaskell", L::Haskell},
      {"runhugs", L::Haskell},
      {"chakra", L::JavaScript},
      {"d8", L::JavaScript},
      {"gjs", L::JavaScript},
      {"js", L::JavaScript},
      {"node", L::JavaScript},
      {"nodejs", L::JavaScript},
      {"qjs", L::JavaScript},
      {"rhino", L::JavaScript},
      {"v8", L::JavaScript},
      {"v8-shell", L::JavaScript},
      {"ocaml", L::OCaml},
      {"ocamlrun", L::OCaml},
      {"ocamlscript", L::OCaml},
      {"perl", L::Perl},
      {"python", L::Python},
      {"python2", L::Python},
      {"python3", L::Python},
      {"Rscript", L::R},
      {"jruby", L::Ruby},
      {"macruby", L::Ruby},
      {"rake", L::Ruby},
      {"rbx", L::Ruby},
      {"ruby", L::Ruby},
      {"swift", L::Swift},
      {"deno", L::TypeScript},
      {"ts-node", L::TypeScript},
  };
  return k;
}

// File-name patterns per language, in the order of the language numbers.
const std::vector<std::pair<L, std::vector<const char*>>>& name_patterns() {
  // The first match wins, so the order counts where patterns overlap: "*.cls" stands under both
  // Apex and LaTeX, and "x.cls" gives Apex. A new pattern must be checked against the entries
  // above it. Entries without a wildcard, such as "Makefile", match that exact name.
  static const std::vector<std::pair<L, std::vector<const char*>>> k = {
      {L::Ada, {"*.ada", "*.adb", "*.ads"}},
      {L::Apex, {"*.cls", "*.apexc", "*.trigger"}},
      {L::Bash,
       {"*.bash",       "*.bats",        "*.cgi",    "*.command",    "*.env",       "*.fcgi",        "*.ksh",
        "*.sh",         "*.sh.in",       "*.tmux",   "*.tool",       "*.zsh",       ".bash_aliases", ".bash_history",
        ".bash_logout", ".bash_profile", ".bashrc",  ".cshrc",       ".env",        ".env.example",  ".flaskenv",
        ".kshrc",       ".login",        ".profile", ".zlogin",      ".zlogout",    ".zprofile",     ".zshenv",
        ".zshrc",       "9fs",           "PKGBUILD", "bash_aliases", "bash_logout", "bash_profile",  "bashrc",
        "cshrc",        "gradlew",       "kshrc",    "login",        "man",         "profile",       "zlogin",
        "zlogout",      "zprofile",      "zshenv",   "zshrc"}},
      {L::C, {"*.c"}},
      {L::Clojure, {"*.bb", "*.boot", "*.clj", "*.cljc", "*.clje", "*.cljs", "*.cljx", "*.edn", "*.joke", "*.joker"}},
      {L::CMake, {"*.cmake", "*.cmake.in", "CMakeLists.txt"}},
      {L::CommonLisp, {"*.lisp", "*.lsp", "*.asd"}},
      {L::CPlusPlus, {"*.cc", "*.cpp", "*.h", "*.hh", "*.hpp", "*.ino", "*.cxx", "*.cu"}},
      {L::CSharp, {"*.cs"}},
      {L::Css, {"*.css"}},
      {L::Dart, {"*.dart"}},
      {L::DeviceTree, {"*.dts", "*.dtsi", "*.dtso", "*.its"}},
      {L::Elixir, {"*.ex", "*.exs"}},
      {L::Elm, {"*.elm"}},
      {L::Elvish, {"*.elv"}},
      {L::EmacsLisp, {"*.el", ".emacs", "_emacs", "Cask"}},
      {L::Erlang, {"*.erl", "*.app.src", "*.es", "*.escript", "*.hrl", "*.xrl", "*.yrl", "Emakefile"}},
      {L::FSharp, {"*.fs", "*.fsx", "*.fsi"}},
      {L::Gleam, {"*.gleam"}},
      {L::Go, {"*.go"}},
      {L::Hack, {"*.hack", "*.hck", "*.hhi"}},
      {L::Hare, {"*.ha"}},
      {L::Haskell, {"*.hs"}},
      {L::Hcl, {"*.hcl", "*.nomad", "*.tf", "*.tfvars", "*.workflow"}},
      {L::Html, {"*.html", "*.htm", "*.xhtml"}},
      {L::Janet, {"*.janet", "*.jdn"}},
      {L::Java, {"*.java"}},
      {L::JavaScript, {"*.cjs", "*.js", "*.mjs", "*.snap"}},
      {L::JavascriptJsx, {"*.jsx"}},
      {L::Json, {"*.json",        "*.avsc",        "*.geojson",         "*.gltf",
                 "*.har",         "*.ice",         "*.JSON-tmLanguage", "*.jsonl",
                 "*.mcmeta",      "*.tfstate",     "*.tfstate.backup",  "*.topojson",
                 "*.webapp",      "*.webmanifest", ".arcconfig",        ".auto-changelog",
                 ".c8rc",         ".htmlhintrc",   ".imgbotconfig",     ".nycrc",
                 ".tern-config",  ".tern-project", ".watchmanconfig",   "Pipfile.lock",
                 "composer.lock", "mcmod.info",    "flake.lock"}},
      {L::Julia, {"*.jl"}},
      {L::Kotlin, {"*.kt", "*.ktm", "*.kts"}},
      {L::LaTeX, {"*.aux", "*.cls", "*.sty", "*.tex"}},
      {L::Lua, {"*.lua"}},
      {L::Make,
       {"*.mak", "*.d", "*.make", "*.makefile", "*.mk", "*.mkfile", "BSDmakefile", "GNUmakefile", "Kbuild", "Makefile",
        "Makefile.am", "Makefile.boot", "Makefile.frag", "Makefile*.in", "Makefile.inc", "Makefile.wat", "makefile",
        "makefile.sco", "mkfile"}},
      {L::Newick, {"*.nhx", "*.nwk", "*.nh"}},
      {L::Nix, {"*.nix"}},
      {L::ObjC, {"*.m"}},
      {L::OCaml, {"*.ml"}},
      {L::OCamlInterface, {"*.mli"}},
      {L::Pascal, {"*.pas", "*.dfm", "*.dpr", "*.lpr", "*.pascal"}},
      {L::Perl, {"*.pm", "*.pl"}},
      {L::Php, {"*.php", "*.phtml", "*.php3", "*.php4", "*.php5", "*.php7", "*.phps"}},
      {L::Python, {"*.py", "*.py3", "*.pyi", "*.bzl", "TARGETS", "BUCK", "DEPS"}},
      {L::Qml, {"*.qml"}},
      {L::R, {"*.R", "*.r", "*.rd", "*.rsx", ".Rprofile", "expr-dist"}},
      {L::Racket, {"*.rkt"}},
      {L::Ruby, {"*.rb", "*.builder", "*.spec", "*.rake", "Gemfile", "Rakefile"}},
      {L::Rust, {"*.rs"}},
      {L::Scala, {"*.scala", "*.sbt", "*.sc"}},
      {L::Scheme, {"*.scm", "*.sch", "*.ss"}},
      {L::Scss, {"*.scss"}},
      {L::Smali, {"*.smali"}},
      {L::Solidity, {"*.sol"}},
      {L::Sql, {"*.sql", "*.pgsql"}},
      {L::Swift, {"*.swift"}},
      {L::Toml, {"*.toml", "Cargo.lock", "Gopkg.lock", "Pipfile", "pdm.lock", "poetry.lock", "uv.lock"}},
      {L::TypeScript, {"*.ts"}},
      {L::TypeScriptTsx, {"*.tsx"}},
      {L::Vhdl, {"*.vhdl", "*.vhd"}},
      {L::Xml, {"*.ant",      "*.csproj",     "*.mjml",          "*.plist",    "*.resx",    "*.svg",   "*.ui",
                "*.vbproj",   "*.xaml",       "*.xml",           "*.xsd",      "*.xsl",     "*.xslt",  "*.zcml",
                "App.config", "nuget.config", "packages.config", ".classpath", ".cproject", ".project"}},
      {L::Yaml, {"*.yaml", "*.yml"}},
      {L::Zig, {"*.zig"}},
  };
  return k;
}

// Tests the very start of the line, so an indented line does not match.
bool starts_with_any(std::string_view line, std::initializer_list<std::string_view> prefixes) {
  for (std::string_view p : prefixes) {
    if (line.starts_with(p)) return true;
  }
  return false;
}

}  // namespace

std::optional<Language> from_emacs_mode_header(std::string_view text) {
  // Two lines are read, so a header below an interpreter line is found as well.
  for (std::string_view line : first_lines(text, 2)) {
    auto mode = match_mode_form(line);
    // The short form has to come second: it also matches a line in the long form, but would
    // capture the whole "mode: python; x: 1" text, which is no table key.
    if (!mode) mode = match_short_form(line);
    if (!mode) continue;
    const std::string name = ascii_lower_trim(*mode);
    for (const auto& [mode_name, language] : mode_names()) {
      // A header with an unknown name does not end the search; the second line still gets its
      // turn.
      if (name == mode_name) return language;
    }
  }
  return std::nullopt;
}

std::optional<Language> from_shebang(std::string_view text) {
  // first_lines also drops a trailing "\r", which would otherwise stay on the interpreter name and
  // make the lookup fail.
  const auto lines = first_lines(text, 1);
  if (lines.empty()) return std::nullopt;
  const auto interpreter = match_interpreter(lines[0]);
  if (!interpreter) return std::nullopt;
  // Cuts the directory off, so "/usr/local/bin/zsh" is looked up as "zsh". A bare name such as
  // "node", left after the env prefix, passes through unchanged.
  const auto name = file_name(*interpreter);
  if (!name) return std::nullopt;
  for (const auto& [interpreter_name, language] : interpreter_names()) {
    if (*name == interpreter_name) return language;
  }
  return std::nullopt;
}

// Looks at the last component alone, so directory names have no influence. A path without one,
// such as "/" or "..", gives no value.
std::optional<Language> from_file_name(std::string_view path) {
  const auto name = file_name(path);
  if (!name) return std::nullopt;
  // fnmatch needs a null-terminated string, which a view into the path does not promise.
  const std::string subject(*name);
  for (const auto& [language, patterns] : name_patterns()) {
    for (const char* pattern : patterns) {
      // With no flags the match is case-sensitive and "*" also matches a leading dot or nothing at
      // all, so "*.json" covers both ".x.json" and ".json".
      if (fnmatch(pattern, subject.c_str(), 0) == 0) return language;
    }
  }
  return std::nullopt;
}

std::optional<Language> guess(std::string_view path, std::string_view text) {
  // What the text declares outranks the file name: a "x.py" file whose first line is "#!/bin/sh"
  // gives Bash.
  if (auto l = from_emacs_mode_header(text)) return l;
  if (auto l = from_shebang(text)) return l;
  const auto first = first_lines(text, 1);
  // Must come before the name patterns: "x.php" starting with "<?hh" gives Hack here, but would
  // give Php there.
  if (!first.empty() && first[0].starts_with("<?hh")) return Language::Hack;
  // The patterns give "*.h" to CPlusPlus, so Objective-C headers have to be recognised first. The
  // scan covers at most 100 lines; without a hit the file goes on to the patterns.
  if (extension(path) == std::optional<std::string_view>("h")) {
    for (std::string_view line : first_lines(text, 100)) {
      if (starts_with_any(line, {"#import", "@interface", "@protocol"})) return Language::ObjC;
    }
  }
  if (auto l = from_file_name(path)) return l;
  // Used when the name says nothing. "page.xhtml" with an XML declaration has already been
  // returned as Html by its name.
  if (text.starts_with("<?xml")) return Language::Xml;
  return std::nullopt;
}

}  // namespace structural_diff
