// git's commit-graph file read for a walk: each listed commit's parents and commit time, without
// reading (and undoing the deltas of) the commit objects themselves.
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
  // The single graph file of the object folder ("info/commit-graph"), or none when there is
  // none, a chain of graphs is in use, or the file does not read as a whole (a walk then reads
  // the commit objects).
  static std::optional<CommitGraph> open(const std::filesystem::path& objects_dir);

  uint32_t size() const { return count_; }
  // The commit's place in the graph, or none when the graph does not list it.
  std::optional<uint32_t> find(const git_oid& id) const;
  git_oid id(uint32_t at) const;
  int64_t time(uint32_t at) const;
  // The places of the commit's parents in order; false when the file contradicts itself.
  bool parents(uint32_t at, std::vector<uint32_t>& out) const;

 private:
  explicit CommitGraph(MappedFile file) : file_(std::move(file)) {}
  MappedFile file_;
  const unsigned char* fanout_ = nullptr;
  const unsigned char* ids_ = nullptr;
  const unsigned char* data_ = nullptr;
  const unsigned char* edges_ = nullptr;
  uint32_t edge_count_ = 0;
  uint32_t count_ = 0;
};

}  // namespace ostrel::git_core::history
