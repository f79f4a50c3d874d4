// Tag listing: every tag with its target, kind and annotation. Returns a libgit2 result code (0 on
// success); on failure the libgit2 error is left set for the caller to map.
#pragma once

#include <git2.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/proto/messages.h"
#include "refs/packed_refs.h"

namespace ostrel::git_core::refs {

enum class TagKindRecord { Lightweight, Annotated, Signed };
struct TagDetails {
  std::string name;
  std::string full_ref;
  std::string target;
  std::string target_object_type;
  std::optional<std::string> annotation;
  bool target_is_commit = false;
  TagKindRecord kind = TagKindRecord::Lightweight;
};
// Where the signature block of a tag message begins, as git finds it: the last line that opens an
// OpenPGP, X.509 or SSH signature; the message's size when it carries none.
std::size_t tag_signature_start(std::string_view message);

// All tags sorted by short name (byte order, stable), or the first failure.
int collect_tag_details(PackedRefsCache& cache, git_repository* repo, std::vector<TagDetails>& out);

}  // namespace ostrel::git_core::refs
