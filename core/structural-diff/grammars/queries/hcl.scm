; Classes used by the structural diff: comments, keywords, strings and types.
(comment) @comment
[
  "if" "else" "endif" "for" "endfor" "in"
] @keyword
(bool_lit) @constant
(null_lit) @constant
[
  (string_lit)
  (quoted_template)
  (heredoc_template)
] @string
(block (identifier) @type)
