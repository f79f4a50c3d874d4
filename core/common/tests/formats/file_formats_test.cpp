// The files that one program writes and another reads: each sample holds the exact bytes the
// writer leaves today, and must read back to the same struct and be written again byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "ostrel/formats/hook_audit_log.h"
#include "ostrel/formats/maintenance_status.h"
#include "ostrel/formats/restore_point_record.h"

namespace ostrel::formats {
namespace {

// Both ids must be defined above kRecordBytes, which is built from them: globals in one source
// file are initialised in the order of their definition. Different letters make a swap of the two
// commits visible.
const std::string kBefore(40, 'a');
const std::string kAfter(40, 'b');

// A restore point of an interactive rebase with every field set, as git-core writes it.
const std::string kRecordBytes =
    "{\n"
    "  \"version\": 1,\n"
    "  \"branch_ref\": \"refs/heads/main\",\n"
    "  \"operation\": \"interactive_rebase\",\n"
    "  \"before_commit\": \"" +
    kBefore +
    "\",\n"
    "  \"after_commit\": \"" +
    kAfter +
    "\",\n"
    "  \"before_ref\": \"refs/ostrel/interactive_rebase/1700000000-x/before\",\n"
    "  \"after_ref\": \"refs/ostrel/interactive_rebase/1700000000-x/after\",\n"
    "  \"created_at\": 1700000000,\n"
    "  \"undone\": true,\n"
    "  \"upstream_ref\": \"refs/remotes/origin/main\",\n"
    "  \"branch_has_upstream\": true,\n"
    "  \"before_commit_reachable_from_upstream\": false,\n"
    "  \"plan\": {\n"
    "    \"pick_count\": 3,\n"
    "    \"squash_count\": 1,\n"
    "    \"fixup_count\": 0,\n"
    "    \"drop_count\": 2,\n"
    "    \"reword_count\": 1\n"
    "  },\n"
    "  \"reset_mode\": \"hard\",\n"
    "  \"before_status_fingerprint\": \"fp1\",\n"
    "  \"after_status_fingerprint\": null,\n"
    "  \"surgery_kind\": \"interactive_rebase\",\n"
    "  \"surgery_label\": \"Interactive rebase: \\\"q\\\" \\u00e9\\n\",\n"
    "  \"primary_commit\": \"" +
    kAfter +
    "\",\n"
    "  \"affected_commits\": [\n"
    "    \"" +
    kAfter +
    "\",\n"
    "    \"" +
    kBefore +
    "\"\n"
    "  ]\n"
    "}";

TEST(FileFormats, RestorePointRecordRoundTripsByteForByte) {
  // The strict reader gives no value for text it refuses, so this has to be checked before the
  // fields are used.
  auto record = parse_restore_point(kRecordBytes);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->operation, RestorePointOperation::kInteractiveRebase);
  EXPECT_EQ(record->created_at, 1700000000);
  EXPECT_TRUE(record->undone);
  // The values follow the order of the keys in the sample: 3 picks, 1 squash, 0 fixups, 2 drops, 1
  // reword. Squash and reword are equal, so this line would not notice those two being swapped.
  EXPECT_EQ(record->plan, (RebasePlanSummaryRecord{3, 1, 0, 2, 1}));
  EXPECT_EQ(record->reset_mode, ResetModeRecord::kHard);
  // A null in the file reads as no value, which differs from an empty string.
  EXPECT_EQ(record->after_status_fingerprint, std::nullopt);
  EXPECT_EQ(record->surgery_label, "Interactive rebase: \"q\" \xC3\xA9\n");
  // The order of the list counts: kAfter comes first in the sample and must stay first.
  EXPECT_EQ(record->affected_commits, (std::vector<std::string>{kAfter, kBefore}));
  // nlohmann writes U+00E9 as its two bytes, not as the escape the sample holds.
  std::string expected = kRecordBytes;
  // Replaces the six characters of the escape with two bytes. The other escapes, \" and \n, are
  // left alone because the writer produces them in the same form.
  expected.replace(expected.find("\\u00e9"), 6, "\xC3\xA9");
  EXPECT_EQ(serialize_restore_point(*record), expected);
  // The rewritten text must parse to an equal record, so the change from escape to bytes loses
  // nothing.
  EXPECT_EQ(parse_restore_point(expected), record);

  // The empty record: every optional text null, an empty list.
  EXPECT_EQ(serialize_restore_point(RestorePointRecord{}),
            "{\n  \"version\": 1,\n  \"branch_ref\": \"\",\n  \"operation\": \"rebase\",\n  \"before_commit\": \"\",\n"
            "  \"after_commit\": \"\",\n  \"before_ref\": \"\",\n  \"after_ref\": \"\",\n  \"created_at\": 0,\n"
            "  \"undone\": false,\n  \"upstream_ref\": null,\n  \"branch_has_upstream\": false,\n"
            "  \"before_commit_reachable_from_upstream\": false,\n  \"plan\": {\n    \"pick_count\": 0,\n"
            "    \"squash_count\": 0,\n    \"fixup_count\": 0,\n    \"drop_count\": 0,\n    \"reword_count\": 0\n  },\n"
            "  \"reset_mode\": null,\n  \"before_status_fingerprint\": null,\n  \"after_status_fingerprint\": null,\n"
            "  \"surgery_kind\": null,\n  \"surgery_label\": null,\n  \"primary_commit\": null,\n"
            "  \"affected_commits\": []\n}");
  RestorePointRecord bad;
  // The byte FF cannot occur in UTF-8. The writer gives no text at all instead of storing a
  // changed ref name, which would point to something else.
  bad.branch_ref = "refs/heads/\xff";
  EXPECT_EQ(serialize_restore_point(bad), std::nullopt);
}

TEST(FileFormats, TheSidecarsViewOfARestorePointReadsEachKeyOnItsOwn) {
  // This view keeps operation and reset_mode as plain text where the strict record has enum
  // values, so a name unknown to the enums can still be shown.
  auto view = read_restore_point_view(kRecordBytes);
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->operation, "interactive_rebase");
  EXPECT_EQ(view->branch_ref, "refs/heads/main");
  EXPECT_EQ(view->before_commit, kBefore);
  EXPECT_EQ(view->after_commit, kAfter);
  EXPECT_EQ(view->before_ref, "refs/ostrel/interactive_rebase/1700000000-x/before");
  EXPECT_EQ(view->after_ref, "refs/ostrel/interactive_rebase/1700000000-x/after");
  EXPECT_EQ(view->upstream_ref, "refs/remotes/origin/main");
  EXPECT_EQ(view->reset_mode, "hard");
  EXPECT_EQ(view->created_at, 1700000000);
  EXPECT_TRUE(view->undone);
  // The plan is kept as a JSON value, and nlohmann's default object sorts its keys, so drop_count
  // comes first here although the file starts with pick_count.
  EXPECT_EQ(view->plan.dump(), R"({"drop_count":2,"fixup_count":0,"pick_count":3,"reword_count":1,"squash_count":1})");

  // What the strict reader refuses still shows what it holds; wrong types read as absent.
  auto loose = read_restore_point_view(
      R"({"operation":"reset","branch_ref":7,"created_at":18446744073709551615,"undone":"yes","plan":[1],"plan":{"pick_count":1}})");
  ASSERT_TRUE(loose.has_value());
  EXPECT_EQ(loose->operation, "reset");
  EXPECT_EQ(loose->branch_ref, std::nullopt);
  EXPECT_EQ(loose->created_at, std::nullopt);
  EXPECT_FALSE(loose->undone);
  EXPECT_EQ(loose->plan.dump(), R"({"pick_count":1})");  // a repeated key keeps its last value
  // Valid JSON that is not an object still gives a view, with its fields absent. No view at all is
  // kept for text that cannot be parsed, such as a lone brace, or that is nested too deeply, such
  // as 300 arrays.
  auto other = read_restore_point_view("[1,2]");
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->operation, std::nullopt);
  EXPECT_TRUE(other->plan.is_null());
  EXPECT_EQ(read_restore_point_view("{"), std::nullopt);
  EXPECT_EQ(read_restore_point_view(std::string(300, '[') + std::string(300, ']')), std::nullopt);
}

TEST(FileFormats, MaintenanceStatusRoundTripsByteForByte) {
  // The two samples cover both states of each nullable field: one has them filled, the other has
  // explicit nulls, which the writer must put back instead of leaving the keys out.
  const std::string running =
      "{\n  \"last_run_at\": 1700000000,\n  \"last_tasks\": [\n    \"gc\",\n    \"prefetch\"\n  ],\n"
      "  \"last_error\": \"Task commit-graph failed: broke\",\n  \"in_progress\": {\n    \"task\": \"commit-graph\",\n"
      "    \"index\": 1,\n    \"total\": 3,\n    \"started_at\": 1700000005\n  }\n}";
  const std::string idle =
      "{\n  \"last_run_at\": null,\n  \"last_tasks\": [],\n  \"last_error\": null,\n  \"in_progress\": null\n}";
  for (const std::string& bytes : {running, idle}) {
    auto status = parse_maintenance_status(bytes);
    ASSERT_TRUE(status.ok()) << status.error().message;
    // Parsing and writing again must give the input itself, so key order, indentation and the
    // missing final newline are all fixed.
    EXPECT_EQ(serialize_maintenance_status(*status), bytes);
  }
  EXPECT_EQ(parse_maintenance_status(running).value(),
            (MaintenanceStatus{1700000000,
                               {"gc", "prefetch"},
                               "Task commit-graph failed: broke",
                               MaintenanceProgress{"commit-graph", 1, 3, 1700000005}}));
  // A status built with no arguments equals the idle document, so its defaults must stay no value
  // and an empty list.
  EXPECT_EQ(parse_maintenance_status(idle).value(), MaintenanceStatus{});

  // The refusals carry the application's record texts.
  const std::pair<std::string, std::string> refused[] = {
      {R"({"last_run_at":5})", "missing field `last_tasks`"},
      {R"({"last_tasks":[],"last_run_at":"5"})", "invalid type: string \"5\", expected u64 for key `last_run_at`"},
      {R"({"last_tasks":[],"last_run_at":-1})", "invalid value: integer `-1`, expected u64 for key `last_run_at`"},
      {R"({"last_tasks":[1]})", "invalid type: integer `1`, expected a string for key `last_tasks`"},
      {R"({"last_tasks":[],"in_progress":{"task":"gc","index":4294967296,"total":1,"started_at":1}})",
       "invalid value: integer `4294967296`, expected u32 for key `index`"},
      {R"({"last_tasks":[],"in_progress":{"task":"gc","index":0,"total":1}})", "missing field `started_at`"},
      {R"({"last_tasks":[],"in_progress":[]})", "invalid type: sequence, expected struct MaintenanceProgressPayload"},
      {"[]", "invalid type: sequence, expected struct MaintenanceStatusPayload"},
  };
  // Messages are compared whole, so a change of wording breaks this test. The integer 4294967296
  // is 2^32, one more than a u32 can hold, and must be refused instead of wrapping to 0. The
  // missing started_at shows that a nested object is checked as strictly as the outer one.
  for (const auto& [text, message] : refused) {
    auto status = parse_maintenance_status(text);
    ASSERT_FALSE(status.ok()) << text;
    EXPECT_EQ(status.error().code, ErrorCode::kInvalidArgument) << text;
    EXPECT_EQ(status.error().message, message) << text;
  }
  // A repeated key is refused even though both values are the same. Only a part of this message is
  // compared.
  auto twice = parse_maintenance_status(R"({"last_tasks":[],"last_tasks":[]})");
  ASSERT_FALSE(twice.ok());
  EXPECT_NE(twice.error().message.find("duplicate key \"last_tasks\""), std::string::npos) << twice.error().message;
}

TEST(FileFormats, HookAuditLinesRoundTripByteForByte) {
  // In a raw string the \n stays an escape inside the JSON, so the record remains on a single line
  // of the log.
  const std::string line =
      R"({"timestamp_unix":1700000000,"repo_id":"repo-1","event":"hook_run","details":{"hook":"pre-commit","exit_code":0,"output":"ok\n\u00e9"}})";
  auto record = parse_hook_audit_line(line);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->timestamp_unix, 1700000000u);
  EXPECT_EQ(record->repo_id, "repo-1");
  EXPECT_EQ(record->event, "hook_run");
  EXPECT_EQ(record->details["output"], "ok\n\xC3\xA9");
  // The details' keys come out sorted and U+00E9 as its bytes.
  EXPECT_EQ(hook_audit_line(*record),
            "{\"timestamp_unix\":1700000000,\"repo_id\":\"repo-1\",\"event\":\"hook_run\","
            "\"details\":{\"exit_code\":0,\"hook\":\"pre-commit\",\"output\":\"ok\\n\xC3\xA9\"}}");
  // Unlike the restore point writer, this one does not refuse invalid UTF-8: the byte FF becomes
  // EF BF BD, the replacement character U+FFFD, so the event is still logged. Null details are
  // written as null.
  EXPECT_EQ(hook_audit_line({5, "r\xff", "e", nullptr}),
            "{\"timestamp_unix\":5,\"repo_id\":\"r\xEF\xBF\xBD\",\"event\":\"e\",\"details\":null}");

  // Refused in turn: missing event and details, a negative time, a repeated repo_id, a value that
  // is no object, and an empty line.
  for (const char* unusable :
       {R"({"timestamp_unix":4,"repo_id":"b"})", R"({"timestamp_unix":-1,"repo_id":"b","event":"e","details":1})",
        R"({"timestamp_unix":1,"repo_id":"b","repo_id":"b","event":"e","details":1})", "42", ""})
    EXPECT_FALSE(parse_hook_audit_line(unusable).has_value()) << unusable;

  // The application's pick of a line's repository asks for nothing else of the line.
  EXPECT_EQ(hook_audit_line_repo_id(line), "repo-1");
  // The strict reader refuses a repeated key, whereas this one takes the last value.
  EXPECT_EQ(hook_audit_line_repo_id(R"({"repo_id":"a","repo_id":"b"})"), "b");
  EXPECT_EQ(hook_audit_line_repo_id(R"({"timestamp_unix":4,"repo_id":"b"})"), "b");
  // A repo_id that is not a string gives no value; the number is not turned into text.
  EXPECT_EQ(hook_audit_line_repo_id(R"({"repo_id":1})"), std::nullopt);

  // Lines neither reader takes, wherever in the line the fault stands.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string within = std::string(200, '[') + std::string(200, ']');
  struct Case {
    const char* name;
    std::string details;  // the value of "details" in an otherwise good line
    // Expected outcome for both readers: they have to agree on which lines are usable.
    bool readable;
  };
  // Invalid text includes forms that merely look like UTF-8: C0 AF is a two-byte spelling of the
  // slash, which needs one byte, and ED A0 80 encodes the surrogate U+D800.
  const Case cases[] = {
      {"nested 100k deep", deep, false},
      {"nested within the bound", within, true},
      {"bad UTF-8", "\"\xff\"", false},
      {"over-long UTF-8", "\"\xc0\xaf\"", false},
      {"a surrogate written as UTF-8", "\"\xed\xa0\x80\"", false},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, since the text itself can be 200000 characters long.
    SCOPED_TRACE(c.name);
    const std::string text = R"({"timestamp_unix":1,"repo_id":"r","event":"e","details":)" + c.details + "}";
    EXPECT_EQ(parse_hook_audit_line(text).has_value(), c.readable);
    // The fault stands after repo_id, so the reader may not return early with "r"; it has to check
    // the whole line first.
    EXPECT_EQ(hook_audit_line_repo_id(text), c.readable ? std::optional<std::string>("r") : std::nullopt);
  }
}

}  // namespace
}  // namespace ostrel::formats
