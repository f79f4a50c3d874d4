/*
 * Supplies one shared, read-only table that ties a language to a file name and a short source
 * text. The samples test runs a row through two steps: guess must turn the name and text into the
 * row's language, and parsing the text as that language must give nodes and no syntax errors. It
 * then compares the set of languages seen here with grammar_available, in both directions. The
 * table therefore has to change together with the grammars: a new grammar needs a row, and a row
 * whose grammar is dropped must go.
 */
#pragma once
// A small sample text per language with a grammar in this build; used by the parse tests
// and the parse benchmark.
#include <vector>

#include "parse/language.h"

namespace structural_diff::testing {

using L = Language;

// Holds plain pointers to string literals, which live as long as the program, so copying a Sample
// is cheap and nothing has to be freed.
struct Sample {
  // Used twice: as the answer expected from guess and as the choice of grammar for the parse.
  Language language;
  // Only a name, not a file on disk. It has to lead to the row's language under the file-name
  // patterns unless the text decides earlier, as the interpreter line in run.sh does. Patterns can
  // overlap: *.cls goes to Apex before LaTeX, so the LaTeX row uses a.tex.
  const char* path;
  // Must be valid source, since a single syntax error fails the samples test, and must not be
  // blank, since white space alone gives no nodes. The text ends at the first null character.
  const char* text;
};

// The list is built on the first call and kept until the program ends, so the reference and the
// pointers in it stay valid. Because the function is inline, the source files that include this
// header share one list instead of holding a copy each.
inline const std::vector<Sample>& samples() {
  // Languages that share a grammar still need rows of their own, as JavaScript and JavascriptJsx
  // have, because coverage is counted by language. White space inside the literals is part of the
  // syntax: the recipe lines in the Makefile row must begin with a tab, and the Python and Yaml
  // rows depend on their indentation.
  static const std::vector<Sample> k = {
      {L::Apex, "Hello.cls",
       "public class Hello {\n  public static String greet(String n) {\n    return 'Hi ' + n;\n  }\n}\n"},
      {L::Bash, "run.sh", "#!/bin/bash\nfor f in *.txt; do\n  echo \"$f\" | wc -l\ndone\n"},
      {L::C, "main.c", "#include <stdio.h>\nint main(void) {\n  printf(\"%d\\n\", 1 + 2);\n  return 0;\n}\n"},
      {L::CommonLisp, "a.lisp", "(defun square (x)\n  (* x x))\n"},
      {L::CPlusPlus, "a.cpp",
       "#include <vector>\ntemplate <typename T>\nT sum(const std::vector<T>& v) {\n  T s{};\n  for (auto x : v) s += x;\n  return s;\n}\n"},
      {L::CSharp, "A.cs",
       "namespace N {\n  public class A {\n    private int x = 1;\n    public int Get() { return x; }\n  }\n}\n"},
      {L::Css, "a.css", "body { color: #fff; margin: 0 auto; }\n.a > .b:hover { width: calc(100% - 2px); }\n"},
      {L::Dart, "a.dart", "void main() {\n  var xs = <int>[1, 2, 3];\n  print(xs.length);\n}\n"},
      {L::DeviceTree, "board.dts", "/dts-v1/;\n/ {\n  model = \"board\";\n  cpus { cpu@0 { reg = <0>; }; };\n};\n"},
      {L::Elixir, "a.ex", "defmodule Greeter do\n  def hello(name) do\n    \"Hello \" <> name\n  end\nend\n"},
      {L::Elm, "Main.elm", "module Main exposing (main)\n\nimport Html\n\nmain =\n    Html.text \"hi\"\n"},
      {L::EmacsLisp, "init.el", "(defun my-add (a b)\n  \"Add A and B.\"\n  (+ a b))\n"},
      {L::FSharp, "a.fs", "module M\n\nlet square x = x * x\nlet xs = [1; 2; 3] |> List.map square\n"},
      {L::Go, "main.go", "package main\n\nimport \"fmt\"\n\nfunc main() {\n\tfmt.Println(\"hi\", 1+2)\n}\n"},
      {L::Hare, "a.ha", "use fmt;\n\nexport fn main() void = {\n\tfmt::println(\"hi\")!;\n};\n"},
      {L::Haskell, "A.hs", "module A where\n\nsquare :: Int -> Int\nsquare x = x * x\n"},
      {L::Hcl, "main.tf",
       "resource \"aws_s3_bucket\" \"b\" {\n  bucket = \"my-bucket\"\n  tags = { Name = \"x\" }\n}\n"},
      {L::Html, "index.html", "<!DOCTYPE html>\n<html><body><p class=\"a\">Hello</p></body></html>\n"},
      {L::Java, "A.java", "class A {\n  int f(int x) { return x + 1; }\n}\n"},
      {L::JavaScript, "a.js", "const f = (a, b) => a + b;\nconsole.log(f(1, 2), `t${1}`);\n"},
      {L::JavascriptJsx, "a.jsx", "const App = () => <div className=\"a\">{1 + 2}</div>;\n"},
      {L::Json, "a.json", "{\"a\": [1, 2.5, true, null], \"b\": {\"c\": \"d\"}}\n"},
      {L::Julia, "a.jl", "function f(x)\n    return x^2 + 1\nend\n"},
      {L::Kotlin, "A.kt", "fun main() {\n    val xs = listOf(1, 2, 3)\n    println(xs.map { it * 2 })\n}\n"},
      {L::LaTeX, "a.tex", "\\documentclass{article}\n\\begin{document}\nHello \\textbf{world}.\n\\end{document}\n"},
      {L::Lua, "a.lua", "local function f(x)\n  return x * 2\nend\nprint(f(3))\n"},
      {L::Make, "Makefile", "all: main.o\n\tcc -o app main.o\n\nclean:\n\trm -f app\n"},
      {L::Nix, "default.nix", "{ pkgs ? import <nixpkgs> {} }:\npkgs.mkShell { buildInputs = [ pkgs.hello ]; }\n"},
      {L::ObjC, "a.m", "#import <Foundation/Foundation.h>\n@implementation Foo\n- (int)bar { return 1; }\n@end\n"},
      {L::OCaml, "a.ml", "let rec fact n = if n = 0 then 1 else n * fact (n - 1)\n"},
      {L::OCamlInterface, "a.mli", "val fact : int -> int\ntype t = { a : int }\n"},
      {L::Pascal, "a.pas", "program Hello;\nbegin\n  writeln('Hello');\nend.\n"},
      {L::Perl, "a.pl", "use strict;\nmy @xs = (1, 2, 3);\nforeach my $x (@xs) { print \"$x\\n\"; }\n"},
      {L::Php, "a.php", "<?php\nfunction f($x) { return $x * 2; }\necho f(3);\n"},
      {L::Python, "a.py", "def f(x):\n    return [i * 2 for i in range(x)]\n\nprint(f(3))\n"},
      {L::Qml, "Main.qml", "import QtQuick 2.0\nRectangle {\n    width: 100\n    color: \"red\"\n}\n"},
      {L::R, "a.R", "f <- function(x) {\n  x * 2\n}\nprint(f(3))\n"},
      {L::Ruby, "a.rb", "class A\n  def f(x)\n    x.map { |i| i * 2 }\n  end\nend\n"},
      {L::Rust, "main.rs", "fn main() {\n    let v: Vec<i32> = vec![1, 2];\n    println!(\"{}\", v.len());\n}\n"},
      {L::Scala, "A.scala", "object A {\n  def f(x: Int): Int = x * 2\n}\n"},
      {L::Scss, "a.scss", "$c: #fff;\n.a {\n  color: $c;\n  .b { margin: 0; }\n}\n"},
      {L::Smali, "A.smali", ".class public LA;\n.super Ljava/lang/Object;\n"},
      {L::Solidity, "A.sol",
       "pragma solidity ^0.8.0;\ncontract A {\n  uint x;\n  function f() public view returns (uint) { return x; }\n}\n"},
      {L::Sql, "a.sql", "SELECT a, b FROM t WHERE a > 1 ORDER BY b;\n"},
      {L::Swift, "a.swift", "func f(_ x: Int) -> Int {\n    return x * 2\n}\nprint(f(3))\n"},
      {L::Toml, "a.toml", "[package]\nname = \"x\"\nversion = \"1.0\"\n[deps]\na = { v = 1 }\n"},
      {L::TypeScript, "a.ts", "interface P { x: number }\nconst f = (p: P): number => p.x * 2;\n"},
      {L::TypeScriptTsx, "a.tsx", "const A = (p: { n: string }) => <b>{p.n}</b>;\n"},
      {L::Xml, "a.xml", "<?xml version=\"1.0\"?>\n<root a=\"1\"><child>text</child></root>\n"},
      {L::Yaml, "a.yaml", "a: 1\nb:\n  - x\n  - \"y\"\nc: {d: e}\n"},
      {L::Zig, "a.zig",
       "const std = @import(\"std\");\npub fn main() void {\n    std.debug.print(\"hi\\n\", .{});\n}\n"},
  };
  return k;
}

}  // namespace structural_diff::testing
