#include "history/commit_graph.h"

#include <cstring>

namespace ostrel::git_core::history {
namespace {

constexpr std::size_t kIdBytes = 20;
constexpr uint32_t kNoParent = 0x70000000;
constexpr uint32_t kEdgeListed = 0x80000000;
constexpr uint32_t kLastEdge = 0x80000000;
constexpr uint32_t kOffsetOverflow = 0x80000000;

uint32_t be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

uint64_t be64(const unsigned char* p) { return (uint64_t{be32(p)} << 32) | be32(p + 4); }

uint32_t chunk_id(const char (&name)[5]) { return be32(reinterpret_cast<const unsigned char*>(name)); }

}  // namespace

std::optional<CommitGraph> CommitGraph::open(const std::filesystem::path& objects) {
  auto file = MappedFile::open(objects / "info" / "commit-graph");
  if (!file) return std::nullopt;
  CommitGraph graph(std::move(*file));
  const std::string_view bytes = graph.file_.bytes();
  const auto* base = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  // Header: signature, version 1, hash version 1 (SHA-1), chunk count, base graph count.
  constexpr std::size_t kHeader = 8;
  if (size < kHeader + 12 + kIdBytes || std::memcmp(base, "CGPH", 4) != 0 || base[4] != 1 || base[5] != 1 ||
      base[7] != 0)
    return std::nullopt;
  const std::size_t chunks = base[6];
  if (kHeader + (chunks + 1) * 12 > size) return std::nullopt;
  // Every chunk runs to the next one's start; the last to the table's closing offset.
  struct Chunk {
    const unsigned char* at = nullptr;
    std::size_t bytes = 0;
  };
  auto chunk = [&](uint32_t wanted) -> std::optional<Chunk> {
    for (std::size_t i = 0; i < chunks; ++i) {
      const unsigned char* entry = base + kHeader + i * 12;
      if (be32(entry) != wanted) continue;
      const uint64_t from = be64(entry + 4);
      const uint64_t to = be64(entry + 16);
      if (from > to || to > size - kIdBytes) return std::nullopt;
      return Chunk{base + from, static_cast<std::size_t>(to - from)};
    }
    return Chunk{};
  };
  auto fanout = chunk(chunk_id("OIDF"));
  auto ids = chunk(chunk_id("OIDL"));
  auto cdat = chunk(chunk_id("CDAT"));
  auto edges = chunk(chunk_id("EDGE"));
  auto corrected = chunk(chunk_id("GDA2"));
  auto overflow = chunk(chunk_id("GDO2"));
  if (!fanout || !ids || !cdat || !edges || !corrected || !overflow) return std::nullopt;
  if (fanout->bytes != 256 * 4 || !ids->at || !cdat->at) return std::nullopt;
  graph.count_ = be32(fanout->at + 255 * 4);
  uint32_t previous = 0;
  for (int i = 0; i < 256; ++i) {
    const uint32_t at = be32(fanout->at + i * 4);
    if (at < previous) return std::nullopt;
    previous = at;
  }
  const std::size_t n = graph.count_;
  if (ids->bytes != n * kIdBytes || cdat->bytes != n * 36) return std::nullopt;
  if (edges->bytes % 4 != 0 || overflow->bytes % 8 != 0) return std::nullopt;
  if (corrected->at && corrected->bytes != n * 4) return std::nullopt;
  graph.fanout_ = fanout->at;
  graph.ids_ = ids->at;
  graph.cdat_ = cdat->at;
  graph.edges_ = edges->at;
  graph.edge_count_ = edges->bytes / 4;
  graph.corrected_ = corrected->at;
  graph.overflow_ = overflow->at;
  graph.overflow_count_ = overflow->bytes / 8;
  return graph;
}

uint32_t CommitGraph::find(const git_oid& id) const {
  const unsigned char first = id.id[0];
  uint32_t lo = first ? be32(fanout_ + (first - 1) * 4) : 0;
  uint32_t hi = be32(fanout_ + first * 4);
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    const int cmp = std::memcmp(ids_ + std::size_t{mid} * kIdBytes, id.id, kIdBytes);
    if (cmp == 0) return mid;
    if (cmp < 0) lo = mid + 1;
    else hi = mid;
  }
  return kNone;
}

git_oid CommitGraph::id(uint32_t pos) const {
  git_oid out{};
  std::memcpy(out.id, ids_ + std::size_t{pos} * kIdBytes, kIdBytes);
  return out;
}

int64_t CommitGraph::commit_time(uint32_t pos) const {
  const unsigned char* d = commit_data(pos) + kIdBytes + 8;
  return static_cast<int64_t>((uint64_t{be32(d) & 0x3} << 32) | be32(d + 4));
}

uint64_t CommitGraph::generation(uint32_t pos) const {
  if (!corrected_) return be32(commit_data(pos) + kIdBytes + 8) >> 2;
  const uint32_t offset = be32(corrected_ + std::size_t{pos} * 4);
  const auto time = static_cast<uint64_t>(commit_time(pos));
  if (!(offset & kOffsetOverflow)) return time + offset;
  const std::size_t at = offset ^ kOffsetOverflow;
  // Past the overflow table: no generation that could order it, so one no parent reaches.
  if (at >= overflow_count_) return UINT64_MAX;
  return time + be64(overflow_ + at * 8);
}

bool CommitGraph::parents(uint32_t pos, std::vector<uint32_t>& out) const {
  out.clear();
  const unsigned char* d = commit_data(pos) + kIdBytes;
  const uint32_t first = be32(d);
  const uint32_t second = be32(d + 4);
  if (first == kNoParent) return true;
  if (first >= count_) return false;
  out.push_back(first);
  if (second == kNoParent) return true;
  if (!(second & kEdgeListed)) {
    if (second >= count_) return false;
    out.push_back(second);
    return true;
  }
  for (std::size_t i = second & ~kEdgeListed; i < edge_count_; ++i) {
    const uint32_t edge = be32(edges_ + i * 4);
    const uint32_t parent = edge & ~kLastEdge;
    if (parent >= count_) return false;
    out.push_back(parent);
    if (edge & kLastEdge) return true;
  }
  return false;
}

}  // namespace ostrel::git_core::history
