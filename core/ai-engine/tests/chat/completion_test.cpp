/*
 * Drives request_ai_completion against a loopback FakeProvider and checks both directions: the
 * path, headers and JSON body that went out, and the text or error that came back. A test scripts
 * a reply, makes the call, then reads the recorded request with requests().back(). Tests that send
 * build their own fakes and HttpClient, so no recording or leftover reply passes from one to the
 * next; they share just the constant replies, the prompt and the settings() helper. The cutting of
 * long error text is also checked directly, without a server.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "chat/completion.h"
#include "support/fake_provider.h"

namespace ostrel::ai_engine::chat {
namespace {

using nlohmann::json;
using testing::FakeProvider;
using testing::ScriptedReply;

// The padding is there to show trimming: the expected answer is "hello".
const json kOpenAiReply = {{"choices", json::array({{{"message", {{"content", "  hello  "}}}}})}};
// The image block has no text and the last block has text but no type; the expected answer "a"
// shows that a block counts only when its type is "text".
const json kAnthropicReply = {
    {"content", json::array({{{"type", "text"}, {"text", "a"}}, {{"type", "image"}}, {{"text", "b"}}})}};
// Both parts must come back, joined by a newline.
const json kGoogleReply = {
    {"candidates", json::array({{{"content", {{"parts", json::array({{{"text", "g1"}}, {{"text", "g2"}}})}}}}})}};

config::ProviderConfigInner settings(const std::string& endpoint, const std::string& model = "m1") {
  config::ProviderConfigInner s;
  s.model = model;
  s.endpoint = endpoint;
  // 0.7 has no exact binary form; the float widened to double is 0.699999988079071, the number the
  // expected bodies carry.
  s.temperature = 0.7f;
  return s;
}

const Prompt kPrompt{"SYS", "USER", 42};

TEST(Completion, EachFamilySendsItsShapeAndReadsItsAnswer) {
  FakeProvider fake;
  HttpClient http;
  struct Case {
    std::string provider;
    std::string endpoint;
    json reply;
    std::string path;
    std::string answer;
  };
  // The endpoints cover the ways a URL is completed: a base ending in "/v1/" gains
  // "chat/completions", a full chat URL stays as it is, and a bare origin gains the family's whole
  // path. Azure's padded endpoint is trimmed and otherwise used whole; its query string is not
  // part of the recorded path.
  const Case cases[] = {
      {"openai", fake.origin() + "/v1/", kOpenAiReply, "/v1/chat/completions", "hello"},
      {"openrouter", fake.origin() + "/api/v1/chat/completions", kOpenAiReply, "/api/v1/chat/completions", "hello"},
      {"local", fake.origin(), kOpenAiReply, "/v1/chat/completions", "hello"},
      {"azure", "  " + fake.origin() + "/openai/deployments/d/chat/completions?api-version=1  ", kOpenAiReply,
       "/openai/deployments/d/chat/completions", "hello"},
      {"anthropic", fake.origin(), kAnthropicReply, "/v1/messages", "a"},
      {"google", fake.origin(), kGoogleReply, "/v1beta/models/m1:generateContent", "g1\ng2"},
  };
  for (const auto& c : cases) {
    fake.reply_with({200, c.reply.dump()});
    auto answer = request_ai_completion(http, c.provider, settings(c.endpoint), "sk-1", kPrompt);
    ASSERT_TRUE(answer) << c.provider << ": " << answer.error().message;
    EXPECT_EQ(*answer, c.answer) << c.provider;
    // The fake keeps recording across the loop, so the latest request belongs to this case.
    auto req = fake.requests().back();
    EXPECT_EQ(req.path, c.path) << c.provider;
    EXPECT_EQ(req.header("Content-Type"), "application/json") << c.provider;
    json body = json::parse(req.body);
    if (c.provider == "anthropic") {
      EXPECT_EQ(req.header("x-api-key"), "sk-1");
      EXPECT_EQ(req.header("anthropic-version"), "2023-06-01");
      // Parsed JSON is compared, so key order and spacing don't matter, but an extra or missing
      // member fails.
      EXPECT_EQ(body, json::parse(R"({"model":"m1","system":"SYS","messages":[{"role":"user","content":"USER"}],
                                     "temperature":0.699999988079071,"max_tokens":42})"));
    } else if (c.provider == "google") {
      // Google gets the key in the URL instead of a header, and the system and user texts joined
      // by a blank line in one user message.
      EXPECT_EQ(req.query, "key=sk-1");
      EXPECT_FALSE(req.has_header("Authorization"));
      EXPECT_EQ(body, json::parse(R"({"contents":[{"role":"user","parts":[{"text":"SYS\n\nUSER"}]}],
                                     "generationConfig":{"temperature":0.699999988079071,"maxOutputTokens":42}})"));
    } else {
      if (c.provider == "azure") {
        EXPECT_EQ(req.header("api-key"), "sk-1");
        EXPECT_FALSE(req.has_header("Authorization"));
      } else {
        EXPECT_EQ(req.header("Authorization"), "Bearer sk-1") << c.provider;
      }
      EXPECT_EQ(body, json::parse(R"({"model":"m1","messages":[{"role":"system","content":"SYS"},
                                     {"role":"user","content":"USER"}],"temperature":0.699999988079071,"max_tokens":42})"))
          << c.provider;
    }
  }
}

// The Anthropic request keeps an empty "x-api-key"; the loopback server library drops empty
// header values when it parses, so only the absence of a bearer header is checked here.
TEST(Completion, EmptySecretSendsNoBearer) {
  FakeProvider fake;
  HttpClient http;
  fake.reply_with({200, kOpenAiReply.dump()});
  // A secret of spaces counts as empty, so no "Bearer" header with nothing behind it goes out.
  ASSERT_TRUE(request_ai_completion(http, "local", settings(fake.origin()), "  ", kPrompt));
  EXPECT_FALSE(fake.requests().back().has_header("Authorization"));
  fake.reply_with({200, kAnthropicReply.dump()});
  ASSERT_TRUE(request_ai_completion(http, "anthropic", settings(fake.origin()), "", kPrompt));
  EXPECT_FALSE(fake.requests().back().has_header("Authorization"));
}

TEST(Completion, FailuresKeepTheirTextsAndCutLongBodies) {
  FakeProvider fake;
  HttpClient http;
  // An error message keeps 400 bytes of the body, so this one is cut and gains "...", while the
  // 429 body of exactly 400 stays whole.
  const std::string long_body(1000, 'x');
  struct Case {
    std::string provider;
    ScriptedReply reply;
    std::string expected;
  };
  const Case cases[] = {
      {"openai", {401, long_body, "text/plain"}, "AI API returned 401 Unauthorized: " + std::string(400, 'x') + "..."},
      {"openai",
       {429, std::string(400, 'y'), "text/plain"},
       "AI API returned 429 Too Many Requests: " + std::string(400, 'y')},
      {"openai", {200, R"({"choices":[]})"}, "AI response did not contain chat completion content."},
      {"openai",
       {200, R"({"choices":[{"message":{"content":[]}}]})"},
       "AI response did not contain chat completion content."},
      {"anthropic", {200, R"({"content":[{"type":"image"}]})"}, "Anthropic response did not contain any text blocks."},
      {"google", {200, R"({"candidates":[]})"}, "Google response did not contain generated text."},
  };
  for (const auto& c : cases) {
    fake.reply_with(c.reply);
    auto answer = request_ai_completion(http, c.provider, settings(fake.origin()), "k", kPrompt);
    ASSERT_FALSE(answer) << c.expected;
    // A 200 reply without usable content carries the same code as an HTTP error status; only the
    // text tells them apart.
    EXPECT_EQ(answer.error().code, ErrorCode::kInternal);
    EXPECT_EQ(answer.error().message, c.expected);
  }
  fake.reply_with({200, "<html>not json</html>", "text/html"});
  auto answer = request_ai_completion(http, "openai", settings(fake.origin()), "k", kPrompt);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message.rfind("Failed to parse AI response JSON: ", 0), 0u) << answer.error().message;

  // Text that is all spaces is still an answer: it trims to "" and succeeds, while content given
  // as an empty list fails above.
  fake.reply_with({200, R"({"choices":[{"message":{"content":"   "}}]})"});
  answer = request_ai_completion(http, "openai", settings(fake.origin()), "k", kPrompt);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, "");
}

// A provider (or something posing as one) answering far more than any model reply, or JSON nested
// millions deep: the call fails with a text that says so, and the reply is not kept.
TEST(Completion, OversizedAndDeeplyNestedRepliesFail) {
  FakeProvider fake;
  HttpClient http;
  const std::string origin_text =
      "AI API call failed: error sending request for url (" + fake.origin() + "/v1/chat/completions): ";
  // 9 MiB is 9437184 bytes, past the limit of 8388608, so the call fails on size and not on
  // parsing.
  fake.reply_with({200, std::string(9u << 20, ' ')});
  auto big = request_ai_completion(http, "openai", settings(fake.origin()), "k", kPrompt);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().message, origin_text + "reply larger than 8388608 bytes");
  // 4 MiB of brackets stays under the size limit and so reaches the parser, which stops at the
  // 257th bracket, one past the 256 levels it allows.
  fake.reply_with({200, std::string(4u << 20, '[')});
  auto deep = request_ai_completion(http, "openai", settings(fake.origin()), "k", kPrompt);
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message,
            "Failed to parse AI response JSON: nesting deeper than 256 levels at line 1, column 257");
}

TEST(Completion, RefusalsBeforeAnythingIsSent) {
  FakeProvider fake;
  HttpClient http;
  // Provider names match by exact case: "OpenAI" is unknown although "openai" works.
  auto unknown = request_ai_completion(http, "OpenAI", settings(fake.origin()), "k", kPrompt);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().code, ErrorCode::kUnimplemented);
  EXPECT_EQ(unknown.error().message, "AI provider not implemented");
  // An endpoint of spaces counts as none, and Azure has no default to fall back on.
  auto azure = request_ai_completion(http, "azure", settings("   "), "k", kPrompt);
  ASSERT_FALSE(azure);
  EXPECT_EQ(azure.error().message, "Azure provider requires a configured endpoint.");
  auto remote_http = request_ai_completion(http, "openai", settings("http://192.0.2.1/v1"), "k", kPrompt);
  ASSERT_FALSE(remote_http);
  EXPECT_EQ(remote_http.error().code, ErrorCode::kFailedPrecondition);
  // The unknown-provider call was given this fake's origin, so an empty record shows that it was
  // refused before sending.
  EXPECT_TRUE(fake.requests().empty());
}

TEST(Completion, RedirectsStayWithinTheOrigin) {
  FakeProvider fake, elsewhere;
  HttpClient http;
  // The queued 307 has to answer the first request and the standing 200 the one that follows it to
  // the new path.
  fake.queue({307, "", "text/plain", fake.origin() + "/v2/chat/completions"});
  fake.reply_with({200, kOpenAiReply.dump()});
  auto followed = request_ai_completion(http, "openai", settings(fake.origin()), "k", kPrompt);
  ASSERT_TRUE(followed) << followed.error().message;
  EXPECT_EQ(fake.requests().back().path, "/v2/chat/completions");

  fake.queue({307, "", "text/plain", elsewhere.origin() + "/steal"});
  auto refused = request_ai_completion(http, "openai", settings(fake.origin()), "k", kPrompt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message.rfind("AI API call failed: ", 0), 0u);
  // The second fake is another origin; its empty record shows that neither the prompt nor the key
  // followed the redirect.
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST(Completion, AStalledProviderEndsAtTheTimeLimitWithoutItsKeyInTheText) {
  FakeProvider fake;
  HttpClient http(HttpClientOptions{std::chrono::seconds(2), std::chrono::milliseconds(300)});
  // The reply is held back for 5 s, far beyond the client's 300 ms limit, so the call fails
  // although the reply itself is valid.
  fake.reply_with({200, kGoogleReply.dump(), "application/json", "", std::chrono::seconds(5)});
  // Google is the telling family here: its key travels in the URL, and errors from sending quote
  // the URL.
  auto answer = request_ai_completion(http, "google", settings(fake.origin()), "sekrit-key", kPrompt);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message.rfind("AI API call failed: ", 0), 0u) << answer.error().message;
  EXPECT_EQ(answer.error().message.find("sekrit-key"), std::string::npos) << answer.error().message;
}

TEST(Completion, TruncateErrorBodyCutsAt280BytesWithoutSplittingCharacters) {
  // The newlines are trimmed before the cut; counted in, they would take two of the 280 bytes.
  EXPECT_EQ(truncate_error_body("\n\n" + std::string(300, 'a') + "\n"), std::string(280, 'a') + "...");
  EXPECT_EQ(truncate_error_body("  short  "), "short");
  // A cut at exactly 280 bytes would keep the first byte of the two-byte character and leave
  // invalid UTF-8, so the whole character goes and 279 bytes remain.
  std::string accented = std::string(279, 'a') + "\xC3\xA9" + "zz";  // é straddles byte 280
  EXPECT_EQ(truncate_error_body(accented), std::string(279, 'a') + "...");
}

}  // namespace
}  // namespace ostrel::ai_engine::chat
