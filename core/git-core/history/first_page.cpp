#include "history/first_page.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <queue>
#include <unordered_map>

#include "base/libgit2.h"
#include "history/date_order.h"
#include "history/listing_index.h"
#include "history/page.h"
#include "ostrel/common/atomic_file.h"
#include "refstore/loose_refs.h"
#include "refstore/ref_listing.h"

namespace ostrel::git_core::history {
namespace {

// git's own white space (its isspace): not "\v" nor "\f".
bool git_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool read_hex_id(std::string_view hex, git_oid& out) {
  if (hex.size() != GIT_OID_HEXSZ || hex.find_first_not_of("0123456789abcdef") != std::string_view::npos) return false;
  return git_oid_fromstrn(&out, hex.data(), hex.size()) == 0;
}

// One identity line's parts, of the strict form "name <email> seconds +zone" alone: where git
// and this reader could part (white space around the name, brackets in it, a date git would read
// leniently), none.
struct Ident {
  std::string_view name, email, seconds;
  int64_t time = 0;
};
std::optional<Ident> strict_ident(std::string_view line) {
  const std::size_t open = line.find('<');
  if (open == std::string_view::npos || open < 2 || line[open - 1] != ' ') return std::nullopt;
  Ident ident;
  ident.name = line.substr(0, open - 1);
  if (git_space(ident.name.back()) || ident.name.find('>') != std::string_view::npos) return std::nullopt;
  const std::size_t close = line.find('>', open);
  if (close == std::string_view::npos) return std::nullopt;
  ident.email = line.substr(open + 1, close - open - 1);
  if (ident.email.find('<') != std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(close + 1);
  if (rest.size() < 8 || rest.front() != ' ') return std::nullopt;
  rest.remove_prefix(1);
  const std::size_t space = rest.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  ident.seconds = rest.substr(0, space);
  std::string_view zone = rest.substr(space + 1);
  if (ident.seconds.empty() || ident.seconds.size() > 15 ||
      ident.seconds.find_first_not_of("0123456789") != std::string_view::npos ||
      (ident.seconds.size() > 1 && ident.seconds.front() == '0'))
    return std::nullopt;
  if (zone.size() != 5 || (zone[0] != '+' && zone[0] != '-') ||
      zone.substr(1).find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  for (char c : ident.seconds) ident.time = ident.time * 10 + (c - '0');
  return ident;
}

// A commit object read strictly: "tree", "parent"s, "author", "committer", then other headers
// (none of them an encoding, which git would convert from), a blank line and the message.
struct ParsedCommit {
  std::vector<git_oid> parents;
  std::string_view parent_text;  // the parents' hex ids, one space between
  Ident author, committer;
  std::string_view message;
};
std::optional<ParsedCommit> parse_commit(std::string_view raw, std::string& parent_text) {
  // git reads a message only up to a NUL.
  if (raw.find('\0') != std::string_view::npos) return std::nullopt;
  auto take_line = [&raw](std::string_view& line) {
    const std::size_t nl = raw.find('\n');
    if (nl == std::string_view::npos) return false;
    line = raw.substr(0, nl);
    raw.remove_prefix(nl + 1);
    return true;
  };
  std::string_view line;
  git_oid id;
  if (!take_line(line) || !line.starts_with("tree ") || !read_hex_id(line.substr(5), id)) return std::nullopt;
  ParsedCommit c;
  parent_text.clear();
  while (true) {
    if (!take_line(line)) return std::nullopt;
    if (!line.starts_with("parent ")) break;
    if (!read_hex_id(line.substr(7), id)) return std::nullopt;
    c.parents.push_back(id);
    if (!parent_text.empty()) parent_text += ' ';
    parent_text += line.substr(7);
  }
  c.parent_text = parent_text;
  if (!line.starts_with("author ")) return std::nullopt;
  auto author = strict_ident(line.substr(7));
  if (!take_line(line) || !line.starts_with("committer ")) return std::nullopt;
  auto committer = strict_ident(line.substr(10));
  if (!author || !committer) return std::nullopt;
  c.author = *author;
  c.committer = *committer;
  while (true) {
    if (!take_line(line)) {
      // Headers to the end: no message; a last header without its line feed is read otherwise.
      if (!raw.empty()) return std::nullopt;
      c.message = {};
      return c;
    }
    if (line.empty()) break;
    if (line.front() == ' ') continue;  // a header's continuation
    const std::string_view key = line.substr(0, line.find(' '));
    if (key == "encoding" || key == "tree" || key == "parent" || key == "author" || key == "committer")
      return std::nullopt;
  }
  c.message = raw;
  return c;
}

bool holds_co_author(std::string_view text) {
  static constexpr std::string_view kKey = "co-authored-by";
  for (std::size_t at = text.find_first_of("cC"); at != std::string_view::npos; at = text.find_first_of("cC", at + 1)) {
    if (text.size() - at < kKey.size()) return false;
    std::size_t k = 0;
    while (k < kKey.size() && std::tolower(static_cast<unsigned char>(text[at + k])) == kKey[k]) ++k;
    if (k == kKey.size()) return true;
  }
  return false;
}

// The object a tip names, peeled through tags to its commit; none when it is no commit.
std::optional<git_oid> peel_to_commit(git_odb* odb, git_oid id) {
  for (int depth = 0; depth < 16; ++depth) {
    git_odb_object* raw = nullptr;
    if (git_odb_read(&raw, odb, &id) < 0) {
      git_error_clear();
      return std::nullopt;
    }
    OdbObjPtr object(raw);
    const git_object_t type = git_odb_object_type(raw);
    if (type == GIT_OBJECT_COMMIT) return id;
    if (type != GIT_OBJECT_TAG) return std::nullopt;
    std::string_view text(static_cast<const char*>(git_odb_object_data(raw)), git_odb_object_size(raw));
    if (!text.starts_with("object ") || text.size() < 7 + GIT_OID_HEXSZ ||
        !read_hex_id(text.substr(7, GIT_OID_HEXSZ), id))
      return std::nullopt;
  }
  return std::nullopt;
}

// The objects the repository's packs hold, from their indexes' headers; none when one does not
// read.
std::optional<uint64_t> packed_objects(git_repository* repo) {
  namespace fs = std::filesystem;
  const fs::path packs = fs::path(git_repository_commondir(repo)) / "objects" / "pack";
  uint64_t total = 0;
  std::error_code ec;
  for (fs::directory_iterator it(packs, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".idx") continue;
    std::ifstream in(it->path(), std::ios::binary);
    unsigned char head[8 + 256 * 4];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return std::nullopt;
    if (std::memcmp(head, "\377tOc", 4) != 0) return std::nullopt;
    const unsigned char* last = head + 8 + 255 * 4;
    total += static_cast<uint64_t>(last[0]) << 24 | last[1] << 16 | last[2] << 8 | last[3];
  }
  if (ec && ec != std::errc::no_such_file_or_directory) return std::nullopt;
  return total;
}

// More objects than this in packs is a history too long for the walk here.
constexpr uint64_t kMostPackedObjects = 400000;

// A setting that changes what git's log prints of a commit, or which history it reads: another
// encoding, trailer rules, signature output, replacements, other object or reference formats. An
// include under a condition this reader may judge otherwise could bring any of them.
bool changes_log(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.starts_with("trailer.") || name.starts_with("i18n.") || name.starts_with("include.") ||
         name.starts_with("includeif.") || name == "log.showsignature" || name == "core.usereplacerefs" ||
         name.starts_with("extensions.") || (name.starts_with("remote.") && name.ends_with(".promisor"));
}

// False when a file of `config` sets one of those (or does not read).
bool config_alike(git_config* config) {
  git_config_iterator* it_raw = nullptr;
  if (git_config_iterator_new(&it_raw, config) < 0) {
    git_error_clear();
    return false;
  }
  ConfigIteratorPtr it(it_raw);
  git_config_entry* entry = nullptr;
  int rc = 0;
  while ((rc = git_config_next(&entry, it_raw)) == 0)
    if (changes_log(entry->name)) return false;
  if (rc != GIT_ITEROVER) {
    git_error_clear();
    return false;
  }
  return true;
}

// Whether git's log reads this repository as the reader here does: no other history put in
// place of the stored one and no setting of those above, in any file libgit2 reads or git is
// pointed at (a file libgit2 reads that git does not only sends more pages to git).
bool reads_alike(ServiceContext& ctx, git_repository* repo) {
  // Variables that point git at another repository or other settings.
  for (const char* name : {"GIT_CONFIG_PARAMETERS", "GIT_CONFIG", "GIT_DIR", "GIT_COMMON_DIR", "GIT_NAMESPACE"})
    if (std::getenv(name)) return false;
  if (const char* count = std::getenv("GIT_CONFIG_COUNT")) {
    const int n = std::atoi(count);
    if (n < 0 || n > 1000) return false;
    for (int i = 0; i < n; ++i) {
      const char* key = std::getenv(("GIT_CONFIG_KEY_" + std::to_string(i)).c_str());
      if (!key || changes_log(key)) return false;
    }
  }
  if (!history_as_stored(ctx, repo)) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  git_config* raw = nullptr;
  if (git_repository_config_snapshot(&raw, repo) < 0) {
    git_error_clear();
    return false;
  }
  ConfigPtr config(raw);
  if (!config_alike(raw)) return false;
  for (const char* variable : {"GIT_CONFIG_GLOBAL", "GIT_CONFIG_SYSTEM"}) {
    const char* file = std::getenv(variable);
    if (!file || !*file || fs::path(file) == "/dev/null") continue;
    if (!fs::exists(file, ec)) {
      if (ec) return false;
      continue;
    }
    git_config* named = nullptr;
    if (git_config_open_ondisk(&named, file) < 0) {
      git_error_clear();
      return false;
    }
    ConfigPtr kept(named);
    if (!config_alike(named)) return false;
  }
  return true;
}

// HEAD's commit through the references as the service reads them; none when it names none.
std::optional<git_oid> head_tip(ServiceContext& ctx, git_repository* repo) {
  std::optional<git_oid> head;
  if (!follow_head(ctx, repo, head)) return std::nullopt;
  return head;
}

}  // namespace

std::string commit_subject(std::string_view message) {
  std::string out;
  bool started = false;
  while (!message.empty()) {
    const std::size_t nl = message.find('\n');
    std::string_view line = message.substr(0, nl);
    message = nl == std::string_view::npos ? std::string_view() : message.substr(nl + 1);
    while (!line.empty() && git_space(line.back())) line.remove_suffix(1);
    if (line.empty()) {
      if (started) break;
      continue;  // leading blank lines
    }
    if (started) out += ' ';
    out += line;
    started = true;
  }
  return out;
}

std::optional<std::string> commit_page_line(const git_oid& id, std::string_view raw) {
  std::string parents;
  auto c = parse_commit(raw, parents);
  if (!c) return std::nullopt;
  // git's trailer rules decide which of these lines count: that is git's to read.
  if (holds_co_author(c->message)) return std::nullopt;
  std::string line = oid_hex(id);
  line += '\0';
  line += c->parent_text;
  line += '\0';
  line += c->author.name;
  line += '\0';
  line += c->author.seconds;
  line += '\0';
  line += commit_subject(c->message);
  line += '\0';
  line += c->author.email;
  line += '\0';
  return line;
}

std::optional<std::vector<git_oid>> date_order_prefix(git_odb* odb, const std::vector<git_oid>& tips, std::size_t count,
                                                      std::size_t most, const CommitGraph* graph,
                                                      std::size_t most_objects) {
  struct Node {
    git_oid id;
    int64_t time = 0;
    uint32_t first_parent = 0, parents = 0;
    uint32_t indegree = 0;
    int64_t graph_at = -1;  // its place in the commit-graph, where that lists it
  };
  std::vector<Node> nodes;
  std::vector<uint32_t> parent_of;  // each node's parents, from its first_parent on
  std::unordered_map<git_oid, uint32_t, git::OidHash, git::OidEqual> index;
  std::vector<int64_t> graph_nodes(graph ? graph->size() : 0, -1);
  std::vector<uint32_t> unread;
  auto node_at = [&](uint32_t at) {
    if (graph_nodes[at] < 0) {
      graph_nodes[at] = static_cast<int64_t>(nodes.size());
      nodes.push_back({graph->id(at)});
      nodes.back().graph_at = at;
      unread.push_back(static_cast<uint32_t>(graph_nodes[at]));
    }
    return static_cast<uint32_t>(graph_nodes[at]);
  };
  auto node_of = [&](const git_oid& id) {
    if (graph)
      if (const uint32_t at = graph->find(id); at != CommitGraph::kNone) return node_at(at);
    auto [it, added] = index.try_emplace(id, static_cast<uint32_t>(nodes.size()));
    if (added) {
      nodes.push_back({id});
      unread.push_back(it->second);
    }
    return it->second;
  };
  // Tips in the order given, each commit once.
  std::vector<uint32_t> starts;
  for (const git_oid& tip : tips) {
    const std::size_t before = nodes.size();
    const uint32_t n = node_of(tip);
    if (nodes.size() != before) starts.push_back(n);
  }
  // The whole reachable set, as git's walk reads it before its first entry: from the graph where
  // it lists a commit (its parents and time are those of the commit), else from the object.
  std::string parent_text;
  std::vector<uint32_t> pending, places;
  std::size_t objects_read = 0;
  while (!unread.empty()) {
    const uint32_t n = unread.back();
    unread.pop_back();
    if (nodes.size() > most) return std::nullopt;
    pending.clear();
    if (nodes[n].graph_at >= 0) {
      const auto at = static_cast<uint32_t>(nodes[n].graph_at);
      if (!graph->parents(at, places)) return std::nullopt;
      for (uint32_t p : places) pending.push_back(node_at(p));
      nodes[n].time = graph->commit_time(at);
    } else {
      if (++objects_read > most_objects) return std::nullopt;
      git_odb_object* raw = nullptr;
      if (git_odb_read(&raw, odb, &nodes[n].id) < 0) {
        git_error_clear();
        return std::nullopt;
      }
      OdbObjPtr object(raw);
      if (git_odb_object_type(raw) != GIT_OBJECT_COMMIT) return std::nullopt;
      std::string_view text(static_cast<const char*>(git_odb_object_data(raw)), git_odb_object_size(raw));
      auto c = parse_commit(text, parent_text);
      if (!c) return std::nullopt;
      for (const git_oid& p : c->parents) pending.push_back(node_of(p));
      nodes[n].time = c->committer.time;
    }
    nodes[n].first_parent = static_cast<uint32_t>(parent_of.size());
    nodes[n].parents = static_cast<uint32_t>(pending.size());
    parent_of.insert(parent_of.end(), pending.begin(), pending.end());
  }
  // As git sorts: every commit 1 plus its children's count (a parent listed twice counts twice).
  for (Node& node : nodes) node.indegree = 1;
  for (const Node& node : nodes)
    for (uint32_t k = 0; k < node.parents; ++k) ++nodes[parent_of[node.first_parent + k]].indegree;
  std::stable_sort(starts.begin(), starts.end(), [&](uint32_t a, uint32_t b) { return nodes[a].time > nodes[b].time; });
  // Newest first; of equal times, the one queued first.
  struct Queued {
    int64_t time;
    uint64_t order;
    uint32_t node;
  };
  auto later = [](const Queued& a, const Queued& b) { return a.time != b.time ? a.time < b.time : a.order > b.order; };
  std::priority_queue<Queued, std::vector<Queued>, decltype(later)> queue(later);
  uint64_t queued = 0;
  for (uint32_t s : starts)
    if (nodes[s].indegree == 1) queue.push({nodes[s].time, queued++, s});
  std::vector<git_oid> out;
  out.reserve(std::min(count, nodes.size()));
  while (!queue.empty() && out.size() < count) {
    const uint32_t n = queue.top().node;
    queue.pop();
    for (uint32_t k = 0; k < nodes[n].parents; ++k) {
      Node& parent = nodes[parent_of[nodes[n].first_parent + k]];
      if (parent.indegree == 0) continue;
      if (--parent.indegree == 1) queue.push({parent.time, queued++, parent_of[nodes[n].first_parent + k]});
    }
    nodes[n].indegree = 0;
    out.push_back(nodes[n].id);
  }
  return out;
}

namespace {

// git's lines for `page`, joined by "\n"; none where a commit reads otherwise in git.
std::optional<std::string> page_text(git_odb* odb, const std::vector<git_oid>& page) {
  std::string text;
  for (const git_oid& id : page) {
    git_odb_object* raw = nullptr;
    if (git_odb_read(&raw, odb, &id) < 0) {
      git_error_clear();
      return std::nullopt;
    }
    OdbObjPtr object(raw);
    auto line = commit_page_line(
        id, std::string_view(static_cast<const char*>(git_odb_object_data(raw)), git_odb_object_size(raw)));
    if (!line) return std::nullopt;
    if (!text.empty()) text += '\n';
    text += *line;
  }
  return text;
}

}  // namespace

std::optional<std::string> in_process_first_page(ServiceContext& ctx, git_repository* repo, bool from_start,
                                                 std::string_view listing, uint32_t page_size, uint64_t skip,
                                                 const std::optional<std::string>& all_tips,
                                                 std::optional<std::vector<std::string>>* graph_order) {
  if (from_start || page_size == 0 || skip > kMostFirstPageCommits) return std::nullopt;
  const bool all = listing == "ALL";
  if (!all && !listing.empty() && listing != "HEAD") return std::nullopt;
  if (all && !all_tips) return std::nullopt;
  if (!reads_alike(ctx, repo)) return std::nullopt;
  git_odb* odb_raw = nullptr;
  if (git_repository_odb(&odb_raw, repo) < 0) {
    git_error_clear();
    return std::nullopt;
  }
  OdbPtr odb(odb_raw);
  std::optional<git_oid> head;
  if (!all && !(head = head_tip(ctx, repo))) return std::nullopt;
  std::vector<git_oid> page;
  // The graph git writes when a repository is opened gives the order by generation, reading only
  // the commits that could come before the page's last, however long the history.
  auto ids = first_in_date_order(ctx, repo, all ? *all_tips : oid_hex(*head) + "\n", skip, page_size);
  if (ids) {
    for (const std::string& hex : *ids) {
      git_oid id;
      if (!read_hex_id(hex, id)) return std::nullopt;
      page.push_back(id);
    }
    if (graph_order) *graph_order = std::move(ids);
    return page_text(odb_raw, page);
  }
  // Without one the whole history is walked, as git walks it: only a short one here.
  auto packed = packed_objects(repo);
  if (!packed || *packed > kMostPackedObjects) return std::nullopt;
  std::vector<git_oid> named;
  if (all) {
    std::string_view tips = *all_tips;
    while (!tips.empty()) {
      const std::size_t nl = tips.find('\n');
      git_oid id;
      if (!read_hex_id(tips.substr(0, nl), id)) return std::nullopt;
      named.push_back(id);
      tips = nl == std::string_view::npos ? std::string_view() : tips.substr(nl + 1);
    }
  } else {
    named.push_back(*head);
  }
  std::vector<git_oid> commits;
  commits.reserve(named.size());
  for (const git_oid& id : named) {
    // git leaves out what names no commit only where its listing of all references meets it;
    // that is git's to judge.
    auto commit = peel_to_commit(odb_raw, id);
    if (!commit) return std::nullopt;
    commits.push_back(*commit);
  }
  if (commits.empty()) return std::nullopt;
  auto order =
      date_order_prefix(odb_raw, commits, skip + page_size, kMostFirstPageCommits, nullptr, kMostFirstPageObjects);
  if (!order) return std::nullopt;
  if (order->size() > skip) page.assign(order->begin() + static_cast<std::ptrdiff_t>(skip), order->end());
  return page_text(odb_raw, page);
}

}  // namespace ostrel::git_core::history
