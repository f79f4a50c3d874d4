// Language guess: mode lines, interpreter lines, header markers, file-name patterns and
// the XML declaration, in that order.
#include <gtest/gtest.h>

#include <string>

#include "parse/guess.h"

namespace structural_diff {
namespace {

using L = Language;

// One row of the table. The path is not opened: guess sees just the two strings, so a row can pair
// a name and a text that contradict each other, as main.rs with a python mode line does, to show
// which one wins.
struct Case {
  const char* name;
  std::string path;
  std::string text;
  // nullopt means that no rule may match, neither on the text nor on the name.
  std::optional<Language> expected;
};

std::string lines_then(int blank_lines, const std::string& line) {
  std::string text;
  for (int i = 0; i < blank_lines; ++i) text += "int x;\n";
  return text + line + "\n";
}

TEST(Guess, Table) {
  const std::vector<Case> cases = {
      // Mode lines come first and are searched in the first two lines.
      {"mode line beats extension", "main.rs", "// -*- mode: python; -*-\nfn main() {}\n", L::Python},
      {"short form", "x.txt", "# -*- Ruby -*-\n", L::Ruby},
      {"mode line on line two", "x", "#!/bin/false\n/* -*- mode:C++; c-basic-offset: 4 -*- */\n", L::CPlusPlus},
      {"mode line on line three is ignored", "x", "\n\n-*- mode: python; -*-\n", std::nullopt},
      {"unknown mode falls through", "a.go", "// -*- mode: klingon; -*-\n", L::Go},
      {"mode name trimmed and lowered", "x", "-*-  Emacs-Lisp  -*-\n", L::EmacsLisp},
      {"mode with CRLF", "x", "-*- mode: sh; -*-\r\n", L::Bash},
      // Interpreter lines.
      {"env node", "tool.py", "#!/usr/bin/env node\nconsole.log(1)\n", L::JavaScript},
      {"bin sh", "run", "#!/bin/sh\necho\n", L::Bash},
      {"sbcl is not sbc", "x.lisp", "#!/usr/bin/sbcl --script\n", L::CommonLisp},
      {"sbcl without a known name", "x", "#!/usr/bin/sbcl --script\n", std::nullopt},
      {"python3.11 not listed", "x", "#!/usr/bin/python3.11\n", std::nullopt},
      {"python3.11 falls through to the name", "x.rb", "#!/usr/bin/python3.11\n", L::Ruby},
      {"spaces after #!", "x", "#!   /usr/bin/perl -w\n", L::Perl},
      {"Rscript case-sensitive", "x", "#!/usr/bin/env Rscript\n", L::R},
      {"rscript lower case unknown", "x", "#!/usr/bin/env rscript\n", std::nullopt},
      {"env with two spaces takes env itself", "x", "#!/usr/bin/env  python\n", std::nullopt},
      {"deno", "x", "#!/usr/bin/env deno\n", L::TypeScript},
      {"shebang only on line one", "x", "\n#!/bin/bash\n", std::nullopt},
      // Hack marker.
      {"<?hh", "page.php", "<?hh // strict\n", L::Hack},
      // Objective-C headers.
      {"header with @interface at line 50", "a.h", lines_then(49, "@interface Foo : NSObject"), L::ObjC},
      {"header with @interface at line 101", "a.h", lines_then(100, "@interface Foo : NSObject"), L::CPlusPlus},
      {"header with #import", "dir/b.h", "#import <Foundation/Foundation.h>\n", L::ObjC},
      {"marker only counts in .h", "b.hpp", "#import <x>\n", L::CPlusPlus},
      {"marker must start the line", "c.h", "  @protocol P\n", L::CPlusPlus},
      // File names.
      {"Makefile*.in", "build/Makefile.am.in", "", L::Make},
      {"GNUmakefile", "GNUmakefile", "", L::Make},
      {"makefile.sco", "makefile.sco", "", L::Make},
      {".R", "analysis.R", "", L::R},
      {".r", "analysis.r", "", L::R},
      {"upper-case JSON unknown", "DATA.JSON", "{}", std::nullopt},
      {"*.cls is Apex before LaTeX", "doc.cls", "", L::Apex},
      {"only the last component", "src.rs/readme", "", std::nullopt},
      {"dotfile", "home/.bashrc", "", L::Bash},
      {"star matches dots", "a.b.c.tfstate.backup", "", L::Json},
      {"CMakeLists.txt", "proj/CMakeLists.txt", "", L::CMake},
      {"tsx", "ui/App.tsx", "", L::TypeScriptTsx},
      {"mli", "lib/a.mli", "", L::OCamlInterface},
      {"trailing slash ignored", "x/y.py/", "", L::Python},
      // XML declaration.
      {"xml declaration", "config", "<?xml version=\"1.0\"?>\n<a/>", L::Xml},
      {"xml declaration not first", "config", " <?xml version=\"1.0\"?>", std::nullopt},
      {"nothing known", "notes", "hello\n", std::nullopt},
      {"empty", "", "", std::nullopt},
  };
  for (const Case& c : cases) {
    // Compares plain numbers, with nullopt mapped to a number of its own, so a row without a guess
    // goes through the same comparison. The loop carries on after a mismatch, and the row name
    // tells which one failed.
    EXPECT_EQ(language_number(guess(c.path, c.text)), language_number(c.expected)) << c.name;
  }
}

// No time is measured here: a scan that restarts at each marker would show up as a very long run,
// and recursion per marker as a crash.
TEST(Guess, HostileFirstLinesStayLinear) {
  // A minified file's first line with many markers must not make the guess quadratic or
  // recurse: these finish at once.
  std::string line;
  // Eight bytes repeated 200000 times give one line of 1.6 million bytes with no newline, where
  // any marker could be taken as the end of the one before it.
  for (int i = 0; i < 200000; ++i) line += "-*-mode:";
  EXPECT_EQ(guess("x", line), std::nullopt);
  std::string shebangs;
  // The text does start with #!, so the interpreter rule applies, but what follows are only more
  // markers and no known interpreter.
  for (int i = 0; i < 200000; ++i) shebangs += "#! ";
  EXPECT_EQ(guess("x", shebangs), std::nullopt);
  // A well-formed mode line with a name of 1048576 characters. It matches no mode, so the guess
  // must still go on to the .c extension and return C.
  std::string long_mode = "-*- mode: " + std::string(1 << 20, 'x') + "; -*-";
  EXPECT_EQ(guess("a.c", long_mode), L::C);
}

}  // namespace
}  // namespace structural_diff
