/*
 * Builds the parsing setup of a language: its grammar, the node kinds kept whole, delimiter pairs,
 * highlight query and embedded languages. A static table holds one row per language, row_of()
 * picks it by enumeration value, and the row's grammar name is then looked up in the registry,
 * which may have no entry for it. from_language() combines the row and the registry entry into a
 * configuration that the caller owns. A missing grammar gives none, while a query that does not
 * compile is treated as a runtime fault.
 */
#include <array>
#include <string>

#include "parse/config.h"
#include "parse/grammar_registry.h"
#include "parse/runtime_fault.h"

namespace structural_diff {

namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// The views point at string literals, so a row copies no text and its names stay valid for the
// whole run.
struct Row {
  // The key for find_grammar(). Rows may share one: JavaScript and JavascriptJsx both name
  // tree_sitter_javascript.
  std::string_view grammar;
  // Node kinds that become a single atom even when they have children. They are compared by exact
  // name with the grammar's symbols, so a name the grammar does not have matches nothing and
  // raises no error.
  std::vector<std::string_view> atoms;
  // Opening and closing token texts, handed to find_delimiters() when a node becomes a list. A
  // pair may consist of words as well as brackets, such as "def" and "end" for Ruby.
  std::vector<Pair> delimiters;
};

// One row per Language, in the order of the enumeration.
const std::vector<Row>& table() {
  // Built on the first call and shared afterwards; C++ guarantees that concurrent first calls
  // construct it once. Rows are found by position alone, so a new Language needs its row at the
  // same index: Ada is 0, Apex 1, Bash 2.
  static const std::vector<Row> kRows = {
      {"tree_sitter_ada", {"string_literal", "character_literal"}, {{"(", ")"}, {"[", "]"}}},
      {"tree_sitter_apex",
       {"string_literal", "null_literal", "boolean", "int", "decimal_floating_point_literal", "date_literal",
        "currency_literal"},
       {{"[", "]"}, {"(", ")"}, {"{", "}"}}},
      {"tree_sitter_bash", {"string", "raw_string", "heredoc_body"}, {{"(", ")"}, {"{", "}"}, {"[", "]"}}},
      {"tree_sitter_c", {"string_literal", "char_literal"}, {{"(", ")"}, {"{", "}"}, {"[", "]"}}},
      {"tree_sitter_clojure", {"kwd_lit", "regex_lit"}, {{"{", "}"}, {"(", ")"}, {"[", "]"}}},
      {"tree_sitter_cmake", {"argument"}, {{"(", ")"}}},
      {"tree_sitter_commonlisp", {"str_lit", "char_lit"}, {{"(", ")"}}},
      {"tree_sitter_cpp", {"string_literal", "char_literal"}, {{"(", ")"}, {"{", "}"}, {"[", "]"}, {"<", ">"}}},
      {"tree_sitter_c_sharp",
       {"string_literal", "verbatim_string_literal", "character_literal", "modifier"},
       {{"{", "}"}, {"(", ")"}}},
      {"tree_sitter_css", {"integer_value", "float_value", "color_value", "string_value"}, {{"{", "}"}, {"(", ")"}}},
      {"tree_sitter_dart", {"string_literal", "script_tag"}, {{"{", "}"}, {"(", ")"}, {"[", "]"}, {"<", ">"}}},
      {"tree_sitter_devicetree", {"byte_string_literal", "string_literal"}, {{"<", ">"}, {"{", "}"}, {"(", ")"}}},
      {"tree_sitter_elixir", {"string", "heredoc"}, {{"(", ")"}, {"{", "}"}, {"do", "end"}}},
      {"tree_sitter_elm", {"string_constant_expr"}, {{"{", "}"}, {"[", "]"}, {"(", ")"}}},
      {"tree_sitter_elvish", {}, {{"{", "}"}, {"(", ")"}, {"[", "]"}, {"|", "|"}}},
      {"tree_sitter_elisp", {}, {{"{", "}"}, {"(", ")"}, {"[", "]"}}},
      {"tree_sitter_erlang", {}, {{"(", ")"}, {"{", "}"}, {"[", "]"}}},
      {"tree_sitter_fsharp", {"string", "triple_quoted_string"}, {{"(", ")"}, {"[", "]"}, {"{", "}"}}},
      {"tree_sitter_gleam", {"string"}, {{"(", ")"}, {"[", "]"}, {"{", "}"}}},
      {"tree_sitter_go", {"interpreted_string_literal", "raw_string_literal"}, {{"{", "}"}, {"[", "]"}, {"(", ")"}}},
      {"tree_sitter_hack", {"prefixed_string", "heredoc"}, {{"[", "]"}, {"(", ")"}, {"<", ">"}, {"{", "}"}}},
      {"tree_sitter_hare", {"string_constant", "rune_constant"}, {{"[", "]"}, {"(", ")"}, {"{", "}"}}},
      {"tree_sitter_haskell",
       {"qualified_variable", "qualified_module", "qualified_constructor", "strict_type"},
       {{"[", "]"}, {"(", ")"}}},
      {"tree_sitter_hcl",
       {"string_lit", "heredoc_template"},
       {{"[", "]"}, {"(", ")"}, {"{", "}"}, {"%{", "}"}, {"%{~", "~}"}, {"${", "}"}}},
      {"tree_sitter_html",
       {"doctype", "quoted_attribute_value", "raw_text", "tag_name", "text"},
       {{"<", ">"}, {"<!", ">"}, {"<!--", "-->"}}},
      {"tree_sitter_janet_simple", {}, {{"@{", "}"}, {"@(", ")"}, {"@[", "]"}, {"{", "}"}, {"(", ")"}, {"[", "]"}}},
      {"tree_sitter_java",
       {"string_literal", "boolean_type", "integral_type", "floating_point_type", "void_type"},
       {{"(", ")"}, {"{", "}"}, {"[", "]"}}},
      {"tree_sitter_javascript",
       {"string", "template_string", "regex"},
       {{"[", "]"}, {"(", ")"}, {"{", "}"}, {"<", ">"}}},
      {"tree_sitter_javascript",
       {"string", "template_string", "regex"},
       {{"[", "]"}, {"(", ")"}, {"{", "}"}, {"<", ">"}}},
      {"tree_sitter_json", {"string"}, {{"{", "}"}, {"[", "]"}}},
      {"tree_sitter_julia",
       {"string_literal", "prefixed_string_literal", "command_literal", "character_literal"},
       {{"{", "}"}, {"[", "]"}, {"(", ")"}}},
      {"tree_sitter_kotlin",
       {"line_string_literal", "character_literal", "nullable_type"},
       {{"(", ")"}, {"{", "}"}, {"[", "]"}, {"<", ">"}}},
      {"tree_sitter_latex", {}, {{"{", "}"}, {"[", "]"}}},
      {"tree_sitter_lua", {"string"}, {{"(", ")"}, {"{", "}"}, {"[", "]"}}},
      {"tree_sitter_make", {"shell_text", "text"}, {{"(", ")"}}},
      {"tree_sitter_newick", {}, {{"(", ")"}}},
      {"tree_sitter_nix", {"string_expression", "indented_string_expression"}, {{"{", "}"}, {"[", "]"}}},
      {"tree_sitter_objc",
       {"string_literal"},
       {{"(", ")"}, {"{", "}"}, {"[", "]"}, {"@(", ")"}, {"@{", "}"}, {"@[", "]"}}},
      {"tree_sitter_ocaml",
       {"character", "string", "quoted_string", "tag", "type_variable", "attribute_id"},
       {{"(", ")"}, {"[", "]"}, {"{", "}"}}},
      {"tree_sitter_ocaml_interface",
       {"character", "string", "quoted_string", "tag", "type_variable", "attribute_id"},
       {{"(", ")"}, {"[", "]"}, {"{", "}"}}},
      {"tree_sitter_pascal", {}, {{"(", ")"}, {"[", "]"}}},
      {"tree_sitter_perl",
       {"string_single_quoted", "string_double_quoted", "comments", "command_qx_quoted", "patter_matcher_m",
        "regex_pattern_qr", "transliteration_tr_or_y", "substitution_pattern_s"},
       {{"(", ")"}, {"{", "}"}, {"[", "]"}}},
      {"tree_sitter_php", {"string", "encapsed_string"}, {{"(", ")"}, {"[", "]"}, {"{", "}"}}},
      {"tree_sitter_python", {"string"}, {{"(", ")"}, {"[", "]"}, {"{", "}"}}},
      {"tree_sitter_qmljs", {"string", "template_string", "regex"}, {{"{", "}"}, {"(", ")"}, {"[", "]"}, {"<", ">"}}},
      {"tree_sitter_r", {"string", "special"}, {{"{", "}"}, {"(", ")"}, {"[", "]"}}},
      {"tree_sitter_racket", {"string", "byte_string", "regex", "here_string"}, {{"{", "}"}, {"(", ")"}, {"[", "]"}}},
      {"tree_sitter_ruby",
       {"string", "heredoc_body", "regex"},
       {{"{", "}"}, {"(", ")"}, {"[", "]"}, {"|", "|"}, {"def", "end"}, {"begin", "end"}, {"class", "end"}}},
      {"tree_sitter_rust",
       {"char_literal", "string_literal"},
       {{"{", "}"}, {"(", ")"}, {"[", "]"}, {"|", "|"}, {"<", ">"}}},
      {"tree_sitter_scala", {"string", "template_string"}, {{"{", "}"}, {"(", ")"}, {"[", "]"}}},
      {"tree_sitter_scheme", {"string"}, {{"{", "}"}, {"(", ")"}, {"[", "]"}}},
      {"tree_sitter_scss", {"integer_value", "float_value", "color_value"}, {{"{", "}"}, {"(", ")"}}},
      {"tree_sitter_smali", {"string"}, {}},
      {"tree_sitter_solidity",
       {"string", "hex_string_literal", "unicode_string_literal"},
       {{"[", "]"}, {"(", ")"}, {"{", "}"}}},
      {"tree_sitter_sql", {"string", "identifier"}, {{"(", ")"}}},
      {"tree_sitter_swift", {"line_string_literal"}, {{"{", "}"}, {"(", ")"}, {"[", "]"}, {"<", ">"}}},
      {"tree_sitter_toml", {"string", "quoted_key"}, {{"{", "}"}, {"[", "]"}}},
      {"tree_sitter_typescript",
       {"string", "template_string", "regex", "predefined_type"},
       {{"{", "}"}, {"(", ")"}, {"[", "]"}, {"<", ">"}}},
      {"tree_sitter_tsx", {"string", "template_string"}, {{"{", "}"}, {"(", ")"}, {"[", "]"}, {"<", ">"}}},
      {"tree_sitter_vhdl", {}, {{"(", ")"}}},
      {"tree_sitter_xml", {"AttValue", "XMLDecl"}, {{"<", ">"}}},
      {"tree_sitter_yaml",
       {"string_scalar", "double_quote_scalar", "single_quote_scalar", "block_scalar"},
       {{"{", "}"}, {"(", ")"}, {"[", "]"}}},
      {"tree_sitter_zig", {"STRINGLITERALSINGLE", "BUILTINIDENTIFIER"}, {{"{", "}"}, {"[", "]"}, {"(", ")"}}},
  };
  return kRows;
}

// at() throws when the table is shorter than the enumeration asks for, so a forgotten row cannot
// turn into a read past the end. It does not detect rows in the wrong order.
const Row& row_of(Language language) { return table().at(static_cast<std::size_t>(language)); }

// The text must fit the grammar whose trees the query will run on, because a node kind unknown to
// that grammar makes compilation fail. Empty text is accepted and yields a query without patterns,
// for which tree_highlights() returns empty sets.
QueryPtr compile_query(Language language, const TSLanguage* grammar, std::string_view text) {
  uint32_t error_offset = 0;
  TSQueryError error = TSQueryErrorNone;
  // An empty view may hold no pointer at all, and the parser offsets whatever it is given.
  const char* source = text.empty() ? "" : text.data();
  // The length is passed explicitly because a string_view need not end in a zero byte. On failure
  // the two out parameters give the kind of error and its byte offset in the text.
  TSQuery* q = ts_query_new(grammar, source, static_cast<uint32_t>(text.size()), &error_offset, &error);
  if (q == nullptr) {
    stop_on_runtime_fault("Query for " + std::string(language_name(language)) + " does not compile (error " +
                          std::to_string(static_cast<int>(error)) + " at offset " + std::to_string(error_offset) + ")");
  }
  return QueryPtr(q);
}

}  // namespace

std::string_view grammar_entry_point(Language language) { return row_of(language).grammar; }

// Asks the registry without compiling any query, which makes it far cheaper than from_language()
// for a plain yes or no.
bool grammar_available(Language language) { return find_grammar(row_of(language).grammar) != nullptr; }

// Each successful call compiles the queries afresh, so code that needs one configuration
// repeatedly should keep and share the result.
std::optional<TreeSitterConfig> from_language(Language language) {
  const Row& row = row_of(language);
  const GrammarEntry* grammar = find_grammar(row.grammar);
  if (grammar == nullptr) return std::nullopt;

  TreeSitterConfig config;
  config.language = grammar->language();
  config.atom_nodes.insert(row.atoms.begin(), row.atoms.end());
  config.delimiter_tokens = row.delimiters;
  // Common Lisp highlights nothing; every other language uses its grammar's query (the
  // shared grammar or query text of JavaScript/JSX, TypeScript/TSX and the two OCaml
  // grammars comes from the registry).
  const std::string_view query_text = language == Language::CommonLisp ? std::string_view() : grammar->highlight_query;
  config.highlight_query = compile_query(language, config.language, query_text);

  // A nested language is stored as an enumeration value, and its own configuration is built only
  // when to_syntax() meets a non-empty region. HTML can therefore still be parsed in a build that
  // has no CSS grammar.
  if (language == Language::Html) {
    // The query runs on the outer HTML tree, hence config.language and not the CSS grammar.
    // to_syntax() parses the first captured node again, so the pattern must capture exactly the
    // nested text.
    config.sub_languages.push_back(
        {compile_query(language, config.language, "(style_element (raw_text) @contents)"), Language::Css});
    // raw_text is also an atom kind of HTML, but convert() looks for a nested region first. The
    // atom rule takes over where no region was stored, for instance when the JavaScript grammar is
    // absent.
    config.sub_languages.push_back(
        {compile_query(language, config.language, "(script_element (raw_text) @contents)"), Language::JavaScript});
  } else if (language == Language::Make) {
    // Captures the command inside a shell function call, without the surrounding call syntax, so
    // that Bash sees only shell code.
    config.sub_languages.push_back(
        {compile_query(language, config.language, "(shell_function (shell_command) @contents)"), Language::Bash});
  }
  return config;
}

}  // namespace structural_diff
