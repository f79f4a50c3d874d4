// Maintenance, sparse checkout and partial clone through the harness on real repositories, git
// as the oracle; the interface's settings files read and planted in the run directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/session.h"
#include "support/support.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class UpkeepCommands : public SessionSuite {};

// With a blank id, reading commands answer an empty value, and commands that change something
// answer an error, except the deletion of a profile with a blank name, which answers null.
TEST_F(UpkeepCommands, BlankIdsAndMissingArgumentsAnswerTheirTexts) {
  Session& s = *session;
  struct Case {
    const char* cmd;
    Json args;
    std::optional<std::string> error;  // none: the answer is `answer`
    std::string answer;
  };
  // Saved settings and status records are files named after the repository id, so ids with a slash
  // or backslash and the names "." and ".." are refused. The id "r" is never opened, which shows
  // that its errors come from the arguments alone.
  const Case cases[] = {
      {"rpc_maintenance_run", Json{{"repoId", " "}}, "A repository must be open before running maintenance.", ""},
      {"rpc_maintenance_run", Json{{"repoId", "r"}, {"gc", "yes"}},
       "invalid args `gc` for command `rpc_maintenance_run`: invalid type: string \"yes\", expected a boolean", ""},
      {"rpc_maintenance_get_status", Json{{"repoId", " "}}, std::nullopt, "null"},
      {"rpc_maintenance_get_status", Json{{"repoId", "a/b"}}, "Repository id must be a single file name", ""},
      {"rpc_maintenance_get_status", Json{{"repoId", ".."}}, "Repository id must be a single file name", ""},
      {"rpc_sparse_get_profile", Json{{"repoId", ""}}, std::nullopt, R"({"patterns":[],"cone":true})"},
      {"rpc_sparse_list_profiles", Json{{"repoId", ""}}, std::nullopt, R"({"profiles":[]})"},
      {"rpc_sparse_set_profile", Json{{"repoId", " "}, {"patterns", Json::array()}},
       "A repository must be open before applying sparse checkout.", ""},
      {"rpc_sparse_set_profile", Json{{"repoId", "r"}, {"patterns", Json::array()}},
       "At least one sparse pattern is required.", ""},
      {"rpc_sparse_profiles_load", Json{{"repoId", ""}}, std::nullopt, R"({"profiles":[]})"},
      {"rpc_sparse_profiles_save",
       Json{{"repoId", ""}, {"name", "x"}, {"include", Json::array()}, {"exclude", Json::array()}, {"cone", true}},
       "Open a repository before saving profiles.", ""},
      {"rpc_sparse_profiles_save",
       Json{{"repoId", "r"}, {"name", " "}, {"include", Json::array()}, {"exclude", Json::array()}, {"cone", true}},
       "Profile name is required.", ""},
      {"rpc_sparse_profiles_save",
       Json{{"repoId", "r"}, {"name", "n"}, {"include", Json::array()}, {"exclude", Json::array()}},
       "invalid args `cone` for command `rpc_sparse_profiles_save`: command rpc_sparse_profiles_save missing "
       "required key cone",
       ""},
      {"rpc_sparse_profiles_save",
       Json{{"repoId", "x\\y"}, {"name", "n"}, {"include", Json::array()}, {"exclude", Json::array()}, {"cone", true}},
       "Repository id must be a single file name", ""},
      {"rpc_sparse_profiles_delete", Json{{"repoId", "r"}, {"name", " "}}, std::nullopt, "null"},
      {"rpc_partial_configure", Json{{"repoId", " "}, {"filter", " "}},
       "A repository must be open before configuring partial clone.", ""},
      {"rpc_partial_configure", Json{{"repoId", "r"}, {"filter", " "}}, "Filter is required (e.g., blob:none).", ""},
      {"rpc_partial_get_config", Json{{"repoId", " "}}, std::nullopt, "null"},
      {"rpc_partial_save_config",
       Json{{"repoId", " "}, {"config", Json{{"remote", "o"}, {"filter", "f"}, {"fetch_now", false}}}},
       "Repository is required", ""},
      {"rpc_partial_save_config",
       Json{{"repoId", "r"}, {"config", Json{{"remote", "o"}, {"filter", "f"}, {"fetchNow", false}}}},
       "invalid args `config` for command `rpc_partial_save_config`: missing field `fetch_now`", ""},
      {"rpc_partial_save_config",
       Json{{"repoId", "."}, {"config", Json{{"remote", "o"}, {"filter", "f"}, {"fetch_now", false}}}},
       "Repository id must be a single file name", ""},
  };
  for (const auto& c : cases) {
    Reply r = s.call(c.cmd, c.args);
    if (c.error) {
      ASSERT_FALSE(r.ok()) << c.cmd << " " << c.args.dump() << " answered " << r.result.dump();
      EXPECT_EQ(*r.error, *c.error) << c.cmd;
    } else {
      ASSERT_TRUE(r.ok()) << c.cmd << ": " << *r.error;
      EXPECT_EQ(r.result.dump(), c.answer) << c.cmd;
    }
  }
  // The id "." with ".json" added would give "..json". Neither that refused save nor the refused
  // saves for "r" may leave a file behind.
  EXPECT_FALSE(fs::exists(s.stack().run / "ui_partial_configs" / "..json"));
  EXPECT_FALSE(fs::exists(s.stack().run / "ui_sparse_profiles" / "r.json"));
}

TEST_F(UpkeepCommands, EachFlagRunsItsTaskAndLeavesTheStatusRecord) {
  Session& s = *session;
  fs::path repo = s.make_repo("maintained", {{"a.txt", "a\n"}});
  std::string id = s.open(repo);
  // A repository that was never maintained answers null, not an error.
  Reply never = s.call("rpc_maintenance_get_status", Json{{"repoId", id}});
  ASSERT_TRUE(never.ok()) << *never.error;
  EXPECT_TRUE(never.result.is_null());
  EXPECT_TRUE(fs::is_directory(s.stack().run / "maintenance_status"));

  struct Case {
    Json flags;
    std::vector<std::string> tasks;
  };
  // A missing or null `gc` counts as true, and gc also runs when no task at all is chosen, as with
  // `gc` false alone. Another flag replaces it only when `gc` is false: false with `repack` gives
  // just pack-refs, true with `repack` gives both. The recorded names are those of git's tasks,
  // not of the flags.
  const Case cases[] = {
      {Json::object(), {"gc"}},
      {Json{{"gc", nullptr}}, {"gc"}},
      {Json{{"gc", false}}, {"gc"}},
      {Json{{"gc", false}, {"repack", true}}, {"pack-refs"}},
      {Json{{"gc", false}, {"commitGraph", true}}, {"commit-graph"}},
      {Json{{"gc", false}, {"bloomFilters", true}}, {"prefetch"}},
      {Json{{"gc", true}, {"repack", true}, {"commitGraph", true}}, {"gc", "pack-refs", "commit-graph"}},
  };
  for (const auto& c : cases) {
    Json args = c.flags;
    args["repoId"] = id;
    Reply run = s.call("rpc_maintenance_run", args);
    ASSERT_TRUE(run.ok()) << c.flags.dump() << ": " << *run.error;
    EXPECT_TRUE(run.result.is_null());
    Reply status = s.call("rpc_maintenance_get_status", Json{{"repoId", id}});
    ASSERT_TRUE(status.ok()) << *status.error;
    std::vector<std::string> keys;
    // The keys are compared in order, and the expected order is not alphabetical: the record keeps
    // its fields in a fixed sequence.
    for (auto it = status.result.begin(); it != status.result.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"last_run_at", "last_tasks", "last_error", "in_progress"}));
    // Each run replaces the record, so the tasks of earlier cases must not show up here.
    EXPECT_EQ(status.result["last_tasks"], Json(c.tasks)) << c.flags.dump();
    EXPECT_TRUE(status.result["last_run_at"].is_number_unsigned());
    EXPECT_TRUE(status.result["last_error"].is_null());
    // The run answers only after its tasks have ended, so nothing is in progress any more.
    EXPECT_TRUE(status.result["in_progress"].is_null());
  }
  // `git config --get` prints nothing for a key that is not set. The file is looked for only then,
  // since a configured core.commitGraph could turn the graph off. git stores it as one file or as
  // a chain in a directory, and either will do.
  if (s.git(repo, {"config", "--get", "core.commitGraph"}, "", true).empty()) {
    EXPECT_TRUE(fs::exists(repo / ".git" / "objects" / "info" / "commit-graph") ||
                fs::exists(repo / ".git" / "objects" / "info" / "commit-graphs"));
  }
}

TEST_F(UpkeepCommands, StatusFilesAreReadStrictly) {
  Session& s = *session;
  fs::path dir = s.stack().run / "maintenance_status";
  struct Case {
    std::string content;
    std::optional<std::string> reply;  // none: an error naming `names`
    std::string names;
  };
  // Optional fields that are missing are filled with null, and unknown keys are dropped, inside
  // in_progress too. last_tasks is required, and an in_progress that is present must be complete.
  // A negative time, a repeated key and a text that breaks off are errors that name the trouble.
  const Case cases[] = {
      {R"({"last_tasks": []})", R"({"last_run_at":null,"last_tasks":[],"last_error":null,"in_progress":null})", ""},
      {R"({"last_tasks":["gc"],"extra":1,"in_progress":{"task":"gc","index":0,"total":1,"started_at":5,"x":2}})",
       R"({"last_run_at":null,"last_tasks":["gc"],"last_error":null,"in_progress":{"task":"gc","index":0,"total":1,"started_at":5}})",
       ""},
      {R"({"last_run_at": 3})", std::nullopt, "last_tasks"},
      {R"({"last_tasks": [], "in_progress": {"task":"gc","index":0,"total":1}})", std::nullopt, "started_at"},
      {R"({"last_tasks": [], "last_run_at": -1})", std::nullopt, "last_run_at"},
      {R"({"last_tasks": [], "last_tasks": []})", std::nullopt, "duplicate key"},
      {R"({"last_tasks": [)", std::nullopt, "line 1"},
  };
  for (const auto& c : cases) {
    write_file(dir / "planted.json", c.content);
    // No repository is opened under this id; the status is answered from the file alone.
    Reply r = s.call("rpc_maintenance_get_status", Json{{"repoId", "planted"}});
    if (c.reply) {
      ASSERT_TRUE(r.ok()) << c.content << ": " << *r.error;
      EXPECT_EQ(r.result.dump(), *c.reply);
    } else {
      ASSERT_FALSE(r.ok()) << c.content;
      EXPECT_THAT(*r.error, HasSubstr(c.names)) << c.content;
    }
    // Reading must not rewrite the file, neither to tidy a valid one nor to repair a broken one.
    EXPECT_EQ(read_file(dir / "planted.json"), c.content);
  }
}

TEST_F(UpkeepCommands, SparseProfileAppliesAsGitListsItAndSavedProfilesRoundTrip) {
  Session& s = *session;
  fs::path repo = s.make_repo("sparse", {{"src/a.txt", "a\n"}, {"docs/b.txt", "b\n"}, {"top.txt", "t\n"}});
  std::string id = s.open(repo);
  // In cone mode git keeps the chosen directory and the files at the top level, so docs/b.txt has
  // to leave the working tree, and git lists the plain directory name.
  Reply set = s.call("rpc_sparse_set_profile", Json{{"repoId", id}, {"patterns", {"src"}}});
  ASSERT_TRUE(set.ok()) << *set.error;
  EXPECT_TRUE(set.result.is_null());
  EXPECT_EQ(s.git(repo, {"sparse-checkout", "list"}), "src\n");
  EXPECT_FALSE(fs::exists(repo / "docs" / "b.txt"));
  Reply got = s.call("rpc_sparse_get_profile", Json{{"repoId", id}});
  ASSERT_TRUE(got.ok()) << *got.error;
  EXPECT_TRUE(got.result["cone"].get<bool>());
  // A list holding one blank is not empty, so it gets past the check that refuses an empty list
  // and is turned down by the git service, with a status text.
  Reply blank = s.call("rpc_sparse_set_profile", Json{{"repoId", id}, {"patterns", {" "}}});
  ASSERT_FALSE(blank.ok());
  EXPECT_THAT(blank.described(), StartsWith("status: "));

  fs::path file = s.stack().run / "ui_sparse_profiles" / (id + ".json");
  Reply empty = s.call("rpc_sparse_profiles_load", Json{{"repoId", id}});
  ASSERT_TRUE(empty.ok()) << *empty.error;
  EXPECT_EQ(empty.result.dump(), R"({"profiles":[]})");
  // Loading answers an empty list without creating the file, and so does deleting from a file that
  // is not there.
  EXPECT_FALSE(fs::exists(file));
  Reply no_file_delete = s.call("rpc_sparse_profiles_delete", Json{{"repoId", id}, {"name", "x"}});
  ASSERT_TRUE(no_file_delete.ok());
  EXPECT_FALSE(fs::exists(file));

  // Saved out of order and with blanks around one name, so that the listing below shows both the
  // sorting and the trimming.
  for (const char* name : {"beta", " Alpha ", "alpha2"}) {
    Reply r =
        s.call("rpc_sparse_profiles_save",
               Json{{"repoId", id}, {"name", name}, {"include", {"src"}}, {"exclude", Json::array()}, {"cone", true}});
    ASSERT_TRUE(r.ok()) << *r.error;
  }
  // "Alpha" equals the trimmed " Alpha " and replaces it, which leaves three profiles, not four.
  // Only the name is tidied: the repeated "docs" and the empty exclude entry must come back just
  // as they were sent.
  Reply replaced = s.call(
      "rpc_sparse_profiles_save",
      Json{{"repoId", id}, {"name", "Alpha"}, {"include", {"docs", "docs"}}, {"exclude", {""}}, {"cone", false}});
  ASSERT_TRUE(replaced.ok()) << *replaced.error;
  Reply loaded = s.call("rpc_sparse_profiles_load", Json{{"repoId", id}});
  ASSERT_TRUE(loaded.ok()) << *loaded.error;
  std::vector<std::string> names;
  for (const auto& p : loaded.result["profiles"]) names.push_back(p["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha2", "beta"}));
  EXPECT_EQ(loaded.result["profiles"][0].dump(),
            R"({"name":"Alpha","include":["docs","docs"],"exclude":[""],"cone":false})");
  std::string text = read_file(file);
  // The file holds the profiles as an object, while the load command answers an array. It is
  // indented by two spaces and ends without a newline.
  EXPECT_THAT(text, StartsWith("{\n  \"profiles\": {\n    \""));
  EXPECT_NE(text.back(), '\n');

  // Deleting an unknown name succeeds and changes nothing, which the comparison with the earlier
  // listing shows.
  Reply unknown = s.call("rpc_sparse_profiles_delete", Json{{"repoId", id}, {"name", "nobody"}});
  ASSERT_TRUE(unknown.ok()) << *unknown.error;
  EXPECT_EQ(s.call("rpc_sparse_profiles_load", Json{{"repoId", id}}).result, loaded.result);
  // The name is trimmed for deletion as well, so " beta " finds "beta" and two of the three
  // profiles remain.
  Reply gone = s.call("rpc_sparse_profiles_delete", Json{{"repoId", id}, {"name", " beta "}});
  ASSERT_TRUE(gone.ok()) << *gone.error;
  EXPECT_EQ(s.call("rpc_sparse_profiles_load", Json{{"repoId", id}}).result["profiles"].size(), 2u);

  // A broken file is reported by every command and never overwritten.
  const std::string broken = R"({"profiles": {"x": {"include": [], "exclude": []}}})";
  write_file(file, broken);
  for (const char* cmd : {"rpc_sparse_profiles_load", "rpc_sparse_profiles_save", "rpc_sparse_profiles_delete"}) {
    Reply r = s.call(
        cmd,
        Json{{"repoId", id}, {"name", "x"}, {"include", Json::array()}, {"exclude", Json::array()}, {"cone", true}});
    ASSERT_FALSE(r.ok()) << cmd;
    EXPECT_THAT(*r.error, HasSubstr("cone")) << cmd;
  }
  // Compared after all three commands, as saving and deleting would otherwise write the file anew
  // and lose what the user had in it.
  EXPECT_EQ(read_file(file), broken);
}

TEST_F(UpkeepCommands, PartialCloneConfiguresTheRemoteAndSavedSettingsRoundTrip) {
  Session& s = *session;
  fs::path source = s.make_repo("partial-source", {{"big.bin", std::string(4096, 'x')}});
  fs::path bare = s.fresh_dir("partial-origin.git");
  // fs::remove takes away only an empty directory; git clone then creates the target itself.
  fs::remove(bare);
  s.git(source, {"clone", "-q", "--bare", source.string(), bare.string()});
  // The serving side has to allow filters, or a fetch with blob:none would not be filtered.
  s.git(bare, {"config", "uploadpack.allowFilter", "true"});
  fs::path clone = s.fresh_dir("partial-clone");
  fs::remove(clone);
  s.git(source, {"clone", "-q", "file://" + bare.string(), clone.string()});
  std::string id = s.open(clone);

  // No remote is named, and the settings are expected on origin. The promisor entry matters as
  // much as the filter: it tells git that missing objects may be fetched later from that remote.
  Reply configured = s.call("rpc_partial_configure", Json{{"repoId", id}, {"filter", "blob:none"}, {"fetchNow", true}});
  ASSERT_TRUE(configured.ok()) << *configured.error;
  EXPECT_TRUE(configured.result.is_null());
  EXPECT_EQ(s.git(clone, {"config", "--get", "remote.origin.partialclonefilter"}), "blob:none\n");
  EXPECT_EQ(s.git(clone, {"config", "--get", "remote.origin.promisor"}), "true\n");
  // fetchNow is what brings the missing remote to light, since the fetch has to contact it.
  Reply no_remote = s.call("rpc_partial_configure",
                           Json{{"repoId", id}, {"remote", "nowhere"}, {"filter", "blob:none"}, {"fetchNow", true}});
  EXPECT_FALSE(no_remote.ok()) << "fetching from a remote that does not exist must not read as success";

  // Configuring the clone wrote git's settings only. The interface's saved settings are a separate
  // file, so there are none yet.
  Reply none = s.call("rpc_partial_get_config", Json{{"repoId", id}});
  ASSERT_TRUE(none.ok()) << *none.error;
  EXPECT_TRUE(none.result.is_null());
  EXPECT_TRUE(fs::is_directory(s.stack().run / "ui_partial_configs"));
  // The blank filter, which rpc_partial_configure refuses, is stored here unchanged, while the
  // unknown `note` is dropped.
  Json config = Json{{"remote", "origin"}, {"filter", "  "}, {"fetch_now", true}, {"note", "dropped"}};
  Reply saved = s.call("rpc_partial_save_config", Json{{"repoId", id}, {"config", config}});
  ASSERT_TRUE(saved.ok()) << *saved.error;
  fs::path file = s.stack().run / "ui_partial_configs" / (id + ".json");
  EXPECT_EQ(read_file(file), "{\n  \"remote\": \"origin\",\n  \"filter\": \"  \",\n  \"fetch_now\": true\n}");
  Reply read = s.call("rpc_partial_get_config", Json{{"repoId", id}});
  ASSERT_TRUE(read.ok()) << *read.error;
  EXPECT_EQ(read.result.dump(), R"({"remote":"origin","filter":"  ","fetch_now":true})");

  // A file without `fetch_now` is an error that names the field; it is not read as false.
  write_file(file, R"({"remote": "origin", "filter": "blob:none"})");
  Reply broken = s.call("rpc_partial_get_config", Json{{"repoId", id}});
  ASSERT_FALSE(broken.ok());
  EXPECT_THAT(*broken.error, HasSubstr("fetch_now"));
}

}  // namespace
}  // namespace ostrel::desktop::test
