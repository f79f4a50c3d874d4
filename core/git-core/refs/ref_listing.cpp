/*
 * Reads one namespace of references from disk and merges it with the packed table. list_refs takes
 * a snapshot from the cache, has list_loose_refs walk the folder and parse each file through
 * read_loose, then joins the two sorted runs in a single pass. Both listings set a libgit2 error
 * before they return GIT_ERROR. packed_refs_cache hands out the one cache that requests on the
 * same service context share.
 */
#include "refs/ref_listing.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>

#include "ostrel/common/atomic_file.h"

namespace ostrel::git_core::refs {
namespace {

namespace fs = std::filesystem;

// A loose reference file's content: "ref: <name>" or an object id, each on its first line.
std::optional<RefRecord> read_loose(const fs::path& file, std::string name) {
  std::string text;
  if (read_whole_file(file, text) != 0) return std::nullopt;
  std::string_view line(text);
  if (auto nl = line.find('\n'); nl != std::string_view::npos) line = line.substr(0, nl);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  RefRecord r;
  r.name = std::move(name);
  if (line.starts_with("ref:")) {
    line.remove_prefix(4);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty()) return std::nullopt;
    r.symbolic = std::string(line);
    return r;
  }
  git_oid oid;
  // The length is tested first because git_oid_fromstrn is told to read GIT_OID_HEXSZ characters,
  // which a shorter line does not have. The next test turns away a line with anything left after
  // the id.
  if (line.size() < GIT_OID_HEXSZ || git_oid_fromstrn(&oid, line.data(), GIT_OID_HEXSZ) != 0) return std::nullopt;
  if (line.size() > GIT_OID_HEXSZ) return std::nullopt;
  r.target = oid;
  return r;
}

bool valid_name(const std::string& name) {
  int valid = 0;
  return git_reference_name_is_valid(&valid, name.c_str()) == 0 && valid;
}

}  // namespace

PackedRefsCache& packed_refs_cache(ServiceContext& ctx) {
  // The atomic exchange keeps one instance when two requests race to make it.
  auto current = std::atomic_load(&ctx.packed_refs);
  if (current) return *current;
  auto fresh = std::make_shared<PackedRefsCache>(*ctx.clock);
  std::shared_ptr<PackedRefsCache> expected;
  // When another request stored its cache first, the exchange fails and loads that cache into
  // `expected`; `fresh` is then dropped and both requests use the same one.
  if (std::atomic_compare_exchange_strong(&ctx.packed_refs, &expected, fresh)) return *fresh;
  return *expected;
}

int list_loose_refs(git_repository* repo, std::string_view prefix, std::vector<RefRecord>& out) {
  const fs::path common = git_repository_commondir(repo);
  out.clear();
  const fs::path folder = common / std::string(prefix);
  std::error_code ec;
  // A namespace without a folder is no error: the walk is skipped and the list stays empty, as
  // when all its references are packed.
  if (fs::is_directory(folder, ec)) {
    fs::recursive_directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      const std::string rel = it->path().lexically_relative(folder).generic_string();
      if (rel.ends_with(".lock")) continue;
      std::string name = std::string(prefix) + rel;
      if (!valid_name(name)) continue;
      if (auto r = read_loose(it->path(), std::move(name))) out.push_back(std::move(*r));
    }
    if (ec) {
      git_error_set_str(GIT_ERROR_OS, ("failed to list " + folder.string() + ": " + ec.message()).c_str());
      return GIT_ERROR;
    }
  }
  git_error_clear();
  // Directory order is arbitrary, and the merge in list_refs relies on this order.
  std::sort(out.begin(), out.end(), [](const RefRecord& a, const RefRecord& b) { return a.name < b.name; });
  return 0;
}

int list_refs(PackedRefsCache& cache, git_repository* repo, std::string_view prefix, std::vector<RefRecord>& out) {
  const fs::path common = git_repository_commondir(repo);
  int error = 0;
  auto packed = cache.snapshot(common, &error);
  if (!packed) {
    git_error_set_str(GIT_ERROR_OS, ("failed to read packed-refs: " + std::string(std::strerror(error))).c_str());
    return GIT_ERROR;
  }
  std::vector<RefRecord> loose;
  if (int rc = list_loose_refs(repo, prefix, loose); rc < 0) return rc;
  auto [first, last] = packed->with_prefix(prefix);
  out.clear();
  out.reserve(static_cast<std::size_t>(last - first) + loose.size());
  auto l = loose.begin();
  // Merges by name: loose a and c over packed b and c give a, b, c, with c taken from the loose
  // file and its packed line skipped. Both sides must be in the same byte order, or a name held by
  // both would come out twice.
  for (const PackedRef* p = first; p != last; ++p) {
    while (l != loose.end() && l->name < p->name) out.push_back(std::move(*l++));
    if (l != loose.end() && l->name == p->name) {
      out.push_back(std::move(*l++));
      continue;
    }
    RefRecord r;
    r.name = p->name;
    r.target = p->oid;
    r.peeled = p->peeled;
    // A missing peeled id proves something only if the file promises one: for every entry when
    // fully peeled, or just under refs/tags/ when only tags are.
    r.peel_known = p->peeled || packed->fully_peeled || (packed->peeled_tags && r.name.starts_with("refs/tags/"));
    out.push_back(std::move(r));
  }
  while (l != loose.end()) out.push_back(std::move(*l++));
  return 0;
}

}  // namespace ostrel::git_core::refs
