/*
 * Pins the pure rules that turn a configured endpoint into the URL to call, and the policy that
 * decides whether such an address may be used at all. The first tests feed configured text to the
 * per-provider rules and compare whole URLs, default models and key headers. The later ones check
 * which addresses are refused, with which error code at saving and at sending, and what is left of
 * a URL once it is prepared for a log.
 */
#include <gtest/gtest.h>

#include "providers/catalogue.h"
#include "providers/endpoint_policy.h"

namespace ostrel::ai_engine::providers {
namespace {

struct UrlCase {
  const char* name;
  // A plain function pointer, so that rules of different providers share one table; a rule that
  // takes more arguments needs a wrapper first.
  std::string (*rule)(std::string_view);
  const char* configured;
  const char* expected;
};

// These two fix the fallback to a recognisable word, so a row expecting DEFAULT shows that the
// fallback was returned untouched, with no path added.
std::string openai_chat(std::string_view e) { return openai_compatible_endpoint(e, "DEFAULT"); }
std::string openai_models(std::string_view e) { return openai_models_endpoint(e, "DEFAULT"); }

TEST(Catalogue, EndpointRulesTurnConfiguredTextIntoUrls) {
  // Rows cover what people paste: a bare origin, a /v1 base or a full call URL. A repeated suffix
  // is stripped as well: /v1/v1 on the local provider still ends at /api/tags. The text
  // /chat/completions counts even inside a query, and then the URL is kept.
  const UrlCase cases[] = {
      {"blank means default", openai_chat, "  ///  ", "DEFAULT"},
      {"trailing slashes go", openai_chat, "https://h/v1///", "https://h/v1/chat/completions"},
      {"bare origin", openai_chat, "https://h", "https://h/v1/chat/completions"},
      {"completions anywhere", openai_chat, " https://h/x?p=/chat/completions ", "https://h/x?p=/chat/completions"},
      {"models from chat", openai_models, "https://h/v1/chat/completions", "https://h/v1/models"},
      {"models keeps models", openai_models, "https://h/v1/models/", "https://h/v1/models"},
      {"models from v1", openai_models, "https://h/v1", "https://h/v1/models"},
      {"models blank", openai_models, "", "DEFAULT"},
      {"anthropic messages", anthropic_endpoint, "https://h/v1/messages", "https://h/v1/messages"},
      {"anthropic v1", anthropic_endpoint, "https://h/v1", "https://h/v1/messages"},
      {"anthropic default", anthropic_endpoint, "", "https://api.anthropic.com/v1/messages"},
      {"anthropic models", anthropic_models_endpoint, "https://h/v1/messages", "https://h/v1/models"},
      {"local from v1 twice", local_models_endpoint, "http://127.0.0.1:9/v1/v1", "http://127.0.0.1:9/api/tags"},
      {"local from api", local_models_endpoint, "http://127.0.0.1:9/api", "http://127.0.0.1:9/api/tags"},
      {"local from chat", local_models_endpoint, "http://127.0.0.1:9/v1/chat/completions",
       "http://127.0.0.1:9/api/tags"},
      {"local default", local_models_endpoint, " ", "http://127.0.0.1:11434/api/tags"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.rule(c.configured), c.expected) << c.name;
}

TEST(Catalogue, GoogleUrlCarriesTheKeyOnceAndHidesItWhenShown) {
  EXPECT_EQ(google_endpoint("", "m", "k"), std::string(kGoogleOrigin) + "/v1beta/models/m:generateContent?key=k");
  EXPECT_EQ(google_endpoint("https://h/v1beta/", "m", " k "), "https://h/v1beta/models/m:generateContent?key=k");
  EXPECT_EQ(google_endpoint("https://h/x:generateContent?a=1", "m", "k"), "https://h/x:generateContent?a=1&key=k");
  // A key already in the configured URL wins over the one passed in, so the parameter does not
  // appear twice.
  EXPECT_EQ(google_endpoint("https://h/x:generateContent?key=old", "m", "k"), "https://h/x:generateContent?key=old");
  EXPECT_EQ(google_endpoint("https://h", "m", "  "), "https://h/v1beta/models/m:generateContent");

  config::ProviderConfigInner c;
  c.model = "m";
  c.endpoint = "https://h";
  // The resolved form is meant for display: a marker takes the place of the key, while the rest of
  // the URL stays exact.
  EXPECT_EQ(resolved_endpoint_for_provider("google", c, " sekrit "),
            "https://h/v1beta/models/m:generateContent?key=<hidden>");
  // With this mode, recognised despite the spaces around it, the URL has no key parameter,
  // although a key was passed.
  c.auth_mode = " adc ";
  EXPECT_EQ(resolved_endpoint_for_provider("google", c, "sekrit"), "https://h/v1beta/models/m:generateContent");
  c.endpoint = " https://az/deploy/ ";
  // Azure's address is trimmed of spaces only; its trailing slash stays and no path is added.
  EXPECT_EQ(resolved_endpoint_for_provider("azure", c, "k"), "https://az/deploy/");
}

TEST(Catalogue, DefaultModelsAndKeyHeaders) {
  EXPECT_EQ(default_model_for_provider("openai"), "gpt-5.5");
  EXPECT_EQ(default_model_for_provider("openrouter"), "openai/gpt-4o");
  // Names are matched with their case here, so OpenAI misses the openai entry and gets the general
  // default. Callers have to normalise first.
  EXPECT_EQ(default_model_for_provider("OpenAI"), "gpt-4o");
  EXPECT_EQ(default_model_for_provider("local"), "llama3");
  // A blank key yields no header at all, rather than a Bearer with nothing behind it.
  EXPECT_FALSE(openai_style_auth("openai", " \t"));
  EXPECT_EQ(openai_style_auth("azure", "k")->name, "api-key");
  EXPECT_EQ(openai_style_auth("openrouter", "k")->value, "Bearer k");
}

TEST(EndpointPolicy, OnlyHttpsOrLoopbackHttpWithoutSecretsInTheAddress) {
  struct Case {
    const char* url;
    bool allowed;
  };
  // The query check looks at whole parameter names without regard to case: KEY=abc is refused,
  // monkey=1 passes. Plain HTTP passes for loopback hosts, and an address without a scheme is
  // refused.
  const Case cases[] = {
      {"https://api.example.com/v1", true},
      {"http://127.0.0.1:11434", true},
      {"http://[::1]:8080/v1", true},
      {"http://localhost:1/v1", true},
      {"http://api.example.com/v1", false},
      {"ftp://127.0.0.1/v1", false},
      {"file:///etc/passwd", false},
      {"https://user:pw@api.example.com", false},
      {"https://api.example.com/v1?key=abc", false},
      {"https://api.example.com/v1?a=1&KEY=abc", false},
      {"https://api.example.com/v1?monkey=1", true},
      {"api.example.com/v1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(endpoint_problem(c.url).empty(), c.allowed) << c.url;

  auto refused = check_endpoint_for_settings("ftp://127.0.0.1/x");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, ErrorCode::kInvalidArgument);
  // A blank endpoint is accepted in settings, since it stands for the provider's default.
  EXPECT_TRUE(check_endpoint_for_settings("   "));
  // The same policy answers with another code at this point: a bad address is an invalid argument
  // while saving, but a failed precondition once a request is about to go out.
  auto before_send = check_url_before_sending("http://10.0.0.1/v1");
  ASSERT_FALSE(before_send);
  EXPECT_EQ(before_send.error().code, ErrorCode::kFailedPrecondition);
}

TEST(EndpointPolicy, LoggedUrlsLoseQueryAndUserInfo) {
  EXPECT_EQ(url_for_log("https://u:p@h:1/p/x?key=s#f"), "https://h:1/p/x");
  EXPECT_EQ(url_for_log("http://[::1]:5/a?b"), "http://[::1]:5/a");
  // Scheme and host are lower-cased and the implied port is written out, so that origins can be
  // compared as plain strings.
  EXPECT_EQ(url_origin("HTTPS://Host/x"), "https://host:443");
  EXPECT_NE(url_origin("http://127.0.0.1:1/x"), url_origin("http://127.0.0.1:2/x"));
}

}  // namespace
}  // namespace ostrel::ai_engine::providers
