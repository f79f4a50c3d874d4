// The fields a search shows, read straight from a commit object's bytes (as `git cat-file`
// prints them), for the plain commits that make up nearly every history. Anything out of the
// ordinary (a declared encoding, a NUL, a signature line that is not strictly "name <mail> time
// zone", repeated or missing headers) is left to libgit2, so that every answer stays what its
// parser gives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::search::commits {

struct RawCommitFields {
  std::string summary;    // as git_commit_summary gives it, not yet checked for UTF-8
  std::string author;     // the author's name
  std::int64_t time = 0;  // the committer's time
};

// The fields of `object` (a commit's bytes, headers and message), or nothing when only libgit2
// can say.
std::optional<RawCommitFields> read_plain_commit(std::string_view object);

// The summary of `message` (the text after the headers): its first paragraph on one line, every
// run of white space that holds a line break made one space, white space at the end dropped.
std::string commit_summary_of(std::string_view message);

}  // namespace ostrel::search::commits
