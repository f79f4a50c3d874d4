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

  // The graph git reads for the object folder `objects`: its single file ("info/commit-graph"),
  // else the chain of files "info/commit-graphs/commit-graph-chain" lists. None where there is
  // none, where it is a form this reader does not take (a hash other than SHA-1, another version)
  // or where its chunks do not fit its files.
  static std::optional<CommitGraph> open(const std::filesystem::path& objects);

  uint32_t size() const { return count_; }
  // The commit's position in the graph (all files of a chain counted in their order), or kNone.
  uint32_t find(const git_oid& id) const;
  git_oid id(uint32_t pos) const;
  int64_t commit_time(uint32_t pos) const;
  // Greater for a commit than for any of its parents: the corrected commit date where every file
  // holds it, else the commit's topological level.
  uint64_t generation(uint32_t pos) const;
  // The parents' positions in the commit's own order into `out`; false where the file's entry
  // names a position it does not hold.
  bool parents(uint32_t pos, std::vector<uint32_t>& out) const;

  // One file of the graph.
  struct Layer {
    std::optional<MappedFile> file;
    uint32_t base = 0;  // the commits of the files before it
    uint32_t count = 0;
    const unsigned char* fanout = nullptr;
    const unsigned char* ids = nullptr;
    const unsigned char* cdat = nullptr;
    const unsigned char* edges = nullptr;
    std::size_t edge_count = 0;
    const unsigned char* corrected = nullptr;  // GDA2, when present
    const unsigned char* overflow = nullptr;   // GDO2
    std::size_t overflow_count = 0;
  };

 private:
  CommitGraph() = default;
  const Layer& layer_of(uint32_t pos) const;
  const unsigned char* commit_data(const Layer& layer, uint32_t pos) const {
    return layer.cdat + std::size_t{pos - layer.base} * 36;
  }

  std::vector<Layer> layers_;  // base first
  uint32_t count_ = 0;
  bool corrected_ = false;
};

}  // namespace ostrel::git_core::history
