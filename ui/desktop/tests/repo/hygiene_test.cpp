// The hygiene commands through the harness and the real git service: the reply record, saves that
// git then reads (check-ignore, check-attr), and argument errors that send nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "commands/repo/hygiene_commands.h"
#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using ::testing::StartsWith;

// Checks the commands that read and save a repository's .gitignore and .gitattributes. The session
// tests make a repository on disk, open it to get an id, send a command with that id, and compare
// the JSON reply with the files themselves. The saving test also asks git how it interprets the
// result. The last test needs no session and passes a hand-built reply straight to the mapping
// function.
class RepositoryHygiene : public SessionSuite {};

// A file that cannot be opened reads as an empty string, the same as an empty file, so tests that
// care about the difference also check fs::exists. Binary mode keeps line endings as they are on
// disk.
std::string file_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Keys come in the object's own iteration order. The expected lists are not alphabetical, so
// comparing them pins the order of the fields as well as their names.
std::vector<std::string> keys_of(const Json& j) {
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST_F(RepositoryHygiene, GetAnswersTheFilesSuggestionsAndStacks) {
  Session& s = *session;
  // The repository has a .gitattributes but no .gitignore, so one reply covers both the existing
  // and the absent state. The package.json is there for the "node" stack expected below.
  fs::path repo = s.make_repo("hygiene-get", {{"package.json", "{}\n"}, {".gitattributes", "* text=auto\n"}});
  fs::create_directories(repo / "dist");
  std::string id = s.open(repo);
  Reply r = s.call("rpc_repo_hygiene_get", Json{{"repoId", id}});
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_EQ(keys_of(r.result),
            (std::vector<std::string>{"gitignore", "gitattributes", "lfs_available", "lfs_initialized",
                                      "remote_likely_supports_lfs", "detected_stacks"}));
  const Json& ignore = r.result["gitignore"];
  EXPECT_EQ(keys_of(ignore), (std::vector<std::string>{"exists", "path", "content", "suggested_lines"}));
  EXPECT_EQ(ignore["exists"], false);
  // The path is filled in even though the file does not exist yet.
  EXPECT_EQ(ignore["path"], (repo / ".gitignore").string());
  EXPECT_EQ(ignore["suggested_lines"], Json::array({"dist/"}));
  const Json& attributes = r.result["gitattributes"];
  EXPECT_EQ(attributes["exists"], true);
  EXPECT_EQ(attributes["content"], file_text(repo / ".gitattributes"));
  // The line "* text=auto" is already in the file and is not suggested again.
  EXPECT_EQ(attributes["suggested_lines"],
            Json::array({"*.sh text eol=lf", "*.bat text eol=crlf", "*.ps1 text eol=crlf"}));
  EXPECT_EQ(r.result["detected_stacks"], Json::array({"node"}));
  // Only the type is checked, since the value can differ from one machine to the next.
  EXPECT_TRUE(r.result["lfs_available"].is_boolean());
}

TEST_F(RepositoryHygiene, SaveWritesBothFilesAsGitThenReadsThem) {
  Session& s = *session;
  fs::path repo = s.make_repo("hygiene-save", {{"a.txt", "a\n"}});
  std::string id = s.open(repo);
  // The first text ends in surplus blank lines and spaces, the second has no final newline. Both
  // have to end in exactly one newline on disk.
  Reply saved = s.call("rpc_repo_hygiene_save", Json{{"repoId", id},
                                                     {"gitignoreContent", "build/\n*.log\n\n\n  "},
                                                     {"gitattributesContent", "*.sh text eol=lf"}});
  ASSERT_TRUE(saved.ok()) << *saved.error;
  EXPECT_TRUE(saved.result.is_null());
  EXPECT_EQ(file_text(repo / ".gitignore"), "build/\n*.log\n");
  EXPECT_EQ(file_text(repo / ".gitattributes"), "*.sh text eol=lf\n");
  // check-ignore prints just the paths that are ignored, so src/a.c is missing from the output.
  // The paths need not exist for the patterns to be tested.
  EXPECT_EQ(s.git(repo, {"check-ignore", "build/x.o", "debug.log", "src/a.c"}, "", true), "build/x.o\ndebug.log\n");
  EXPECT_EQ(s.git(repo, {"check-attr", "eol", "--", "run.sh", "a.txt"}), "run.sh: eol: lf\na.txt: eol: unspecified\n");
  Reply read = s.call("rpc_repo_hygiene_get", Json{{"repoId", id}});
  ASSERT_TRUE(read.ok()) << *read.error;
  EXPECT_EQ(read.result["gitignore"]["content"], "build/\n*.log\n");
  EXPECT_EQ(read.result["gitignore"]["exists"], true);

  // An empty text empties the file; it stays.
  ASSERT_TRUE(
      s.call("rpc_repo_hygiene_save", Json{{"repoId", id}, {"gitignoreContent", ""}, {"gitattributesContent", ""}})
          .ok());
  EXPECT_TRUE(fs::exists(repo / ".gitignore"));
  // Empty content gets no final newline added, unlike the text saved above.
  EXPECT_EQ(file_text(repo / ".gitignore"), "");
}

TEST_F(RepositoryHygiene, BadArgumentsSendNothingAndRefusalsAnswerTheServiceText) {
  Session& s = *session;
  // The existing .gitignore and the absent .gitattributes are the witnesses that no rejected call
  // wrote anything.
  fs::path repo = s.make_repo("hygiene-bad", {{".gitignore", "keep\n"}});
  std::string id = s.open(repo);
  struct Case {
    const char* cmd;
    Json args;
    const char* expected_prefix;
  };
  // A missing argument and one of the wrong type share the same prefix, which names the argument
  // and the command. In the third row gitignoreContent is valid, yet it must not be saved while
  // the other text is missing.
  const Case cases[] = {
      {"rpc_repo_hygiene_get", Json::object(), "invalid args `repoId` for command `rpc_repo_hygiene_get`: "},
      {"rpc_repo_hygiene_get", Json{{"repoId", 7}}, "invalid args `repoId` for command `rpc_repo_hygiene_get`: "},
      {"rpc_repo_hygiene_save", Json{{"repoId", id}, {"gitignoreContent", "x"}},
       "invalid args `gitattributesContent` for command `rpc_repo_hygiene_save`: "},
      {"rpc_repo_hygiene_save", Json{{"repoId", id}, {"gitignoreContent", 1}, {"gitattributesContent", "y"}},
       "invalid args `gitignoreContent` for command `rpc_repo_hygiene_save`: "},
  };
  for (const auto& c : cases) {
    Reply r = s.call(c.cmd, c.args);
    ASSERT_FALSE(r.ok()) << c.cmd << " " << c.args.dump();
    EXPECT_THAT(*r.error, StartsWith(c.expected_prefix)) << c.args.dump();
  }
  EXPECT_EQ(file_text(repo / ".gitignore"), "keep\n");
  EXPECT_FALSE(fs::exists(repo / ".gitattributes"));

  // An empty id is sent as it is; the service does not know it.
  for (const char* cmd : {"rpc_repo_hygiene_get", "rpc_repo_hygiene_save"}) {
    Reply r = s.call(cmd, Json{{"repoId", ""}, {"gitignoreContent", ""}, {"gitattributesContent", ""}});
    ASSERT_FALSE(r.ok()) << cmd;
    EXPECT_THAT(*r.error, ::testing::HasSubstr("repo")) << cmd;
  }
  // A ".gitignore" that cannot be replaced: the system's text, nothing else written.
  fs::path blocked = s.make_repo("hygiene-blocked", {{"a.txt", "a\n"}});
  // A directory with something in it takes the place of the file, so it can neither be overwritten
  // by a file nor removed as an empty directory.
  fs::create_directories(blocked / ".gitignore" / "inside");
  std::string blocked_id = s.open(blocked);
  Reply failed = s.call("rpc_repo_hygiene_save",
                        Json{{"repoId", blocked_id}, {"gitignoreContent", "x"}, {"gitattributesContent", "y"}});
  ASSERT_FALSE(failed.ok());
  EXPECT_THAT(*failed.error, ::testing::HasSubstr("Is a directory"));
  // The failure on .gitignore has to end the save before the second file is written, or the
  // repository would be left with half of the change.
  EXPECT_FALSE(fs::exists(blocked / ".gitattributes"));
}

TEST(RepositoryHygieneRecord, AbsentFileEntriesBecomeEmptyFileStates) {
  gitclient::v1::GetRepoHygieneResponse reply;
  // Only the gitignore part is set. The gitattributes message stays absent, and the mapping still
  // has to give it all four keys with empty values, so readers of the JSON need not handle a
  // missing object.
  reply.mutable_gitignore()->set_exists(true);
  reply.mutable_gitignore()->add_suggested_lines("dist/");
  Json j = commands::repo::map_repo_hygiene_payload(reply);
  EXPECT_EQ(j["gitattributes"],
            (Json{{"exists", false}, {"path", ""}, {"content", ""}, {"suggested_lines", Json::array()}}));
  EXPECT_EQ(j["gitignore"]["suggested_lines"], Json::array({"dist/"}));
  // A repeated field without elements becomes an empty array, not null.
  EXPECT_EQ(j["detected_stacks"], Json::array());
}

}  // namespace
}  // namespace ostrel::desktop::test
