; Classes used by the structural diff: comments, keywords, strings and types.
[
  (line_comment)
  (block_comment)
  (comment_environment)
] @comment
(command_name) @keyword
(begin) @keyword
(end) @keyword
[
  (label_definition)
  (label_reference)
] @label
