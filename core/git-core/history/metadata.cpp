#include "history/metadata.h"

#include <openssl/evp.h>

#include <chrono>
#include <limits>
#include <optional>
#include <map>
#include <memory>
#include <mutex>

#include "base/text.h"
#include "base/git_runner.h"
#include "history/branch_index.h"
#include "history/listing_index.h"
#include "history/page.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/encoding.h"
#include "ostrel/common/text.h"
#include "refstore/ref_listing.h"

namespace ostrel::git_core::history {
namespace {

std::optional<int64_t> first_field_i64(std::string_view line) {
  std::size_t start = line.find_first_not_of(" \t\v\f\r");
  if (start == std::string_view::npos) return std::nullopt;
  line.remove_prefix(start);
  return parse_i64(line.substr(0, line.find_first_of(" \t\v\f\r")));
}

// The source of the fingerprint when the file system can vouch for it: none when the repository
// does not open, keeps its references in a reftable, or changed too recently to trust the stamp.
std::optional<RefsSource> settled_refs_source(ServiceContext& ctx, const std::filesystem::path& repo_path) {
  const auto taken = ctx.clock->wall_now();
  auto repo = open_repository(repo_path);
  if (!repo) return std::nullopt;
  git_repository* r = repo->get();
  const std::filesystem::path common = git_repository_commondir(r);
  std::error_code ec;
  if (std::filesystem::exists(common / "reftable", ec) || ec) return std::nullopt;
  RefsSource source;
  source.git_dir = git_repository_path(r);
  // The shared read of the storage: its folders' stat data, the few that moved read again.
  auto contents = ref_contents_stamp(ctx, r);
  if (!contents) return std::nullopt;
  source.ref_files = std::move(*contents);
  source.worktree_ref_files = refstore::worktree_ref_files_stamp(r);
  auto head = read_file(std::filesystem::path(source.git_dir) / "HEAD");
  if (!head) return std::nullopt;
  source.head = std::move(*head);
  if (!refstore::namespace_stamp_settled(source.ref_files, taken) ||
      !refstore::namespace_stamp_settled(source.worktree_ref_files, taken))
    return std::nullopt;
  return source;
}

std::optional<std::string> read_fingerprint_refs(ServiceContext& ctx, git_repository* r) {
  // A linked worktree lists its own references beside the common ones; a reftable is not files.
  if (git_repository_is_worktree(r)) return std::nullopt;
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::path(git_repository_commondir(r)) / "reftable", ec) || ec)
    return std::nullopt;
  refstore::PackedRefsCache& cache = refstore::packed_refs_cache(ctx);
  // Names and ids only: a tag object's target follows from its id, so no object is read here. An
  // open asks for the fingerprint just before its first page, whose walk needs the cores more.
  std::vector<refstore::RefRecord> refs;
  if (refstore::list_refs(cache, r, "refs/", refs) < 0) {
    git_error_clear();
    return std::nullopt;
  }
  std::string out;
  out.reserve(refs.size() * 96);
  for (const refstore::RefRecord& ref : refs) {
    // A symbolic reference shows what it names at last; one that names nothing git leaves out.
    std::optional<refstore::RefRecord> named;
    const refstore::RefRecord* at = &ref;
    for (int depth = 0; !at->target && !at->symbolic.empty(); ++depth) {
      if (depth == 5 || !at->symbolic.starts_with("refs/")) return std::nullopt;
      std::string target = at->symbolic;
      if (refstore::find_ref(cache, r, target, named) < 0) {
        git_error_clear();
        return std::nullopt;
      }
      if (!named) break;
      at = &*named;
    }
    if (!at->target) continue;
    out += ref.name;
    out += '\0';
    out += oid_hex(*at->target);
    out += '\n';
  }
  return lossy_utf8(out);
}

struct HeadState {
  std::string branch;  // what HEAD names at last, "HEAD" when detached
  std::string commit;  // empty while that branch is unborn
};

// HEAD read in-process (a linked worktree's own HEAD included): none where it does not read.
std::optional<HeadState> read_head_state(git_repository* r) {
  HeadState head{"HEAD", ""};
  git_reference* raw = nullptr;
  if (git_reference_lookup(&raw, r, "HEAD") < 0) {
    git_error_clear();
    return std::nullopt;
  }
  ReferencePtr ref(raw);
  for (int depth = 0; git_reference_type(ref.get()) == GIT_REFERENCE_SYMBOLIC; ++depth) {
    if (depth == 5) return std::nullopt;
    head.branch = git_reference_symbolic_target(ref.get());
    const int found = git_reference_lookup(&raw, r, head.branch.c_str());
    if (found == GIT_ENOTFOUND) {
      git_error_clear();
      return head;
    }
    if (found < 0) {
      git_error_clear();
      return std::nullopt;
    }
    ref.reset(raw);
  }
  if (const git_oid* id = git_reference_target(ref.get())) head.commit = oid_hex(*id);
  return head;
}

}  // namespace

std::optional<std::string> read_fingerprint_refs(ServiceContext& ctx, const std::filesystem::path& repo_path) {
  auto repo = open_repository(repo_path);
  if (!repo) return std::nullopt;
  return read_fingerprint_refs(ctx, repo->get());
}

Result<std::string> build_history_fingerprint(ServiceContext& ctx, const std::filesystem::path& repo) {
  // The references' listing read from their files where that is git's listing byte for byte: git
  // reads tens of thousands of loose files several times slower. HEAD is read in-process too, so
  // a fingerprint starts git only where the files alone cannot say.
  auto opened = open_repository(repo);
  std::optional<std::string> read = opened ? read_fingerprint_refs(ctx, opened->get()) : std::nullopt;
  Result<std::string> refs =
      read ? Result<std::string>(std::move(*read))
           : run_git_query_raw(ctx, repo, {"for-each-ref", "--format=%(refname)%00%(objectname)"});
  if (!refs) return internal_error(refs.error().message);
  std::optional<HeadState> head = opened ? read_head_state(opened->get()) : std::nullopt;
  if (!head) {
    auto head_name = run_git_query(ctx, repo, {"rev-parse", "--symbolic-full-name", "HEAD"});
    auto head_oid = run_git_query(ctx, repo, {"rev-parse", "--verify", "HEAD"});
    head = HeadState{head_name && !head_name->empty() ? *head_name : std::string("HEAD"),
                     head_oid ? *head_oid : std::string()};
  }
  std::string b = std::move(head->branch);
  std::string c = std::move(head->commit);

  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md_ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(md_ctx.get(), EVP_sha256(), nullptr);
  static constexpr char kHeadName[] = "\0HEAD_NAME\0";
  static constexpr char kHeadOid[] = "\0HEAD_OID\0";
  std::string bt = std::string(trim_unicode_white_space(b)), ct = std::string(trim_unicode_white_space(c));
  EVP_DigestUpdate(md_ctx.get(), refs->data(), refs->size());
  EVP_DigestUpdate(md_ctx.get(), kHeadName, sizeof kHeadName - 1);
  EVP_DigestUpdate(md_ctx.get(), bt.data(), bt.size());
  EVP_DigestUpdate(md_ctx.get(), kHeadOid, sizeof kHeadOid - 1);
  EVP_DigestUpdate(md_ctx.get(), ct.data(), ct.size());
  unsigned char digest[32];
  unsigned int len = 0;
  EVP_DigestFinal_ex(md_ctx.get(), digest, &len);
  return hex_encode(std::string_view(reinterpret_cast<const char*>(digest), len));
}

Result<std::string> history_fingerprint(ServiceContext& ctx, std::string_view repo_id,
                                        const std::filesystem::path& repo) {
  HistoryCaches& caches = history_caches(ctx);
  std::string key(repo_id);
  // Read before git runs: a reference moved meanwhile leaves a source the next call no longer finds.
  std::optional<RefsSource> source = settled_refs_source(ctx, repo);
  if (source)
    if (auto cached = caches.fingerprints.get(key); cached && cached->source == *source) return cached->fingerprint;
  auto fingerprint = build_history_fingerprint(ctx, repo);
  if (!fingerprint) return fingerprint;
  if (source) caches.fingerprints.put(key, CachedFingerprint{std::move(*source), *fingerprint});
  else caches.fingerprints.erase(key);
  return fingerprint;
}

int64_t day_start(int64_t seconds) { return seconds / 86400 * 86400; }

Result<CachedHistoryMetadata> load_history_metadata(ServiceContext& ctx, std::string_view repo_id,
                                                    const std::filesystem::path& repo) {
  auto fingerprint = history_fingerprint(ctx, repo_id, repo);
  if (!fingerprint) return internal_error(fingerprint.error().message);
  HistoryCaches& caches = history_caches(ctx);
  std::string key(repo_id);
  if (auto cached = caches.metadata.get(key); cached && cached->history_fingerprint == *fingerprint) return *cached;
  // Two readers at an open (the distribution and the status summary) would each walk to the roots.
  auto reading = caches.metadata_reads.get_or_create(key, [] { return std::make_shared<std::mutex>(); });
  std::lock_guard one_read(*reading);
  if (auto cached = caches.metadata.get(key); cached && cached->history_fingerprint == *fingerprint) return *cached;

  auto roots = run_git_query_raw(ctx, repo, {"rev-list", "--max-parents=0", "--timestamp", "HEAD"});
  if (!roots) return internal_error(roots.error().message);
  CachedHistoryMetadata meta;
  meta.history_fingerprint = *fingerprint;
  std::optional<int64_t> smallest;
  for (std::string_view line : split_lines(*roots))
    if (auto t = first_field_i64(line)) smallest = smallest ? std::min(*smallest, *t) : *t;
  meta.root_epoch = smallest.value_or(0);

  // The days of the commits the "ALL" listing shows (restore points and stashes left out), from
  // that listing's own order: the open reads it for its pages anyway, and a walk of its own beside
  // it took a core for seconds on a large history while the first pages were wanted.
  auto opened = open_repository(repo);
  if (!opened) return internal_error(opened.error().message);
  auto all = listing_index(ctx, opened->get(), repo_id, "ALL");
  if (!all) return internal_error(all.error().message);
  std::map<int64_t, uint32_t> days;
  for (int64_t t : (*all)->times) ++days[day_start(t)];
  meta.day_buckets.assign(days.begin(), days.end());
  caches.metadata.put(key, meta);
  return meta;
}

}  // namespace ostrel::git_core::history
