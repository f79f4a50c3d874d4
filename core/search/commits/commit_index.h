// The commits reachable from one HEAD, in the revision walker's order (newest first, as git log
// lists them), with the lower-cased summary and author name a search matches: kept warm while
// HEAD (and the shallow boundary) stay where they were.
#pragma once

#include <git2.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/common/error.h"
#include "paths/stamps.h"

namespace ostrel::search::commits {

struct CommitMatch {
  std::string sha;
  std::string summary;  // empty when missing or not UTF-8
  std::string author;   // empty when not UTF-8
  std::int64_t time = 0;
};

class CommitIndex {
 public:
  // Walks from HEAD (`head`, its resolved id; unborn: `head` null and no commits), in the order
  // and with the texts of libgit2's walk. Fails with "SEARCH.REVWALK" or "SEARCH.COMMIT", the git
  // directory and libgit2's message.
  static Result<CommitIndex> build(git_repository* repo, const git_oid* head);

  // True when `head` is the id this index was walked from and the shallow boundary is unchanged.
  bool current(const git_oid* head) const;

  // Commits whose lower-cased summary or author name holds `q`, or whose id does, in walk
  // order, until `out` holds `limit` items.
  void match(std::string_view q, std::size_t limit, std::vector<CommitMatch>& out) const;

  std::size_t size() const { return rows_.size(); }
  // The commit at `i` (< size()) in walk order.
  CommitMatch at(std::size_t i) const;
  std::size_t bytes() const;

 private:
  struct Row {
    git_oid id;
    std::int64_t time;
    std::size_t text;     // summary "\0" author "\0" in text_
    std::size_t lowered;  // lower-cased summary "\0" author "\0" in lowered_
  };
  // The walk and the reading by libgit2 alone, for when git cannot do them.
  static Result<CommitIndex> build_with_libgit2(git_repository* repo, CommitIndex index);
  void add(const git_oid& id, git_commit* commit);
  void add(const git_oid& id, std::int64_t time, std::string_view summary, std::string_view author);

  bool unborn_ = true;
  git_oid head_{};
  paths::Stamp shallow_;
  std::string text_;
  std::string lowered_;
  std::vector<Row> rows_;
};

}  // namespace ostrel::search::commits
