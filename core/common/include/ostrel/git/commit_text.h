// A commit's texts as git shows them: git re-encodes a commit written in another encoding (its
// "encoding" header, e.g. ISO-8859-1) to UTF-8, while libgit2 hands out the stored bytes.
#pragma once

#include <git2.h>

#include <string>

namespace ostrel::git {

// `text` (the commit's message, summary or one of its names) converted to UTF-8 from the
// encoding the commit declares, as git does. Unchanged when the commit declares none or UTF-8, or
// when the conversion fails (an unknown encoding, bytes not valid in it): like the stored bytes,
// the answer then need not be UTF-8, and each caller keeps its rule for such text. Empty for null.
std::string commit_text_utf8(const git_commit* commit, const char* text);

// The whole message and the summary (first paragraph on one line), re-encoded.
std::string commit_message_utf8(const git_commit* commit);
std::string commit_summary_utf8(git_commit* commit);

}  // namespace ostrel::git
