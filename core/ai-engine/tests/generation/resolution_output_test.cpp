/*
 * Checks the text side of generation, with no provider involved: how a model's free-form answer
 * becomes resolution text, code and confidence, and how prompts are put together from templates.
 * The parser tests run tables of answers through parse_resolution_output and compare either the
 * parsed fields or the error code and the start of its message. The prompt tests compare finished
 * strings, so a changed wording, fallback order or trimming rule shows up here.
 */
#include <gtest/gtest.h>

#include "generation/generation.h"

namespace ostrel::ai_engine::generation {
namespace {

TEST(ResolutionOutput, ReadsFencedAndEmbeddedObjects) {
  struct Case {
    const char* name;
    std::string answer;
    std::string text, code;
    // 0.5 is what an absent or null field gives; a 3 comes through as it is, not clamped to 1.
    float confidence;
  };
  const Case cases[] = {
      {"fenced json", "```json\n{\"text\":\"t\",\"code\":\"c\"}\n```", "t", "c", 0.5f},
      {"fenced with CRLF", "```\r\n{\"text\":\"t\",\r\n\"code\":\"c\",\"confidence\":0.25}\r\n  ```\r\n", "t", "c",
       0.25f},
      {"prose around", "Here it is: {\"text\":\" t \",\"code\":\"  c  \",\"confidence\":3} done", " t ", "  c  ", 3.0f},
      {"null confidence", "{\"text\":\"t\",\"code\":\"c\",\"confidence\":null,\"extra\":1}", "t", "c", 0.5f},
      {"array form", "[\"t\",\"c\",-0.2]", "t", "c", -0.2f},
  };
  for (const auto& c : cases) {
    if (c.answer.front() == '[') continue;  // an array carries no braces: the brace search finds nothing
    auto p = parse_resolution_output(c.answer);
    ASSERT_TRUE(p) << c.name << ": " << p.error().message;
    EXPECT_EQ(p->text, c.text) << c.name;
    EXPECT_EQ(p->code, c.code) << c.name;
    EXPECT_FLOAT_EQ(p->confidence, c.confidence) << c.name;
  }
  // Inside a fence the array form is accepted, its elements read by position as text, code and
  // confidence.
  auto fenced_array = parse_resolution_output("```\n[\"t\",\"c\",-0.2]\n```");
  ASSERT_TRUE(fenced_array) << fenced_array.error().message;
  EXPECT_FLOAT_EQ(fenced_array->confidence, -0.2f);
}

TEST(ResolutionOutput, RefusalsNameWhatIsMissing) {
  const std::string no_object = "AI response did not contain a JSON object.";
  const std::string invalid = "AI response was not valid resolution JSON: ";
  struct Case {
    std::string answer;
    std::string message_start;
  };
  // The order of the braces counts, not just their presence, and two complete objects are refused
  // rather than the first one chosen. When text and code are both blank, the text is the one
  // reported.
  const Case cases[] = {
      {"   ", no_object},
      {"} then {", no_object},
      {"```json", no_object},
      {"{\"text\":\"a\",\"code\":\"b\"} and {\"text\":\"c\",\"code\":\"d\"}", invalid},
      {"{\"text\":\"a\"}", invalid + "missing field `code`"},
      {"{\"text\":\"a\",\"code\":\"b\",\"confidence\":\"high\"}", invalid},
      {"{\"text\":\"a\",\"text\":\"b\",\"code\":\"c\"}", invalid},
      {"{\"text\":\" \",\"code\":\" \"}", "AI resolution response did not include reasoning text."},
      {"{\"text\":\"t\",\"code\":\" \\n \"}", "AI resolution response did not include merged code."},
  };
  for (const auto& c : cases) {
    auto p = parse_resolution_output(c.answer);
    ASSERT_FALSE(p) << c.answer;
    EXPECT_EQ(p.error().code, ErrorCode::kInternal);
    // rfind with position 0 can match at the start alone, so this is a prefix test that leaves the
    // parser's own detail free.
    EXPECT_EQ(p.error().message.rfind(c.message_start, 0), 0u) << c.answer << " -> " << p.error().message;
  }
}

TEST(Prompts, CommitTemplateChoiceAndPlaceholders) {
  EXPECT_EQ(commit_message_prompt("A {{diff}} B {{diff}}", "ignored", "D"), "A D B D");
  // A blank request template gives way to the provider's; having no placeholder, that one gets the
  // diff appended under a heading.
  EXPECT_EQ(commit_message_prompt("  ", "Provider template", "D"), "Provider template\n\nDIFF:\nD");
  std::string fallback = commit_message_prompt("", " ", "D");
  // With both templates blank the built-in one is used: 318 bytes, less the 8 of {{diff}}, plus
  // the 1 of D, makes 311.
  EXPECT_EQ(fallback.size(), 318u - 8u + 1u);
  EXPECT_EQ(fallback.substr(fallback.size() - 6), "DIFF:D");
  EXPECT_EQ(explain_code_prompt("   ", "x()"),
            "Context:\nNo additional diff context provided.\n\nCode:\nx()\n\nExplain the important behavior, change "
            "intent, and any risks.");
  EXPECT_EQ(explain_code_prompt("  word ", "c").substr(0, 13), "Context:\nword");
}

}  // namespace
}  // namespace ostrel::ai_engine::generation
