// The references of one namespace ("refs/heads/", "refs/remotes/", "refs/tags/"): the loose files
// of that folder over the shared packed table, so a listing reads only its own folder.
#pragma once

#include <git2.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "refstore/loose_refs.h"
#include "refstore/packed_refs.h"
#include "context/context.h"

namespace ostrel::git_core::refstore {

// The service's packed-refs tables (made on first use).
PackedRefsCache& packed_refs_cache(ServiceContext& ctx);

// Every reference whose name begins with `prefix` (which ends in "/"), sorted by name; a loose
// file wins over a packed line of the same name. Files that hold no reference (lock files,
// broken contents, names git refuses) are left out, as git leaves them out. A libgit2 result.
// The loose files come from the cache's one read of their folders (LooseRefsCache).
int list_refs(PackedRefsCache& cache, git_repository* repo, std::string_view prefix, std::vector<RefRecord>& out);
// The same, with what each loose direct reference's object is (RefRecord::object), read once per
// read of its folder through `repo`'s object database.
int list_refs_with_objects(PackedRefsCache& cache, git_repository* repo, std::string_view prefix,
                           std::vector<RefRecord>& out);

// A stamp of the state references are read from: (path, summary) entries, equal for two reads
// that found the same references, and the newest modification time among what was stamped, in
// whole seconds, which tells whether the stamp is old enough to vouch for them by itself.
struct NamespaceStamp {
  std::vector<std::pair<std::string, std::string>> entries;
  std::optional<int64_t> newest_mtime_seconds;
  bool operator==(const NamespaceStamp&) const = default;
};

// What the references below `prefix` are read from, as (source, generation) entries: equal for two
// reads that found the same loose references and the same packed text, at the cost of a stat per
// folder (a folder read again when it moved or is too new to vouch for); its time is the newest of
// the packed file and the folders. A libgit2 result.
int stored_refs_stamp(PackedRefsCache& cache, git_repository* repo, std::string_view prefix, NamespaceStamp& out);

// What the listings of some namespaces are read from, stamped at a cost that does not grow with
// their references: the packed file's stat data and every folder of each namespace ("-" for one
// that is missing). git writes a loose reference as a lock file renamed over it and deletes or
// packs one by unlinking it, each of which changes its folder's times; a new folder changes its
// parent's. Equal stamps list the same references (a file rewritten in place by hand, which git
// never does, goes unseen).
NamespaceStamp namespace_stamp(git_repository* repo, std::initializer_list<std::string_view> prefixes);
// The files under a linked worktree's own "refs" folder (its bisect and worktree references) with
// their stat data, each folder's files in name order before its subfolders; empty for the main
// worktree, whose references all live in the common folder.
NamespaceStamp worktree_ref_files_stamp(git_repository* repo);
// True when nothing of the stamp changed within the two whole seconds before `taken` (when it was
// read): a folder changed twice within one timestamp tick can keep its times, so only a stamp
// older than that vouches for what it stamps.
bool namespace_stamp_settled(const NamespaceStamp& stamp, std::chrono::system_clock::time_point taken);

// The reference of that full name as list_refs would list it (a loose file over a packed line),
// none when there is none or the name is not a valid one; a libgit2 result.
int find_ref(PackedRefsCache& cache, git_repository* repo, const std::string& name, std::optional<RefRecord>& out);

// The object a symbolic reference leads to through at most five links, as git follows them (a
// direct reference's own); none when a link names no reference: git leaves such a broken
// reference out of its listings. A failed read counts as none.
std::optional<git_oid> resolve_ref_target(PackedRefsCache& cache, git_repository* repo, const RefRecord& ref);

// The references `refs/remotes/<remote>/<part>` of every remote, for the given parts only, as
// list_refs would list them (loose over packed, UTF-8 names), each part's in name order: what a
// listing of local branches pairs with, without reading every remote branch.
int remote_refs_named(PackedRefsCache& cache, git_repository* repo, const std::vector<std::string>& parts,
                      std::vector<std::pair<std::string, std::string>>& out);

// The loose files alone of that namespace, as list_refs reads them, sorted by name; nullptr (a
// libgit2 error set) when a folder does not read.
std::shared_ptr<const LooseRefs> loose_refs(PackedRefsCache& cache, git_repository* repo, std::string_view prefix);

}  // namespace ostrel::git_core::refstore
