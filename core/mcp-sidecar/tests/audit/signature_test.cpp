// Signed audit lines checked both ways against independent tools: the openssl CLI verifies what
// the sidecar signed over canonical bytes made by python3, and the sidecar's verify-audit accepts
// what openssl signed. Then the verify-audit command line.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "audit/canonical.h"
#include "audit/signer.h"
#include "ostrel/common/encoding.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/testing/temp_dir.h"
#include "support/sidecar.h"

namespace ostrel::mcp_sidecar {
namespace {

using nlohmann::json;
using testing::run_command;
using testing::run_sidecar;

// The canonical bytes of a line without its two signature members, as an auditor would make them.
constexpr const char* kPythonCanonical = R"(import json, sys
event = json.loads(sys.stdin.read())
event.pop("signature", None)
event.pop("signatureKeyId", None)
sys.stdout.write(json.dumps(event, sort_keys=True, separators=(",", ":"), ensure_ascii=False))
)";

// Every test starts with its own directory holding a fresh Ed25519 pair and the path of a log that
// does not exist yet. The files msg and sig in that directory are rewritten for each message, so a
// message must be signed or verified before the next one is written.
class SignedAudit : public ::testing::Test {
 protected:
  void SetUp() override {
    key = dir.path / "key.pem";
    pub = dir.path / "pub.pem";
    log = dir.path / "audit.jsonl";
    run_command({"openssl", "genpkey", "-algorithm", "ed25519", "-out", key.string()});
    run_command({"openssl", "pkey", "-in", key.string(), "-pubout", "-out", pub.string()});
  }

  std::vector<std::string> log_lines() {
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Asks openssl, not the sidecar's own code, whether the signature fits. Python rebuilds the
  // signed bytes from the line with both signature members taken out, and the base64url text is
  // turned back into the raw signature that -sigfile expects.
  bool openssl_verifies(const std::string& line) {
    const std::string message = run_command({"python3", "-c", kPythonCanonical}, {}, line);
    auto signature = ostrel::base64url_decode(json::parse(line)["signature"].get<std::string>());
    EXPECT_TRUE(write_file_atomic(dir.path / "msg", message).ok());
    EXPECT_TRUE(write_file_atomic(dir.path / "sig", *signature).ok());
    // A refused signature is an ordinary answer here, so the exit code is read from run_process.
    // -rawin hands openssl the message itself, because Ed25519 signs the whole message and not a
    // digest made beforehand.
    ProcessRun verify{{"openssl", "pkeyutl", "-verify", "-pubin", "-inkey", pub.string(), "-rawin", "-in",
                       (dir.path / "msg").string(), "-sigfile", (dir.path / "sig").string()},
                      {},
                      std::nullopt,
                      std::nullopt};
    return run_process(verify).exit_code == 0;
  }

  // Puts the subcommand in front and keeps the order of the rest, so tests can place the log
  // before or after --pubkey.
  ProcessResult verify_audit(std::vector<std::string> args) {
    args.insert(args.begin(), "verify-audit");
    return run_sidecar({args, {}, ""});
  }

  ostrel::testing::TempDir dir;
  std::filesystem::path key, pub, log;
};

TEST_F(SignedAudit, EachLineVerifiesWithOpensslAndVerifyAudit) {
  // The first repoId holds what JSON writers tend to escape differently: a non-ASCII letter, a
  // control character, a slash, a tab and quotes. In a raw string the escapes reach the sidecar as
  // JSON escapes. The third call names no tool, so it is refused but must still leave a signed
  // line.
  const std::string calls =
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"repo.status","arguments":{"repoId":"t\u00ebst\u0001/\t\"x"}}}
{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"operation.preview.reset","arguments":{"repoPath":"/r","targetRef":"HEAD~1"}}}
{"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"arguments":{"repoPaths":["/a","/b","/c"]}}}
)";
  auto run =
      run_sidecar({{}, {{"OSTREL_MCP_AUDIT_LOG", log.string()}, {"OSTREL_MCP_AUDIT_SIGN_KEY", key.string()}}, calls});
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  auto lines = log_lines();
  ASSERT_EQ(lines.size(), 3u);

  // The key id is the first 8 bytes of the raw public key (the last 32 bytes of its DER form).
  const std::string der = run_command({"openssl", "pkey", "-pubin", "-in", pub.string(), "-outform", "DER"});
  std::string key_id;
  // unsigned char matters: a byte of 0x80 or more in a signed char would be negative and index
  // outside kHex. Byte 0x4f gives kHex[4] and kHex[15], thus "4f", and eight bytes give a key id
  // of 16 digits.
  for (unsigned char b : der.substr(der.size() - 32, 8)) {
    static constexpr char kHex[] = "0123456789abcdef";
    key_id += kHex[b >> 4];
    key_id += kHex[b & 15];
  }
  for (const auto& line : lines) {
    SCOPED_TRACE(line);
    const json event = json::parse(line);
    // 64 signature bytes in base64url without padding: 21 groups of three bytes make 84
    // characters, and the one byte left over makes 2 more.
    EXPECT_EQ(event["signature"].get<std::string>().size(), 86u);
    EXPECT_EQ(event["signatureKeyId"], key_id);
    EXPECT_TRUE(openssl_verifies(line));
  }
  EXPECT_EQ(json::parse(lines[0])["repo_scope"], "t\u00ebst\u0001/\t\"x");
  EXPECT_EQ(json::parse(lines[2])["repo_scope"], "fleet:3");
  EXPECT_EQ(json::parse(lines[2])["summary"], "MCP tool unknown was blocked: Invalid params");

  auto verified = verify_audit({log.string(), "--pubkey", pub.string()});
  EXPECT_EQ(verified.out, "verified: 3\nfailed:   0\nunsigned: 0\nmalformed: 0\nresult: verified\n");
  EXPECT_EQ(verified.exit_code, 0);

  // Lines of a log written before lines were chained are checked one by one: a line signed by
  // openssl over python's canonical bytes counts as verified, an unsigned one as unsigned. The chain
  // starts at the first chained line; a changed member of a sidecar line fails with its number.
  json foreign = {{"event_type", "tool_call"}, {"summary", "signed elsewhere \u00e9"}, {"timestamp", 1}};
  EXPECT_TRUE(
      write_file_atomic(dir.path / "msg", run_command({"python3", "-c", kPythonCanonical}, {}, foreign.dump())).ok());
  const std::string signature = run_command(
      {"openssl", "pkeyutl", "-sign", "-inkey", key.string(), "-rawin", "-in", (dir.path / "msg").string()});
  foreign["signature"] = ostrel::base64url_encode(signature);
  json changed = json::parse(lines[1]);
  changed["result"] = "success";
  json renamed = json::parse(lines[0]);
  renamed.erase("signatureKeyId");  // only the signature decides
  EXPECT_TRUE(write_file_atomic(log, foreign.dump() + "\n" +
                                         R"({"signature":5})"
                                         "\n\nnot json\n" +
                                         renamed.dump() + "\n" + changed.dump() + "\n")
                  .ok());
  auto mixed = verify_audit({"--pubkey", pub.string(), log.string()});
  EXPECT_EQ(mixed.out,
            "verified: 2\nfailed:   1\nunsigned: 1\nmalformed: 1\nfailure_lines: [2, 4, 6]\n"
            "result: not verified: 3 of 5 lines are altered, out of place, unsigned or unreadable\n");
  EXPECT_EQ(mixed.exit_code, 3);
}

// Each signed line is a link of one chain: its signature covers its number and the signature of
// the line before. Every way of deleting, replaying, reordering or stripping lines is reported at
// the line where the chain breaks.
TEST_F(SignedAudit, VerifyAuditReportsEveryBreakOfTheChain) {
  std::string calls;
  for (int i = 1; i <= 5; ++i)
    calls += R"({"jsonrpc":"2.0","id":)" + std::to_string(i) +
             R"(,"method":"tools/call","params":{"name":"repo.status","arguments":{"repoId":"r)" + std::to_string(i) +
             R"("}}})"
             "\n";
  const std::map<std::string, std::string> env{{"OSTREL_MCP_AUDIT_LOG", log.string()},
                                               {"OSTREL_MCP_AUDIT_SIGN_KEY", key.string()}};
  ASSERT_EQ(run_sidecar({{}, env, calls}).exit_code, 0);
  const std::vector<std::string> l = log_lines();
  ASSERT_EQ(l.size(), 5u);
  // Numbering starts at 1, and the first link has an empty prev_signature as nothing stands before
  // it. For i = 2 the line must carry seq 3 and repeat the signature of l[1].
  for (std::size_t i = 0; i < l.size(); ++i) {
    const json e = json::parse(l[i]);
    EXPECT_EQ(e["seq"], i + 1);
    EXPECT_EQ(e["prev_signature"], i == 0 ? "" : json::parse(l[i - 1])["signature"].get<std::string>());
  }
  // Changes a line's result and takes its signature away. With keep_chain the line still claims
  // its place through seq and prev_signature; without it the line looks like one from an unsigned
  // log. In the middle of a chain both must count as failed, not as unsigned.
  auto stripped = [](std::string line, bool keep_chain) {
    json e = json::parse(line);
    e["result"] = "error";
    e.erase("signature");
    e.erase("signatureKeyId");
    if (!keep_chain) {
      e.erase("seq");
      e.erase("prev_signature");
    }
    return e.dump();
  };
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string report;
  };
  // After a signed line that is out of place the check goes on from that line, so one break does
  // not fail the rest of the log. With two lines swapped the order is 1, 3, 2, 4, 5: 3 does not
  // follow 1, 2 does not follow 3, 4 does not follow 2, but 5 follows 4, which gives failures at
  // 2, 3 and 4. An unsigned or unreadable line offers no signature to link to, so the signed line
  // after it fails as well.
  const std::vector<Case> cases = {
      {"intact",
       {l[0], l[1], l[2], l[3], l[4]},
       "verified: 5\nfailed:   0\nunsigned: 0\nmalformed: 0\nresult: verified\n"},
      {"first line deleted",
       {l[1], l[2], l[3], l[4]},
       "verified: 3\nfailed:   1\nunsigned: 0\nmalformed: 0\nfailure_lines: [1]\n"
       "result: not verified: 1 of 4 lines are altered, out of place, unsigned or unreadable\n"},
      {"middle line deleted",
       {l[0], l[1], l[3], l[4]},
       "verified: 3\nfailed:   1\nunsigned: 0\nmalformed: 0\nfailure_lines: [3]\n"
       "result: not verified: 1 of 4 lines are altered, out of place, unsigned or unreadable\n"},
      {"line replayed at once",
       {l[0], l[1], l[1], l[2], l[3], l[4]},
       "verified: 5\nfailed:   1\nunsigned: 0\nmalformed: 0\nfailure_lines: [3]\n"
       "result: not verified: 1 of 6 lines are altered, out of place, unsigned or unreadable\n"},
      {"line replayed at the end",
       {l[0], l[1], l[2], l[3], l[4], l[1]},
       "verified: 5\nfailed:   1\nunsigned: 0\nmalformed: 0\nfailure_lines: [6]\n"
       "result: not verified: 1 of 6 lines are altered, out of place, unsigned or unreadable\n"},
      {"two lines swapped",
       {l[0], l[2], l[1], l[3], l[4]},
       "verified: 2\nfailed:   3\nunsigned: 0\nmalformed: 0\nfailure_lines: [2, 3, 4]\n"
       "result: not verified: 3 of 5 lines are altered, out of place, unsigned or unreadable\n"},
      {"line edited, signature removed",
       {l[0], l[1], stripped(l[2], true), l[3], l[4]},
       "verified: 3\nfailed:   2\nunsigned: 0\nmalformed: 0\nfailure_lines: [3, 4]\n"
       "result: not verified: 2 of 5 lines are altered, out of place, unsigned or unreadable\n"},
      {"line edited, signature and chain removed",
       {l[0], l[1], stripped(l[2], false), l[3], l[4]},
       "verified: 3\nfailed:   2\nunsigned: 0\nmalformed: 0\nfailure_lines: [3, 4]\n"
       "result: not verified: 2 of 5 lines are altered, out of place, unsigned or unreadable\n"},
      {"unsigned line added",
       {l[0], l[1], R"({"event_type":"tool_call"})", l[2], l[3], l[4]},
       "verified: 4\nfailed:   2\nunsigned: 0\nmalformed: 0\nfailure_lines: [3, 4]\n"
       "result: not verified: 2 of 6 lines are altered, out of place, unsigned or unreadable\n"},
      {"line unreadable",
       {l[0], l[1], "not json", l[3], l[4]},
       "verified: 3\nfailed:   1\nunsigned: 0\nmalformed: 1\nfailure_lines: [3, 4]\n"
       "result: not verified: 2 of 5 lines are altered, out of place, unsigned or unreadable\n"},
      // What is left of a cut end is an intact chain: the seal beside the log names its true end.
      {"last line removed",
       {l[0], l[1], l[2], l[3]},
       "verified: 4\nfailed:   0\nunsigned: 0\nmalformed: 0\nresult: not verified: 1 signed line is missing from "
       "the end of the log (sealed at line 5 of the chain, it ends at 4)\n"},
      {"last three lines removed",
       {l[0], l[1]},
       "verified: 2\nfailed:   0\nunsigned: 0\nmalformed: 0\nresult: not verified: 3 signed lines are missing from "
       "the end of the log (sealed at line 5 of the chain, it ends at 2)\n"},
      {"cut to its first half",
       {l[0], l[1], l[2]},
       "verified: 3\nfailed:   0\nunsigned: 0\nmalformed: 0\nresult: not verified: 2 signed lines are missing from "
       "the end of the log (sealed at line 5 of the chain, it ends at 3)\n"},
      // Line ends with a carriage return and blank lines are read alike everywhere.
      {"CRLF line ends and blank lines",
       {l[0] + "\r", "", l[1] + "\r", "  ", l[2] + "\r", l[3] + "\r", l[4] + "\r", "\r"},
       "verified: 5\nfailed:   0\nunsigned: 0\nmalformed: 0\nresult: verified\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (const auto& line : c.lines) text += line + "\n";
    EXPECT_TRUE(write_file_atomic(log, text).ok());
    auto result = verify_audit({log.string(), "--pubkey", pub.string()});
    EXPECT_EQ(result.out, c.report);
    // A refusal reads "result: not verified: ...", which does not end in the tested words, so it
    // expects 3.
    EXPECT_EQ(result.exit_code, c.report.ends_with("result: verified\n") ? 0 : 3);
  }
  // The seal is signed and names the last line; without it, or with it altered, the end is unproven.
  EXPECT_TRUE(write_file_atomic(log, l[0] + "\n" + l[1] + "\n" + l[2] + "\n" + l[3] + "\n" + l[4] + "\n").ok());
  const std::filesystem::path seal = log.string() + ".seal";
  const json sealed = json::parse(*read_file(seal));
  EXPECT_EQ(sealed["seq"], 5);
  EXPECT_EQ(sealed["head"], json::parse(l[4])["signature"]);
  json moved = sealed;
  // The other members stay as the sidecar wrote them, so the seal still parses, but it was signed
  // for 5 and not for 4.
  moved["seq"] = 4;
  // An empty text stands for deleting the seal. The braces form an initializer list, whose
  // elements must share one type, so both tuples spell their texts as std::string. In both cases
  // the five lines themselves are intact, and the seal alone decides the result.
  for (const auto& [name, text, answer] :
       {std::tuple{"seal moved back", moved.dump(),
                   std::string("the seal of the log's end (") + seal.filename().string() + ") is not valid"},
        std::tuple{"seal removed", std::string(),
                   "the end of the log is not sealed (no " + seal.filename().string() +
                       ": written by an earlier version, or removed), so lines cut "
                       "from its end would not show"}}) {
    SCOPED_TRACE(name);
    if (text.empty()) std::filesystem::remove(seal);
    else EXPECT_TRUE(write_file_atomic(seal, text).ok());
    auto result = verify_audit({log.string(), "--pubkey", pub.string()});
    EXPECT_EQ(result.out,
              "verified: 5\nfailed:   0\nunsigned: 0\nmalformed: 0\nresult: not verified: " + answer + "\n");
    EXPECT_EQ(result.exit_code, 3);
  }
}

// Checked against a key, only a log whose every line is signed and in place verifies: a log that
// was emptied, replaced by a forged unsigned line, stripped of its signatures or altered is not
// verified (status 3) and the answer says why; a log the sidecar wrote without a key says that it
// is unsigned.
TEST_F(SignedAudit, OnlyAWhollySignedLogVerifies) {
  const std::string call =
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"repo.status","arguments":{}}})"
      "\n";
  ASSERT_EQ(run_sidecar({{},
                         {{"OSTREL_MCP_AUDIT_LOG", log.string()}, {"OSTREL_MCP_AUDIT_SIGN_KEY", key.string()}},
                         call + call + call})
                .exit_code,
            0);
  const std::vector<std::string> l = log_lines();
  ASSERT_EQ(l.size(), 3u);
  const std::filesystem::path plain_log = dir.path / "plain.jsonl";
  ASSERT_EQ(run_sidecar({{}, {{"OSTREL_MCP_AUDIT_LOG", plain_log.string()}}, call + call}).exit_code, 0);
  const std::string unsigned_log = *read_file(plain_log);
  auto strip = [](const std::string& line, bool keep_chain) {
    json e = json::parse(line);
    e.erase("signature");
    e.erase("signatureKeyId");
    if (!keep_chain) {
      e.erase("seq");
      e.erase("prev_signature");
    }
    return e.dump();
  };
  // The signature stays in place. The next line's prev_signature therefore still matches, and the
  // altered line costs one failure, where a removed signature would cost two.
  json altered = json::parse(l[1]);
  altered["result"] = "success";
  const std::string forged = json{{"event_type", "tool_call"}, {"result", "success"}, {"timestamp", 1}}.dump();
  struct Case {
    const char* name;
    std::string text;
    int status;
    std::string result;
  };
  const std::string unsigned_text =
      "result: not verified: the log is unsigned (it was written without a signing key; set "
      "OSTREL_MCP_AUDIT_SIGN_KEY for the sidecar to sign it)\n";
  // Lines that keep seq and prev_signature after losing their signatures show that they belonged
  // to a chain, so 3 of 3 are reported. Without those members they look like a log written without
  // a key and get the answer for one. Either way the status is 3. A single unsigned line before an
  // intact chain is enough to refuse the log: 1 of 4.
  const std::vector<Case> cases = {
      {"wholly signed", l[0] + "\n" + l[1] + "\n" + l[2] + "\n", 0, "result: verified\n"},
      {"emptied", "", 3, "result: not verified: the log holds no audit line\n"},
      {"blank lines only", "\n  \n", 3, "result: not verified: the log holds no audit line\n"},
      {"replaced by one forged unsigned line", forged + "\n", 3, unsigned_text},
      {"signatures stripped", strip(l[0], true) + "\n" + strip(l[1], true) + "\n" + strip(l[2], true) + "\n", 3,
       "result: not verified: 3 of 3 lines are altered, out of place, unsigned or unreadable\n"},
      {"signatures and chain stripped",
       strip(l[0], false) + "\n" + strip(l[1], false) + "\n" + strip(l[2], false) + "\n", 3, unsigned_text},
      {"written without a key", unsigned_log, 3, unsigned_text},
      {"one line altered", l[0] + "\n" + altered.dump() + "\n" + l[2] + "\n", 3,
       "result: not verified: 1 of 3 lines are altered, out of place, unsigned or unreadable\n"},
      {"a forged unsigned line before signed ones", forged + "\n" + l[0] + "\n" + l[1] + "\n" + l[2] + "\n", 3,
       "result: not verified: 1 of 4 lines are altered, out of place, unsigned or unreadable\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(write_file_atomic(log, c.text).ok());
    auto result = verify_audit({log.string(), "--pubkey", pub.string()});
    EXPECT_EQ(result.exit_code, c.status) << result.out;
    // Guards the subtraction below: with an output shorter than the expected end it would wrap
    // around to a huge position and substr would throw.
    ASSERT_GE(result.out.size(), c.result.size()) << result.out;
    EXPECT_EQ(result.out.substr(result.out.size() - c.result.size()), c.result) << result.out;
    // A log that does not verify is an answer, not an error of the command, so standard error
    // stays empty.
    EXPECT_EQ(result.err, "");
  }
}

// A log written before lines were chained keeps verifying, and new lines continue it as a chain
// whose first link covers the last old line's signature.
TEST_F(SignedAudit, OldLogIsContinuedByAChain) {
  const std::map<std::string, std::string> env{{"OSTREL_MCP_AUDIT_LOG", log.string()},
                                               {"OSTREL_MCP_AUDIT_SIGN_KEY", key.string()}};
  const std::string call =
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"repo.status","arguments":{}}})"
      "\n";
  ASSERT_EQ(run_sidecar({{}, env, call + call}).exit_code, 0);
  // The old format: each line signed alone, without the chain's members.
  std::string old_log;
  // Turns the sidecar's own lines into old ones. With the chain's members gone the signature no
  // longer fits, so openssl signs each line anew. The stale signature need not be erased first, as
  // python leaves both signature members out of the bytes.
  for (const auto& line : log_lines()) {
    json e = json::parse(line);
    e.erase("seq");
    e.erase("prev_signature");
    EXPECT_TRUE(
        write_file_atomic(dir.path / "msg", run_command({"python3", "-c", kPythonCanonical}, {}, e.dump())).ok());
    e["signature"] = ostrel::base64url_encode(run_command(
        {"openssl", "pkeyutl", "-sign", "-inkey", key.string(), "-rawin", "-in", (dir.path / "msg").string()}));
    old_log += e.dump() + "\n";
  }
  EXPECT_TRUE(write_file_atomic(log, old_log).ok());
  EXPECT_EQ(verify_audit({log.string(), "--pubkey", pub.string()}).out,
            "verified: 2\nfailed:   0\nunsigned: 0\nmalformed: 0\nresult: verified\n");
  ASSERT_EQ(run_sidecar({{}, env, call}).exit_code, 0);
  auto lines = log_lines();
  ASSERT_EQ(lines.size(), 3u);
  // seq counts links of the chain, not lines of the file: two old lines stand before this one and
  // it is still 1. Unlike in a fresh log its prev_signature is not empty, which ties the old part
  // to the chain.
  EXPECT_EQ(json::parse(lines[2])["seq"], 1);
  EXPECT_EQ(json::parse(lines[2])["prev_signature"], json::parse(lines[1])["signature"]);
  EXPECT_EQ(verify_audit({log.string(), "--pubkey", pub.string()}).out,
            "verified: 3\nfailed:   0\nunsigned: 0\nmalformed: 0\nresult: verified\n");
  // Once the chain has started, an old-format line after it is out of place.
  EXPECT_TRUE(write_file_atomic(log, old_log + lines[2] + "\n" + old_log.substr(0, old_log.find('\n') + 1)).ok());
  EXPECT_EQ(verify_audit({log.string(), "--pubkey", pub.string()}).out,
            "verified: 3\nfailed:   1\nunsigned: 0\nmalformed: 0\nfailure_lines: [4]\n"
            "result: not verified: 1 of 4 lines are altered, out of place, unsigned or unreadable\n");
}

// Sidecars of several agent hosts appending to one log at once extend one chain.
TEST_F(SignedAudit, SidecarsSharingTheLogKeepOneChain) {
  const std::map<std::string, std::string> env{{"OSTREL_MCP_AUDIT_LOG", log.string()},
                                               {"OSTREL_MCP_AUDIT_SIGN_KEY", key.string()}};
  std::string calls;
  for (int i = 1; i <= 40; ++i)
    calls += R"({"jsonrpc":"2.0","id":)" + std::to_string(i) +
             R"(,"method":"tools/call","params":{"name":"repo.status","arguments":{}}})"
             "\n";
  std::vector<std::future<ProcessResult>> runs;
  // std::launch::async gives each run a thread of its own; without it the runs could be put off
  // until get and follow one another, and nothing would overlap. The lambda refers to env and
  // calls, which outlive the futures.
  for (int p = 0; p < 4; ++p)
    runs.push_back(std::async(std::launch::async, [&] { return run_sidecar({{}, env, calls}); }));
  // get waits for its sidecar to finish, so the log is complete before it is counted: 4 runs of 40
  // calls make 160 lines.
  for (auto& r : runs) EXPECT_EQ(r.get().exit_code, 0);
  EXPECT_EQ(log_lines().size(), 160u);
  // Had two sidecars linked to the same last line, the second of them would be out of place and
  // counted as failed. 160 verified lines show that each append started from the true end of the
  // chain.
  auto result = verify_audit({log.string(), "--pubkey", pub.string()});
  EXPECT_EQ(result.out, "verified: 160\nfailed:   0\nunsigned: 0\nmalformed: 0\nresult: verified\n");
}

// Status 2 means the check could not be made, with the reason on standard error and nothing on
// standard output; 3 means the check ran and the log did not verify.
TEST_F(SignedAudit, VerifyAuditCommandLine) {
  // The log must exist though empty, or the last case would stop at an unreadable file with 2.
  EXPECT_TRUE(write_file_atomic(log, "").ok());
  struct Case {
    std::vector<std::string> args;
    int status;
    // Compared as a prefix: the messages that end in a colon and a space go on with a cause the
    // test leaves open.
    std::string err;
  };
  // Stray arguments are reported ahead of missing ones: the log with "second" has no --pubkey
  // either, yet the answer names 'second'. A --pubkey at the end without a value is an error even
  // when an earlier one was complete, and an unknown option is not taken for the log's path.
  const std::vector<Case> cases = {
      {{}, 2, "verify-audit: missing <path-to-jsonl>\n"},
      {{log.string()}, 2, "verify-audit: missing --pubkey <pem-path>\n"},
      {{log.string(), "--pubkey", pub.string(), "--pubkey"}, 2, "verify-audit: missing --pubkey <pem-path>\n"},
      {{log.string(), "second"}, 2, "verify-audit: unexpected argument 'second'\n"},
      {{"-v", log.string()}, 2, "verify-audit: unexpected argument '-v'\n"},
      {{log.string(), "--pubkey", key.string()},
       2,
       "verify-audit: invalid pubkey: audit signing key is not a valid PEM PKCS8 Ed25519 key: "},
      {{(dir.path / "none").string(), "--pubkey", pub.string()},
       2,
       "verify-audit: cannot read " + (dir.path / "none").string() + ": "},
      {{log.string(), "--pubkey", pub.string()}, 3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto result = verify_audit(c.args);
    EXPECT_EQ(result.exit_code, c.status);
    EXPECT_EQ(result.err.substr(0, c.err.size()), c.err);
    if (c.status == 2) { EXPECT_EQ(result.out, ""); }
  }
  EXPECT_EQ(verify_audit({log.string(), "--pubkey", pub.string()}).out,
            "verified: 0\nfailed:   0\nunsigned: 0\nmalformed: 0\n"
            "result: not verified: the log holds no audit line\n");
}

// Calls the audit functions directly, without a sidecar process, to tell apart outcomes that the
// command's four counts cannot: a bad encoding, a bad length and a signature that does not fit.
TEST(AuditCanonical, FingerprintVectorsAndSignatureOutcomes) {
  // Null arguments have no fingerprint at all, while an empty object has one, so the two kinds of
  // call stay distinct.
  EXPECT_EQ(audit::arguments_fingerprint(nullptr), std::nullopt);
  EXPECT_EQ(audit::arguments_fingerprint(json::object()), "fnv1a64:08f44b07b5901a25");
  EXPECT_EQ(audit::arguments_fingerprint("abc"), "fnv1a64:c6cf8fb538aadbab");
  EXPECT_EQ(audit::arguments_fingerprint(json::parse(R"({"b":1,"a":{"d":1,"c":2}})")),
            audit::arguments_fingerprint(json::parse(R"({"a":{"c":2,"d":1},"b":1})")));
  // Object members are sorted at both levels, while the array keeps 2 before 1. Newline and tab
  // take their short escapes and the other control character the numeric form; the slash and the
  // accented letter stay as they are, as python writes them with ensure_ascii=False.
  EXPECT_EQ(audit::canonical_bytes(json::parse(R"({"b":[2,1],"a":{"d":"\n\t\u0001/\u00e9","c":null}})")),
            "{\"a\":{\"c\":null,\"d\":\"\\n\\t\\u0001/\u00e9\"},\"b\":[2,1]}");

  ostrel::testing::TempDir dir;
  run_command({"openssl", "genpkey", "-algorithm", "ed25519", "-out", (dir.path / "k").string()});
  const std::string pem = run_command({"openssl", "pkey", "-in", (dir.path / "k").string(), "-pubout"});
  auto key = std::get<audit::Pkey>(audit::parse_public_key_pem(pem));
  // 64 bytes have the right length but are no signature of this key, so they reach the real check
  // and fail there. 63 bytes encode to well-formed base64url of 84 characters and fail on length
  // alone.
  const std::string sig64 = ostrel::base64url_encode(std::string(64, 'x'));
  const std::string sig63 = ostrel::base64url_encode(std::string(63, 'x'));
  struct Case {
    json event;
    audit::SignatureCheck check;
  };
  // Both encoding rows keep 86 characters, so their length is not what fails: one ends in padding,
  // the other in '+', which belongs to plain base64 and not to base64url. A signature that is no
  // string counts as none.
  const std::vector<Case> cases = {
      {json::array(), audit::SignatureCheck::kNotObject},
      {"text", audit::SignatureCheck::kNotObject},
      {{{"a", 1}}, audit::SignatureCheck::kUnsigned},
      {{{"signature", 5}}, audit::SignatureCheck::kUnsigned},
      {{{"signature", sig64.substr(0, 84) + "=="}}, audit::SignatureCheck::kBadEncoding},
      {{{"signature", sig64.substr(0, 85) + "+"}}, audit::SignatureCheck::kBadEncoding},
      {{{"signature", sig63}}, audit::SignatureCheck::kBadLength},
      {{{"signature", sig64}}, audit::SignatureCheck::kInvalid},
  };
  for (const auto& c : cases) EXPECT_EQ(audit::verify_audit_event_signature(c.event, key.get()), c.check) << c.event;
  // A readable PEM key of another algorithm must be refused when it is parsed, before it can be
  // used for a check. The shell is there for the pipe.
  auto other_curve = audit::parse_public_key_pem(run_command(
      {"sh", "-c",
       "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 2>/dev/null | openssl pkey -pubout"}));
  EXPECT_TRUE(std::holds_alternative<audit::SignerError>(other_curve));
}

}  // namespace
}  // namespace ostrel::mcp_sidecar
