; Classes used by the structural diff: comments, keywords, strings and types.
[
  (line_comment)
  (block_comment)
] @comment
[
  "abstract" "actual" "annotation" "as" "by" "catch" "class" "companion" "const"
  "constructor" "crossinline" "data" "do" "else" "enum" "expect" "external" "final"
  "finally" "for" "fun" "get" "if" "import" "in" "infix" "init" "inline" "inner"
  "interface" "internal" "is" "lateinit" "noinline" "object" "open" "operator" "out"
  "override" "package" "private" "protected" "public" "return" "sealed" "set" "suspend"
  "tailrec" "throw" "try" "typealias" "val" "var" "vararg" "when" "where" "while"
] @keyword
[
  (string_literal)
  (multiline_string_literal)
] @string
(character_literal) @character
(user_type) @type
(nullable_type) @type
