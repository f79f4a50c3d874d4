#include "base/config_scan.h"
#include "history/commit_files.h"

#include <git2/sys/repository.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <utility>

#include "base/libgit2.h"
#include "base/git_runner.h"
#include "base/shallow.h"
#include "history/attribute_index.h"
#include "history/caches.h"
#include "history/tree_changes.h"
#include "refstore/ref_listing.h"
#include "ostrel/base/utf8.h"
#include "ostrel/git/commit_text.h"
#include "base/text.h"
#include "ostrel/common/text.h"

namespace ostrel::git_core::history {
namespace {

namespace v1 = gitclient::v1;

v1::FileChange make_change(const std::string& path, const std::optional<std::string>& from, v1::FileChangeKind kind) {
  v1::FileChange fc;
  fc.mutable_path()->set_raw(path);
  fc.mutable_path()->set_display_hint(path);
  if (from) {
    fc.mutable_from_path()->set_raw(*from);
    fc.mutable_from_path()->set_display_hint(*from);
  }
  fc.set_change(kind);
  fc.set_staged(false);
  fc.set_tracked(true);
  fc.set_conflicted(false);
  fc.set_size(0);
  return fc;
}

v1::FileChangeKind kind_of(git_delta_t status) {
  switch (status) {
    case GIT_DELTA_ADDED: return v1::FILE_CHANGE_KIND_ADDED;
    case GIT_DELTA_DELETED: return v1::FILE_CHANGE_KIND_DELETED;
    case GIT_DELTA_RENAMED: return v1::FILE_CHANGE_KIND_RENAMED;
    default: return v1::FILE_CHANGE_KIND_MODIFIED;
  }
}

struct LineCounts {
  std::uint32_t additions = 0;
  std::uint32_t deletions = 0;
};
// Counted per delta, not per path: a file that became a symbolic link (or back) is two deltas of
// one path, and each keeps its own side's lines.
using CountMap = std::unordered_map<const git_diff_delta*, LineCounts>;

const char* delta_path(const git_diff_delta* d) { return d->new_file.path ? d->new_file.path : d->old_file.path; }

int count_line(const git_diff_delta* delta, const git_diff_hunk*, const git_diff_line* line, void* payload) {
  if (line->origin != GIT_DIFF_LINE_ADDITION && line->origin != GIT_DIFF_LINE_DELETION) return 0;
  LineCounts& c = (*static_cast<CountMap*>(payload))[delta];
  (line->origin == GIT_DIFF_LINE_ADDITION ? c.additions : c.deletions) += 1;
  return 0;
}

int continue_file(const git_diff_delta*, float, void*) { return 0; }

v1::FileChange change_of_delta(const git_diff_delta* d, const char* raw_path, LineCounts counts) {
  std::string path = lossy_utf8(raw_path);
  std::optional<std::string> from;
  if (d->old_file.path && std::filesystem::path(d->old_file.path) != std::filesystem::path(raw_path))
    from = lossy_utf8(d->old_file.path);
  v1::FileChange fc = make_change(path, from, kind_of(d->status));
  fc.set_additions(static_cast<std::int32_t>(counts.additions));
  fc.set_deletions(static_cast<std::int32_t>(counts.deletions));
  fc.set_binary(((d->new_file.flags | d->old_file.flags) & GIT_DIFF_FLAG_BINARY) != 0);
  return fc;
}

// What one more file adds to an encoded reply: its field tag, its length and itself.
std::size_t encoded_cost(const v1::FileChange& fc) { return fc.ByteSizeLong() + 6; }

// Whether the window, holding `taken` files of `bytes` so far, has room for one of `cost`.
bool window_has_room(const FileWindow& w, std::size_t taken, std::size_t bytes, std::size_t cost) {
  if (w.limit != 0 && taken >= w.limit) return false;
  return taken == 0 || bytes + cost <= w.max_bytes;
}

using PatchHandle = GitPtr<git_patch, git_patch_free>;

// The window's files of the deltas of `diffs`, taken as one list in order; only their lines are
// counted, each from its own patch. 0 or the libgit2 error of making a patch.
// A symbolic link's lines, counted from its text alone: git gives a link no attributes, so a
// `-diff` or `binary` that its path matches leaves it text. False when a side cannot be read.
bool link_line_counts(git_repository* repo, const git_diff_delta* d, LineCounts* counts, bool* binary) {
  auto side = [&](const git_diff_file& f, BlobPtr* out) {
    if (!(f.flags & GIT_DIFF_FLAG_EXISTS) || git_oid_is_zero(&f.id)) return true;
    git_blob* raw = nullptr;
    if (git_blob_lookup(&raw, repo, &f.id) != 0) return false;
    out->reset(raw);
    return true;
  };
  BlobPtr old_blob, new_blob;
  if (!side(d->old_file, &old_blob) || !side(d->new_file, &new_blob)) {
    git_error_clear();
    return false;
  }
  struct Walk {
    LineCounts counts;
    bool binary = false;
  } walk;
  auto on_file = [](const git_diff_delta* delta, float, void* payload) {
    if (delta->flags & GIT_DIFF_FLAG_BINARY) static_cast<Walk*>(payload)->binary = true;
    return 0;
  };
  auto on_line = [](const git_diff_delta*, const git_diff_hunk*, const git_diff_line* line, void* payload) {
    auto& c = static_cast<Walk*>(payload)->counts;
    if (line->origin == GIT_DIFF_LINE_ADDITION) ++c.additions;
    if (line->origin == GIT_DIFF_LINE_DELETION) ++c.deletions;
    return 0;
  };
  // Without a path libgit2 looks up no attributes.
  if (git_diff_blobs(old_blob.get(), nullptr, new_blob.get(), nullptr, nullptr, on_file, nullptr, nullptr, on_line,
                     &walk) != 0) {
    git_error_clear();
    return false;
  }
  *counts = walk.counts;
  *binary = walk.binary;
  return true;
}

bool is_link(const git_diff_delta* d) {
  return d->old_file.mode == GIT_FILEMODE_LINK || d->new_file.mode == GIT_FILEMODE_LINK;
}

int take_diff_window(git_repository* repo, const std::vector<DiffPtr>& diffs, const FileWindow& window,
                     std::vector<v1::FileChange>* files, std::size_t* total) {
  *total = 0;
  for (const auto& diff : diffs) *total += git_diff_num_deltas(diff.get());
  std::size_t skip = window.offset, bytes = 0;
  for (const auto& diff : diffs) {
    const std::size_t n = git_diff_num_deltas(diff.get());
    if (skip >= n) {
      skip -= n;
      continue;
    }
    for (std::size_t i = skip; i < n; ++i) {
      if (window.limit != 0 && files->size() >= window.limit) return 0;
      if (const git_diff_delta* d = git_diff_get_delta(diff.get(), i); is_link(d) && delta_path(d)) {
        LineCounts counts;
        bool binary = false;
        if (link_line_counts(repo, d, &counts, &binary)) {
          v1::FileChange fc = change_of_delta(d, delta_path(d), counts);
          fc.set_binary(binary);
          const std::size_t cost = encoded_cost(fc);
          if (!window_has_room(window, files->size(), bytes, cost)) return 0;
          bytes += cost;
          files->push_back(std::move(fc));
          continue;
        }
      }
      git_patch* raw = nullptr;
      if (int rc = git_patch_from_diff(&raw, diff.get(), i); rc != 0) return rc;
      PatchHandle patch(raw);
      const git_diff_delta* d = git_diff_get_delta(diff.get(), i);
      const char* raw_path = delta_path(d);
      if (!raw_path) continue;
      std::size_t context = 0, additions = 0, deletions = 0;
      if (patch && git_patch_line_stats(&context, &additions, &deletions, patch.get()) != 0) additions = deletions = 0;
      v1::FileChange fc =
          change_of_delta(d, raw_path, {static_cast<std::uint32_t>(additions), static_cast<std::uint32_t>(deletions)});
      const std::size_t cost = encoded_cost(fc);
      if (!window_has_room(window, files->size(), bytes, cost)) return 0;
      bytes += cost;
      files->push_back(std::move(fc));
    }
    skip = 0;
  }
  return 0;
}

// The window's part of a whole list.
std::vector<v1::FileChange> take_list_window(std::vector<v1::FileChange> all, const FileWindow& window) {
  std::vector<v1::FileChange> out;
  std::size_t bytes = 0;
  for (std::size_t i = window.offset; i < all.size(); ++i) {
    const std::size_t cost = encoded_cost(all[i]);
    if (!window_has_room(window, out.size(), bytes, cost)) break;
    bytes += cost;
    out.push_back(std::move(all[i]));
  }
  return out;
}

// A handle on the same repository without its working tree, reading attributes from the
// attribute entries of its index; none when the repository has no working tree or its index is
// not one read here. A diff of two commits needs no working tree, but a handle that has one
// resolves and probes each diffed path in it to look its attributes up: in a huge commit that
// costs several times the diff itself.
RepoPtr tree_only_handle(git_repository* repo) {
  if (git_repository_is_bare(repo)) return nullptr;
  git_repository* raw = nullptr;
  if (git_repository_open_bare(&raw, git_repository_path(repo)) != 0) return nullptr;
  RepoPtr bare(raw);
  if (!use_attribute_only_index(bare.get())) return nullptr;
  return bare;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

Libgit2Error message_error(std::string message) {
  Libgit2Error e;
  e.code = GIT_ERROR;
  e.klass = GIT_ERROR_NONE;
  e.message = std::move(message);
  return e;
}

// Tree of the commit `rev` resolves to; none with the libgit2 error text otherwise.
TreePtr tree_of_revision(git_repository* repo, const std::string& rev, std::string* error) {
  git_object* raw = nullptr;
  int rc = git_revparse_single(&raw, repo, rev.c_str());
  ObjectPtr obj(raw);
  git_object* peeled = nullptr;
  if (rc == 0) rc = git_object_peel(&peeled, obj.get(), GIT_OBJECT_COMMIT);
  ObjectPtr commit(peeled);
  git_tree* tree = nullptr;
  if (rc == 0) rc = git_commit_tree(&tree, reinterpret_cast<git_commit*>(commit.get()));
  if (rc != 0) *error = libgit2_error_text(last_libgit2_error(rc));
  return TreePtr(tree);
}

// The files that differ between the two trees, as a diff of them with default options lists
// them. The diff is limited to the paths where the trees differ, found first without entering
// the subtrees they share: a diff of the whole trees reads every folder of both, which in a large
// repository costs far more than the commit's own changes.
int diff_of_trees(git_repository* repo, git_tree* old_tree, git_tree* new_tree, std::vector<DiffPtr>* diffs) {
  git_diff_options opts = GIT_DIFF_OPTIONS_INIT;
  std::vector<std::string> differing;
  std::vector<char*> listed;
  if (old_tree && new_tree && differing_paths(repo, old_tree, new_tree, &differing) == 0) {
    if (differing.empty()) return 0;  // the same tree: nothing to list
    // In the trees' own order: the limited diff walks its list alongside the trees.
    std::sort(differing.begin(), differing.end());
    differing.erase(std::unique(differing.begin(), differing.end()), differing.end());
    for (auto& p : differing) listed.push_back(p.data());
    // Taken as names, never as patterns: a path holding '*' or '[' stands for itself.
    opts.flags |= GIT_DIFF_DISABLE_PATHSPEC_MATCH;
    opts.pathspec.strings = listed.data();
    opts.pathspec.count = listed.size();
  }
  // Without both trees, or when a subtree could not be read, the whole diff gives the answer (or
  // its own failure).
  git_diff* raw_diff = nullptr;
  if (int rc = git_diff_tree_to_tree(&raw_diff, repo, old_tree, new_tree, listed.empty() ? nullptr : &opts); rc != 0)
    return rc;
  diffs->emplace_back(raw_diff);
  return 0;
}

}  // namespace

int append_diff_files(git_diff* diff, std::vector<v1::FileChange>* files) {
  CountMap counts;
  if (int rc = git_diff_foreach(diff, continue_file, nullptr, nullptr, count_line, &counts); rc != 0) return rc;
  const std::size_t n = git_diff_num_deltas(diff);
  for (std::size_t i = 0; i < n; ++i) {
    const git_diff_delta* d = git_diff_get_delta(diff, i);
    const char* raw_path = delta_path(d);
    if (!raw_path) continue;
    auto it = counts.find(d);
    files->push_back(change_of_delta(d, raw_path, it != counts.end() ? it->second : LineCounts{}));
  }
  return 0;
}

std::vector<v1::FileChange> parse_name_status_z(std::string_view out) {
  std::vector<std::string_view> fields;
  for (std::size_t pos = 0; pos < out.size();) {
    std::size_t nul = out.find('\0', pos);
    if (nul == std::string_view::npos) nul = out.size();
    fields.push_back(out.substr(pos, nul - pos));
    pos = nul + 1;
  }
  std::vector<v1::FileChange> files;
  for (std::size_t i = 0; i < fields.size();) {
    std::string status = std::string(trim_unicode_white_space(fields[i++]));
    if (status.empty()) continue;
    const char k = status.front();
    const bool two_paths = k == 'R' || k == 'C';
    const std::size_t need = two_paths ? 2 : 1;
    if (i + need > fields.size()) break;  // a record cut short
    std::string first(fields[i]), second(two_paths ? fields[i + 1] : std::string_view());
    i += need;
    std::string path = two_paths ? second : first;
    if (path.empty()) continue;
    std::optional<std::string> from;
    if (two_paths && !first.empty()) from = first;
    v1::FileChangeKind kind = k == 'A' || k == 'C' ? v1::FILE_CHANGE_KIND_ADDED
                              : k == 'D'           ? v1::FILE_CHANGE_KIND_DELETED
                              : k == 'R'           ? v1::FILE_CHANGE_KIND_RENAMED
                                                   : v1::FILE_CHANGE_KIND_MODIFIED;
    files.push_back(make_change(path, from, kind));
  }
  return files;
}

std::vector<v1::FileChange> parse_raw_numstat_z(std::string_view out) {
  std::vector<std::string_view> fields;
  for (std::size_t pos = 0; pos < out.size();) {
    std::size_t nul = out.find('\0', pos);
    if (nul == std::string_view::npos) nul = out.size();
    fields.push_back(out.substr(pos, nul - pos));
    pos = nul + 1;
  }
  // The raw records first (":<modes> <ids> <status>", then the path), then one numstat record
  // per raw record, in the same order ("<added>\t<deleted>\t<path>", "-" for a binary file).
  struct Raw {
    char status;
    std::string_view path;
  };
  std::vector<Raw> raws;
  std::size_t i = 0;
  for (; i + 1 < fields.size() && fields[i].starts_with(':'); i += 2) {
    std::string_view status = fields[i].substr(fields[i].rfind(' ') + 1);
    raws.push_back({status.empty() ? 'M' : status.front(), fields[i + 1]});
  }
  std::vector<v1::FileChange> files;
  for (std::size_t n = 0; n < raws.size(); ++n) {
    const Raw& r = raws[n];
    if (r.path.empty()) continue;
    std::uint32_t additions = 0, deletions = 0;
    bool binary = false;
    if (i + n < fields.size()) {
      std::string_view rec = fields[i + n];
      std::size_t t1 = rec.find('\t'), t2 = t1 == std::string_view::npos ? t1 : rec.find('\t', t1 + 1);
      if (t2 != std::string_view::npos) {
        std::string_view a = rec.substr(0, t1), d = rec.substr(t1 + 1, t2 - t1 - 1);
        binary = a == "-" || d == "-";
        if (!binary) {
          additions = static_cast<std::uint32_t>(std::strtoul(std::string(a).c_str(), nullptr, 10));
          deletions = static_cast<std::uint32_t>(std::strtoul(std::string(d).c_str(), nullptr, 10));
        }
      }
    }
    const std::string path = lossy_utf8(r.path);
    auto add = [&](v1::FileChangeKind kind, std::uint32_t plus, std::uint32_t minus) {
      v1::FileChange fc = make_change(path, std::nullopt, kind);
      fc.set_additions(static_cast<std::int32_t>(plus));
      fc.set_deletions(static_cast<std::int32_t>(minus));
      fc.set_binary(binary);
      files.push_back(std::move(fc));
    };
    switch (r.status) {
      case 'A': add(v1::FILE_CHANGE_KIND_ADDED, additions, deletions); break;
      case 'D': add(v1::FILE_CHANGE_KIND_DELETED, additions, deletions); break;
      case 'T':
        // A file that became a symbolic link (or back): the old side goes, the new one comes.
        add(v1::FILE_CHANGE_KIND_DELETED, 0, deletions);
        add(v1::FILE_CHANGE_KIND_ADDED, additions, 0);
        break;
      default: add(v1::FILE_CHANGE_KIND_MODIFIED, additions, deletions); break;
    }
  }
  return files;
}

Result<std::vector<v1::FileChange>> collect_commit_detail_files_from_git_cli(const ServiceContext& ctx,
                                                                             const std::filesystem::path& path,
                                                                             const std::string& sha,
                                                                             const std::optional<std::string>& base,
                                                                             bool with_counts) {
  // NUL-separated records: names reach us unquoted, whatever their characters. The counts are
  // those of the libgit2 walk: no textconv, no rename detection, the default algorithm.
  std::vector<std::string> form = {"--no-color",   "--no-ext-diff",          "--no-textconv",
                                   "--no-renames", "--diff-algorithm=myers", "--raw"};
  if (with_counts) form.emplace_back("--numstat");
  form.emplace_back("-z");
  std::vector<std::string> args;
  if (base && !is_blank(*base)) {
    args = {"diff"};
    args.insert(args.end(), form.begin(), form.end());
    args.insert(args.end(), {"--end-of-options", *base, sha, "--"});
  } else {
    args = {"diff-tree", "--root", "--no-commit-id", "-r"};
    args.insert(args.end(), form.begin(), form.end());
    args.insert(args.end(), {"--end-of-options", sha, "--"});
  }
  auto out = run_git_query_bytes(ctx, path, std::move(args));
  if (!out) return internal_error(out.error().message);
  return parse_raw_numstat_z(*out);
}

bool repo_prefers_cli_name_status(git_repository* repo) {
  git_config* raw = nullptr;
  if (git_repository_config(&raw, repo) != 0) return false;
  ConfigPtr config(raw);
  auto non_blank_string = [&](const std::string& key) {
    Buf buf;
    return git_config_get_string_buf(&buf.b, config.get(), key.c_str()) == 0 &&
           !is_blank(std::string_view(buf.b.ptr ? buf.b.ptr : "", buf.b.size));
  };
  if (non_blank_string("core.partialCloneFilter")) return true;
  std::vector<std::string> remotes;
  if (list_remote_names(repo, &remotes) != 0) return false;
  for (const std::string& name : remotes) {
    int promisor = 0;
    if (git_config_get_bool(&promisor, config.get(), ("remote." + name + ".promisor").c_str()) == 0 && promisor)
      return true;
    if (non_blank_string("remote." + name + ".partialCloneFilter")) return true;
  }
  return false;
}

std::optional<KeptCommitDiff> KeptCommitDiffs::take(const std::string& key) {
  std::lock_guard lock(mu_);
  if (!kept_ || kept_->key != key) return std::nullopt;
  std::optional<KeptCommitDiff> out = std::move(kept_);
  kept_.reset();
  return out;
}

void KeptCommitDiffs::keep(KeptCommitDiff diff) {
  std::optional<KeptCommitDiff> old;
  std::lock_guard lock(mu_);
  old = std::move(kept_);  // freed after the lock is let go
  kept_ = std::move(diff);
}

void KeptCommitDiffs::drop() {
  std::optional<KeptCommitDiff> old;
  std::lock_guard lock(mu_);
  old = std::move(kept_);
  kept_.reset();
}

namespace {

// What a diff of two trees depends on: the repository, the trees and the index its attributes
// are read from (by its stat data).
std::string commit_diff_key(const std::filesystem::path& path, git_repository* repo, const git_tree* old_tree,
                            const git_tree* new_tree, bool attributes_ready) {
  std::string key = path.string();
  key += '\0';
  key += old_tree ? oid_hex(git_tree_id(old_tree)) : std::string("-");
  key += new_tree ? oid_hex(git_tree_id(new_tree)) : std::string("-");
  key += attributes_ready ? 'a' : 'w';
  struct stat st {};
  const std::string index = std::string(git_repository_path(repo)) + "index";
  if (::stat(index.c_str(), &st) == 0)
    key += std::to_string(st.st_ino) + ':' + std::to_string(st.st_size) + ':' + std::to_string(st.st_mtim.tv_sec) +
           '.' + std::to_string(st.st_mtim.tv_nsec);
  return key;
}

// The object git reads for `id`: its replacement ("refs/replace/<id>", or below the base
// GIT_REPLACE_REF_BASE names) when there is one and replacements are not turned off
// (GIT_NO_REPLACE_OBJECTS, core.useReplaceRefs); `id` itself otherwise. The reference is looked
// up in the service's kept tables: a fresh handle would parse the whole packed file for it.
git_oid replaced_id(ServiceContext& ctx, git_repository* repo, const git_oid& id) {
  if (std::getenv("GIT_NO_REPLACE_OBJECTS") != nullptr) return id;
  const char* base = std::getenv("GIT_REPLACE_REF_BASE");
  std::string name = base && *base ? base : "refs/replace/";
  if (name.back() != '/') name += '/';
  name += oid_hex(&id);
  std::optional<refstore::RefRecord> found;
  if (refstore::find_ref(refstore::packed_refs_cache(ctx), repo, name, found) < 0 || !found) {
    git_error_clear();
    return id;
  }
  const std::optional<git_oid> target = refstore::resolve_ref_target(refstore::packed_refs_cache(ctx), repo, *found);
  if (!target) return id;
  git_config* raw_cfg = nullptr;
  if (git_repository_config_snapshot(&raw_cfg, repo) == 0) {
    ConfigPtr cfg(raw_cfg);
    int use = 1;
    if (git_config_get_bool(&use, cfg.get(), "core.useReplaceRefs") == 0 && !use) return id;
  }
  git_error_clear();
  return *target;
}

// The commit git shows for `id`, its replacement followed (a replacement that is no commit is
// not followed, as git refuses to use it).
int lookup_shown_commit(ServiceContext& ctx, git_commit** out, git_repository* repo, const git_oid& id) {
  const git_oid shown = replaced_id(ctx, repo, id);
  if (!git_oid_equal(&shown, &id) && git_commit_lookup(out, repo, &shown) == 0) return 0;
  git_error_clear();
  return git_commit_lookup(out, repo, &id);
}

// Details as collect_commit_details gives them; a huge commit's diff, when more windows of it
// remain, goes to `to_keep` (kept by the caller once every object read here is freed).
std::optional<CommitDetails> details_of_commit(ServiceContext& ctx, const std::filesystem::path& path,
                                               const std::string& sha, const std::optional<std::string>& base,
                                               Libgit2Error* error, const FileWindow& window,
                                               std::optional<KeptCommitDiff>* to_keep) {
  auto fail = [&](int rc) {
    *error = last_libgit2_error(rc);
    return std::nullopt;
  };
  auto opened = open_repository(path, error);
  if (!opened) return std::nullopt;
  RepoPtr trees = tree_only_handle(opened->get());
  const bool attributes_ready = trees != nullptr;
  git_repository* const repo = trees ? trees.get() : opened->get();
  git_object* raw_obj = nullptr;
  if (int rc = git_revparse_single(&raw_obj, repo, sha.c_str()); rc != 0) return fail(rc);
  ObjectPtr obj(raw_obj);
  git_object* raw_commit = nullptr;
  if (int rc = git_object_peel(&raw_commit, obj.get(), GIT_OBJECT_COMMIT); rc != 0) return fail(rc);
  CommitPtr commit(reinterpret_cast<git_commit*>(raw_commit));
  if (const git_oid shown = replaced_id(ctx, repo, *git_commit_id(commit.get()));
      !git_oid_equal(&shown, git_commit_id(commit.get()))) {
    if (git_commit* replacement = nullptr; git_commit_lookup(&replacement, repo, &shown) == 0)
      commit.reset(replacement);
    git_error_clear();
  }

  CommitDetails details;
  // Texts as git shows them: re-encoded from the commit's declared encoding.
  details.message = lossy_utf8(git::commit_message_utf8(commit.get()));
  if (const git_signature* a = git_commit_author(commit.get()))
    details.author = lossy_utf8(git::commit_text_utf8(commit.get(), a->name));
  if (const git_signature* c = git_commit_committer(commit.get()))
    details.committer = lossy_utf8(git::commit_text_utf8(commit.get(), c->name));
  details.timestamp = git_commit_time(commit.get());
  git_tree* raw_tree = nullptr;
  if (int rc = git_commit_tree(&raw_tree, commit.get()); rc != 0) return fail(rc);
  TreePtr tree(raw_tree);

  TreePtr compare_tree;
  bool tree_unavailable = false;
  std::optional<std::string> cli_base;
  if (base && !is_blank(*base)) {
    cli_base = *base;
    std::string err;
    compare_tree = tree_of_revision(repo, *base, &err);
    if (!compare_tree) {
      spdlog::warn("collect_commit_details: sha={} base_tree_unavailable base={} err={}", sha, *base, err);
      tree_unavailable = true;
    }
  } else if (git_commit_parentcount(commit.get()) > 0 &&
             !shallow_boundaries(repo).count(oid_hex(git_commit_id(commit.get())))) {
    const git_oid* parent_id = git_commit_parent_id(commit.get(), 0);
    if (!parent_id) return fail(GIT_ENOTFOUND);
    char hex[GIT_OID_HEXSZ + 1] = {};
    git_oid_tostr(hex, sizeof hex, parent_id);
    cli_base = hex;
    git_commit* raw_parent = nullptr;
    int rc = lookup_shown_commit(ctx, &raw_parent, repo, *parent_id);
    CommitPtr parent(raw_parent);
    git_tree* raw_ptree = nullptr;
    if (rc == 0) rc = git_commit_tree(&raw_ptree, parent.get());
    compare_tree.reset(raw_ptree);
    if (rc != 0) {
      spdlog::warn("collect_commit_details: sha={} parent_tree_unavailable parent={} err={}", sha, hex,
                   libgit2_error_text(last_libgit2_error(rc)));
      tree_unavailable = true;
    }
  }

  auto unavailable = [&](const std::string& cli_error) {
    *error = message_error("Commit file list is unavailable from libgit2 and Git CLI fallback failed: " + cli_error);
    return std::nullopt;
  };
  const bool is_stash = starts_with(sha, "stash@{");
  bool cli_ran = false;
  if (repo_prefers_cli_name_status(repo) && !is_stash) {
    cli_ran = true;
    // The files from the trees the clone holds: counting lines would fetch every blob, and
    // fails without the promisor remote.
    auto listed = collect_commit_detail_files_from_git_cli(ctx, path, sha, cli_base, false);
    if (listed) {
      spdlog::info("collect_commit_details: sha={} used_partial_clone_name_status_path files_changed={}", sha,
                   listed->size());
      details.files_total = listed->size();
      details.files = take_list_window(std::move(*listed), window);
      spdlog::info("collect_commit_details: sha={} files_changed={}", sha, details.files_total);
      return details;
    }
    if (tree_unavailable) return unavailable(listed.error().message);
    spdlog::warn("collect_commit_details: sha={} partial_clone_name_status_failed={}", sha, listed.error().message);
  }

  // A huge commit's later windows read the diff its first window made.
  const bool keepable = !is_stash && !tree_unavailable;
  const std::string key =
      keepable ? commit_diff_key(path, repo, compare_tree.get(), tree.get(), attributes_ready) : std::string();
  std::optional<KeptCommitDiff> kept;
  if (keepable) kept = history_caches(ctx).commit_diffs.take(key);
  // This handle reads its index only for the attributes of the diffed paths.
  if (!kept && !attributes_ready && (!tree_unavailable || is_stash)) use_attribute_only_index(repo);
  std::vector<DiffPtr> made;
  std::vector<DiffPtr>& diffs = kept ? kept->diffs : made;
  if (!tree_unavailable && !kept) {
    if (int rc = diff_of_trees(repo, compare_tree.get(), tree.get(), &diffs); rc != 0) return fail(rc);
  }
  // A stash's third parent holds the files that were untracked when it was saved.
  if (is_stash && git_commit_parentcount(commit.get()) >= 3) {
    git_commit* raw_third = nullptr;
    if (int rc = git_commit_parent(&raw_third, commit.get(), 2); rc != 0) return fail(rc);
    CommitPtr third(raw_third);
    git_tree* raw_ttree = nullptr;
    if (int rc = git_commit_tree(&raw_ttree, third.get()); rc != 0) return fail(rc);
    TreePtr third_tree(raw_ttree);
    git_diff* raw_diff = nullptr;
    if (int rc = git_diff_tree_to_tree(&raw_diff, repo, nullptr, third_tree.get(), nullptr); rc != 0) return fail(rc);
    diffs.emplace_back(raw_diff);
  }
  if (int rc = take_diff_window(repo, diffs, window, &details.files, &details.files_total); rc != 0) return fail(rc);
  if (keepable && window.offset + details.files.size() < details.files_total) {
    if (kept) {
      *to_keep = std::move(kept);
    } else {
      // The diff keeps the handle it was made with; this call's objects go before it is kept.
      KeptCommitDiff fresh;
      fresh.key = key;
      fresh.repo = trees ? std::move(trees) : std::move(*opened);
      fresh.diffs = std::move(made);
      *to_keep = std::move(fresh);
    }
  }

  if (!cli_ran && (tree_unavailable || details.files_total == 0)) {
    auto listed = collect_commit_detail_files_from_git_cli(ctx, path, sha, cli_base);
    if (!listed) {
      spdlog::warn("collect_commit_details: sha={} cli_name_status_fallback_failed={}", sha, listed.error().message);
      if (tree_unavailable) return unavailable(listed.error().message);
    } else if (!listed->empty()) {
      spdlog::info("collect_commit_details: sha={} used_cli_name_status_fallback files_changed={}", sha,
                   listed->size());
      details.files_total = listed->size();
      details.files = take_list_window(std::move(*listed), window);
    }
  }
  spdlog::info("collect_commit_details: sha={} files_changed={}", sha, details.files_total);
  return details;
}

}  // namespace

std::optional<CommitDetails> collect_commit_details(ServiceContext& ctx, const std::filesystem::path& path,
                                                    const std::string& sha, const std::optional<std::string>& base,
                                                    Libgit2Error* error, const FileWindow& window) {
  std::optional<KeptCommitDiff> to_keep;
  auto details = details_of_commit(ctx, path, sha, base, error, window, &to_keep);
  if (to_keep) history_caches(ctx).commit_diffs.keep(std::move(*to_keep));
  return details;
}

Result<std::vector<std::string>> git_diff_filenames(const ServiceContext& ctx, const std::filesystem::path& path,
                                                    const std::string& first, const std::string& second) {
  GitRun run;
  run.args = {"diff", "--name-only", "-z", "--no-color", "--no-ext-diff", "--end-of-options", first, second, "--"};
  run.cwd = path;
  run.read_only = true;
  GitResult r = run_git(ctx, run);
  if (!r.started) return internal_error("Failed to run git diff --name-only");
  if (r.exit_code != 0) return internal_error("git diff failed: " + lossy_utf8(r.err));
  std::vector<std::string> names;
  const std::string out = lossy_utf8(r.out);
  for (std::size_t pos = 0; pos < out.size();) {
    std::size_t nul = out.find('\0', pos);
    if (nul == std::string::npos) nul = out.size();
    if (nul > pos) names.push_back(out.substr(pos, nul - pos));
    pos = nul + 1;
  }
  return names;
}

}  // namespace ostrel::git_core::history
