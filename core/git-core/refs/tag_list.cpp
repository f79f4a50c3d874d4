/*
 * Turns the references under refs/tags/ into sorted tag details and keeps finished listings for
 * reuse. tag_listing takes a stamp of the namespace, asks TagListings for a listing kept under
 * that stamp, and otherwise has collect_tag_details read every tag and offers the result back. The
 * kept listings are guarded by one mutex, which is not held while tags are read, so two requests
 * may read the same repository at once. Callers get shared pointers to const listings, which stay
 * valid after the cache drops them.
 */
#include "refs/tag_list.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "base/libgit2.h"
#include "refstore/ref_listing.h"
#include "base/text.h"
#include "ostrel/base/utf8.h"
#include "ostrel/common/text.h"
#include "ostrel/common/shared_slot.h"

namespace ostrel::git_core::refs {

// Returns the offset of the last line that starts with one of the heads, or the message's size
// when there is none. For "v1\n-----BEGIN SSH SIGNATURE-----" the second line starts at 3, so the
// result is 3. Only line starts are tested, so a head quoted in the middle of a line does not
// count.
std::size_t tag_signature_start(std::string_view msg) {
  static constexpr std::string_view kHeads[] = {"-----BEGIN PGP SIGNATURE-----", "-----BEGIN PGP MESSAGE-----",
                                                "-----BEGIN SIGNED MESSAGE-----", "-----BEGIN SSH SIGNATURE-----"};
  std::size_t cut = msg.size();
  std::size_t pos = 0;
  while (pos < msg.size()) {
    std::string_view rest = msg.substr(pos);
    for (std::string_view head : kHeads)
      if (rest.starts_with(head)) cut = pos;
    std::size_t nl = rest.find('\n');
    // The last line has no newline; it has been tested above, so the search ends here.
    if (nl == std::string_view::npos) break;
    pos += nl + 1;
  }
  return cut;
}

// Details gather in a local list and reach `out` only at the end, so a failure leaves the caller's
// list as it was.
int collect_tag_details(refstore::PackedRefsCache& cache, git_repository* repo, std::vector<TagDetails>& out) {
  spdlog::debug("Collecting tag details in {}", git_repository_path(repo));
  std::vector<refstore::RefRecord> refs;
  if (int rc = refstore::list_refs(cache, repo, "refs/tags/", refs); rc < 0) return rc;
  std::vector<TagDetails> records;
  records.reserve(refs.size());
  for (const refstore::RefRecord& r : refs) {
    // A name that is not UTF-8 is left out of the listing rather than failing it.
    if (!is_valid_utf8(r.name)) continue;
    TagDetails d;
    d.full_ref = r.name;
    // 10 is the length of "refs/tags/", so "refs/tags/v1" becomes "v1".
    d.name = r.name.substr(10);
    if (!r.target) {
      git_error_set_str(GIT_ERROR_REFERENCE, "tag reference does not have a target");
      return GIT_ERROR;
    }
    const git_oid* target = &*r.target;
    git_object* obj_raw = nullptr;
    if (int rc = git_object_lookup(&obj_raw, repo, target, GIT_OBJECT_ANY); rc < 0) return rc;
    ObjectPtr obj(obj_raw);
    git_object* peeled = nullptr;
    // Peeling follows a chain of tags to its end. Failure is an ordinary answer here, as for a tag
    // on a tree or blob, so the error it leaves is cleared.
    d.target_is_commit = git_object_peel(&peeled, obj_raw, GIT_OBJECT_COMMIT) == 0;
    git_object_free(peeled);
    git_error_clear();
    if (git_object_type(obj_raw) == GIT_OBJECT_TAG) {
      git_tag* tag_raw = nullptr;
      if (int rc = git_tag_lookup(&tag_raw, repo, target); rc < 0) return rc;
      TagPtr tag(tag_raw);
      // Signed as git sees it: the message carries a signature block of any of the formats git signs
      // with (OpenPGP, X.509, SSH).
      std::string_view message = git_tag_message(tag_raw) ? git_tag_message(tag_raw) : "";
      const std::size_t signature = tag_signature_start(message);
      d.kind = signature < message.size() ? TagKindRecord::Signed : TagKindRecord::Annotated;
      if (!message.empty()) {
        // Without a signature block `signature` is the message's size and the whole text is kept;
        // otherwise the block is cut off. Text that is blank or not UTF-8 leaves the annotation
        // unset.
        std::string_view trimmed = trim_unicode_white_space(message.substr(0, signature));
        if (!trimmed.empty() && is_valid_utf8(trimmed)) d.annotation = std::string(trimmed);
      }
      // This goes one step only: a tag that points to another tag reports the inner tag, although
      // target_is_commit above looks through to the end.
      d.target = oid_hex(git_tag_target_id(tag_raw));
      git_object* tobj = nullptr;
      if (int rc = git_tag_target(&tobj, tag_raw); rc < 0) return rc;
      d.target_object_type = object_type_name(git_object_type(tobj));
      git_object_free(tobj);
    } else {
      d.kind = TagKindRecord::Lightweight;
      d.target = oid_hex(target);
      d.target_object_type = object_type_name(git_object_type(obj_raw));
    }
    records.push_back(std::move(d));
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const TagDetails& a, const TagDetails& b) { return a.name < b.name; });
  spdlog::debug("Finished collecting tag details: {}", records.size());
  out = std::move(records);
  return 0;
}

std::shared_ptr<const TagListing> TagListings::find(const std::string& key, const refstore::NamespaceStamp& stamp) {
  std::lock_guard lock(mu_);
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (it->key != key) continue;
    // A changed stamp counts as a miss. The outdated entry stays until keep() replaces it under
    // the same key.
    if (!(it->stamp == stamp)) return nullptr;
    // Moving the hit to the front makes the back the least recently used entry, which is the one
    // keep() drops. splice relinks the node without copying the listing.
    kept_.splice(kept_.begin(), kept_, it);
    return kept_.front().listing;
  }
  return nullptr;
}

void TagListings::keep(std::string key, refstore::NamespaceStamp stamp, bool settled,
                       std::shared_ptr<const TagListing> listing) {
  std::lock_guard lock(mu_);
  // Counted before the settled test, so a listing that is not kept still counts as a read.
  ++reads_;
  // The old entry goes even if the new one is not stored, so a key never has two entries.
  kept_.remove_if([&](const Kept& k) { return k.key == key; });
  // A stamp read while something in it was still being written may hide the next write.
  if (!settled) return;
  kept_.push_front({std::move(key), std::move(stamp), std::move(listing)});
  while (kept_.size() > kLimit) kept_.pop_back();
}

uint64_t TagListings::reads() {
  std::lock_guard lock(mu_);
  return reads_;
}

TagListings& tag_listings(ServiceContext& ctx) { return made_on_first_use(ctx.tag_listings); }

int tag_listing(ServiceContext& ctx, git_repository* repo, std::shared_ptr<const TagListing>& out) {
  // Worktrees of one repository share the common directory and its tags, so they share one kept
  // listing too.
  std::string key = git_repository_commondir(repo);
  // The time is taken before the stamp, so a file written between the two does not look older than
  // it is when its age is judged.
  const auto taken = ctx.clock->wall_now();
  // Read before the references, so a change during the read is seen next time.
  refstore::NamespaceStamp stamp = refstore::namespace_stamp(repo, {"refs/tags/"});
  TagListings& kept = tag_listings(ctx);
  if (auto found = kept.find(key, stamp)) {
    out = std::move(found);
    return 0;
  }
  auto listing = std::make_shared<TagListing>();
  // A failed read returns before keep(), so errors are not cached and the next call tries again.
  if (int rc = collect_tag_details(refstore::packed_refs_cache(ctx), repo, *listing); rc < 0) return rc;
  const bool settled = refstore::namespace_stamp_settled(stamp, taken);
  kept.keep(std::move(key), std::move(stamp), settled, listing);
  out = std::move(listing);
  return 0;
}

}  // namespace ostrel::git_core::refs
