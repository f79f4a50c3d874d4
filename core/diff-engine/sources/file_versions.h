#pragma once
// The two versions of one file as text, from a revision, the index or the working tree.
#include <git2.h>

#include <cstddef>
#include <string>
#include <utility>

#include "ostrel/common/error.h"

namespace ostrel::diff_engine::sources {

using TextOrError = Result<std::string>;

TextOrError get_revision_content(git_repository* repo, const std::string& revision, const std::string& path);
TextOrError get_index_content(git_repository* repo, const std::string& path);
// Reads with lstat semantics: a symbolic link gives its target text (as git stores it), a
// file that is not regular (named pipe, device) is an error instead of a blocking read, and
// a file over `size_limit` bytes is refused by its size before it is read.
TextOrError get_workdir_content(git_repository* repo, const std::string& path, std::size_t size_limit);
TextOrError blob_to_string(git_blob* blob);

Result<std::pair<std::string, std::string>> load_semantic_sources(git_repository* repo, const std::string& old_ref,
                                                                  const std::string& new_ref, const std::string& path,
                                                                  std::size_t size_limit);

}  // namespace ostrel::diff_engine::sources
