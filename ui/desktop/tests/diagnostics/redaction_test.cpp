// Redaction of diagnostic files: the rules' tables, and Python's json module as the oracle of
// the two JSON output forms.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>
#include <unistd.h>

#include "commands/diagnostics/redaction.h"

namespace ostrel::desktop::commands::diagnostics {
namespace {

namespace fs = std::filesystem;

std::string sanitize(std::string_view text, std::optional<std::string> home = std::nullopt) {
  return sanitize_diagnostic_content(text, home);
}

// Python's re-writing of each content (one process for all, it starts slowly): a whole
// document with indent 2 when `lines` is false, else each line compact.
std::vector<std::string> python_json(const std::vector<std::pair<std::string, bool>>& contents) {
  fs::path dir = fs::temp_directory_path() / ("redaction-oracle-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string script =
      "import json,sys\n"
      "def one(t,lines):\n"
      "  if not lines: return json.dumps(json.loads(t),sort_keys=True,indent=2,ensure_ascii=False)\n"
      "  end='\\n' if t.endswith('\\n') else ''\n"
      "  parts=t.split('\\n')\n"
      "  if end: parts=parts[:-1]\n"
      "  return '\\n'.join(json.dumps(json.loads(l),sort_keys=True,separators=(',',':'),ensure_ascii=False)"
      " if l.strip() else '' for l in parts)+end\n"
      "for a in sys.argv[1:]:\n"
      "  sys.stdout.write(one(open(a,encoding='utf-8',newline='').read(),a.endswith('.lines'))+'\\0')\n";
  std::ofstream(dir / "oracle.py", std::ios::binary) << script;
  std::string cmd = "python3 '" + (dir / "oracle.py").string() + "'";
  for (std::size_t i = 0; i < contents.size(); ++i) {
    fs::path f = dir / (std::to_string(i) + (contents[i].second ? ".lines" : ".doc"));
    std::ofstream(f, std::ios::binary) << contents[i].first;
    cmd += " '" + f.string() + "'";
  }
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[4096];
  for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  if (p) ::pclose(p);
  fs::remove_all(dir);
  std::vector<std::string> results;
  for (std::size_t pos = 0, nul; (nul = out.find('\0', pos)) != std::string::npos; pos = nul + 1)
    results.push_back(out.substr(pos, nul - pos));
  return results;
}

TEST(RedactionFormat, JsonDocumentsAndLinesAreWrittenAsPythonWritesThemWithSortedKeys) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {R"({"enabled": true})", false},
      {R"({"b": [1, 2.5, -3, 1e-07, 100.0, 1.5e300, 18446744073709551615], "a": {"z": null, "y": {}, "x": []}, "c": "é \u0001 \" \\ / \t"})",
       false},
      {R"([{"dup": 1, "dup": 2}, "text", false])", false},
      {"  \"just a string\"  \n", false},
      {"{\"b\":1,\"a\":2}\r\n\n  {\"c\": [1, {\"e\": 2, \"d\": 3}]}  \n[1,2]\n", true},
      {"{\"x\": 1}\n{\"y\": \"\\u00e9\"}", true},
  };
  auto expected = python_json(cases);
  ASSERT_EQ(expected.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(sanitize(cases[i].first), expected[i]) << cases[i].first;
}

TEST(RedactionRules, SecretKeysAreReplacedWholeAndHarmlessKeysSearchedFurther) {
  EXPECT_EQ(sanitize(R"({"X-Api-Key": "k", "Refresh Token": {"deep": 1}, "apiKey": [1], "tokens_used": 7,)"
                     R"( "author": {"password": "p", "name": "n"}, "enabled": true})"),
            "{\n  \"Refresh Token\": \"[REDACTED]\",\n  \"X-Api-Key\": \"[REDACTED]\",\n  \"apiKey\": \"[REDACTED]\",\n"
            "  \"author\": {\n    \"name\": \"n\",\n    \"password\": \"[REDACTED]\"\n  },\n  \"enabled\": true,\n"
            "  \"tokens_used\": \"[REDACTED]\"\n}");
}

TEST(RedactionRules, PlainTextLinesBearerTokensUrlsAndHome) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"token_count=3 retries=2", "token_count=[REDACTED]"},
      {"12:00:01 refreshing token", "12:[REDACTED]"},
      {"password reset requested", "password reset requested"},
      {"level=info message=done", "level=info message=done"},
      {"Authorization: Bearer, abc", "Authorization: [REDACTED]"},
      {"secret: \"value\" more\r\nnext line\n", "secret: \"[REDACTED]\nnext line\n"},
      {"see Bearer\tabc", "see Bearer\tabc"},
      {"ends with Bearer ", "ends with Bearer [REDACTED]"},
      {"x BEARER abc,def", "x BEARER [REDACTED],def"},
      {"clone https://user:pw@host/x", "clone https://[REDACTED]@host/x"},
      {"two ssh://a@b@host:22/x", "two ssh://[REDACTED]@host:22/x"},
      {"odd http://host@ and file:///etc/x", "odd http://host@ and file:///etc/x"},
      {"\n\n", "\n\n"},
      {"", ""},
      {"bad \xff byte", "bad \xEF\xBF\xBD byte"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize(c.in), c.out) << c.in;
  EXPECT_EQ(sanitize("at /home/dev/repo and /home/devops", std::string("/home/dev")), "at ~/repo and ~ops");
  EXPECT_EQ(sanitize("at /x", std::string("/")), "at /x");
  EXPECT_EQ(sanitize(R"({"p": "C:\\Users\\dev\\r"})", std::string("C:\\Users\\dev")), "{\n  \"p\": \"~\\\\r\"\n}");
  // A JSON Lines file with one line that is not JSON goes wholly through the line rule.
  EXPECT_EQ(sanitize("{\"token\": \"abc\"}\nnot json\n"), "{\"token\": \"[REDACTED]\nnot json\n");
}

TEST(RedactionRules, SecretsInsideStringValuesUnderHarmlessKeysAreRemoved) {
  std::string out = sanitize(
      R"({"url": "https://h/x?access_token=S1&page=2", "args": "--password=S2 --verbose", "note": "api_key: S3",)"
      R"( "auth": "Bearer S4", "remote": "https://bob:S5@example.com/r.git", "list": ["refresh_token=S6"]})");
  for (const char* secret : {"S1", "S2", "S3", "S4", "S5", "S6"})
    EXPECT_EQ(out.find(secret), std::string::npos) << secret << "\n" << out;
  EXPECT_NE(out.find("page=2"), std::string::npos);
  EXPECT_NE(out.find("https://h/x?access_token=[REDACTED]&page=2"), std::string::npos) << out;
  EXPECT_NE(out.find("--verbose"), std::string::npos);
}

}  // namespace
}  // namespace ostrel::desktop::commands::diagnostics
