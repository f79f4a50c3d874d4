// The reads a user compares with git, on repositories as users bring them: every case builds one
// real repository with the git CLI (or fast-import), and every read of the service is compared,
// field by field, with the git command that answers the same question on it: history pages with
// `git log`, branches with `git for-each-ref` (upstream, ahead/behind, gone), tags, reflogs,
// stashes, commit details with `git diff-tree --numstat` and worktrees with `git worktree list`.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "base/libgit2.h"
#include "context/context.h"
#include "history/branch_index.h"
#include "history/first_page.h"
#include "history/listing_index.h"
#include "history/page.h"
#include "repo/registry.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"
#include "worktree/listing.h"

namespace ostrel::git_core::refs {
namespace {

namespace fs = std::filesystem;
using namespace gitclient::v1;
using testing::commit_file;
using testing::git;
using testing::init_repo;
using testing::TempDir;
using testing::write;

const auto kOddReposEnv = testing::GitEnvironment().add();

// Empty fields are kept, because callers index the result by position. "a||b" split at '|' gives
// "a", "", "b", a separator at the end adds an empty last field, and an empty input gives one
// empty string. The loop runs while `pos <= s.size()` so that this last field is still emitted;
// the step to `end + 1` then ends it.
std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos <= s.size()) {
    std::size_t end = s.find(sep, pos);
    if (end == std::string_view::npos) end = s.size();
    out.emplace_back(s.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

// Joins the fixture's service to one repository on disk. Both fields must be set before a method
// is called: the requests carry `id`, while `page` opens `repo` itself and goes past the RPC
// layer. Each RPC helper makes its own ServerContext, since gRPC contexts are not meant to be
// reused between calls.
struct Service : testing::ServiceFixture {
  std::string id;
  fs::path repo;

  // Gives "" on success and the error's message otherwise; `out` is replaced on success alone, so
  // a caller must look at the returned string first. An empty token asks for the first page, and a
  // later page is asked for with the `page_token` of the last entry received.
  std::string page(uint32_t limit, const std::string& revision, std::vector<HistoryEntry>& out,
                   const std::string& token = "") {
    auto opened = open_repository(repo);
    EXPECT_TRUE(opened.ok());
    if (!opened.ok()) return "cannot open";
    // Runs before the entries are collected, on the same open repository. A result other than 0
    // fails the test but does not stop it, so the page is still read and compared.
    EXPECT_EQ(history::BranchSequencer::ensure_current(ctx, opened->get(), id), 0);
    auto r = history::collect_history_entries(ctx, opened->get(), id, limit, token, revision);
    if (!r) return r.error().message;
    out = std::move(*r);
    return "";
  }
  ListBranchesResponse branches() {
    grpc::ServerContext rpc;
    ListBranchesRequest req;
    req.mutable_repo_id()->set_value(id);
    ListBranchesResponse resp;
    auto st = svc.ListBranches(&rpc, &req, &resp);
    EXPECT_TRUE(st.ok()) << st.error_message();
    return resp;
  }
  ListTagsResponse tags() {
    grpc::ServerContext rpc;
    ListTagsRequest req;
    req.mutable_repo_id()->set_value(id);
    ListTagsResponse resp;
    auto st = svc.ListTags(&rpc, &req, &resp);
    EXPECT_TRUE(st.ok()) << st.error_message();
    return resp;
  }
  ListReflogResponse reflog(const std::string& ref) {
    grpc::ServerContext rpc;
    ListReflogRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_ref_name(ref);
    // Far above the number of entries any case here writes, so one response holds the whole log
    // and can be set against git's unlimited output.
    req.set_limit(1000);
    ListReflogResponse resp;
    auto st = svc.ListReflog(&rpc, &req, &resp);
    EXPECT_TRUE(st.ok()) << ref << ": " << st.error_message();
    return resp;
  }
  ListStashesResponse stashes() {
    grpc::ServerContext rpc;
    ListStashesRequest req;
    req.mutable_repo_id()->set_value(id);
    ListStashesResponse resp;
    auto st = svc.ListStashes(&rpc, &req, &resp);
    EXPECT_TRUE(st.ok()) << st.error_message();
    return resp;
  }
  // Returns the status instead of checking it, so that callers can stop at the commit that failed.
  // `rev` need not be a hash: check_stashes passes names such as "stash@{0}".
  grpc::Status details(const std::string& rev, CommitDetailsResponse& out) {
    grpc::ServerContext rpc;
    GetCommitDetailsRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_commit_sha(rev);
    return svc.GetCommitDetails(&rpc, &req, &out);
  }
};

// --- what git answers, in the form the comparisons read -------------------------------------

std::string history_line(const HistoryEntry& e) {
  // Builds the line that `--format=%H|%P|%an|%at|%s` prints, with the parents joined by single
  // spaces as %P does. A root commit leaves its parents field empty, as in
  // "<id>||Ann|1700000000|root". The bars are there even when the message is empty, so a line is
  // never blank and cannot be lost when blank lines are dropped.
  std::string parents;
  for (const auto& p : e.parents()) parents += (parents.empty() ? "" : " ") + p;
  return e.commit_id() + '|' + parents + '|' + e.author() + '|' + std::to_string(e.timestamp()) + '|' + e.summary();
}

// The reference names per commit the labels must show: branches, remote-tracking branches (their
// symbolic HEADs left out) and tags, each peeled to its commit.
std::map<std::string, std::set<std::string>> oracle_labels(const fs::path& repo) {
  std::map<std::string, std::set<std::string>> labels;
  const std::string out =
      git(repo, {"for-each-ref", "--format=%(refname)%00%(symref)", "refs/heads", "refs/remotes", "refs/tags"});
  for (const auto& line : testing::nonempty_lines(out)) {
    auto parts = split(line, '\0');
    // Only symbolic references under refs/remotes are left out. A symbolic branch such as
    // refs/heads/alias stays and labels the commit its target points at.
    if (parts.size() < 2 || (!parts[1].empty() && parts[0].starts_with("refs/remotes/"))) continue;
    auto peeled =
        testing::git_result(repo, {"rev-parse", "-q", "--verify", "--end-of-options", parts[0] + "^{commit}"});
    // The `^{commit}` suffix follows a tag through any chain of tags. It fails for a tag that ends
    // at a tree or a blob, and such a tag labels no commit.
    if (peeled.status != 0) continue;
    labels[testing::trimmed(peeled.out)].insert(parts[0]);
  }
  return labels;
}

// The first page as this process reads it without git, where it does: git's own bytes.
void check_first_page_read_here(Service& s, const std::string& revision) {
  auto opened = open_repository(s.repo);
  ASSERT_TRUE(opened.ok());
  std::optional<std::string> tips;
  // Tips are worked out for "ALL" alone; for a single revision the argument stays empty and the
  // revision itself says where to start.
  if (revision == "ALL") tips = history::all_listing_tips(s.ctx, opened->get());
  auto text = history::in_process_first_page(s.ctx, opened->get(), false, revision, 1000, 0, tips);
  // No text means that this reader does not answer for the repository, which is allowed. The page
  // that the service gives is compared in check_history either way.
  if (!text) return;
  // The format is the constant from the history code, and the order and the count match the call
  // above, so the two outputs can be compared byte for byte.
  std::vector<std::string> args{"log", std::string(history::kHistoryLogFormat), "--date-order", "-n1000"};
  if (revision == "ALL") {
    // The excludes have to stand before `--all`: git applies them to the next such option and then
    // forgets them.
    args.insert(args.end(), {"--exclude=refs/ostrel/*", "--exclude=refs/stash", "--all"});
  } else {
    args.push_back(revision);
  }
  auto run = testing::git_result(s.repo, args);
  if (run.status != 0) return;  // git's --all stops at a broken reference: compared below
  // Newlines are stripped from git's output alone, so the text read here must already come without
  // them.
  std::string want = run.out;
  while (!want.empty() && want.back() == '\n') want.pop_back();
  EXPECT_EQ(*text, want) << "read here";
}

// Compares each revision in steps: the whole listing with `git log`, the same listing put together
// from pages of two, then the labels and the merge flag of each entry. The paged run is compared
// with the service's own full listing, so a difference there points at the tokens and not at the
// order or the fields.
void check_history(Service& s, const std::vector<std::string>& revisions) {
  // Read once, because the labels of a commit do not depend on the revision from which the listing
  // reached it.
  const auto labels = oracle_labels(s.repo);
  for (const std::string& revision : revisions) {
    SCOPED_TRACE("revision " + revision);
    std::vector<std::string> args{"log", "--format=%H|%P|%an|%at|%s", "--date-order", "-n1000"};
    if (revision == "ALL") {
      args.insert(args.end(), {"--exclude=refs/ostrel/*", "--exclude=refs/stash", "--all"});
    } else {
      args.insert(args.end(), {"--end-of-options", revision});
    }
    // A failing exit status is a valid answer here, for instance for "HEAD" on an unborn branch,
    // so it is kept and compared further down.
    auto want = testing::git_result(s.repo, args);
    if (revision == "ALL" && want.status != 0) {
      // git's --all stops at a broken reference file; the listing leaves it out, as every
      // listing of references does, and shows what the others reach.
      args.resize(4);
      // The four arguments left are `log`, the format, the order and the count; the excludes and
      // `--all` are dropped. Naming the references one by one must therefore repeat the two
      // exclusions by hand.
      for (const auto& ref : testing::nonempty_lines(git(s.repo, {"for-each-ref", "--format=%(refname)"})))
        if (!ref.starts_with("refs/ostrel/") && ref != "refs/stash") args.push_back(ref);
      // `--all` counts HEAD among its starting points, and a detached HEAD may hold commits that
      // no reference reaches. An unborn HEAD is not added, since naming it would make the whole
      // log fail.
      if (testing::git_result(s.repo, {"rev-parse", "-q", "--verify", "HEAD"}).status == 0) args.push_back("HEAD");
      want = testing::git_result(s.repo, args);
    }
    if (revision == "HEAD" || revision == "ALL") check_first_page_read_here(s, revision);
    std::vector<HistoryEntry> got;
    std::string error = s.page(1000, revision, got);
    // Where git refuses the revision the service must refuse it too, with exactly this message.
    // There are no entries then, so paging and labels are passed over.
    if (want.status != 0) {
      EXPECT_EQ(error, "Git log failed");
      continue;
    }
    // A failure here leaves the whole function, so the revisions after this one are not compared.
    ASSERT_EQ(error, "");
    std::vector<std::string> got_lines;
    for (const auto& e : got) got_lines.push_back(history_line(e));
    EXPECT_EQ(got_lines, testing::nonempty_lines(want.out));
    // The same listing in pages of two, each going on from its last entry's token.
    std::vector<std::string> paged;
    // A page shorter than two ends the loop. Five entries come as 2, 2, 1; four come as 2, 2 and
    // then an empty page, which is why the condition is `<=` and not `<`. The same condition
    // bounds the loop if a token fails to move forward: it stops once more lines were gathered
    // than the full listing has.
    for (std::string token; paged.size() <= got_lines.size();) {
      std::vector<HistoryEntry> entries;
      ASSERT_EQ(s.page(2, revision, entries, token), "") << "after " << paged.size();
      for (const auto& e : entries) paged.push_back(history_line(e));
      if (entries.size() < 2) break;
      token = entries.back().page_token();
    }
    EXPECT_EQ(paged, got_lines) << "paged";
    for (const auto& e : got) {
      // Compared as sets, so the order of labels on a commit is free, but a commit that git gives
      // no label must carry none.
      std::set<std::string> refs(e.refs().begin(), e.refs().end());
      auto it = labels.find(e.commit_id());
      EXPECT_EQ(refs, it == labels.end() ? std::set<std::string>{} : it->second) << e.commit_id();
      EXPECT_EQ(e.is_merge(), e.parents_size() >= 2);
    }
  }
}

// Checks the plain list of names and the detailed list separately, each against every reference
// git prints. Remote HEADs that are symbolic count as branches here, although the history labels
// leave them out.
void check_branches(Service& s) {
  const std::string out =
      git(s.repo, {"for-each-ref", "--format=%(refname)%00%(upstream)%00%(upstream:track,nobracket)%00%(HEAD)",
                   "refs/heads", "refs/remotes"});
  std::map<std::string, std::vector<std::string>> want;
  for (const auto& line : testing::nonempty_lines(out)) {
    auto parts = split(line, '\0');
    // The whole row is stored with the name at place 0, so the places used below match the format:
    // 1 is the upstream, 2 the tracking text and 3 the HEAD mark.
    want[parts[0]] = parts;
  }
  auto resp = s.branches();
  std::set<std::string> names, want_names;
  for (const auto& n : resp.branches()) names.insert(n.value());
  for (const auto& [name, _] : want) want_names.insert(name);
  EXPECT_EQ(names, want_names) << "branch names";
  std::set<std::string> detail_names;
  for (const auto& d : resp.details()) {
    const std::string& name = d.name().value();
    detail_names.insert(name);
    auto it = want.find(name);
    // A name git does not know already fails the comparison of names, so its other fields have
    // nothing to be compared with.
    if (it == want.end()) continue;
    const auto& w = it->second;
    SCOPED_TRACE(name);
    EXPECT_EQ(d.is_head(), w[3] == "*");
    EXPECT_EQ(d.is_remote(), name.starts_with("refs/remotes/"));
    if (d.is_remote()) continue;
    const std::string& track = w[2];
    // "gone" means that the configuration names an upstream whose reference does not exist. The
    // service must then report no upstream and give the missing full name in `gone_upstream`.
    if (track == "gone") {
      EXPECT_FALSE(d.has_upstream());
      EXPECT_EQ(d.gone_upstream().value(), w[1]);
      continue;
    }
    // A branch without an upstream also comes through here: git prints an empty field, and an
    // unset protobuf message reads as an empty value, so both sides are "".
    EXPECT_EQ(d.upstream().value(), w[1]);
    uint32_t ahead = 0, behind = 0;
    // "ahead 2, behind 1" splits into "ahead 2" and " behind 1"; reading with `>>` skips the
    // leading space. An empty text, for a branch level with its upstream or without one, leaves
    // both counts at 0.
    for (const auto& part : split(track, ',')) {
      std::istringstream in(part);
      std::string word;
      uint32_t n = 0;
      in >> word >> n;
      if (word == "ahead") ahead = n;
      if (word == "behind") behind = n;
    }
    EXPECT_EQ(d.ahead(), ahead);
    EXPECT_EQ(d.behind(), behind);
  }
  EXPECT_EQ(detail_names, want_names) << "branch details";
}

void check_tags(Service& s) {
  // Tag messages and signatures span lines, so the output cannot be cut at newlines. Each record
  // ends with byte 2, byte 1 parts the fields from the contents, and NUL parts the fields from
  // each other.
  const std::string out =
      git(s.repo, {"for-each-ref",
                   "--format=%(refname)%00%(objecttype)%00%(objectname)%00%(*objectname)%00%(*objecttype)%00%("
                   "contents:signature)%01%(contents)%02",
                   "refs/tags"});
  struct Want {
    std::string type, object, target, target_type, signature, contents;
  };
  std::map<std::string, Want> want;
  for (const auto& record : split(out, '\x02')) {
    std::string r = record;
    // for-each-ref puts a newline after each record, which lands at the front of the next piece
    // once the output is split at byte 2. After the last record that newline is all there is, and
    // the piece is skipped as empty.
    if (!r.empty() && r.front() == '\n') r.erase(0, 1);
    if (r.empty()) continue;
    auto [head, contents] = [&] {
      auto cut = r.find('\x01');
      return std::pair{r.substr(0, cut), r.substr(cut + 1)};
    }();
    auto parts = split(head, '\0');
    // The order follows the members of Want. For a lightweight tag the two target fields are
    // empty, and its contents, when it points at a commit, are that commit's message.
    want[parts[0]] = {parts[1], parts[2], parts[3], parts[4], parts[5], contents};
  }
  auto resp = s.tags();
  std::set<std::string> got_names, want_names;
  for (const auto& [name, _] : want) want_names.insert(name);
  for (const auto& d : resp.details()) {
    got_names.insert(d.full_ref());
    auto it = want.find(d.full_ref());
    if (it == want.end()) continue;
    const Want& w = it->second;
    SCOPED_TRACE(d.full_ref());
    // "refs/tags/" is 10 bytes long, so "refs/tags/Ä/nested/tag" must be named "Ä/nested/tag",
    // slashes included.
    EXPECT_EQ(d.name(), d.full_ref().substr(10));
    const bool annotated = w.type == "tag";
    // An annotated tag has an object of its own, and its target is what that object names. A
    // lightweight tag has none, so the reference's object is the target itself.
    EXPECT_EQ(d.target(), annotated ? w.target : w.object);
    EXPECT_EQ(d.target_object_type(), annotated ? w.target_type : w.type);
    EXPECT_EQ(d.kind(), !annotated ? TAG_KIND_LIGHTWEIGHT : w.signature.empty() ? TAG_KIND_ANNOTATED : TAG_KIND_SIGNED);
    // git's contents include the signature as their last part, so cutting its length from the end
    // leaves the message: "signed release" for the signed tag. Lightweight tags are passed over,
    // since their contents would be the message of the commit.
    if (annotated) {
      EXPECT_EQ(d.annotation(), testing::trimmed(w.contents.substr(0, w.contents.size() - w.signature.size())));
    }
    // Asked of git by peeling the whole chain rather than read from the target's type, because a
    // tag of a tag reaches a commit as well. For tree-tag and blob-light the answer is no.
    const bool is_commit =
        testing::git_result(s.repo, {"rev-parse", "-q", "--verify", "--end-of-options", d.full_ref() + "^{commit}"})
            .status == 0;
    EXPECT_EQ(d.target_is_commit(), is_commit);
  }
  EXPECT_EQ(got_names, want_names);
}

// Takes the list by value, as HEAD is added to whatever the case names.
void check_reflogs(Service& s, std::vector<std::string> refs) {
  refs.push_back("HEAD");
  for (const std::string& ref : refs) {
    SCOPED_TRACE("reflog " + ref);
    // Once with the entries' places (the selector's number), once with their times.
    auto numbered = testing::git_result(s.repo, {"reflog", "show", "--format=%H|%gs|%gn|%ge|%gd", ref, "--"});
    // One run cannot give both, since %gd shows either the entry's number or its time. The two
    // outputs are joined by position below.
    auto timed = testing::git_result(s.repo, {"reflog", "show", "--date=unix", "--format=%gd", ref, "--"});
    // git cannot show HEAD's reflog while HEAD names an unborn branch; the service reads the
    // file all the same.
    if (numbered.status != 0) continue;
    auto got = s.reflog(ref);
    std::vector<std::string> got_lines;
    for (const auto& e : got.entries()) {
      // git skips an entry that leaves the reference at nothing (the first half of a rename),
      // though it keeps its place in the numbering; the service lists every entry.
      if (e.new_commit() == std::string(40, '0')) continue;
      // The author is "Name <email>". For "Ann <ann@x>", 11 bytes long, `open` is 3, so the
      // address starts at 5 and is 11 - 3 - 3 = 5 bytes long, which drops the closing bracket.
      // Without " <" the whole text is the name and the address is empty.
      const auto open = e.author().find(" <");
      const auto name = e.author().substr(0, open);
      const auto email =
          open == std::string::npos ? std::string() : e.author().substr(open + 2, e.author().size() - open - 3);
      got_lines.push_back(e.new_commit() + '|' + e.message() + '|' + name + '|' + email + "|@{" +
                          std::to_string(e.index()) + "}|@{" + std::to_string(e.timestamp()) + '}');
    }
    std::vector<std::string> want_lines;
    const auto times = testing::nonempty_lines(timed.out);
    const auto entries = testing::nonempty_lines(numbered.out);
    // Entries and times are paired by index, so a difference in number has to stop the comparison
    // before `times[i]` is read.
    ASSERT_EQ(times.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string& line = entries[i];
      // The selector repeats the reference as it was asked for, as in "main@{0}", and the service
      // returns only a number, so the part before "@{" is cut. Both searches run from the end
      // because a reflog message may itself hold a bar or "@{".
      want_lines.push_back(line.substr(0, line.rfind('|') + 1) + line.substr(line.rfind("@{")) + '|' +
                           times[i].substr(times[i].rfind("@{")));
    }
    EXPECT_EQ(got_lines, want_lines);
  }
}

// "added\tdeleted\tpath" records, sorted.
std::vector<std::string> numstat_records(const std::string& z) {
  std::vector<std::string> out;
  // With -z git ends each record with NUL and prints paths unquoted, so they can be compared with
  // the service's raw path bytes. The empty piece after the last NUL is dropped, and a newline in
  // front of a record is cut off.
  for (auto& f : split(z, '\0'))
    if (!f.empty() && f != "\n") out.push_back(f[0] == '\n' ? f.substr(1) : f);
  std::sort(out.begin(), out.end());
  return out;
}

// The same of the service's files. A change of a path's type (a file becoming a link) is one
// record to git and a deletion beside an addition in the service's list: their counts add up.
std::vector<std::string> details_records(const CommitDetailsResponse& d) {
  std::map<std::string, std::pair<std::string, std::string>> by_path;
  for (const auto& f : d.files_changed()) {
    auto [it, fresh] = by_path.try_emplace(f.path().raw());
    auto& [added, deleted] = it->second;
    // numstat prints "-" for both counts of a binary file. Once a path has it, it stays, whatever
    // a second record of the path says; this also keeps std::stoi from being given "-", on which
    // it throws.
    if (f.binary() || added == "-") {
      added = deleted = "-";
      continue;
    }
    // For a file that becomes a link, a deletion of 0 and 1 followed by an addition of 1 and 0
    // adds up to "1\t1\tkind", the single record git prints. The first record of a path starts
    // from 0, since its strings are still empty.
    added = std::to_string((fresh ? 0 : std::stoi(added)) + f.additions());
    deleted = std::to_string((fresh ? 0 : std::stoi(deleted)) + f.deletions());
  }
  std::vector<std::string> out;
  for (const auto& [path, counts] : by_path) out.push_back(counts.first + '\t' + counts.second + '\t' + path);
  std::sort(out.begin(), out.end());
  return out;
}

// Compares the details of up to 40 commits reachable from any reference, stashes included. Where
// `--all` fails on a broken reference there is no list of commits, and nothing is compared for
// that repository.
void check_details(Service& s) {
  auto all = testing::git_result(s.repo, {"rev-list", "--all", "-n", "40"});
  if (all.status != 0) return;
  for (const std::string& c : testing::nonempty_lines(all.out)) {
    SCOPED_TRACE("commit " + c);
    CommitDetailsResponse d;
    auto st = s.details(c, d);
    ASSERT_TRUE(st.ok()) << st.error_message();
    // `format:` puts newlines only between commits, so with one commit the last field is the
    // message with exactly its own ending. NUL can part the fields because %B cannot contain it.
    auto fields = split(git(s.repo, {"log", "-1", "--format=format:%an%x00%cn%x00%ct%x00%P%x00%B", c}), '\0');
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(d.author(), fields[0]);
    EXPECT_EQ(d.committer(), fields[1]);
    // Details carry the committer's time (%ct), whereas the history entries are compared with the
    // author's time (%at).
    EXPECT_EQ(std::to_string(d.timestamp()), fields[2]);
    // git keeps blank lines that open a message (only fast-import writes them); its views, as
    // the details, begin at the first line with text.
    EXPECT_EQ(d.message(), fields[4].substr(std::min(fields[4].find_first_not_of('\n'), fields[4].size())));
    // Without rename detection a moved file is a deletion and an addition, each under its own
    // path.
    std::vector<std::string> args{"diff-tree", "-r", "--no-renames", "--numstat", "-z", "--no-commit-id"};
    // diff-tree shows nothing for a parentless commit unless `--root` compares it with the empty
    // tree. The boundary commit of a shallow clone takes this way too, since git prints no parents
    // for it. A merge is compared with its first parent alone.
    if (fields[3].empty()) {
      args.insert(args.end(), {"--root", c});
    } else {
      args.insert(args.end(), {split(fields[3], ' ')[0], c});
    }
    EXPECT_EQ(details_records(d), numstat_records(git(s.repo, args)));
  }
}

// The order counts here: both lists run from the newest stash, and the position in the list is the
// number in "stash@{n}" that the loop asks for.
void check_stashes(Service& s) {
  auto want = testing::git_result(s.repo, {"stash", "list", "--format=%H|%gs"});
  std::vector<std::string> got;
  const ListStashesResponse listed = s.stashes();
  for (const auto& e : listed.stashes()) got.push_back(e.id() + '|' + e.message());
  EXPECT_EQ(got, testing::nonempty_lines(want.out));
  for (std::size_t i = 0; i < got.size(); ++i) {
    const std::string name = "stash@{" + std::to_string(i) + "}";
    SCOPED_TRACE(name);
    CommitDetailsResponse d;
    auto st = s.details(name, d);
    ASSERT_TRUE(st.ok()) << st.error_message();
    // Files stashed as untracked sit in a third parent of the stash commit, so git is told to
    // include them and the service's details must list them as well.
    EXPECT_EQ(details_records(d), numstat_records(git(s.repo, {"stash", "show", "--include-untracked", "--no-renames",
                                                               "--numstat", "-z", name})));
  }
}

// Compares the first entry on its own and the linked worktrees as a multiset, so their order is
// free but a doubled entry still shows.
void check_worktrees(Service& s) {
  // A bare repository has no working tree for git to list beside its own entry.
  if (testing::trimmed(git(s.repo, {"rev-parse", "--is-bare-repository"})) == "true") return;
  // Opened at a linked worktree, the listing's first entry is the folder that was opened, not
  // the main working tree git lists first.
  if (testing::trimmed(git(s.repo, {"rev-parse", "--git-dir"})) !=
      testing::trimmed(git(s.repo, {"rev-parse", "--git-common-dir"})))
    return;
  auto listed = worktree::collect_worktrees(s.ctx, s.repo);
  ASSERT_TRUE(listed.ok()) << listed.error().message;
  // "path|commit|branch short name or HEAD|locked" per worktree; the main one first.
  std::vector<std::string> want;
  std::string path, commit, head = "HEAD";
  bool locked = false;
  // Closes the record being read and sets the fields back to their defaults. Without a path it
  // adds nothing, so the several empty lines at the end of the output, and the extra call after
  // the loop, do no harm.
  auto flush = [&] {
    if (!path.empty()) want.push_back(path + '|' + commit + '|' + head + '|' + (locked ? "locked" : ""));
    path.clear();
    commit.clear();
    head = "HEAD";
    locked = false;
  };
  // Porcelain output gives one attribute a line, with a blank line after each worktree. Its order
  // matters to this loop: HEAD comes before the branch, so the commit is known when the branch
  // line is read, and "prunable" comes last, so it can override both.
  for (const auto& line : split(git(s.repo, {"worktree", "list", "--porcelain"}), '\n')) {
    if (line.empty()) flush();
    if (line.starts_with("worktree ")) path = line.substr(9);
    if (line.starts_with("HEAD ")) commit = line.substr(5);
    // An unborn branch is named "HEAD", as a HEAD that cannot be read.
    if (line.starts_with("branch refs/heads/") && commit != std::string(40, '0') && head == "HEAD")
      head = line.substr(18);
    // The reason follows the word when one was given, as in "locked on a stick". Only the fact of
    // the lock is compared.
    if (line == "locked" || line.starts_with("locked ")) locked = true;
    // A worktree whose folder is gone is listed without what its folder held: "HEAD" and no
    // commit (git still reads its HEAD from the repository).
    if (line.starts_with("prunable ")) {
      commit = std::string(40, '0');
      head = "HEAD";
    }
  }
  flush();
  std::vector<std::string> got;
  for (const auto& e : *listed) {
    std::string commit_id = e.commit();
    // git names an unborn branch's worktree by the branch with no commit.
    got.push_back(fs::weakly_canonical(e.path()).string() + '|' +
                  (commit_id.empty() ? std::string(40, '0') : commit_id) + '|' + e.head().value() + '|' +
                  (e.locked() ? "locked" : ""));
  }
  // The lines below read the first element and step past it, which needs both lists to hold at
  // least one.
  ASSERT_FALSE(got.empty());
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(got.front(), want.front()) << "main worktree";
  std::multiset<std::string> got_linked(got.begin() + 1, got.end()), want_linked(want.begin() + 1, want.end());
  EXPECT_EQ(got_linked, want_linked);
}

// --- the repositories --------------------------------------------------------------------------

struct Case {
  std::string name;
  // Builds the repository at `repo` (inside `dir`); gives the revisions whose history is compared
  // (besides "HEAD" and "ALL") and the references whose reflog is.
  std::function<void(const fs::path& dir, const fs::path& repo, std::vector<std::string>& revisions,
                     std::vector<std::string>& reflogs)>
      make;
};

// fast-import writes objects and references but leaves the index and the working tree alone, so
// the forced checkout brings both to the imported state. The stream must therefore create
// refs/heads/main.
void fast_import(const fs::path& repo, const std::string& stream) {
  init_repo(repo);
  git(repo, {"fast-import", "--quiet"}, stream);
  git(repo, {"checkout", "-q", "-f", "main"});
}

// The length is counted in bytes, not characters, so text in any encoding passes unchanged: "root"
// becomes "data 4", a newline and the text. The newline after the text is the optional one
// fast-import allows there and is not part of the data.
std::string blob_data(const std::string& text) { return "data " + std::to_string(text.size()) + "\n" + text + "\n"; }

// The list is built on the first call, so the registration of the tests and the test body read the
// same list, whatever order the globals of the program are initialised in.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"packed refs with peeled lines, a loose ref over a packed one, a deleted packed ref",
       [](const fs::path&, const fs::path& repo, auto& revisions, auto& reflogs) {
         init_repo(repo);
         commit_file(repo, "a.txt", "1\n", "first");
         commit_file(repo, "a.txt", "1\n2\n", "second");
         git(repo, {"branch", "old"});
         git(repo, {"branch", "gone-soon"});
         git(repo, {"tag", "-a", "-m", "release one", "v1"});
         git(repo, {"tag", "light"});
         git(repo, {"update-ref", "refs/remotes/origin/main", "HEAD~1"});
         git(repo, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
         git(repo, {"config", "branch.main.remote", "origin"});
         git(repo, {"config", "branch.main.merge", "refs/heads/main"});
         // From here on, what changes is written loose beside the packed file: the next commit
         // puts a loose main over its packed line, and v2 exists loose only, while v1 stays packed
         // with its peeled commit.
         git(repo, {"pack-refs", "--all"});
         commit_file(repo, "b.txt", "b\n", "third");
         git(repo, {"update-ref", "refs/heads/old", "HEAD"});  // loose over its packed line
         git(repo, {"branch", "-D", "gone-soon"});             // only ever packed
         git(repo, {"tag", "-a", "-m", "loose annotated\n\nwith a body", "v2"});
         revisions = {"old", "v1", "origin/main"};
         reflogs = {"main", "old", "refs/heads/main"};
       }},
      {"packed-refs without a header and without peeled lines",
       [](const fs::path&, const fs::path& repo, auto& revisions, auto&) {
         init_repo(repo);
         commit_file(repo, "a.txt", "1\n", "first");
         git(repo, {"tag", "-a", "-m", "annotated", "t-ann"});
         git(repo, {"tag", "-a", "-m", "of the tag", "t-of-t", "t-ann"});
         commit_file(repo, "a.txt", "2\n", "second");
         git(repo, {"branch", "side", "HEAD~1"});
         // Without the header, a missing peeled line does not tell whether the entry is a tag, so
         // a reader has to open the object itself. The ids are gathered before the loose files are
         // removed, because rev-parse needs them.
         std::string packed;
         for (const auto& ref : {"refs/heads/main", "refs/heads/side", "refs/tags/t-ann", "refs/tags/t-of-t"}) {
           packed += testing::trimmed(git(repo, {"rev-parse", ref})) + " " + ref + "\n";
         }
         write(repo / ".git/packed-refs", packed);
         // main keeps its loose file as well, with the same id; the other three can now be found
         // only in the packed file.
         for (const auto& ref : {"refs/heads/side", "refs/tags/t-ann", "refs/tags/t-of-t"})
           fs::remove(repo / ".git" / ref);
         revisions = {"side", "t-of-t"};
       }},
      {"symbolic refs, one to a missing ref, and a broken ref file",
       [](const fs::path&, const fs::path& repo, auto& revisions, auto&) {
         init_repo(repo);
         commit_file(repo, "a.txt", "1\n", "first");
         commit_file(repo, "a.txt", "2\n", "second");
         git(repo, {"symbolic-ref", "refs/heads/alias", "refs/heads/main"});
         git(repo, {"symbolic-ref", "refs/heads/dangling", "refs/heads/nowhere"});
         // Neither this text nor the short "0123" below is an object id. A broken reference like
         // these is what sends the "ALL" comparison to its list of single references.
         write(repo / ".git/refs/heads/broken", "not an object id\n");
         write(repo / ".git/refs/tags/broken-tag", "0123\n");
         git(repo, {"update-ref", "refs/remotes/origin/main", "HEAD~1"});
         git(repo, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
         git(repo, {"symbolic-ref", "refs/remotes/up/HEAD", "refs/remotes/up/missing"});
         revisions = {"alias"};
       }},
      {"names with unusual characters, case and nesting",
       [](const fs::path&, const fs::path& repo, auto& revisions, auto& reflogs) {
         init_repo(repo);
         commit_file(repo, "a.txt", "1\n", "first");
         // "UPPER" and "upper" differ in case alone, so as loose files they need a file system
         // that tells the two apart. All of these branches stay at the first commit, one behind
         // main once the second is made.
         for (const auto& name : {"Ünïcode/ß", "UPPER", "upper", "a.b_c-d", "x#y", "deep/nested/name", "a/b", "@x",
                                  "plus+sign", "quote'd"})
           git(repo, {"branch", name});
         commit_file(repo, "a.txt", "2\n", "second");
         git(repo, {"tag", "v1.0-rc1+build"});
         git(repo, {"tag", "Ä/nested/tag"});
         git(repo, {"update-ref", "refs/remotes/Origin/Ünïcode/ß", "HEAD~1"});
         revisions = {"Ünïcode/ß", "a/b", "Ä/nested/tag"};
         reflogs = {"Ünïcode/ß", "a/b", "deep/nested/name"};
       }},
      {"an unborn HEAD beside other branches",
       [](const fs::path&, const fs::path& repo, auto& revisions, auto& reflogs) {
         init_repo(repo);
         commit_file(repo, "a.txt", "1\n", "first");
         git(repo, {"branch", "kept"});
         // HEAD now names refs/heads/fresh, which does not exist until a commit is made. The
         // history of "HEAD" must fail, while "ALL" still lists the commit that main and kept
         // reach.
         git(repo, {"checkout", "-q", "--orphan", "fresh"});
         revisions = {"kept"};
         reflogs = {"main", "kept"};
       }},
      {"a detached HEAD",
       [](const fs::path&, const fs::path& repo, auto&, auto& reflogs) {
         init_repo(repo);
         commit_file(repo, "a.txt", "1\n", "first");
         commit_file(repo, "a.txt", "2\n", "second");
         // The second commit is now reached through main but not through HEAD, and no branch may
         // be marked as the current one.
         git(repo, {"checkout", "-q", "--detach", "HEAD~1"});
         reflogs = {"main"};
       }},
      {"worktrees with their own HEADs, one locked, one detached",
       [](const fs::path& dir, const fs::path& repo, auto& revisions, auto& reflogs) {
         init_repo(repo);
         commit_file(repo, "a.txt", "1\n", "first");
         git(repo, {"worktree", "add", "-q", "-b", "wt-branch", (dir / "wt one").string()});
         commit_file(dir / "wt one", "w.txt", "w\n", "in the worktree");
         // HEAD is that of the repository the command runs in, so this worktree stands at the
         // first commit and not at the one just made on wt-branch.
         git(repo, {"worktree", "add", "-q", "--detach", (dir / "wt-two").string(), "HEAD"});
         git(repo, {"worktree", "lock", "--reason", "on a stick", (dir / "wt-two").string()});
         revisions = {"wt-branch"};
         reflogs = {"wt-branch"};
       }},
      {"replaced commits",
       [](const fs::path&, const fs::path& repo, auto& revisions, auto&) {
         init_repo(repo);
         commit_file(repo, "a.txt", "1\n", "first");
         commit_file(repo, "a.txt", "2\n", "second as written");
         commit_file(repo, "a.txt", "3\n", "third");
         const std::string second = testing::trimmed(git(repo, {"rev-parse", "HEAD~1"}));
         const std::string tree = testing::trimmed(git(repo, {"rev-parse", "HEAD~1^{tree}"}));
         const std::string root = testing::trimmed(git(repo, {"rev-parse", "HEAD~2"}));
         // The replacement keeps the tree but has another message and no parent.
         const std::string other = testing::trimmed(git(repo, {"commit-tree", tree, "-m", "second as replaced"}));
         // The third commit goes on naming the old id as its parent, but reading that id gives the
         // new message and no parents. History from HEAD thus ends after two commits, and the
         // first commit is passed by its id because HEAD no longer reaches it.
         git(repo, {"replace", second, other});
         revisions = {"HEAD~1", root};
       }},
      {"a shallow clone",
       [](const fs::path& dir, const fs::path& repo, auto& revisions, auto& reflogs) {
         auto origin = dir / "origin";
         init_repo(origin);
         for (int i = 0; i < 5; ++i)
           commit_file(origin, "f" + std::to_string(i % 2) + ".txt", std::to_string(i) + "\n", "c" + std::to_string(i));
         git(dir, {"clone", "-q", "--depth", "2", "file://" + origin.string(), repo.string()});
         revisions = {"origin/main"};
         reflogs = {"main"};
       }},
      {"equal, skewed, future times, zones and many parents",
       [](const fs::path&, const fs::path& repo, auto& revisions, auto&) {
         std::string s;
         auto commit = [&](int mark, const std::string& when, const std::string& msg, std::vector<int> parents,
                           const std::string& file) {
           s += "commit refs/heads/main\nmark :" + std::to_string(mark) + "\n";
           s += "author Ann <ann@x> " + when + "\ncommitter Ann <ann@x> " + when + "\n" + blob_data(msg);
           for (std::size_t i = 0; i < parents.size(); ++i)
             s += (i == 0 ? "from :" : "merge :") + std::to_string(parents[i]) + "\n";
           // Without a `from` line fast-import would go on from the branch's tip if it had one.
           // Only the first commit is written without parents, when main does not exist yet, so it
           // becomes a true root.
           if (parents.empty()) s += "deleteall\n";
           s += "M 644 inline " + file + "\n" + blob_data(msg + "\n");
         };
         commit(1, "1700000000 +0000", "root", {}, "r.txt");
         // This commit and the next two share one second; their zones differ but do not change it.
         // Times alone cannot order them, so the listing must break the tie as git does.
         commit(2, "1700000100 +1400", "same time a", {1}, "a.txt");
         commit(3, "1700000100 -1200", "same time b", {1}, "b.txt");
         commit(4, "1700000100 +0530", "same time c", {1}, "c.txt");
         // Older than its own parent by 100 million seconds. Sorting by time alone would put it
         // after that parent, but date order never shows a parent before all of its children.
         commit(5, "1600000000 +0000", "clock behind its parent", {2}, "d.txt");
         // This time does not fit a signed 32-bit number, and the next commit's does not fit an
         // unsigned one either.
         commit(6, "4102444800 +0000", "in the year 2100", {3}, "e.txt");
         commit(7, "253402300799 +0000", "at the end of 9999", {4}, "f.txt");
         // Its parents 2 and 3 are also ancestors through 5 and 6, and 6 and 7 carry later times
         // than the merge itself. The listing must show each commit once, with all five parents in
         // this order.
         commit(8, "1700000200 +0100", "octopus of five", {5, 6, 7, 2, 3}, "g.txt");
         commit(9, "1700000200 +0100", "same second as the octopus", {8}, "h.txt");
         s += "reset refs/heads/side\nfrom :6\n";
         fast_import(repo, s);
         revisions = {"side", "main~1"};
       }},
      {"encodings and messages without body, with trailing spaces, empty",
       [](const fs::path&, const fs::path& repo, auto& revisions, auto&) {
         std::string s;
         auto commit = [&](int mark, const std::string& author, const std::string& encoding, const std::string& msg,
                           const std::string& file) {
           s += "commit refs/heads/main\nmark :" + std::to_string(mark) + "\n";
           // The mark is the tenth digit of the time, 1700000001 to 1700000006, which works for
           // marks of a single digit.
           s += "author " + author + " <a@x> 170000000" + std::to_string(mark) + " +0000\n";
           s += "committer " + author + " <a@x> 170000000" + std::to_string(mark) + " +0000\n";
           if (!encoding.empty()) s += "encoding " + encoding + "\n";
           s += blob_data(msg);
           if (mark > 1) s += "from :" + std::to_string(mark - 1) + "\n";
           if (!file.empty()) s += "M 644 inline " + file + "\n" + blob_data("x" + std::to_string(mark));
         };
         // The byte e9 is a letter in ISO-8859-1 and not valid UTF-8 by itself. git converts the
         // message and the author to UTF-8 by the encoding header, so the service has to do the
         // same.
         commit(1, "Ren\xe9", "ISO-8859-1", "caf\xe9 latin\n\nbody \xe0 la carte\n", "a.txt");
         commit(2, "Plain", "", "subject only", "b.txt");
         // fast-import stores messages as they are given, whereas `git commit` would strip the
         // trailing spaces and blank lines.
         commit(3, "Plain", "", "trailing spaces   \n\nbody line  \n\n\n", "c.txt");
         commit(4, "Plain", "", "", "");  // empty message, empty change
         // The name is written as two literals because a hex escape takes every hex digit that
         // follows: in one literal, the "be" of "ber" would become part of \x9c.
         commit(5,
                "\xc3\x9c"
                "ber",
                "", "utf-8 \xe2\x9c\x93 subject\r\n\r\nwindows body\r\n", "d.txt");
         // The first paragraph has two lines, which git's %s joins into one subject.
         commit(6, "Plain", "", "\n\n  leading blank lines\nsecond line of the subject\n", "e.txt");
         fast_import(repo, s);
         revisions = {"main~2"};
       }},
      {"tags of tags, trees and blobs, and a signed tag",
       [](const fs::path&, const fs::path& repo, auto& revisions, auto&) {
         init_repo(repo);
         commit_file(repo, "a.txt", "1\n", "first");
         git(repo, {"tag", "-a", "-m", "plain annotated", "ann"});
         git(repo, {"tag", "-a", "-m", "a tag of a tag", "ann-of-ann", "ann"});
         git(repo, {"tag", "-a", "-m", "a tag of a tree", "tree-tag", "HEAD^{tree}"});
         git(repo, {"tag", "blob-light", "HEAD:a.txt"});
         git(repo, {"tag", "-a", "-m", "a tag of a blob", "blob-ann", "HEAD:a.txt"});
         const std::string head = testing::trimmed(git(repo, {"rev-parse", "HEAD"}));
         // mktag stores the object and prints its id but creates no reference, so update-ref names
         // it afterwards. git finds the signature by its BEGIN line without verifying it, so a
         // made-up body is enough.
         const std::string signed_tag =
             git(repo, {"mktag"},
                 "object " + head +
                     "\ntype commit\ntag signed\ntagger T <t@x> 1700000000 "
                     "+0000\n\nsigned release\n-----BEGIN PGP SIGNATURE-----\n\nabc\n-----END "
                     "PGP SIGNATURE-----\n");
         git(repo, {"update-ref", "refs/tags/signed", testing::trimmed(signed_tag)});
         // The object ends at the blank line after its headers, so the annotation must come out
         // empty.
         const std::string bare_tag = git(repo, {"mktag"},
                                          "object " + head +
                                              "\ntype commit\ntag bare\ntagger T <t@x> 1700000000 "
                                              "+0000\n\n");
         git(repo, {"update-ref", "refs/tags/no-message", testing::trimmed(bare_tag)});
         git(repo, {"pack-refs", "--all"});
         // Made after the packing, so a loose tag leads through two packed ones to the commit.
         git(repo, {"tag", "-a", "-m", "loose tag of a tag", "loose-of-ann", "ann-of-ann"});
         revisions = {"ann-of-ann"};
       }},
      {"stashes with untracked files and one made by stash create alone",
       [](const fs::path&, const fs::path& repo, auto&, auto& reflogs) {
         init_repo(repo);
         commit_file(repo, "a.txt", "1\n", "first");
         write(repo / "a.txt", "changed\n");
         git(repo, {"stash", "push", "-q", "-m", "tracked change"});
         write(repo / "a.txt", "again\n");
         write(repo / "new/untracked.txt", "u\nv\n");
         // With -u the new file goes into a third parent of the stash commit. This stash is the
         // newest and becomes stash@{0}, and the earlier one moves to stash@{1}.
         git(repo, {"stash", "push", "-q", "-u"});
         write(repo / "a.txt", "created only\n");
         // `stash create` writes the commit and prints its id but touches neither refs/stash nor
         // its reflog, so neither side may list it.
         git(repo, {"stash", "create", "not listed"});
         reflogs = {"refs/stash", "stash"};
       }},
      {"reflogs after reset, amend and branch rename",
       [](const fs::path&, const fs::path& repo, auto& revisions, auto& reflogs) {
         init_repo(repo);
         commit_file(repo, "a.txt", "1\n", "first");
         commit_file(repo, "a.txt", "2\n", "second");
         git(repo, {"reset", "-q", "--hard", "HEAD~1"});
         git(repo, {"commit", "-q", "--amend", "-m", "first, amended"});
         git(repo, {"checkout", "-q", "-b", "before-rename"});
         commit_file(repo, "b.txt", "b\n", "on the branch");
         // The branch's reflog moves with it to the new name, and as the branch is checked out,
         // the rename is recorded in HEAD's reflog too.
         git(repo, {"branch", "-m", "before-rename", "after-rename"});
         git(repo, {"checkout", "-q", "main"});
         // "HEAD@{2}" is found by its place in HEAD's reflog and not through a reference.
         revisions = {"after-rename", "HEAD@{2}"};
         reflogs = {"after-rename", "main", "refs/heads/after-rename"};
       }},
      {"upstreams ahead, behind, gone, local and on another remote",
       [](const fs::path& dir, const fs::path& repo, auto& revisions, auto& reflogs) {
         auto seed = dir / "seed";
         init_repo(seed);
         commit_file(seed, "f", "0\n", "base");
         git(seed, {"branch", "feature"});
         git(dir, {"clone", "-q", "--bare", seed.string(), (dir / "origin.git").string()});
         git(dir, {"clone", "-q", (dir / "origin.git").string(), repo.string()});
         git(repo, {"checkout", "-q", "-b", "feature", "origin/feature"});
         git(repo, {"checkout", "-q", "main"});
         git(seed, {"remote", "add", "origin", (dir / "origin.git").string()});
         commit_file(seed, "g", "1\n", "upstream change");
         git(seed, {"push", "-q", "origin", "main"});
         git(seed, {"push", "-q", "origin", "--delete", "feature"});
         commit_file(repo, "h", "1\n", "local change");
         // Pruning removes refs/remotes/origin/feature, deleted by the push above, while the local
         // feature branch keeps its configuration; its upstream is now gone.
         git(repo, {"fetch", "-q", "--prune", "origin"});
         git(repo, {"branch", "local-up", "--track", "main"});
         // main is now 2 ahead of origin/main and 1 behind it, and local-up, which tracks the
         // local main, is 1 behind.
         commit_file(repo, "i", "1\n", "another local change");
         git(repo, {"remote", "add", "fork", (dir / "origin.git").string()});
         git(repo, {"fetch", "-q", "fork"});
         git(repo, {"branch", "on-fork", "--track", "fork/main"});
         git(repo, {"remote", "set-head", "origin", "main"});
         revisions = {"@{u}", "feature"};
         reflogs = {"main", "feature", "origin/main"};
       }},
      {"a branch and a tag of one name, and a worktree whose folder was deleted",
       [](const fs::path& dir, const fs::path& repo, auto& revisions, auto& reflogs) {
         init_repo(repo);
         commit_file(repo, "a.txt", "1\n", "first");
         git(repo, {"branch", "dup"});
         commit_file(repo, "a.txt", "2\n", "second");
         git(repo, {"tag", "-a", "-m", "the tag", "dup"});
         git(repo, {"update-ref", "-m", "moved by hand", "refs/heads/dup", "HEAD"});
         git(repo, {"worktree", "add", "-q", "-b", "lost", (dir / "lost").string()});
         commit_file(dir / "lost", "l.txt", "l\n", "in the lost worktree");
         // Deleting the folder by hand leaves the repository's record of the worktree and the
         // branch with its commit. git goes on listing the worktree, as prunable.
         fs::remove_all(dir / "lost");
         revisions = {"lost"};
         // By its short name git would read the tag's reflog (none), the ambiguous name taken as
         // the tag; the service reads the first of git's candidates that has one.
         reflogs = {"refs/heads/dup", "lost"};
       }},
      {"changes of mode, type, links, submodules and binary files",
       [](const fs::path& dir, const fs::path& repo, auto& revisions, auto&) {
         auto sub = dir / "sub";
         init_repo(sub);
         commit_file(sub, "s.txt", "s\n", "sub one");
         init_repo(repo);
         write(repo / "run.sh", "echo 1\n");
         write(repo / "kind", "a file\n");
         // The length is passed because the text starts with NUL, at which a plain literal would
         // end. That byte also makes git treat the file as binary.
         write(repo / "bin.dat", std::string("\0\1\2binary", 9));
         write(repo / "empty", "");
         write(repo / "no-newline", "last line");
         git(repo, {"add", "."});
         git(repo, {"commit", "-q", "-m", "files"});
         fs::remove(repo / "kind");
         fs::create_symlink("run.sh", repo / "kind");
         fs::create_symlink("nowhere", repo / "link");
         write(repo / "bin.dat", std::string("\0\1\3binary!", 10));
         write(repo / "no-newline", "last line\n");
         write(repo / "empty", "now\n");
         const std::string sub_head = testing::trimmed(git(sub, {"rev-parse", "HEAD"}));
         // Has to come before the two update-index calls: adding everything again would compare
         // the index with the folder, where the submodule does not exist.
         git(repo, {"add", "-A", "."});
         // The index alone holds the mode and the submodule, which no folder backs.
         git(repo, {"update-index", "--chmod=+x", "run.sh"});
         // The mode marks a commit of another repository. git records its id without needing the
         // object here, and counts the entry as one line of text.
         git(repo, {"update-index", "--add", "--cacheinfo", "160000," + sub_head + ",module"});
         git(repo, {"commit", "-q", "-m", "modes, a type change, links, a submodule"});
         fs::remove(repo / "kind");
         write(repo / "kind/inside.txt", "a folder now\n");
         // Limited to this path so that the entries set in the index alone stay as they are. The
         // link and the file inside the new folder are two paths, so the change is a deletion and
         // an addition.
         git(repo, {"add", "-A", "kind"});
         commit_file(sub, "s.txt", "t\n", "sub two");
         git(repo, {"update-index", "--add", "--cacheinfo",
                    "160000," + testing::trimmed(git(sub, {"rev-parse", "HEAD"})) + ",module"});
         git(repo, {"commit", "-q", "-m", "a link becomes a folder, the submodule moves"});
         revisions = {"HEAD~1"};
       }},
      {"a shallow clone with local commits and an upstream that moved on",
       [](const fs::path& dir, const fs::path& repo, auto& revisions, auto& reflogs) {
         auto origin = dir / "origin";
         init_repo(origin);
         for (int i = 0; i < 4; ++i) commit_file(origin, "f.txt", std::to_string(i) + "\n", "c" + std::to_string(i));
         git(dir, {"clone", "-q", "--depth", "1", "file://" + origin.string(), repo.string()});
         commit_file(repo, "mine.txt", "1\n", "local one");
         commit_file(repo, "mine.txt", "2\n", "local two");
         commit_file(origin, "f.txt", "4\n", "c4");
         // Brings c4 on top of c3, the one commit the clone started with. main is then 2 ahead and
         // 1 behind, counted without the history below c3.
         git(repo, {"fetch", "-q", "origin"});
         revisions = {"origin/main"};
         reflogs = {"main"};
       }},
      {"opened at a linked worktree",
       [](const fs::path& dir, const fs::path& repo, auto& revisions, auto& reflogs) {
         auto main = dir / "main";
         init_repo(main);
         commit_file(main, "a.txt", "1\n", "first");
         // The path under test becomes the linked worktree, where `.git` is a file that points
         // into the main repository. Branches and stashes are shared between the two, while HEAD
         // and its reflog are the worktree's own.
         git(main, {"worktree", "add", "-q", "-b", "linked", repo.string()});
         commit_file(repo, "b.txt", "b\n", "in the linked worktree");
         write(repo / "b.txt", "stashed\n");
         git(repo, {"stash", "push", "-q", "-m", "from the linked worktree"});
         commit_file(main, "a.txt", "2\n", "in the main worktree");
         revisions = {"main"};
         reflogs = {"linked", "main"};
       }},
      {"upstreams through an unusual fetch refspec and ranges of revisions",
       [](const fs::path& dir, const fs::path& repo, auto& revisions, auto&) {
         auto seed = dir / "seed";
         init_repo(seed);
         commit_file(seed, "f", "0\n", "base");
         commit_file(seed, "f", "1\n", "second");
         git(seed, {"branch", "topic", "HEAD~1"});
         init_repo(repo);
         git(repo, {"remote", "add", "up", seed.string()});
         // The remote is called "up" but its branches are stored under refs/remotes/mirror. The
         // upstream of main must be found by mapping refs/heads/main through this refspec; joining
         // the remote's name and the branch would give refs/remotes/up/main, which does not exist.
         git(repo, {"config", "--replace-all", "remote.up.fetch", "+refs/heads/*:refs/remotes/mirror/*"});
         git(repo, {"fetch", "-q", "up"});
         git(repo, {"checkout", "-q", "-b", "main", "mirror/main"});
         git(repo, {"config", "branch.main.remote", "up"});
         git(repo, {"config", "branch.main.merge", "refs/heads/main"});
         git(repo, {"branch", "topic", "mirror/topic"});
         git(repo, {"config", "branch.topic.remote", "up"});
         git(repo, {"config", "branch.topic.merge", "refs/heads/topic"});
         commit_file(repo, "g", "1\n", "ahead of the mirror");
         // The two-dot range holds the one commit made above, and the three-dot range that commit
         // and "second". The last two look a commit up by its message.
         revisions = {"mirror/main..main", "main...mirror/topic", ":/second", "main^{/base}"};
       }},
      {"reference files as editors and interrupted writes leave them",
       [](const fs::path&, const fs::path& repo, auto& revisions, auto&) {
         init_repo(repo);
         const std::string first = commit_file(repo, "a.txt", "1\n", "first");
         const std::string second = commit_file(repo, "a.txt", "2\n", "second");
         git(repo, {"tag", "-a", "-m", "annotated", "ann"});
         const std::string ann = testing::trimmed(git(repo, {"rev-parse", "ann"}));
         fs::remove(repo / ".git/refs/tags/ann");
         write(repo / ".git/refs/heads/crlf", first + "\r\n");
         write(repo / ".git/refs/heads/no-newline", first);
         write(repo / ".git/refs/heads/sym-crlf", "ref: refs/heads/main\r\n");
         write(repo / ".git/refs/heads/trailing", first + " and more\n");
         // A name ending in ".lock" is never a reference, so these two files must not be listed,
         // nor may main.lock be taken for the value of main. They are written after the last
         // commit on main, since git could not update the branch while its lock file is there.
         write(repo / ".git/refs/heads/stale.lock", second + "\n");
         write(repo / ".git/refs/heads/main.lock", first + "\n");
         // A folder without files holds no branch; the listing has to pass through it.
         fs::create_directories(repo / ".git/refs/heads/empty-folder");
         // A packed file written by hand: no header, out of order, a peeled line under its tag.
         write(repo / ".git/packed-refs", second + " refs/heads/z-packed\n" + first + " refs/heads/a-packed\n" + ann +
                                              " refs/tags/ann\n^" + second + "\n" + first + " refs/remotes/o/x\n");
         revisions = {"crlf", "sym-crlf", "z-packed", "ann"};
       }},
      {"a bare repository with notes, and references the listing of all leaves out",
       [](const fs::path& dir, const fs::path& repo, auto& revisions, auto& reflogs) {
         auto seed = dir / "seed";
         init_repo(seed);
         commit_file(seed, "a.txt", "1\n", "first");
         git(seed, {"notes", "add", "-m", "a note", "HEAD"});
         commit_file(seed, "a.txt", "2\n", "second");
         git(seed, {"tag", "-a", "-m", "release", "v1"});
         git(seed, {"branch", "side", "HEAD~1"});
         git(seed, {"update-ref", "refs/ostrel/reset/1-ab/before", "HEAD~1"});
         // `--mirror` copies every reference under its own name into a bare repository, the notes
         // and refs/ostrel among them. The listing of all must leave out refs/ostrel, while the
         // notes stay in it.
         git(dir, {"clone", "-q", "--mirror", seed.string(), repo.string()});
         revisions = {"side", "refs/notes/commits", "v1"};
         reflogs = {"main"};
       }},
  };
  return all;
}

// The parameter is a case's place in cases(), so a case inserted in the middle renumbers the tests
// after it. The trace in the test body gives the readable name.
class OddRepository : public ::testing::TestWithParam<std::size_t> {};

// Builds the repository, registers it and runs every check on it. An ASSERT inside a check leaves
// that check alone, so the ones after it still run and one case can report several kinds of
// difference.
TEST_P(OddRepository, EveryReadAnswersAsGitDoes) {
  const Case& c = cases()[GetParam()];
  SCOPED_TRACE(c.name);
  // Declared before the service, so it is destroyed after it and the folder outlives whatever the
  // service holds open.
  TempDir dir;
  Service s;
  s.repo = dir.path / "repo";
  std::vector<std::string> revisions, reflogs;
  c.make(dir.path, s.repo, revisions, reflogs);
  ASSERT_FALSE(::testing::Test::HasFailure()) << "the repository could not be made";
  // Done after the repository exists, so that symbolic links in the temporary path can be resolved
  // and the path has the form in which worktree paths are compared.
  s.repo = fs::weakly_canonical(s.repo);
  s.id = repo::register_repo(s.ctx, s.repo);
  revisions.insert(revisions.begin(), {"HEAD", "ALL"});
  {
    SCOPED_TRACE("history");
    check_history(s, revisions);
  }
  {
    SCOPED_TRACE("branches");
    check_branches(s);
  }
  {
    SCOPED_TRACE("tags");
    check_tags(s);
  }
  {
    SCOPED_TRACE("reflogs");
    check_reflogs(s, reflogs);
  }
  {
    SCOPED_TRACE("stashes");
    check_stashes(s);
  }
  {
    SCOPED_TRACE("details");
    check_details(s);
  }
  {
    SCOPED_TRACE("worktrees");
    check_worktrees(s);
  }
}

// The end of the range is exclusive, so the parameters run from 0 to the last case, and a case
// added to the list is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, OddRepository, ::testing::Range<std::size_t>(0, cases().size()));

}  // namespace
}  // namespace ostrel::git_core::refs
