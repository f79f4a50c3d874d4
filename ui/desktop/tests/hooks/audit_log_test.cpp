// The hook audit log's lines on their own: which repository a line names, and the split a clear
// and an export make of the log.
#include "commands/hooks/audit_log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::desktop::commands::hooks {
namespace {

TEST(HookAuditLines, RepositoryIdOfALine) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {R"({"repo_id":"A","event":"x"})", "A"},
      {R"(   {"repo_id": "A\u00e9"}   )", "A\xC3\xA9"},
      {R"({"repo_id":5})", std::nullopt},
      {R"({"repo_id":null})", std::nullopt},
      {R"(["repo_id","A"])", std::nullopt},
      {"", std::nullopt},
      {R"({"repo_id":"A"} trailing)", std::nullopt},
  };
  for (const auto& [line, id] : cases) EXPECT_EQ(formats::hook_audit_line_repo_id(line), id) << line;
}

TEST(HookAuditLines, FilterAndCollectSplitTheLogAtItsLines) {
  // Mixed line ends, an empty line and no newline at the end; "a" differs from "A" by case and
  // must stay.
  const std::string log = "{\"repo_id\":\"A\"}\r\n{\"repo_id\":\"B\"}\n\nnot json\n{\"repo_id\":\"a\"}";
  auto filtered = collect_filtered_audit_lines(log, "A");
  EXPECT_EQ(filtered.kept, (std::vector<std::string>{"{\"repo_id\":\"B\"}", "", "not json", "{\"repo_id\":\"a\"}"}));
  EXPECT_EQ(filtered.raw_tail, "");
  EXPECT_EQ(collect_audit_lines_for_repo(log, "A"), (std::vector<std::string>{"{\"repo_id\":\"A\"}"}));
  // The byte FF is not valid UTF-8: from that line on the text comes back raw, CRLF and a later
  // line of A included.
  auto damaged = collect_filtered_audit_lines("{\"repo_id\":\"A\"}\nbad\xff\r\n{\"repo_id\":\"A\"}\n", "A");
  EXPECT_TRUE(damaged.kept.empty());
  EXPECT_EQ(damaged.raw_tail, "bad\xff\r\n{\"repo_id\":\"A\"}\n");
}

}  // namespace
}  // namespace ostrel::desktop::commands::hooks
