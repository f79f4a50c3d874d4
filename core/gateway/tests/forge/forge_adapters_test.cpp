// The five REST adapters against loopback forges: what goes on the wire, how replies map, and
// that failures, refusals and secrets are handled as errors rather than as quiet successes.
#include <gtest/gtest.h>

#include <fstream>

#include "forge/azure/azure_adapter.h"
#include "forge/bitbucket/bitbucket_adapter.h"
#include "forge/forge_text.h"
#include "forge/gitea/gitea_adapter.h"
#include "forge/github/github_adapter.h"
#include "forge/gitlab/gitlab_adapter.h"
#include "forge/fake_forge.h"
#include "ostrel/common/encoding.h"

namespace ostrel::gateway::forge {
namespace {

using test::FakeForge;

// The plain context has a null first member and default HTTP options; a test that needs another
// limit builds its own.
ForgeContext plain() { return ForgeContext{nullptr, HttpOptions{}}; }

// One GitHub pull request as JSON. A null `merged_at` becomes a JSON null, which is how a closed
// pull request differs from a merged one. The arguments are pasted in without escaping, so they
// must hold no quotes or backslashes.
std::string gh_pull(int number, const std::string& state, bool draft, const char* merged_at, const std::string& updated,
                    const std::string& title = "T", const std::string& login = "alice") {
  return R"({"number":)" + std::to_string(number) + R"(,"title":")" + title + R"(","state":")" + state +
         R"(","draft":)" + (draft ? "true" : "false") + R"(,"merged_at":)" +
         (merged_at ? std::string("\"") + merged_at + "\"" : "null") + R"(,"updated_at":")" + updated +
         R"(","user":{"login":")" + login +
         R"("},"head":{"sha":"h1"},"base":{"sha":"b1"},"comments":2,"review_comments":3,"commits":4,)"
         R"("labels":[{"name":"bug"}],"requested_reviewers":[{"login":"carol"}]})";
}

// What each state filter answers on one fetched page: the pull request ids, newest first.
struct FilterRow {
  // As the rows in the tests show, 0 keeps everything, 1 the open ones with drafts, 2 drafts only,
  // 3 the merged ones and 4 those closed without a merge.
  int32_t filter;
  std::vector<std::string> ids;
};
// The forge gives the same page for each row, so a difference in the ids comes from the adapter's
// own filtering. A failed ASSERT leaves only this helper, and the calling test goes on.
void expect_narrowing(const ForgeAdapter& adapter, const std::string& repo, int32_t forge,
                      const std::vector<FilterRow>& rows) {
  for (const FilterRow& row : rows) {
    auto l = adapter.list_pull_requests(repo, "", row.filter, forge);
    ASSERT_TRUE(l.ok()) << l.error().message;
    EXPECT_EQ(test::pull_request_ids(*l), row.ids) << row.filter;
  }
}

// ---- GitHub ----

TEST(GithubAdapter, ListRequestShapeAndStateNarrowingPerFilter) {
  FakeForge forge;
  // One pull request of each kind: open, draft, merged and closed. Their update times rise by a
  // second each, so the expected order 4, 3, 2, 1 is the reverse of the page and proves that the
  // adapter sorts.
  std::string page = "[" + gh_pull(1, "open", false, nullptr, "2024-01-01T00:00:01Z") + "," +
                     gh_pull(2, "open", true, nullptr, "2024-01-01T00:00:02Z") + "," +
                     gh_pull(3, "closed", false, "2024-01-02T00:00:00Z", "2024-01-01T00:00:03Z") + "," +
                     gh_pull(4, "closed", false, nullptr, "2024-01-01T00:00:04Z") + "]";
  // The route holds a real space because the server matches decoded paths; the target checked
  // below has %20. The Link header offers a second page to show that the adapter does not go on to
  // it.
  forge.json("/api/v3/repos/o w/n/pulls", page, 200,
             {{"Link", "<" + forge.base("/api/v3/repos/o%20w/n/pulls?page=2") + ">; rel=\"next\""}});
  auto adapter = github::GithubAdapter::create("tok", forge.base("/api/v3"), plain());
  ASSERT_TRUE(adapter.ok()) << adapter.error().message;
  struct Row {
    int32_t filter;
    std::string query;
    std::vector<std::string> ids;
  };
  // The query can only narrow roughly. Filters 3 and 4 both ask for closed ones and are told apart
  // by the merge time, filter 2 asks for all and keeps the draft, and the unknown filter 9 acts
  // like 0.
  for (const Row& row : std::vector<Row>{{0, "state=all", {"4", "3", "2", "1"}},
                                         {1, "state=open", {"2", "1"}},
                                         {2, "state=all", {"2"}},
                                         {3, "state=closed", {"3"}},
                                         {4, "state=closed", {"4"}},
                                         {9, "state=all", {"4", "3", "2", "1"}}}) {
    // Requests pile up over the loop, so the count before the call is what shows that this row
    // sent exactly one.
    size_t before = forge.requests().size();
    auto list = (*adapter)->list_pull_requests("o w/n", "", row.filter, 1);
    ASSERT_TRUE(list.ok()) << list.error().message;
    EXPECT_EQ(test::pull_request_ids(*list), row.ids) << row.filter;
    auto reqs = forge.requests();
    ASSERT_EQ(reqs.size(), before + 1) << "one page only";
    EXPECT_EQ(reqs.back().target, "/api/v3/repos/o%20w/n/pulls?" + row.query + "&per_page=50");
    EXPECT_EQ(reqs.back().header("Authorization"), "Bearer tok");
    EXPECT_EQ(reqs.back().header("Accept"), "application/vnd.github+json");
    EXPECT_EQ(reqs.back().header("X-GitHub-Api-Version"), "2022-11-28");
  }
}

TEST(GithubAdapter, MapsPullFieldsAndSearchesTitleOrAuthor) {
  FakeForge forge;
  // The search text "FIX" fits 7 by its title and 8 by its author's login, so finding both shows
  // that either field is enough and that case is ignored.
  forge.json("/repos/o/n/pulls",
             "[" + gh_pull(7, "open", true, nullptr, "2024-03-01T10:00:00+01:00", "Fix login", "bob") + "," +
                 gh_pull(8, "weird", false, nullptr, "not a time", "Other", "Fixer") + "]");
  // Without a token the adapter is still made, and the last check of this test shows that it then
  // sends no Authorization header.
  auto adapter = github::GithubAdapter::create(std::nullopt, forge.base(), plain());
  ASSERT_TRUE(adapter.ok());
  auto list = (*adapter)->list_pull_requests("o/n", "FIX", 0, 1);
  ASSERT_TRUE(list.ok()) << list.error().message;
  ASSERT_EQ(test::pull_request_ids(*list), (std::vector<std::string>{"7", "8"}));
  const auto& s = (*list)[0].summary();
  // An open pull request with the draft flag has state 2, while the unknown word "weird" in the
  // second record gives 0.
  EXPECT_EQ(s.state(), 2);
  EXPECT_TRUE(s.draft());
  // 10:00 at an offset of +01:00 is 09:00 UTC; the offset has to be subtracted to get this value.
  EXPECT_EQ(s.updated_unix(), 1709283600u);
  // The sum of 2 comments and 3 review comments.
  EXPECT_EQ(s.comment_count(), 5u);
  EXPECT_EQ(s.commit_count(), 4u);
  EXPECT_EQ(s.labels(0), "bug");
  EXPECT_EQ(s.repo_id().value(), "o/n");
  EXPECT_EQ((*list)[0].reviewers(0), "carol");
  EXPECT_EQ((*list)[0].head_sha(), "h1");
  EXPECT_EQ((*list)[1].summary().state(), 0);
  EXPECT_EQ((*list)[1].summary().updated_unix(), 0u) << "an unreadable time is unknown, not now";
  EXPECT_FALSE(forge.requests().back().has("Authorization"));
}

TEST(GithubAdapter, DetailFetchesFilesAndReportsEveryStepFailure) {
  FakeForge forge;
  // The detail is put together from two requests, first the pull request and then its files, so
  // there is one route for each.
  forge.json("/repos/o/n/pulls/42", gh_pull(42, "open", false, nullptr, "2024-01-01T00:00:00Z"));
  forge.json(
      "/repos/o/n/pulls/42/files",
      R"([{"filename":"a.png","additions":0,"deletions":0,"status":"binary"},{"filename":"b.c","additions":3,"deletions":1,"status":"modified"}])");
  auto adapter = github::GithubAdapter::create("tok", forge.base(), plain());
  ASSERT_TRUE(adapter.ok());
  // The leading marks and zeros are dropped, so "##0042" asks for 42, the only number with a
  // route.
  auto d = (*adapter)->get_pull_request("o/n", "##0042");
  ASSERT_TRUE(d.ok()) << d.error().message;
  ASSERT_EQ((*d)->files_size(), 2);
  EXPECT_TRUE((*d)->files(0).binary());
  EXPECT_EQ((*d)->files(1).additions(), 3);
  auto reqs = forge.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].target, "/repos/o/n/pulls/42/files?per_page=100");

  // Replaces just the file route. The pull request itself still loads, so the error must come from
  // the second step and the half-filled detail is not returned.
  forge.json("/repos/o/n/pulls/42/files", R"({"message":"gone"})", 404);
  d = (*adapter)->get_pull_request("o/n", "42");
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().message, "GitHub pull files error");
  // Number 43 has no route; its 404 fails the first step, which has another text.
  d = (*adapter)->get_pull_request("o/n", "43");
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().message, "GitHub pull request error");
}

TEST(GithubAdapter, BadIdsAndPathsSendNothing) {
  FakeForge forge;
  auto adapter = github::GithubAdapter::create("tok", forge.base(), plain());
  ASSERT_TRUE(adapter.ok());
  // The repository name is bad as well, yet the id's error is the one reported, so the id is
  // checked first. The last id is 2^64, one more than 64 bits can hold, and " 1" shows that blanks
  // are not trimmed.
  for (std::string id : {"", "#", "+", "-1", "4a", " 1", "18446744073709551616"}) {
    auto d = (*adapter)->get_pull_request("no-slash", id);
    ASSERT_FALSE(d.ok()) << id;
    EXPECT_EQ(d.error().message, "pull request id must be numeric for GitHub adapter") << id;
  }
  // With no id involved, the same repository name now gives its own error.
  auto l = (*adapter)->list_pull_requests("no-slash", "", 0, 1);
  ASSERT_FALSE(l.ok());
  EXPECT_EQ(l.error().message, "GitHub repo_id must be in the form owner/name");
  EXPECT_TRUE(forge.requests().empty());
}

TEST(GithubAdapter, CheckRunsMapAndFailures) {
  FakeForge forge;
  // Three runs for three ways to name the provider: a null app name falls back to the slug, a
  // missing app to "GitHub", and a given name is used as it is.
  forge.json("/repos/o/n/commits/HEAD/check-runs", R"({"total_count":3,"check_runs":[
    {"id":1,"name":"build","status":"completed","conclusion":"timed_out","details_url":"https://ci/1","started_at":"2024-01-01T00:00:00Z","completed_at":"2024-01-01T00:01:00Z","app":{"name":null,"slug":"actions"}},
    {"id":2,"name":"lint","status":"queued"},
    {"id":3,"name":"x","status":"completed","conclusion":"action_required","summary":"s","app":{"name":"App"}}]})");
  auto adapter = github::GithubAdapter::create("tok", forge.base(), plain());
  ASSERT_TRUE(adapter.ok());
  auto checks = (*adapter)->get_ci_checks("o/n", "HEAD");
  ASSERT_TRUE(checks.ok()) << checks.error().message;
  ASSERT_EQ(checks->size(), 3u);
  // A run that is completed takes its state from the conclusion: "timed_out" gives 4 and
  // "action_required" 6. The queued run has no conclusion and gives 1.
  EXPECT_EQ((*checks)[0].state(), 4);
  EXPECT_EQ((*checks)[0].provider(), "actions");
  // One minute lies between the two times, so the difference checks both without writing out
  // either.
  EXPECT_EQ((*checks)[0].completed_unix() - (*checks)[0].started_unix(), 60u);
  EXPECT_EQ((*checks)[1].state(), 1);
  EXPECT_EQ((*checks)[1].provider(), "GitHub");
  // A time left out reads as 0, and a link left out stays unset rather than becoming an empty
  // string.
  EXPECT_EQ((*checks)[1].started_unix(), 0u);
  EXPECT_FALSE((*checks)[1].has_target_url());
  EXPECT_EQ((*checks)[2].state(), 6);
  EXPECT_EQ((*checks)[2].provider(), "App");

  // The forge's own words must not reach the caller: the message names the step only, and the body
  // of the 401 is left out.
  forge.json("/repos/o/n/commits/HEAD/check-runs", R"({"message":"Bad credentials"})", 401);
  checks = (*adapter)->get_ci_checks("o/n", "HEAD");
  ASSERT_FALSE(checks.ok());
  EXPECT_EQ(checks.error().message, "GitHub check runs error");
  EXPECT_EQ(checks.error().message.find("Bad credentials"), std::string::npos);
}

TEST(GithubAdapter, MalformedBodiesFailTheWholeReply) {
  FakeForge forge;
  auto adapter = github::GithubAdapter::create("tok", forge.base(), plain());
  ASSERT_TRUE(adapter.ok());
  std::string good = gh_pull(1, "open", false, nullptr, "2024-01-01T00:00:00Z");
  // In turn: text cut off in the middle, a key given twice, a good record followed by a negative
  // number, a record without a number, and an object where a list belongs. The third one matters
  // most, since the good record must not come back alone as if the list were whole.
  for (std::string body :
       {std::string("[") + good.substr(0, good.size() / 2), std::string(R"([{"number":1,"number":2}])"),
        "[" + good + R"(,{"number":-1}])", std::string(R"([{"title":"no number"}])"), std::string("{}")}) {
    forge.json("/repos/o/n/pulls", body);
    auto l = (*adapter)->list_pull_requests("o/n", "", 0, 1);
    ASSERT_FALSE(l.ok()) << body;
    EXPECT_EQ(l.error().message, "decoding pull list") << body;
  }
}

// ---- GitLab ----

TEST(GitlabAdapter, RequestShapeCountsAndPipelineErrors) {
  FakeForge forge;
  // Here `draft` is null and `work_in_progress` true, so the older flag has to decide. With
  // `diff_refs` null and no `sha`, the branch names are what remains for head and base.
  std::string mr = R"({"iid":5,"title":"Fix","state":"opened","updated_at":"2024-01-01T00:00:00Z","draft":null,
    "work_in_progress":true,"author":{"username":"fixbot"},"labels":["a"],"user_notes_count":2,"commits_count":1,
    "source_branch":"feat","target_branch":"main","diff_refs":null,"reviewers":[{"username":"r"}]})";
  // This record has both a `sha` and `diff_refs`; the check for "H" below shows that `diff_refs`
  // wins.
  std::string merged =
      R"({"iid":6,"title":"M","state":"merged","updated_at":"2024-01-02T00:00:00Z","author":{"username":"x"},
    "source_branch":"s","target_branch":"t","sha":"abc","diff_refs":{"head_sha":"H","base_sha":"B"}})";
  // The server decodes %2F to a slash before it looks up the route, so the key is the readable
  // path although the project is sent as a single segment.
  forge.json("/api/v4/projects/group/sub-team/web.app_1/merge_requests", "[" + mr + "," + merged + "]", 200,
             {{"X-Next-Page", "2"}});
  auto adapter = gitlab::GitlabAdapter::create("gl-tok", forge.base("/api/v4"), plain());
  ASSERT_TRUE(adapter.ok()) << adapter.error().message;
  std::string project = "group/sub-team/web.app_1";
  struct Row {
    int32_t filter;
    const char* state;
    std::vector<std::string> ids;
  };
  // Drafts have no query word of their own, so filter 2 asks for all and picks them out. Filter 4
  // comes back empty because neither record is closed, and -1 is treated like 0.
  for (const Row& row : std::vector<Row>{{0, "all", {"6", "5"}},
                                         {1, "opened", {"5"}},
                                         {2, "all", {"5"}},
                                         {3, "merged", {"6"}},
                                         {4, "closed", {}},
                                         {-1, "all", {"6", "5"}}}) {
    auto l = (*adapter)->list_pull_requests(project, "", row.filter, 2);
    ASSERT_TRUE(l.ok()) << l.error().message;
    EXPECT_EQ(test::pull_request_ids(*l), row.ids) << row.filter;
    auto req = forge.requests().back();
    // Even "-", "." and "_" are percent-encoded in the project, not just the slashes.
    EXPECT_EQ(req.target, "/api/v4/projects/group%2Fsub%2Dteam%2Fweb%2Eapp%5F1/merge_requests?state=" +
                              std::string(row.state) + "&per_page=50&order_by=updated_at&sort=desc");
    // The token has a header of its own on this forge, and Authorization stays unset.
    EXPECT_EQ(req.header("PRIVATE-TOKEN"), "gl-tok");
    EXPECT_FALSE(req.has("Authorization"));
  }
  // Newest first puts 6 at index 0 and 5 at index 1, which the indexes below rely on.
  auto l = (*adapter)->list_pull_requests(project, "", 0, 2);
  ASSERT_TRUE(l.ok());
  EXPECT_TRUE((*l)[1].summary().draft());
  EXPECT_EQ((*l)[1].head_sha(), "feat");
  EXPECT_EQ((*l)[1].base_sha(), "main");
  EXPECT_EQ((*l)[0].head_sha(), "H");
  EXPECT_EQ((*l)[0].summary().state(), 3);
  // Six rows and the call above make seven requests, so the X-Next-Page header led to no further
  // one.
  EXPECT_EQ(forge.requests().size(), 7u);

  forge.json("/api/v4/projects/p/merge_requests/5", mr);
  // The first change has a null new path and no counts: the path falls back to the old one, and
  // the counts come from the diff, with two lines starting with "+" and one with "-". The second
  // gives 3000000000 additions, more than a signed 32-bit field holds, and is cut to its maximum.
  forge.json("/api/v4/projects/p/merge_requests/5/changes",
             R"({"iid":5,"changes":[{"old_path":"a","new_path":null,"diff":"@@ -1,2 +1,3 @@\n-x\n+y\n+z\n ctx\n"},
                {"old_path":"b","new_path":"c","additions":3000000000,"deletions":1}]})");
  auto d = (*adapter)->get_pull_request("p", "#5");
  ASSERT_TRUE(d.ok()) << d.error().message;
  ASSERT_EQ((*d)->files_size(), 2);
  EXPECT_EQ((*d)->files(0).path(), "a");
  EXPECT_EQ((*d)->files(0).additions(), 2);
  EXPECT_EQ((*d)->files(0).deletions(), 1);
  EXPECT_EQ((*d)->files(1).additions(), 2147483647);

  // The body is no JSON either, but the status is judged first, so the error speaks of the request
  // and not of decoding.
  forge.json("/api/v4/projects/p/pipelines", "oops", 500);
  auto c = (*adapter)->get_ci_checks("p", "main");
  ASSERT_FALSE(c.ok());
  EXPECT_EQ(c.error().message, "GitLab pipelines error");
  forge.json(
      "/api/v4/projects/p/pipelines",
      R"([{"id":9,"status":"manual","web_url":"https://gl/9"},{"id":8,"status":"Canceled","web_url":"u","ref":"main","created_at":"2024-01-01T00:00:00Z"}])");
  // A blank in a query value is sent as "+", unlike in a path, where it is %20.
  c = (*adapter)->get_ci_checks("p", "a b");
  ASSERT_TRUE(c.ok()) << c.error().message;
  EXPECT_EQ(forge.requests().back().target, "/api/v4/projects/p/pipelines?sha=a+b&per_page=20&order_by=id&sort=desc");
  // A pipeline has no name, so one is made from its id. The summary names the branch when `ref` is
  // given, as in the second record, and is a fixed text otherwise.
  EXPECT_EQ((*c)[0].name(), "Pipeline #9");
  EXPECT_EQ((*c)[0].state(), 6);
  EXPECT_EQ((*c)[0].summary(), "GitLab pipeline");
  EXPECT_EQ((*c)[0].started_unix(), 0u);
  EXPECT_EQ((*c)[1].state(), 0);
  EXPECT_EQ((*c)[1].summary(), "Branch main");
  EXPECT_EQ((*c)[1].provider(), "GitLab Pipeline");
}

// ---- Gitea ----

std::string utf16le_with_bom(const std::string& ascii) {
  // The byte order mark for little-endian UTF-16 comes first, then each character with a zero high
  // byte. That is right for ASCII only, which is all the callers pass.
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

TEST(GiteaAdapter, StatusesInEveryShapeAndFileFailure) {
  FakeForge forge;
  // The second status lacks an id, a link and times, to show which fallbacks apply when a record
  // gives little more than its context.
  std::string statuses =
      R"([{"id":1,"context":"ci","status":"Error","target_url":"u","description":"d","created_at":"2024-01-01T00:00:00Z","updated_at":"2024-01-01T00:00:10Z"},{"context":"ci","status":"warning"}])";
  // The base ends in a slash, and the targets checked below still have a single one at the joint.
  auto adapter = gitea::GiteaAdapter::create("gt-tok", forge.base("/api/v1/"), plain());
  ASSERT_TRUE(adapter.ok());
  struct Row {
    std::string body;
    std::string content_type;
    size_t count;
  };
  // The same two statuses as a bare list, in UTF-16 under a JSON content type, and wrapped in an
  // object. The last row has no `statuses` key at all, which counts as an empty list and not as an
  // error.
  for (const Row& row : std::vector<Row>{{statuses, "application/json", 2},
                                         {utf16le_with_bom(statuses), "application/json", 2},
                                         {R"({"statuses":)" + statuses + "}", "application/json", 2},
                                         {R"({"total":0})", "application/json", 0}}) {
    // The row is copied into the handler, which runs on the server's thread and stays registered
    // after this turn of the loop.
    forge.route("/api/v1/repos/o/n/commits/abc/statuses", [row](const httplib::Request&, httplib::Response& res) {
      res.set_content(row.body, row.content_type);
    });
    auto c = (*adapter)->get_ci_checks("o/n", "abc");
    ASSERT_TRUE(c.ok()) << c.error().message;
    ASSERT_EQ(c->size(), row.count);
    if (row.count == 2) {
      EXPECT_EQ((*c)[0].id(), "1");
      EXPECT_EQ((*c)[0].state(), 4);
      EXPECT_EQ((*c)[1].id(), "ci") << "the context stands in for a missing id";
      EXPECT_EQ((*c)[1].state(), 6);
      EXPECT_EQ((*c)[1].completed_unix(), 0u);
    }
    EXPECT_EQ(forge.requests().back().target, "/api/v1/repos/o/n/commits/abc/statuses?limit=100");
    EXPECT_EQ(forge.requests().back().header("Authorization"), "token gt-tok");
  }
  // A `statuses` that is null is refused although a missing one is accepted, and a plain JSON
  // string is no list in any shape.
  for (std::string bad : {R"({"statuses":null})", R"("text")"}) {
    forge.json("/api/v1/repos/o/n/commits/abc/statuses", bad);
    auto c = (*adapter)->get_ci_checks("o/n", "abc");
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error().message, "decoding Gitea commit statuses");
  }

  // Closed and draft at once, with the state in capitals and null labels. The expected state is 4,
  // so closed goes before draft.
  std::string pull =
      R"({"number":3,"title":"t","state":"CLOSED","draft":true,"merged":false,"updated_at":"2024-01-01T00:00:00Z",
    "user":{"login":"ci-bot"},"head":{"sha":"h"},"base":{"sha":"b"},"labels":null})";
  // Only the pull request has a route, so its files answer 404 and the whole detail fails instead
  // of coming back without files.
  forge.json("/api/v1/repos/o/n/pulls/3", pull);
  auto d = (*adapter)->get_pull_request("o/n", "+3");
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().message, "Gitea pull request files error");
  forge.json("/api/v1/repos/o/n/pulls", "[" + pull + "]");
  // The draft flag alone satisfies filter 2, even though the mapped state is 4. The search "BOT"
  // matches the login "ci-bot".
  for (int32_t filter : {0, 2, 4}) {
    auto l = (*adapter)->list_pull_requests("o/n", "BOT", filter, 5);
    ASSERT_TRUE(l.ok());
    ASSERT_EQ(l->size(), 1u) << filter;
    EXPECT_EQ((*l)[0].summary().state(), 4);
  }
  for (int32_t filter : {1, 3}) EXPECT_TRUE((*adapter)->list_pull_requests("o/n", "", filter, 5)->empty()) << filter;
  // The last request was for filter 3 and still asks for every state, so the narrowing here is the
  // adapter's work.
  EXPECT_EQ(forge.requests().back().target, "/api/v1/repos/o/n/pulls?state=all&limit=50");
}

// ---- Bitbucket ----

TEST(BitbucketAdapter, AsksForEveryStateAndMapsRecords) {
  FakeForge forge;
  // The three records differ in what they leave out: the first has no source commit, the second no
  // update time, and the third is complete enough to sort first.
  std::string values = R"({"values":[
    {"id":1,"title":"Hotfix","state":"OPEN","updated_on":"2024-01-01T00:00:00Z","comment_count":2,"task_count":3,
     "author":{"display_name":"A"},"source":{"branch":{"name":"feat"}},"destination":{"branch":{"name":"main"},"commit":{"hash":"b"}},
     "participants":[{"user":{"display_name":"R"}}],"is_work_in_progress":true},
    {"id":2,"title":"x","state":"SUPERSEDED","author":{"display_name":"Fixer"},"source":{"branch":{"name":"s"}},"destination":{"branch":{"name":"d"}}},
    {"id":3,"title":"y","state":"MERGED","updated_on":"2024-02-01T00:00:00Z","author":{"display_name":"B"},"source":{"branch":{"name":"s"}},"destination":{"branch":{"name":"d"}}}],
    "next":"https://api.bitbucket.org/2.0/next"})";
  forge.json("/2.0/repositories/my-ws/re.po/pullrequests", values);
  auto adapter = bitbucket::BitbucketAdapter::create("me", "app-pw", forge.base("/2.0"), plain());
  ASSERT_TRUE(adapter.ok());
  // The record without a time sorts last, as 0. "SUPERSEDED" falls under filter 4, and the
  // work-in-progress mark puts record 1 under filter 2 as well as under 1.
  expect_narrowing(**adapter, "my-ws/re.po", 3, {{0, {"3", "1", "2"}}, {1, {"1"}}, {2, {"1"}}, {3, {"3"}}, {4, {"2"}}});
  auto req = forge.requests().back();
  // The state parameter is repeated once per state, because the narrowing is done on the fetched
  // page.
  EXPECT_EQ(
      req.target,
      "/2.0/repositories/my%2Dws/re%2Epo/pullrequests?pagelen=50&state=OPEN&state=MERGED&state=DECLINED&state=SUPERSEDED");
  // Basic credentials are the base64 of the user name and the password joined by a colon.
  EXPECT_EQ(req.header("Authorization"), "Basic bWU6YXBwLXB3");
  // "Hotfix" matches by title and "Fixer" by author; record 3 has neither and drops out.
  auto l = (*adapter)->list_pull_requests("my-ws/re.po", "FIX", 0, 3);
  ASSERT_EQ(test::pull_request_ids(*l), (std::vector<std::string>{"1", "2"}));
  const auto& first = (*l)[0];
  EXPECT_EQ(first.summary().commit_count(), 0u) << "tasks are not commits";
  EXPECT_EQ(first.summary().comment_count(), 2u);
  // Head and base fall back separately: the source has only a branch name, while the destination's
  // commit hash is preferred over its branch.
  EXPECT_EQ(first.head_sha(), "feat");
  EXPECT_EQ(first.base_sha(), "b");
  EXPECT_EQ((*l)[1].summary().updated_unix(), 0u);

  // A user name without a password is no usable pair, so the adapter is made but sends its
  // requests without credentials.
  auto half = bitbucket::BitbucketAdapter::create("me", std::nullopt, forge.base("/2.0"), plain());
  ASSERT_TRUE(half.ok());
  (void)(*half)->list_pull_requests("my-ws/re.po", "", 0, 3);
  EXPECT_FALSE(forge.requests().back().has("Authorization"));
  // Checks on this forge give an empty list, not an error.
  EXPECT_TRUE((*adapter)->get_ci_checks("my-ws/re.po", "HEAD")->empty());
  // The id is parsed as a number before it goes into the path, so "007" asks for 7. There is no
  // such route, which gives the step's error.
  auto d = (*adapter)->get_pull_request("my-ws/re.po", "007");
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().message, "bitbucket pull request error");
  EXPECT_EQ(forge.requests().back().target, "/2.0/repositories/my%2Dws/re%2Epo/pullrequests/7");
}

// ---- Azure DevOps ----

TEST(AzureAdapter, QueryOrderAuthAndSignInPage) {
  FakeForge forge;
  // The `count` says 2 while three records follow, and all three are returned, so the list itself
  // decides. The creation dates are equal; the order 12, 13, 11 therefore comes from the closing
  // dates, with the creation date standing in for the open one.
  std::string list = R"({"count":2,"value":[
    {"pullRequestId":11,"title":"Hotfix","status":"Active","creationDate":"2024-01-01T00:00:00Z","isDraft":true,
     "sourceRefName":"refs/heads/f","targetRefName":"refs/heads/main","createdBy":{"displayName":"A"},"reviewers":[{"displayName":"R"}]},
    {"pullRequestId":12,"title":"z","status":"abandoned","creationDate":"2024-01-01T00:00:00Z","closedDate":"2024-03-01T00:00:00Z",
     "sourceRefName":"refs/heads/g","targetRefName":"refs/heads/main","lastMergeSourceCommit":{"commitId":"c1"},"createdBy":{"displayName":"Fixer"}},
    {"pullRequestId":13,"title":"m","status":"completed","creationDate":"2024-01-01T00:00:00Z","closedDate":"2024-02-01T00:00:00Z",
     "sourceRefName":"refs/heads/h","targetRefName":"refs/heads/main","createdBy":{"displayName":"B"}}]})";
  forge.json("/my-org/pro.j/_apis/git/repositories/re_po/pullrequests", list);
  // No user name is given, and the token still travels as Basic credentials, as checked below.
  auto adapter = azure::AzureDevOpsAdapter::create("az-tok", std::nullopt, forge.base(), plain());
  ASSERT_TRUE(adapter.ok());
  auto l = (*adapter)->list_pull_requests("my-org/pro.j/re_po", "fix", 0, 4);
  ASSERT_TRUE(l.ok()) << l.error().message;
  EXPECT_EQ(test::pull_request_ids(*l), (std::vector<std::string>{"12", "11"}));
  // Without a last merge commit the head is the full source ref, its "refs/heads/" prefix
  // included.
  EXPECT_EQ((*l)[1].head_sha(), "refs/heads/f");
  EXPECT_EQ((*l)[0].head_sha(), "c1");
  EXPECT_EQ((*l)[0].summary().state(), 4);
  auto req = forge.requests().back();
  // The "$" of the top parameter is percent-encoded in the query, while the dot in the search
  // parameter stays.
  EXPECT_EQ(
      req.target,
      "/my%2Dorg/pro%2Ej/_apis/git/repositories/re%5Fpo/pullrequests?searchCriteria.status=all&%24top=50&api-version=7.1-preview.1");
  EXPECT_EQ(req.header("Authorization"), "Basic cGF0OmF6LXRvaw==");
  expect_narrowing(**adapter, "my-org/pro.j/re_po", 4,
                   {{0, {"12", "13", "11"}}, {1, {"11"}}, {2, {"11"}}, {3, {"13"}}, {4, {"12"}}});

  // A sign-in page comes with 203, a success status, so the status check lets it through. Only the
  // decoding step can notice that the body is HTML.
  forge.route("/my-org/pro.j/_apis/git/repositories/re_po/pullrequests",
              [](const httplib::Request&, httplib::Response& res) {
                res.status = 203;
                res.set_content("<html>Sign in</html>", "text/html");
              });
  l = (*adapter)->list_pull_requests("my-org/pro.j/re_po", "", 0, 4);
  ASSERT_FALSE(l.ok());
  EXPECT_EQ(l.error().message, "decoding Azure pull requests");
  // This forge needs three parts in the repository id; two are refused by form.
  auto bad = (*adapter)->list_pull_requests("only/two", "", 0, 4);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "Azure repo_id must be org/project/repo");
  // Unlike the GitHub adapter, this one cannot be made without a token.
  EXPECT_FALSE(azure::AzureDevOpsAdapter::create(std::nullopt, std::nullopt, forge.base(), plain()).ok());
}

// ---- Every adapter ----

TEST(ForgeAdapters, ActionsAreUnimplementedAndSendNothing) {
  FakeForge forge;
  // The adapters share one forge and are held by their common base type, so a single loop can put
  // the same demands on each, the mock included.
  std::vector<std::shared_ptr<const ForgeAdapter>> adapters{
      *github::GithubAdapter::create("t", forge.base(), plain()),
      *gitlab::GitlabAdapter::create("t", forge.base(), plain()),
      *gitea::GiteaAdapter::create("t", forge.base(), plain()),
      *bitbucket::BitbucketAdapter::create("u", "p", forge.base(), plain()),
      *azure::AzureDevOpsAdapter::create("t", "u", forge.base(), plain()),
      std::make_shared<MockForgeAdapter>()};
  for (const auto& a : adapters) {
    // Results are collected with the operation's name first, because the expected text is built
    // from that name and the adapter's own.
    std::vector<std::pair<std::string, Result<>>> results;
    results.emplace_back("comment", a->comment("o/n", "1", {}));
    results.emplace_back("suggest", a->suggest("o/n", "1", {}));
    results.emplace_back("review", a->review("o/n", "1", {}));
    results.emplace_back("merge", a->merge("o/n", "1", {}));
    results.emplace_back("rerun_check", a->rerun_check("o/n", "1"));
    for (const auto& [op, r] : results) {
      ASSERT_FALSE(r.ok()) << op;
      EXPECT_EQ(r.error().code, ErrorCode::kUnimplemented);
      EXPECT_EQ(r.error().message, op + " is not supported by the " + a->name() + " adapter");
    }
  }
  EXPECT_TRUE(forge.requests().empty());
}

// A line break inside a token would end the header and start another one, so such a token is
// refused when the adapter is made, before there is a request to put it in.
TEST(ForgeAdapters, SecretsThatCouldBreakAHeaderAreRefused) {
  // The explicit length of 3 is needed because a string built from the literal alone would stop at
  // the zero byte and hold just "a".
  for (std::string secret : {std::string("a\r\nX-Evil: 1"), std::string("a\nb"), std::string("a\0b", 3)}) {
    EXPECT_FALSE(github::GithubAdapter::create(secret, std::nullopt, plain()).ok());
    EXPECT_FALSE(gitlab::GitlabAdapter::create(secret, std::nullopt, plain()).ok());
    EXPECT_FALSE(gitea::GiteaAdapter::create(secret, std::nullopt, plain()).ok());
    EXPECT_FALSE(bitbucket::BitbucketAdapter::create("u", secret, std::nullopt, plain()).ok());
    auto az = azure::AzureDevOpsAdapter::create(secret, std::nullopt, std::nullopt, plain());
    ASSERT_FALSE(az.ok());
    // The refusal must not quote the token, since error texts may end up in logs.
    EXPECT_EQ(az.error().message.find(secret), std::string::npos);
  }
  // A bad base address is also found at creation, and the text names the setting to correct.
  auto base = gitlab::GitlabAdapter::create("t", "not a url", plain());
  ASSERT_FALSE(base.ok());
  EXPECT_EQ(base.error().message, "parsing GITLAB_API_BASE");
}

TEST(ForgeAdapters, RedirectOffTheOriginCarriesNoCredential) {
  // Both servers are on the same address but on different ports, and a different port makes a
  // different origin.
  FakeForge forge, elsewhere;
  // The second forge could answer this path properly. If the redirect were followed, the call
  // would succeed and the failure expected below would be missing.
  elsewhere.json("/api/v4/projects/p/merge_requests", "[]");
  forge.route("/api/v4/projects/p/merge_requests", [&](const httplib::Request& req, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", elsewhere.base(req.target));
  });
  forge.route("/api/v4/projects/q/merge_requests", [&](const httplib::Request&, httplib::Response& res) {
    res.status = 301;
    // A Location without a host stays on the same origin by definition.
    res.set_header("Location", "/api/v4/projects/p2/merge_requests");
  });
  forge.json("/api/v4/projects/p2/merge_requests", "[]");
  auto adapter = gitlab::GitlabAdapter::create("secret-gl", forge.base("/api/v4/"), plain());
  ASSERT_TRUE(adapter.ok());
  auto l = (*adapter)->list_pull_requests("p", "", 0, 2);
  // The redirect that is not followed is reported like a bad status of this step.
  ASSERT_FALSE(l.ok());
  EXPECT_EQ(l.error().message, "GitLab merge requests error");
  EXPECT_TRUE(elsewhere.requests().empty());
  // Within the origin the redirect is followed, token and all.
  auto same = (*adapter)->list_pull_requests("q", "", 0, 2);
  ASSERT_TRUE(same.ok()) << same.error().message;
  EXPECT_EQ(forge.requests().back().path, "/api/v4/projects/p2/merge_requests");
  EXPECT_EQ(forge.requests().back().header("PRIVATE-TOKEN"), "secret-gl");
}

// Covers a forge that takes the connection and then says nothing, which neither a refused
// connection nor an error status would end.
TEST(ForgeAdapters, SilentForgeTimesOutWithTheStepText) {
  // A listening socket that never accepts: the request must end by the request limit.
  httplib::Server never;
  // Binding also makes the socket listen, so the system completes the connection although no loop
  // runs. The 300 ms are then spent waiting for the reply.
  int port = never.bind_to_any_port("127.0.0.1");
  ForgeContext ctx{nullptr, HttpOptions{}};
  ctx.http.request_timeout_ms = 300;
  auto adapter = github::GithubAdapter::create("t", "http://127.0.0.1:" + std::to_string(port), ctx);
  ASSERT_TRUE(adapter.ok());
  auto l = (*adapter)->list_pull_requests("o/n", "", 0, 1);
  ASSERT_FALSE(l.ok());
  EXPECT_EQ(l.error().message, "requesting pull list");
}

// Kilobytes of a "/proc/self/status" field (VmRSS, VmHWM).
long status_kb(const std::string& field) {
  // A line looks like "VmRSS:   1234 kB": the number parser skips the blanks after the colon and
  // stops before the unit. The colon in the prefix keeps a longer field name from matching. The
  // result is -1 when the field or the file is absent.
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// Whether AddressSanitizer's allocator serves this program: it holds freed memory back for a while
// to catch late uses, so what a process keeps after a large reply says nothing of our code then.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kForgeUnderSanitizedAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// This test is nested because a preprocessor without __has_feature could not parse its call in the
// same condition as defined().
constexpr bool kForgeUnderSanitizedAllocator = true;
#else
constexpr bool kForgeUnderSanitizedAllocator = false;
#endif
#else
constexpr bool kForgeUnderSanitizedAllocator = false;
#endif

// A hostile or broken forge: a reply far beyond any page of a list, and one nested millions deep.
// Each fails its step with a text that says why, and neither leaves the gateway holding (or ever
// having held) more than a few megabytes for it.
TEST(ForgeAdapters, OversizedAndDeeplyNestedRepliesFailWithoutTheirMemory) {
  FakeForge forge;
  // 96 MiB, twelve times the limit of 8388608 bytes named in the expected text.
  const std::size_t huge = 96u << 20;
  forge.route("/repos/o/huge/pulls", [huge](const httplib::Request&, httplib::Response& res) {
    // A chunked reply announces no length, so the limit has to act on the bytes as they arrive and
    // cannot rest on a header.
    res.set_chunked_content_provider("application/json",
                                     [huge, sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                                       // Server and client share this process, so its memory
                                       // counts in the measurement too. Sending one static 1 MiB
                                       // block again and again keeps the server's share small.
                                       static const std::string chunk(1u << 20, ' ');
                                       // An opening bracket followed by blanks is a valid start of
                                       // a JSON list, so it is the size and not the syntax that
                                       // ends this reply.
                                       if (sent == 0) sink.write("[", 1);
                                       // The client hangs up once it has read too much; the sink
                                       // is then no longer writable and the provider ends instead
                                       // of going on to 96 MiB.
                                       if (sent >= huge || !sink.is_writable()) {
                                         sink.done();
                                         return true;
                                       }
                                       sent += chunk.size();
                                       return sink.write(chunk.data(), chunk.size());
                                     });
  });
  // At 4 MiB this body stays below the size limit and reaches the decoder. The brackets nest one
  // level per column, so the 257th is the first beyond 256 levels. The fake holds the text before
  // the first measurement, so its own copy is not counted as growth.
  forge.json("/repos/o/deep/pulls", std::string(4u << 20, '['));
  auto adapter = github::GithubAdapter::create("tok", forge.base(), plain());
  ASSERT_TRUE(adapter.ok());
  struct Case {
    const char* repo;
    const char* text;
  };
  for (const Case& c : {Case{"o/huge", "requesting pull list: reply larger than 8388608 bytes"},
                        Case{"o/deep", "decoding pull list: nesting deeper than 256 levels at line 1, column 257"}}) {
    // Taken anew for each case, so what the first one left behind does not weigh on the second.
    const long before = status_kb("VmRSS");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes it,
    // so the reset takes place before the request starts.
    std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak count at the current size
    auto l = (*adapter)->list_pull_requests(c.repo, "", 0, 1);
    ASSERT_FALSE(l.ok()) << c.repo;
    EXPECT_EQ(l.error().message, c.text);
    // The sanitizer's allocator adds its shadow and holds back what was freed on the way; the
    // reply itself (96 MiB) still does not fit under the bound.
    const long peak_kb = kForgeUnderSanitizedAllocator ? 80 * 1024 : 48 * 1024;
    // The peak since the reset, less the size at the start, is what reading this reply needed at
    // its worst moment.
    EXPECT_LT(status_kb("VmHWM") - before, peak_kb) << c.repo << ": peak while reading";
    if (!kForgeUnderSanitizedAllocator) {
      EXPECT_LT(status_kb("VmRSS") - before, 24 * 1024) << c.repo << ": kept after";
    }
  }
}

// A count past what the reply's field holds reads as the largest it can hold, on every forge: a
// count of 2^32 must not read as 0.
TEST(ForgeAdapters, CountsPastTheFieldsRangeStayAtItsTop) {
  // This is 2^32, one more than an unsigned 32-bit field can hold.
  const std::string big = "4294967296";
  // Each forge's create() as one type.
  auto shared = [](auto made) -> Result<std::shared_ptr<ForgeAdapter>> {
    // Each create() returns a pointer to its own adapter type; converting it to the base pointer
    // lets one table hold them all, and a failed creation passes its error on.
    if (!made.ok()) return std::move(made).error();
    return std::shared_ptr<ForgeAdapter>(*made);
  };
  struct Case {
    const char* forge;
    std::string route, body;
    // A function and not a finished adapter, because the base address needs the port of a forge
    // that is only started inside the loop.
    std::function<Result<std::shared_ptr<ForgeAdapter>>(FakeForge&)> make;
    std::string repo;
    // False for Bitbucket, whose record here carries no commit count to check.
    bool counts_commits;
  };
  // The GitHub row adds one review comment to the large count, so the sum has to stay within the
  // range too, and not just each number read.
  const std::vector<Case> cases{
      {"GitHub", "/repos/o/n/pulls",
       R"([{"number":1,"title":"t","state":"open","updated_at":"2024-01-01T00:00:00Z","user":{"login":"u"},)"
       R"("head":{"sha":"h"},"base":{"sha":"b"},"comments":)" +
           big + R"(,"review_comments":1,"commits":)" + big + "}]",
       [&](FakeForge& f) { return shared(github::GithubAdapter::create(std::nullopt, f.base(), plain())); }, "o/n",
       true},
      {"Gitea", "/api/v1/repos/o/n/pulls",
       R"([{"number":1,"title":"t","state":"open","updated_at":"2024-01-01T00:00:00Z","user":{"login":"u"},)"
       R"("head":{"sha":"h"},"base":{"sha":"b"},"comments":)" +
           big + R"(,"commits":)" + big + "}]",
       [&](FakeForge& f) { return shared(gitea::GiteaAdapter::create("tok", f.base("/api/v1/"), plain())); }, "o/n",
       true},
      {"GitLab", "/api/v4/projects/g/p/merge_requests",
       R"([{"iid":1,"title":"t","state":"opened","updated_at":"2024-01-01T00:00:00Z","author":{"username":"u"},)"
       R"("source_branch":"s","target_branch":"t","user_notes_count":)" +
           big + R"(,"commits_count":)" + big + "}]",
       [&](FakeForge& f) { return shared(gitlab::GitlabAdapter::create("tok", f.base("/api/v4"), plain())); }, "g/p",
       true},
      {"Bitbucket", "/2.0/repositories/w/r/pullrequests",
       R"({"values":[{"id":1,"title":"t","state":"OPEN","author":{"display_name":"u"},)"
       R"("source":{"branch":{"name":"s"}},"destination":{"branch":{"name":"d"}},"comment_count":)" +
           big + "}]}",
       [&](FakeForge& f) { return shared(bitbucket::BitbucketAdapter::create("me", "pw", f.base("/2.0"), plain())); },
       "w/r", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.forge);
    // A new forge for each case keeps the routes apart.
    FakeForge forge;
    forge.json(c.route, c.body);
    auto adapter = c.make(forge);
    ASSERT_TRUE(adapter.ok()) << adapter.error().message;
    auto list = (*adapter)->list_pull_requests(c.repo, "", 0, 1);
    ASSERT_TRUE(list.ok()) << list.error().message;
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].summary().comment_count(), 4294967295u);
    if (c.counts_commits) { EXPECT_EQ((*list)[0].summary().commit_count(), 4294967295u); }
  }
}

// ---- Shared text rules ----

TEST(ForgeText, TimesNumbersAndEncodings) {
  struct Ts {
    const char* text;
    uint64_t want;
  };
  // Fractions of a second are dropped, an offset is subtracted and small "t" and "z" are accepted.
  // A date that does not exist, a missing time or zone and a moment before 1970 all give 0, so 0
  // means "unknown" and cannot be told from the epoch itself.
  for (const Ts& t : std::vector<Ts>{{"1970-01-01T00:00:00Z", 0},
                                     {"2024-01-01T00:00:00.999Z", 1704067200},
                                     {"2024-01-01T01:00:00+01:00", 1704067200},
                                     {"2024-01-01t00:00:00z", 1704067200},
                                     {"2024-02-30T00:00:00Z", 0},
                                     {"2024-01-01", 0},
                                     {"1969-12-31T00:00:00Z", 0},
                                     {"2024-01-01T00:00:00", 0}})
    EXPECT_EQ(parse_ts(t.text), t.want) << t.text;
  // Any leading "#" signs go first, then at most one "+", which is why "++1" below is refused.
  EXPECT_EQ(parse_pr_number("##+12"), 12u);
  // The largest 64-bit number passes and the next one is refused, so the overflow check is exact
  // at the last digit.
  EXPECT_EQ(parse_pr_number("18446744073709551615"), UINT64_MAX);
  EXPECT_FALSE(parse_pr_number("18446744073709551616"));
  EXPECT_FALSE(parse_pr_number("++1"));
  EXPECT_EQ(percent_encode_segment("a/b c.d~", SegmentDots::kept), "a%2Fb%20c.d~");
  // Dots are kept inside a segment, but a segment of just two dots would mean one level up in a
  // path, so it is encoded whole.
  EXPECT_EQ(percent_encode_segment("..", SegmentDots::kept), "%2E%2E");
  // The stricter encoder leaves only letters and digits as they are.
  EXPECT_EQ(percent_encode_alnum("my-ws.x"), "my%2Dws%2Ex");
  // Lowering covers letters beyond ASCII, which a byte-wise tolower would miss.
  EXPECT_EQ(lower_unicode("ÄBC"), "äbc");
}

}  // namespace
}  // namespace ostrel::gateway::forge
