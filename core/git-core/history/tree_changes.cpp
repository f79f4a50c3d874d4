#include "history/tree_changes.h"

#include <algorithm>
#include <cstring>

#include "base/libgit2.h"

namespace ostrel::git_core::history {
namespace {

bool is_tree(const git_tree_entry* e) { return git_tree_entry_type(e) == GIT_OBJECT_TREE; }

// Git's order of tree entries: by name, a folder's name read as if it ended in '/'. The same
// name as a folder on one side and a file on the other are two entries in this order.
int entry_order(const git_tree_entry* a, const git_tree_entry* b) {
  const char* na = git_tree_entry_name(a);
  const char* nb = git_tree_entry_name(b);
  const std::size_t la = std::strlen(na), lb = std::strlen(nb), n = std::min(la, lb);
  if (int c = std::memcmp(na, nb, n); c != 0) return c;
  const unsigned char ca = la > n ? static_cast<unsigned char>(na[n]) : is_tree(a) ? '/' : '\0';
  const unsigned char cb = lb > n ? static_cast<unsigned char>(nb[n]) : is_tree(b) ? '/' : '\0';
  return ca < cb ? -1 : ca > cb ? 1 : 0;
}

int walk(git_repository* repo, const git_tree* a, const git_tree* b, std::string& prefix,
         std::vector<std::string>* out) {
  const std::size_t na = git_tree_entrycount(a), nb = git_tree_entrycount(b);
  std::size_t i = 0, j = 0;
  // A folder's path ends in '/': so the paths sort as the trees list them ("n-1", "n.txt", then
  // "n/"), which a diff limited to them relies on.
  auto emit = [&](const git_tree_entry* e) {
    out->push_back(prefix + git_tree_entry_name(e));
    if (is_tree(e)) out->back() += '/';
  };
  while (i < na || j < nb) {
    const git_tree_entry* ea = i < na ? git_tree_entry_byindex(a, i) : nullptr;
    const git_tree_entry* eb = j < nb ? git_tree_entry_byindex(b, j) : nullptr;
    const int order = !ea ? 1 : !eb ? -1 : entry_order(ea, eb);
    if (order < 0) {
      emit(ea);
      ++i;
      continue;
    }
    if (order > 0) {
      emit(eb);
      ++j;
      continue;
    }
    ++i;
    ++j;
    if (git_oid_equal(git_tree_entry_id(ea), git_tree_entry_id(eb)) &&
        git_tree_entry_filemode(ea) == git_tree_entry_filemode(eb))
      continue;
    if (!is_tree(ea)) {  // then neither is: the order tells a folder from a file
      emit(ea);
      continue;
    }
    git_tree* raw_a = nullptr;
    git_tree* raw_b = nullptr;
    int rc = git_tree_lookup(&raw_a, repo, git_tree_entry_id(ea));
    TreePtr sub_a(raw_a);
    if (rc == 0) rc = git_tree_lookup(&raw_b, repo, git_tree_entry_id(eb));
    TreePtr sub_b(raw_b);
    if (rc != 0) return rc;
    const std::size_t len = prefix.size();
    prefix += git_tree_entry_name(ea);
    prefix += '/';
    rc = walk(repo, sub_a.get(), sub_b.get(), prefix, out);
    prefix.resize(len);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace

int differing_paths(git_repository* repo, const git_tree* old_tree, const git_tree* new_tree,
                    std::vector<std::string>* out) {
  std::string prefix;
  return walk(repo, old_tree, new_tree, prefix, out);
}

}  // namespace ostrel::git_core::history
