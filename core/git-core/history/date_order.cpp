#include "history/date_order.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <queue>
#include <unordered_map>

#include "base/libgit2.h"
#include "history/commit_graph.h"
#include "refstore/ref_listing.h"

namespace ostrel::git_core::history {
namespace {

constexpr uint32_t kNoNode = UINT32_MAX;
// The generation git gives a commit the graph does not hold: above every one it holds.
constexpr uint64_t kOutsideGraph = UINT64_MAX;

struct Node {
  git_oid id{};
  int64_t time = 0;
  uint64_t generation = kOutsideGraph;
  uint32_t graph_pos = CommitGraph::kNone;
  std::vector<uint32_t> parents;  // read when the node is explored
  uint32_t children = 0;          // edges from the explored commits
  uint32_t children_out = 0;      // of those, the children already listed
  bool queued = false;            // in the exploration, or explored
  bool ready = false;             // listed, or waiting to be
};

// A number as git's date parser reads it (leading blanks, digits, stopping at the first other
// character; 0 where none).
int64_t git_timestamp(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) return -1;  // left to git
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value > (UINT64_MAX - 9) / 10) return -1;
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  return value > static_cast<uint64_t>(INT64_MAX) ? -1 : static_cast<int64_t>(value);
}

class DateOrder {
 public:
  DateOrder(git_repository* repo, git_odb* odb, CommitGraph graph)
      : repo_(repo), odb_(odb), graph_(std::move(graph)), of_graph_(graph_.size(), kNoNode) {}

  // False where this reader cannot say what git would list.
  bool list(std::string_view tips, std::size_t wanted, std::vector<uint32_t>& out) {
    std::vector<uint32_t> sorted;
    if (!read_tips(tips, sorted)) return false;
    for (uint32_t t : sorted) {
      nodes_[t].queued = true;
      explore_.emplace(nodes_[t].generation, t);
    }
    struct Ready {
      int64_t time;
      uint64_t order;  // tips first, by their place among the sorted tips; then as they became ready
      uint32_t node;
    };
    auto later = [](const Ready& a, const Ready& b) { return a.time != b.time ? a.time < b.time : a.order > b.order; };
    std::priority_queue<Ready, std::vector<Ready>, decltype(later)> ready(later);
    uint64_t next_order = sorted.size();
    std::size_t cursor = 0;
    while (out.size() < wanted) {
      // A tip is known to have no child in the listing only once every commit that could be one
      // is explored: each is looked at when it could come before what is ready.
      while (cursor < sorted.size()) {
        const uint32_t t = sorted[cursor];
        const Node& tip = nodes_[t];
        if (!ready.empty() &&
            (ready.top().time > tip.time || (ready.top().time == tip.time && ready.top().order < cursor)))
          break;
        ++cursor;
        if (tip.ready) continue;
        if (!explore_to(tip.generation)) return false;
        if (nodes_[t].children > 0) continue;  // ready once its children are listed
        nodes_[t].ready = true;
        ready.push({nodes_[t].time, cursor - 1, t});
      }
      if (ready.empty()) break;
      const uint32_t n = ready.top().node;
      ready.pop();
      out.push_back(n);
      const std::vector<uint32_t> parents = nodes_[n].parents;
      for (uint32_t p : parents) {
        if (!explore_to(nodes_[p].generation)) return false;
        Node& parent = nodes_[p];
        if (++parent.children_out == parent.children && !parent.ready) {
          parent.ready = true;
          ready.push({parent.time, next_order++, p});
        }
      }
    }
    return true;
  }

  const git_oid& id(uint32_t node) const { return nodes_[node].id; }

 private:
  // Explores every commit reachable from the tips whose generation is at least `cutoff`: then a
  // commit of that generation has all of its children in the listing counted.
  bool explore_to(uint64_t cutoff) {
    while (!explore_.empty() && explore_.top().first >= cutoff) {
      const uint32_t c = explore_.top().second;
      explore_.pop();
      if (!read_parents(c)) return false;
      const uint64_t generation = nodes_[c].generation;
      for (uint32_t p : nodes_[c].parents) {
        Node& parent = nodes_[p];
        if (generation != kOutsideGraph && parent.generation >= generation) return false;
        ++parent.children;
        if (!parent.queued) {
          parent.queued = true;
          explore_.emplace(parent.generation, p);
        }
      }
    }
    return true;
  }

  bool read_parents(uint32_t c) {
    if (nodes_[c].graph_pos != CommitGraph::kNone) {
      std::vector<uint32_t> positions;
      if (!graph_.parents(nodes_[c].graph_pos, positions)) return false;
      std::vector<uint32_t> parents;
      parents.reserve(positions.size());
      for (uint32_t pos : positions) parents.push_back(graph_node(pos));
      nodes_[c].parents = std::move(parents);
      return true;
    }
    auto it = outside_parents_.find(c);
    if (it == outside_parents_.end()) return false;
    // Reading a parent adds to the table the ids are in.
    const std::vector<git_oid> ids = it->second;
    std::vector<uint32_t> parents;
    parents.reserve(ids.size());
    for (const git_oid& id : ids) {
      const uint32_t p = commit_node(id);
      if (p == kNoNode) return false;
      parents.push_back(p);
    }
    nodes_[c].parents = std::move(parents);
    return true;
  }

  uint32_t graph_node(uint32_t pos) {
    if (of_graph_[pos] != kNoNode) return of_graph_[pos];
    Node node;
    node.id = graph_.id(pos);
    node.time = graph_.commit_time(pos);
    node.generation = graph_.generation(pos);
    node.graph_pos = pos;
    nodes_.push_back(std::move(node));
    return of_graph_[pos] = static_cast<uint32_t>(nodes_.size() - 1);
  }

  // The node of a commit, read from the graph or else from its object; kNoNode where it is no
  // commit git would read alike.
  uint32_t commit_node(const git_oid& id) {
    if (const uint32_t pos = graph_.find(id); pos != CommitGraph::kNone) return graph_node(pos);
    if (auto it = outside_.find(id); it != outside_.end()) return it->second;
    git_odb_object* raw = nullptr;
    if (git_odb_read(&raw, odb_, &id) != 0) {
      git_error_clear();
      return kNoNode;
    }
    OdbObjPtr object(raw);
    if (git_odb_object_type(raw) != GIT_OBJECT_COMMIT) return kNoNode;
    std::string_view text(static_cast<const char*>(git_odb_object_data(raw)), git_odb_object_size(raw));
    // As git parses a commit: its tree, its parents, then the author and committer lines.
    std::vector<git_oid> parents;
    auto line_of = [&](std::string_view key) -> std::optional<std::string_view> {
      if (!text.starts_with(key)) return std::nullopt;
      const std::size_t nl = text.find('\n');
      if (nl == std::string_view::npos) return std::nullopt;
      std::string_view value = text.substr(key.size(), nl - key.size());
      text.remove_prefix(nl + 1);
      return value;
    };
    auto tree = line_of("tree ");
    if (!tree || tree->size() != GIT_OID_HEXSZ) return kNoNode;
    while (text.starts_with("parent ")) {
      auto hex = line_of("parent ");
      git_oid parent{};
      if (!hex || hex->size() != GIT_OID_HEXSZ || git_oid_fromstrn(&parent, hex->data(), hex->size()) != 0) {
        git_error_clear();
        return kNoNode;
      }
      parents.push_back(parent);
    }
    if (!line_of("author ")) return kNoNode;
    auto committer = line_of("committer ");
    if (!committer) return kNoNode;
    const std::size_t close = committer->find('>');
    if (close == std::string_view::npos) return kNoNode;
    const int64_t time = git_timestamp(committer->substr(close + 1));
    if (time < 0) return kNoNode;
    Node node;
    node.id = id;
    node.time = time;
    nodes_.push_back(std::move(node));
    const auto n = static_cast<uint32_t>(nodes_.size() - 1);
    outside_.emplace(id, n);
    outside_parents_.emplace(n, std::move(parents));
    return n;
  }

  // The tips' commits, the first mention of each, sorted by time, newest first (a stable sort).
  bool read_tips(std::string_view tips, std::vector<uint32_t>& sorted) {
    while (!tips.empty()) {
      const std::size_t nl = tips.find('\n');
      std::string_view hex = tips.substr(0, nl);
      tips = nl == std::string_view::npos ? std::string_view() : tips.substr(nl + 1);
      if (hex.empty()) continue;
      git_oid id{};
      if (hex.size() != GIT_OID_HEXSZ || git_oid_fromstrn(&id, hex.data(), hex.size()) != 0) {
        git_error_clear();
        return false;
      }
      auto commit = peeled_commit(id);
      if (!commit) return false;
      if (*commit == kNoNode || nodes_[*commit].queued) continue;
      nodes_[*commit].queued = true;  // marks the first mention until the exploration begins
      sorted.push_back(*commit);
    }
    for (uint32_t t : sorted) nodes_[t].queued = false;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](uint32_t a, uint32_t b) { return nodes_[a].time > nodes_[b].time; });
    return true;
  }

  // The commit a tip stands for; kNoNode for one git passes over (missing, no commit); none where
  // git could read it otherwise.
  std::optional<uint32_t> peeled_commit(git_oid id) {
    for (int depth = 0; depth < 32; ++depth) {
      if (const uint32_t pos = graph_.find(id); pos != CommitGraph::kNone) return graph_node(pos);
      std::size_t size = 0;
      git_object_t type = GIT_OBJECT_INVALID;
      if (git_odb_read_header(&size, &type, odb_, &id) != 0) {
        git_error_clear();
        if (depth == 0) return kNoNode;  // a tip that is not there
        return std::nullopt;
      }
      if (type == GIT_OBJECT_COMMIT) {
        const uint32_t n = commit_node(id);
        if (n == kNoNode) return std::nullopt;
        return n;
      }
      if (type != GIT_OBJECT_TAG) return kNoNode;
      git_tag* raw = nullptr;
      if (git_tag_lookup(&raw, repo_, &id) != 0) {
        git_error_clear();
        return std::nullopt;
      }
      TagPtr tag(raw);
      id = *git_tag_target_id(raw);
    }
    return std::nullopt;
  }

  git_repository* repo_;
  git_odb* odb_;
  CommitGraph graph_;
  std::vector<Node> nodes_;
  std::vector<uint32_t> of_graph_;
  std::unordered_map<git_oid, uint32_t, git::OidHash, git::OidEqual> outside_;
  std::unordered_map<uint32_t, std::vector<git_oid>> outside_parents_;
  std::priority_queue<std::pair<uint64_t, uint32_t>> explore_;
};

}  // namespace

bool history_as_stored(ServiceContext& ctx, git_repository* repo) {
  for (const char* name : {"GIT_OBJECT_DIRECTORY", "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_REPLACE_REF_BASE",
                           "GIT_NO_REPLACE_OBJECTS", "GIT_GRAFT_FILE", "GIT_SHALLOW_FILE"})
    if (std::getenv(name)) return false;
  if (git_repository_is_shallow(repo) != 0) return false;
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::path(git_repository_commondir(repo)) / "info" / "grafts", ec) || ec)
    return false;
  // Through the service's kept read of the references, as every other look at them.
  std::vector<refstore::RefRecord> replaced;
  if (refstore::list_refs(refstore::packed_refs_cache(ctx), repo, "refs/replace/", replaced) < 0) {
    git_error_clear();
    return false;
  }
  return replaced.empty();
}

std::optional<std::vector<std::string>> first_in_date_order(ServiceContext& ctx, git_repository* repo,
                                                            std::string_view tips, std::size_t skip,
                                                            std::size_t count) {
  if (!history_as_stored(ctx, repo)) return std::nullopt;
  const std::filesystem::path common = git_repository_commondir(repo);
  // Another object folder's commits would come with its own graph.
  std::error_code ec;
  if (std::filesystem::exists(common / "objects" / "info" / "alternates", ec) || ec) return std::nullopt;
  auto graph = CommitGraph::open(common / "objects");
  if (!graph) return std::nullopt;
  git_odb* raw_odb = nullptr;
  if (git_repository_odb(&raw_odb, repo) != 0) {
    git_error_clear();
    return std::nullopt;
  }
  OdbPtr odb(raw_odb);
  DateOrder order(repo, raw_odb, std::move(*graph));
  std::vector<uint32_t> listed;
  if (!order.list(tips, skip + count, listed)) return std::nullopt;
  std::vector<std::string> out;
  for (std::size_t i = skip; i < listed.size(); ++i) out.push_back(oid_hex(order.id(listed[i])));
  return out;
}

}  // namespace ostrel::git_core::history
