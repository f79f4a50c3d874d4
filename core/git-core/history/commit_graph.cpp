/*
 * Maps git's commit-graph file and answers lookups straight from its bytes, copying no table.
 * Opening checks the header, the chunk bounds and the table sizes once; the lookups then index the
 * tables by a commit's place, its rank in the sorted ids. A walk turns an id into a place with
 * find, then follows parents from place to place without further searches.
 */
#include "history/commit_graph.h"

#include <cstring>

namespace ostrel::git_core::history {
namespace {

uint32_t be32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}
uint64_t be64(const unsigned char* p) { return static_cast<uint64_t>(be32(p)) << 32 | be32(p + 4); }

constexpr std::size_t kIdBytes = GIT_OID_RAWSZ;
constexpr std::size_t kDataBytes = kIdBytes + 16;  // tree, two parents, generation and time
constexpr uint32_t kNoParent = 0x70000000;
constexpr uint32_t kEdgeList = 0x80000000;

}  // namespace

std::optional<CommitGraph> CommitGraph::open(const std::filesystem::path& objects_dir) {
  std::error_code ec;
  // A failed check counts as a chain, so an unreadable folder also gives none.
  if (std::filesystem::exists(objects_dir / "info" / "commit-graphs" / "commit-graph-chain", ec) || ec)
    return std::nullopt;
  auto mapped = MappedFile::open(objects_dir / "info" / "commit-graph");
  if (!mapped) return std::nullopt;
  CommitGraph graph(std::move(*mapped));
  const std::string_view bytes = graph.file_.bytes();
  const auto* base = reinterpret_cast<const unsigned char*>(bytes.data());
  // "CGPH", version 1, SHA-1, the chunk count, no base graphs.
  if (bytes.size() < 8 || std::memcmp(base, "CGPH", 4) != 0 || base[4] != 1 || base[5] != 1 || base[7] != 0)
    return std::nullopt;
  const std::size_t chunks = base[6];
  // A chunk ends where the next entry's offset begins, so the table has one closing entry more
  // than chunks: 3 chunks need 8 + 4 * 12 = 56 bytes.
  if (bytes.size() < 8 + (chunks + 1) * 12) return std::nullopt;
  std::size_t data_bytes = 0, edge_bytes = 0, id_bytes = 0;
  for (std::size_t i = 0; i < chunks; ++i) {
    const unsigned char* entry = base + 8 + i * 12;
    const uint64_t at = be64(entry + 4), end = be64(entry + 16);
    if (at > end || end > bytes.size()) return std::nullopt;
    const unsigned char* chunk = base + at;
    const std::size_t length = static_cast<std::size_t>(end - at);
    if (std::memcmp(entry, "OIDF", 4) == 0) {
      if (length != 256 * 4) return std::nullopt;
      graph.fanout_ = chunk;
    } else if (std::memcmp(entry, "OIDL", 4) == 0) {
      graph.ids_ = chunk;
      id_bytes = length;
    } else if (std::memcmp(entry, "CDAT", 4) == 0) {
      graph.data_ = chunk;
      data_bytes = length;
    } else if (std::memcmp(entry, "EDGE", 4) == 0) {
      graph.edges_ = chunk;
      edge_bytes = length;
    }
  }
  // The edge chunk may be absent; edge_count_ then stays 0.
  if (!graph.fanout_ || !graph.ids_ || !graph.data_) return std::nullopt;
  graph.count_ = be32(graph.fanout_ + 255 * 4);
  // The lookups index these tables by place without checking file bounds, so both lengths must
  // match the count exactly.
  if (id_bytes != graph.count_ * kIdBytes || data_bytes != graph.count_ * kDataBytes || edge_bytes % 4 != 0)
    return std::nullopt;
  graph.edge_count_ = static_cast<uint32_t>(edge_bytes / 4);
  return graph;
}

std::optional<uint32_t> CommitGraph::find(const git_oid& id) const {
  const unsigned first = id.id[0];
  // Each fanout slot counts the ids whose first byte is at most its index. With slot 1 at 5 and
  // slot 2 at 8, an id starting 0x02 is sought in places 5 to 7.
  uint32_t lo = first == 0 ? 0 : be32(fanout_ + (first - 1) * 4), hi = be32(fanout_ + first * 4);
  if (hi > count_ || lo > hi) return std::nullopt;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    const int cmp = std::memcmp(ids_ + static_cast<std::size_t>(mid) * kIdBytes, id.id, kIdBytes);
    if (cmp == 0) return mid;
    if (cmp < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return std::nullopt;
}

// `at` must be below size(); it is not checked here, nor in time or parents.
git_oid CommitGraph::id(uint32_t at) const {
  git_oid out;
  git_oid_fromraw(&out, ids_ + static_cast<std::size_t>(at) * kIdBytes);
  return out;
}

int64_t CommitGraph::time(uint32_t at) const {
  const unsigned char* d = data_ + static_cast<std::size_t>(at) * kDataBytes + kIdBytes + 8;
  // The time has 34 bits, its top two being the low bits of the first word: words 5 and 16 give (1
  // << 32) + 16.
  return static_cast<int64_t>((static_cast<uint64_t>(be32(d) & 0x3) << 32) | be32(d + 4));
}

// On false, `out` may hold some parents already and must not be used.
bool CommitGraph::parents(uint32_t at, std::vector<uint32_t>& out) const {
  out.clear();
  const unsigned char* d = data_ + static_cast<std::size_t>(at) * kDataBytes + kIdBytes;
  const uint32_t first = be32(d), second = be32(d + 4);
  if (first == kNoParent) return second == kNoParent;
  if (first >= count_) return false;
  out.push_back(first);
  if (second == kNoParent) return true;
  // With the top bit set, the rest is an index into the edges: 0x80000003 starts at entry 3, and
  // entries 7 and 0x80000009 there add parents 7 and 9.
  if (!(second & kEdgeList)) {
    if (second >= count_) return false;
    out.push_back(second);
    return true;
  }
  // An octopus: its second and later parents listed in the edges, the last one marked.
  for (uint32_t e = second & ~kEdgeList; e < edge_count_; ++e) {
    const uint32_t p = be32(edges_ + static_cast<std::size_t>(e) * 4);
    if ((p & ~kEdgeList) >= count_) return false;
    out.push_back(p & ~kEdgeList);
    if (p & kEdgeList) return true;
  }
  // The edges ran out before an entry marked as last.
  return false;
}

}  // namespace ostrel::git_core::history
