#include "history/commit_graph.h"

#include <cstring>
#include <string>
#include <utility>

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

// One file of the graph, with `bases` files before it (whose ids, in order, are `base_ids`).
std::optional<CommitGraph::Layer> read_layer(MappedFile file, std::size_t bases, std::string_view base_ids,
                                             uint32_t base) {
  CommitGraph::Layer layer;
  layer.file = std::move(file);
  layer.base = base;
  const std::string_view bytes = layer.file->bytes();
  const auto* start = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  // Header: signature, version 1, hash version 1 (SHA-1), chunk count, base file count.
  constexpr std::size_t kHeader = 8;
  if (size < kHeader + 12 + kIdBytes || std::memcmp(start, "CGPH", 4) != 0 || start[4] != 1 || start[5] != 1 ||
      start[7] != bases)
    return std::nullopt;
  const std::size_t chunks = start[6];
  if (kHeader + (chunks + 1) * 12 > size) return std::nullopt;
  // Every chunk runs to the next one's start; the last to the table's closing offset.
  struct Chunk {
    const unsigned char* at = nullptr;
    std::size_t bytes = 0;
  };
  auto chunk = [&](const char(&name)[5]) -> std::optional<Chunk> {
    for (std::size_t i = 0; i < chunks; ++i) {
      const unsigned char* entry = start + kHeader + i * 12;
      if (be32(entry) != chunk_id(name)) continue;
      const uint64_t from = be64(entry + 4);
      const uint64_t to = be64(entry + 16);
      if (from > to || to > size - kIdBytes) return std::nullopt;
      return Chunk{start + from, static_cast<std::size_t>(to - from)};
    }
    return Chunk{};
  };
  auto fanout = chunk("OIDF");
  auto ids = chunk("OIDL");
  auto cdat = chunk("CDAT");
  auto edges = chunk("EDGE");
  auto corrected = chunk("GDA2");
  auto overflow = chunk("GDO2");
  auto listed_bases = chunk("BASE");
  if (!fanout || !ids || !cdat || !edges || !corrected || !overflow || !listed_bases) return std::nullopt;
  if (fanout->bytes != 256 * 4 || !ids->at || !cdat->at) return std::nullopt;
  // A file of a chain names the files it stands on: those the chain lists before it.
  if (listed_bases->bytes != base_ids.size() ||
      (!base_ids.empty() && std::memcmp(listed_bases->at, base_ids.data(), base_ids.size()) != 0))
    return std::nullopt;
  layer.count = be32(fanout->at + 255 * 4);
  uint32_t previous = 0;
  for (int i = 0; i < 256; ++i) {
    const uint32_t at = be32(fanout->at + i * 4);
    if (at < previous) return std::nullopt;
    previous = at;
  }
  const std::size_t n = layer.count;
  if (ids->bytes != n * kIdBytes || cdat->bytes != n * 36) return std::nullopt;
  if (edges->bytes % 4 != 0 || overflow->bytes % 8 != 0) return std::nullopt;
  if (corrected->at && corrected->bytes != n * 4) return std::nullopt;
  if (uint64_t{base} + n >= CommitGraph::kNone) return std::nullopt;
  layer.fanout = fanout->at;
  layer.ids = ids->at;
  layer.cdat = cdat->at;
  layer.edges = edges->at;
  layer.edge_count = edges->bytes / 4;
  layer.corrected = corrected->at;
  layer.overflow = overflow->at;
  layer.overflow_count = overflow->bytes / 8;
  return layer;
}

}  // namespace

std::optional<CommitGraph> CommitGraph::open(const std::filesystem::path& objects) {
  CommitGraph graph;
  if (auto single = MappedFile::open(objects / "info" / "commit-graph")) {
    auto layer = read_layer(std::move(*single), 0, {}, 0);
    if (!layer) return std::nullopt;
    graph.layers_.push_back(std::move(*layer));
  } else {
    const std::filesystem::path folder = objects / "info" / "commit-graphs";
    auto chain = MappedFile::open(folder / "commit-graph-chain");
    if (!chain) return std::nullopt;
    std::string base_ids;
    uint32_t base = 0;
    std::string_view lines = chain->bytes();
    while (!lines.empty()) {
      const std::size_t nl = lines.find('\n');
      const std::string_view hex = lines.substr(0, nl);
      lines = nl == std::string_view::npos ? std::string_view() : lines.substr(nl + 1);
      git_oid id{};
      if (hex.size() != GIT_OID_HEXSZ || git_oid_fromstrn(&id, hex.data(), hex.size()) != 0) {
        git_error_clear();
        return std::nullopt;
      }
      auto file = MappedFile::open(folder / ("graph-" + std::string(hex) + ".graph"));
      if (!file) return std::nullopt;
      auto layer = read_layer(std::move(*file), graph.layers_.size(), base_ids, base);
      if (!layer) return std::nullopt;
      base += layer->count;
      base_ids.append(reinterpret_cast<const char*>(id.id), kIdBytes);
      graph.layers_.push_back(std::move(*layer));
    }
    if (graph.layers_.empty()) return std::nullopt;
  }
  graph.count_ = graph.layers_.back().base + graph.layers_.back().count;
  // Corrected dates and levels do not mix: a chain some of whose files lack the dates is read by
  // its levels, as git reads it.
  graph.corrected_ = true;
  for (const Layer& layer : graph.layers_) graph.corrected_ = graph.corrected_ && layer.corrected;
  return graph;
}

const CommitGraph::Layer& CommitGraph::layer_of(uint32_t pos) const {
  for (const Layer& layer : layers_)
    if (pos < layer.base + layer.count) return layer;
  return layers_.back();
}

uint32_t CommitGraph::find(const git_oid& id) const {
  const unsigned char first = id.id[0];
  for (const Layer& layer : layers_) {
    uint32_t lo = first ? be32(layer.fanout + (first - 1) * 4) : 0;
    uint32_t hi = be32(layer.fanout + first * 4);
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      const int cmp = std::memcmp(layer.ids + std::size_t{mid} * kIdBytes, id.id, kIdBytes);
      if (cmp == 0) return layer.base + mid;
      if (cmp < 0) lo = mid + 1;
      else hi = mid;
    }
  }
  return kNone;
}

git_oid CommitGraph::id(uint32_t pos) const {
  const Layer& layer = layer_of(pos);
  git_oid out{};
  std::memcpy(out.id, layer.ids + std::size_t{pos - layer.base} * kIdBytes, kIdBytes);
  return out;
}

int64_t CommitGraph::commit_time(uint32_t pos) const {
  const unsigned char* d = commit_data(layer_of(pos), pos) + kIdBytes + 8;
  return static_cast<int64_t>((uint64_t{be32(d) & 0x3} << 32) | be32(d + 4));
}

uint64_t CommitGraph::generation(uint32_t pos) const {
  const Layer& layer = layer_of(pos);
  if (!corrected_) return be32(commit_data(layer, pos) + kIdBytes + 8) >> 2;
  const uint32_t offset = be32(layer.corrected + std::size_t{pos - layer.base} * 4);
  const auto time = static_cast<uint64_t>(commit_time(pos));
  if (!(offset & kOffsetOverflow)) return time + offset;
  const std::size_t at = offset ^ kOffsetOverflow;
  // Past the overflow table: no generation that could order it, so one no parent reaches.
  if (at >= layer.overflow_count) return UINT64_MAX;
  return time + be64(layer.overflow + at * 8);
}

bool CommitGraph::parents(uint32_t pos, std::vector<uint32_t>& out) const {
  out.clear();
  const Layer& layer = layer_of(pos);
  // A commit's parents stand in its own file or in one before it.
  const uint32_t held = layer.base + layer.count;
  const unsigned char* d = commit_data(layer, pos) + kIdBytes;
  const uint32_t first = be32(d);
  const uint32_t second = be32(d + 4);
  if (first == kNoParent) return true;
  if (first >= held) return false;
  out.push_back(first);
  if (second == kNoParent) return true;
  if (!(second & kEdgeListed)) {
    if (second >= held) return false;
    out.push_back(second);
    return true;
  }
  for (std::size_t i = second & ~kEdgeListed; i < layer.edge_count; ++i) {
    const uint32_t edge = be32(layer.edges + i * 4);
    const uint32_t parent = edge & ~kLastEdge;
    if (parent >= held) return false;
    out.push_back(parent);
    if (edge & kLastEdge) return true;
  }
  return false;
}

}  // namespace ostrel::git_core::history
