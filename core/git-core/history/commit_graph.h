// The repository's commit-graph file, read in place: each commit's parents, committer time and
// generation as git reads them from there, without reading the commit object.
#pragma once

#include <git2.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "ostrel/common/mapped_file.h"

namespace ostrel::git_core::history {

class CommitGraph {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // The single graph file of the object folder `objects` ("info/commit-graph"); none where there
  // is none, where it is a form this reader does not take (a chain of files, a hash other than
  // SHA-1, another version) or where its chunks do not fit the file.
  static std::optional<CommitGraph> open(const std::filesystem::path& objects);

  uint32_t size() const { return count_; }
  // The commit's position in the file, or kNone.
  uint32_t find(const git_oid& id) const;
  git_oid id(uint32_t pos) const;
  int64_t commit_time(uint32_t pos) const;
  // Greater for a commit than for any of its parents: the corrected commit date where the file
  // holds it, else the commit's topological level.
  uint64_t generation(uint32_t pos) const;
  // The parents' positions in the commit's own order into `out`; false where the file's entry
  // names a position it does not hold.
  bool parents(uint32_t pos, std::vector<uint32_t>& out) const;

 private:
  explicit CommitGraph(MappedFile file) : file_(std::move(file)) {}
  const unsigned char* commit_data(uint32_t pos) const { return cdat_ + std::size_t{pos} * 36; }

  MappedFile file_;
  uint32_t count_ = 0;
  const unsigned char* fanout_ = nullptr;
  const unsigned char* ids_ = nullptr;
  const unsigned char* cdat_ = nullptr;
  const unsigned char* edges_ = nullptr;
  std::size_t edge_count_ = 0;
  const unsigned char* corrected_ = nullptr;  // GDA2, when present
  const unsigned char* overflow_ = nullptr;   // GDO2
  std::size_t overflow_count_ = 0;
};

}  // namespace ostrel::git_core::history
