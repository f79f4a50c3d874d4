// Tag listing: every tag with its target, kind and annotation. Returns a libgit2 result code (0 on
// success); on failure the libgit2 error is left set for the caller to map.
#pragma once

#include <git2.h>

#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/proto/messages.h"
#include "refstore/packed_refs.h"
#include "refstore/ref_listing.h"
#include "context/context.h"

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
int collect_tag_details(refstore::PackedRefsCache& cache, git_repository* repo, std::vector<TagDetails>& out);

using TagListing = std::vector<TagDetails>;

// The kept tag listings, one per repository (a few, newest first), each with the stamp of the tag
// namespace it was read from.
class TagListings {
 public:
  static constexpr std::size_t kLimit = 8;
  std::shared_ptr<const TagListing> find(const std::string& key, const refstore::NamespaceStamp& stamp);
  void keep(std::string key, refstore::NamespaceStamp stamp, bool settled, std::shared_ptr<const TagListing> listing);
  // How often a listing was read from the references (for tests and benchmarks).
  uint64_t reads();

 private:
  struct Kept {
    std::string key;
    refstore::NamespaceStamp stamp;
    std::shared_ptr<const TagListing> listing;
  };
  std::mutex mu_;
  std::list<Kept> kept_;
  uint64_t reads_ = 0;
};

// The service's kept tag listings (made on first use).
TagListings& tag_listings(ServiceContext& ctx);

// Every tag as collect_tag_details lists them, from the kept listing while the tag namespace is as
// it was; a libgit2 result.
int tag_listing(ServiceContext& ctx, git_repository* repo, std::shared_ptr<const TagListing>& out);

}  // namespace ostrel::git_core::refs
