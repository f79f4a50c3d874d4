// The standard-stream transport as a host's pipe sees it: framing forms in, one line per answer
// out, and the inputs that must not end the server (or must).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ostrel/common/testing/temp_dir.h"
#include "support/sidecar.h"

namespace ostrel::mcp_sidecar {
namespace {

using nlohmann::json;
using testing::answer_lines;
using testing::run_sidecar;

std::string framed(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

const std::string kInit = R"({"jsonrpc":"2.0","id":1,"method":"initialize"})";
const std::string kPing = R"({"jsonrpc":"2.0","id":9,"method":"ping"})";

struct Case {
  const char* name;
  std::string input;
  std::vector<json> ids;   // the id of each answer, in order
  std::vector<int> codes;  // error code of each answer, 0 for a result
};

TEST(StdioTransport, AnswersEveryFramingFormOnLines) {
  const std::string big(17u << 20, ' ');
  const std::vector<Case> cases = {
      {"header form answered on a line", framed(kInit), {1}, {0}},
      {"blank lines around and between", "\n  \r\n" + kInit + "\n\n" + framed(kPing) + "\n\n", {1, 9}, {0, 0}},
      // A header line before "Content-Length:" opens nothing: it is a (bad) line-framed message.
      {"header block with extras",
       "Content-Type: x\r\n" + std::string("Content-Length:+999\r\nContent-Type: y\r\nContent-Length:") +
           std::to_string(kPing.size()) + "\r\n\r\n" + kPing,
       {nullptr, 9},
       {-32700, 0}},
      {"empty object in header form", framed("{}"), {nullptr}, {-32600}},
      {"batch",
       R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])"
       "\n",
       {nullptr},
       {-32600}},
      {"jsonrpc 1.0",
       R"({"jsonrpc":"1.0","id":"a","method":"initialize"})"
       "\n",
       {"a"},
       {-32600}},
      {"bad UTF-8 then a good request",
       "{\"jsonrpc\":\"2.0\",\"id\":\"\xff\",\"method\":\"ping\"}\n" + kPing + "\n",
       {nullptr, 9},
       {-32700, 0}},
      {"oversized line then a good request", big + "\n" + kPing + "\n", {nullptr, 9}, {-32600, 0}},
      {"oversized body then a good request", framed(big) + kPing + "\n", {nullptr, 9}, {-32600, 0}},
      {"ids of each JSON type",
       R"({"jsonrpc":"2.0","id":"s","method":"ping"}
{"jsonrpc":"2.0","id":{"a":[1]},"method":"ping"}
{"jsonrpc":"2.0","id":-3,"method":"ping"}
{"jsonrpc":"2.0","id":2.5,"method":"ping"}
{"jsonrpc":"2.0","id":true,"method":"ping"}
{"jsonrpc":"2.0","id":null,"method":"ping"}
)",
       {"s", json{{"a", {1}}}, -3, 2.5, true, nullptr},
       {0, 0, 0, 0, 0, 0}},
      {"notifications are not answered",
       R"({"jsonrpc":"2.0","method":"notifications/initialized","id":4}
{"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}}
{"jsonrpc":"2.0","method":"tools/call","params":{"name":"repo.status"}}
)" + kPing +
           "\n",
       {9},
       {0}},
      {"unknown method",
       R"({"jsonrpc":"2.0","id":7,"method":"resources/list"})"
       "\n",
       {7},
       {-32601}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::testing::TempDir dir;
    auto result = run_sidecar({{}, {{"OSTREL_RUN_DIR", dir.path.string()}}, c.input});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    auto answers = answer_lines(result.out);
    ASSERT_EQ(answers.size(), c.codes.size()) << result.out;
    ASSERT_EQ(c.ids.size(), answers.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
      EXPECT_EQ(answers[i]["jsonrpc"], "2.0");
      if (c.codes[i] == 0) {
        EXPECT_TRUE(answers[i].contains("result")) << answers[i];
      } else {
        EXPECT_EQ(answers[i]["error"]["code"], c.codes[i]) << answers[i];
      }
      EXPECT_EQ(answers[i]["id"], c.ids[i]);
    }
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), static_cast<long>(answers.size()));
  }
}

// A message that is refused as a request still gets its own id back wherever the id can be read,
// so the client matches the error instead of waiting for an answer; only an id that cannot be
// told (repeated, not reached, not JSON) is answered as null.
TEST(StdioTransport, RefusedRequestsAreAnsweredWithTheirReadableId) {
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const std::string huge(17u << 20, 'x');
  struct IdCase {
    const char* name;
    std::string input;
    json id;
    int code;
    std::string message;
  };
  const std::vector<IdCase> cases = {
      {"method given as a number", R"({"jsonrpc":"2.0","id":7,"method":5})", 7, -32600, "Invalid request"},
      {"method given as a number before a text id", R"({"method":5,"jsonrpc":"2.0","id":"abc"})", "abc", -32600,
       "Invalid request"},
      {"method missing", R"({"jsonrpc":"2.0","id":13})", 13, -32600, "Invalid request"},
      {"nested past 256", R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":)" + nested(300) + "}", 8, -32600,
       "Invalid request"},
      {"nested 100000 deep before the id",
       R"({"jsonrpc":"2.0","params":)" + nested(100000) + R"(,"id":14,"method":"ping"})", 14, -32600,
       "Invalid request"},
      {"oversized line", R"({"jsonrpc":"2.0","id":11,"method":"tools/call","params":{"x":")" + huge + R"("}})", 11,
       -32600, "Request too large"},
      {"oversized body", framed(R"({"jsonrpc":"2.0","id":"big","method":"ping","params":")" + huge + R"("})"), "big",
       -32600, "Request too large"},
      {"oversized with the id past what is kept", R"({"jsonrpc":"2.0","params":")" + huge + R"(","id":15})", nullptr,
       -32600, "Request too large"},
      {"id repeated", R"({"jsonrpc":"2.0","id":1,"id":2,"method":"ping"})", nullptr, -32600, "Invalid request"},
      {"not JSON", R"({"jsonrpc":"2.0","id":16,)", nullptr, -32700, "Parse error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::testing::TempDir dir;
    auto result = run_sidecar({{}, {{"OSTREL_RUN_DIR", dir.path.string()}}, c.input + "\n" + kPing + "\n"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    auto answers = answer_lines(result.out);
    ASSERT_EQ(answers.size(), 2u) << result.out.substr(0, 2000);
    EXPECT_EQ(answers[0]["id"], c.id) << answers[0];
    EXPECT_EQ(answers[0]["error"]["code"], c.code) << answers[0];
    EXPECT_EQ(answers[0]["error"]["message"], c.message) << answers[0];
    EXPECT_EQ(answers[1]["id"], 9);
  }
}

TEST(StdioTransport, WritesTheFixedLayout) {
  ostrel::testing::TempDir dir;
  auto result = run_sidecar({{},
                             {{"OSTREL_RUN_DIR", dir.path.string()}},
                             R"({"jsonrpc":"2.0","id":7,"method":"nope"})"
                             "\n"
                             R"({"id":1})"
                             "\n"
                             R"({"jsonrpc":"2.0","id":1,"id":2,"method":"x"})"
                             "\n"});
  EXPECT_EQ(
      result.out,
      R"({"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"Method not found","data":{"method":"nope"}}})"
      "\n"
      R"({"jsonrpc":"2.0","id":1,"error":{"code":-32600,"message":"Invalid request","data":{"details":"missing field `jsonrpc` at line 1, column 8"}}})"
      "\n"
      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request","data":{"details":"duplicate field `id` at line 1, column 28"}}})"
      "\n");
}

TEST(StdioTransport, StopsOnlyWhenFramingIsLost) {
  struct Stop {
    const char* name;
    std::string input;
    int status;
    std::string err;
  };
  const std::vector<Stop> cases = {
      {"empty input", "", 0, ""},
      {"unreadable length", "Content-Length: abc\r\n\r\n{}", 1,
       "ostrel-mcp-sidecar: invalid content length: invalid digit found in string\n"},
      {"negative length", "Content-Length: -2\r\n\r\n{}", 1,
       "ostrel-mcp-sidecar: invalid content length: invalid digit found in string\n"},
      {"body cut short", "Content-Length: 50\r\n\r\n{}", 1, "ostrel-mcp-sidecar: failed to fill whole buffer\n"},
      {"input ends inside the header block", "Content-Length: 2\r\nX-A: b\r\n", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::testing::TempDir dir;
    auto result = run_sidecar({{}, {{"OSTREL_RUN_DIR", dir.path.string()}}, c.input});
    EXPECT_EQ(result.exit_code, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
}  // namespace ostrel::mcp_sidecar
