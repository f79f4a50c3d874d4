// Parsing to syntax trees: list and delimiter shapes, atom kinds from the highlight
// queries, nested languages, limits, and deep nesting falling back instead of crashing.
#include <gtest/gtest.h>

#include <string>

#include "parse/guess.h"
#include "parse_test_util.h"

namespace structural_diff {
namespace {

using testing::find_atom;
using testing::parse;
using testing::show;

TEST(ToSyntax, WhiteSpaceOnlyGivesNoNodes) {
  for (Language l : {Language::C, Language::Python, Language::Json, Language::Html, Language::Yaml}) {
    SyntaxArena arena;
    for (std::string_view text : {"", "   ", "\n\n  \n", " \t\r\n"}) {
      const auto p = parse(l, text, arena);
      EXPECT_TRUE(p.result.nodes.empty()) << language_name(l);
      EXPECT_EQ(p.result.error_count, 0u);
    }
  }
}

TEST(ToSyntax, ListShapes) {
  struct Case {
    Language language;
    const char* src;
    const char* expected;
  };
  const std::vector<Case> cases = {
      // A call: the argument list is delimited, the call itself has no delimiters.
      {Language::C, "f(a, b);", "{| {| f {(| a , b |)} |} ; |}"},
      // A name before the parentheses: the delimited list is wrapped with the name before
      // it and the body after it.
      // A command of one word collapses into that word (a list of one child is the child).
      {Language::Bash, "f() { echo; }", "{| f {(| |)} {{| echo ; |}} |}"},
      // JSON: object and array delimiters; strings are atoms.
      {Language::Json, "{\"a\": [1, 2]}", "{{| {| \"a\" : {[| 1 , 2 |]} |} |}}"},
      // A string with an escape sequence stays one atom with its whole text.
      {Language::C, "char *s = \"a\\n\";", "{| char {| {| * s |} = \"a\\n\" |} ; |}"},
      // Ruby's begin/end make a delimited list.
      {Language::Ruby, "begin\n  x\nend\n", "{begin| x |end}"},
  };
  for (const Case& c : cases) {
    SyntaxArena arena;
    const auto p = parse(c.language, c.src, arena);
    EXPECT_EQ(show(p.result.nodes), c.expected) << c.src;
    EXPECT_EQ(p.result.error_count, 0u) << c.src;
  }
}

TEST(ToSyntax, AtomKindsFromHighlights) {
  SyntaxArena arena;
  const std::string src = "// note\nint main() { return \"s\"[0]; }\n";
  const auto p = parse(Language::C, src, arena);
  struct Expect {
    const char* content;
    AtomKind kind;
  };
  for (const Expect& e : std::vector<Expect>{
           {"// note", AtomKind::comment()},
           {"int", AtomKind::type()},
           {"return", AtomKind::keyword()},
           {"\"s\"", AtomKind::string(StringFlavour::StringLiteral)},
           {"main", AtomKind::normal()},
       }) {
    const Syntax* atom = find_atom(p.result.nodes, e.content);
    ASSERT_NE(atom, nullptr) << e.content;
    EXPECT_TRUE(atom->kind == e.kind) << e.content << " has tag " << int(atom->kind.tag);
  }
}

TEST(ToSyntax, PredicatesOfHighlightQueriesAreHonoured) {
  // The Rust query marks identifiers matching "^[A-Z]" as constructors (the type class);
  // without the predicate every identifier would be a type.
  SyntaxArena arena;
  const auto p = parse(Language::Rust, "fn f() { let lower = MAX_LEN; }", arena);
  const Syntax* lower = find_atom(p.result.nodes, "lower");
  const Syntax* max = find_atom(p.result.nodes, "MAX_LEN");
  ASSERT_TRUE(lower && max);
  EXPECT_TRUE(lower->kind == AtomKind::normal());
  EXPECT_TRUE(max->kind == AtomKind::type());
}

TEST(ToSyntax, TextPredicatesDecideWhichCapturesCount) {
  auto config = from_language(Language::Json);
  ASSERT_TRUE(config);
  const std::string query =
      "((string) @keyword (#eq? @keyword \"\\\"k\\\"\"))\n"
      "((number) @string (#any-of? @string \"1\" \"3\"))\n"
      "(pair key: (string) @type (#not-match? @type \"^.o\"))\n"
      "(pair key: (string) @a value: (string) @label (#eq? @a @label))\n";
  uint32_t offset = 0;
  TSQueryError error = TSQueryErrorNone;
  config->highlight_query.reset(ts_query_new(config->language, query.data(), query.size(), &offset, &error));
  ASSERT_NE(config->highlight_query, nullptr) << "error " << error << " at " << offset;

  const std::string src = "{\"k\": 1, \"other\": 2, \"x\": \"k\", \"oo\": \"oo\", \"op\": \"oq\"}";
  SyntaxArena arena;
  TreePtr tree = to_tree(src, *config);
  auto r = to_syntax(*tree, src, arena, *config);
  ASSERT_TRUE(std::holds_alternative<ToSyntaxResult>(r));
  const auto& nodes = std::get<ToSyntaxResult>(r).nodes;
  struct Expect {
    const char* content;
    AtomKind kind;
  };
  for (const Expect& e : std::vector<Expect>{
           {"\"k\"", AtomKind::keyword()},  // equal text (the key; keyword wins over type)
           {"1", AtomKind::string(StringFlavour::StringLiteral)},
           {"2", AtomKind::normal()},          // not one of the listed values
           {"\"other\"", AtomKind::normal()},  // matches the negated pattern
           {"\"x\"", AtomKind::type()},
       }) {
    const Syntax* atom = find_atom(nodes, e.content);
    ASSERT_NE(atom, nullptr) << e.content;
    EXPECT_TRUE(atom->kind == e.kind) << e.content << " has tag " << int(atom->kind.tag);
  }
  // Capture against capture: a value equal to its key is a label (type class); "oo" as a
  // key is excluded by the negated pattern.
  ASSERT_EQ(nodes.size(), 1u);
  std::vector<AtomKind::Tag> tags;
  for (const char* content : {"\"oo\"", "\"oq\""}) {
    std::vector<const Syntax*> stack = {nodes[0]};
    while (!stack.empty()) {
      const Syntax* n = stack.back();
      stack.pop_back();
      if (n->is_atom() && n->content == content) tags.push_back(n->kind.tag);
      for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(*it);
    }
  }
  EXPECT_EQ(tags, (std::vector<AtomKind::Tag>{AtomKind::Normal, AtomKind::Type, AtomKind::Normal}));
}

TEST(ToSyntax, PositionsSpanLines) {
  SyntaxArena arena;
  const auto p = parse(Language::Python, "x = \"\"\"ab\ncde\"\"\"\n", arena);
  const Syntax* s = find_atom(p.result.nodes, "\"\"\"ab\ncde\"\"\"");
  ASSERT_NE(s, nullptr);
  const std::vector<LineSpan> expected = {{0, 4, 9}, {1, 0, 6}};
  EXPECT_EQ(s->position, expected);
}

TEST(ToSyntax, JsxTextIsTrimmed) {
  SyntaxArena arena;
  const auto p = parse(Language::JavascriptJsx, "const a = <div>\n    hello world  \n</div>;\n", arena);
  const Syntax* text = find_atom(p.result.nodes, "hello world");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->position.front().line, 0u);  // positions keep the whole range
}

TEST(ToSyntax, HtmlStyleAndScriptUseTheirOwnGrammars) {
  SyntaxArena arena;
  const std::string src =
      "<html><style>a { color: red; }</style>"
      "<script>let x = [1, 2];</script></html>\n";
  const auto p = parse(Language::Html, src, arena);
  EXPECT_EQ(p.result.error_count, 0u);
  // raw_text is an atom kind of Html: these tokens exist only if the nested parse ran.
  EXPECT_NE(find_atom(p.result.nodes, "color"), nullptr);
  EXPECT_NE(find_atom(p.result.nodes, "let"), nullptr);
  EXPECT_EQ(find_atom(p.result.nodes, "a { color: red; }"), nullptr);
  EXPECT_TRUE(find_atom(p.result.nodes, "let")->kind == AtomKind::keyword());

  // A syntax error inside the style element counts towards the same error count.
  SyntaxArena arena2;
  const auto bad = parse(Language::Html, "<style>a { color: ; }}} @@</style>\n", arena2);
  EXPECT_GT(bad.result.error_count, 0u);
}

TEST(ToSyntax, MakeShellFunctionUsesBash) {
  SyntaxArena arena;
  const auto p = parse(Language::Make, "ifeq ($(shell uname | tr a b),Linux)\nX = 1\nendif\n", arena);
  EXPECT_NE(find_atom(p.result.nodes, "|"), nullptr);
  EXPECT_NE(find_atom(p.result.nodes, "tr"), nullptr);
  EXPECT_EQ(find_atom(p.result.nodes, "uname | tr a b"), nullptr);
}

TEST(ToSyntaxWithLimit, ByteLimit) {
  const auto config = from_language(Language::Json);
  ASSERT_TRUE(config);
  ParseOptions options;
  options.byte_limit = 10;
  const std::string ten = "[1,2,3,44]";
  const std::string eleven = "[1,2,3,444]";
  auto ok = to_tree_with_limit(options, *config, ten, ten);
  EXPECT_TRUE(std::holds_alternative<TreePair>(ok));
  auto too_big = to_tree_with_limit(options, *config, ten, eleven);
  ASSERT_TRUE(std::holds_alternative<ParseFailure>(too_big));
  EXPECT_EQ(std::get<ParseFailure>(too_big).debug(), "ExceededByteLimit(11)");
}

TEST(ToSyntaxWithLimit, DeadlineAbandonsTheParse) {
  const auto config = from_language(Language::JavaScript);
  ASSERT_TRUE(config);
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "let v" + std::to_string(i) + " = f(" + std::to_string(i) + ");\n";
  ParseOptions options;
  options.deadline = std::chrono::steady_clock::now();
  auto late = to_tree_with_limit(options, *config, big, big);
  ASSERT_TRUE(std::holds_alternative<ParseFailure>(late));
  EXPECT_EQ(std::get<ParseFailure>(late).debug(), "ExceededTimeLimit(0)");

  options.deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  EXPECT_TRUE(std::holds_alternative<TreePair>(to_tree_with_limit(options, *config, big, big)));
}

TEST(ToSyntaxWithLimit, ParseErrorLimitCountsBothSides) {
  const auto config = from_language(Language::Json);
  ASSERT_TRUE(config);
  const std::string lhs = "[1, @]";
  const std::string rhs = "{\"a\" 1 @}";
  ParseOptions options;
  auto trees = std::get<TreePair>(to_tree_with_limit(options, *config, lhs, rhs));

  SyntaxArena arena;
  auto unlimited = to_syntax_with_limit(lhs, rhs, *trees.lhs, *trees.rhs, arena, *config, options);
  ASSERT_TRUE(std::holds_alternative<SyntaxPair>(unlimited));
  const auto& pair = std::get<SyntaxPair>(unlimited);
  ASSERT_FALSE(pair.lhs.empty());
  EXPECT_EQ(pair.lhs.front()->info.unique_id, 1u);  // numbered by init_all_info

  options.parse_error_limit = 1;
  SyntaxArena arena2;
  auto limited = to_syntax_with_limit(lhs, rhs, *trees.lhs, *trees.rhs, arena2, *config, options);
  ASSERT_TRUE(std::holds_alternative<ParseFailure>(limited));
  const ParseFailure f = std::get<ParseFailure>(limited);
  EXPECT_EQ(f.kind, ParseFailure::ExceededParseErrorLimit);
  EXPECT_GE(f.count, 2u);
  EXPECT_EQ(f.debug(), "ExceededParseErrorLimit(" + std::to_string(f.count) + ")");
}

TEST(ToSyntaxWithLimit, DeepNestingFallsBackInsteadOfOverflowing) {
  constexpr int kDepth = 200000;
  struct Case {
    Language language;
    std::string src;
  };
  const std::vector<Case> cases = {
      {Language::Json, std::string(kDepth, '[') + std::string(kDepth, ']')},
      {Language::JavaScript, "x = " + std::string(kDepth, '(') + "1" + std::string(kDepth, ')') + ";"},
      {Language::Python, "x = " + std::string(kDepth, '[') + std::string(kDepth, ']') + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(language_name(c.language)));
    const auto config = from_language(c.language);
    ASSERT_TRUE(config);
    auto trees = to_tree_with_limit(ParseOptions{}, *config, c.src, c.src);
    ASSERT_TRUE(std::holds_alternative<TreePair>(trees));
    auto& t = std::get<TreePair>(trees);
    SyntaxArena arena;
    auto r = to_syntax_with_limit(c.src, c.src, *t.lhs, *t.rhs, arena, *config, ParseOptions{});
    ASSERT_TRUE(std::holds_alternative<ParseFailure>(r));
    EXPECT_EQ(std::get<ParseFailure>(r).kind, ParseFailure::ExceededDepthLimit);
  }
  // Each tree within the limit, a script nested inside deep markup beyond it: the depths add up.
  {
    std::string html;
    for (int i = 0; i < 1000; ++i) html += "<div>";
    html += "<script>x = " + std::string(1500, '(') + "1" + std::string(1500, ')') + ";</script>";
    for (int i = 0; i < 1000; ++i) html += "</div>";
    const auto config = from_language(Language::Html);
    ASSERT_TRUE(config);
    auto trees = to_tree_with_limit(ParseOptions{}, *config, html, html);
    ASSERT_TRUE(std::holds_alternative<TreePair>(trees));
    auto& t = std::get<TreePair>(trees);
    SyntaxArena arena;
    auto r = to_syntax_with_limit(html, html, *t.lhs, *t.rhs, arena, *config, ParseOptions{});
    ASSERT_TRUE(std::holds_alternative<ParseFailure>(r));
    EXPECT_EQ(std::get<ParseFailure>(r).kind, ParseFailure::ExceededDepthLimit);
  }
  // Moderate nesting still converts.
  const std::string moderate = std::string(300, '[') + std::string(300, ']');
  SyntaxArena arena;
  const auto p = parse(Language::Json, moderate, arena);
  EXPECT_EQ(p.result.nodes.size(), 1u);
}

}  // namespace
}  // namespace structural_diff
