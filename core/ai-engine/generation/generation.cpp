/*
 * Turns an explain, commit-message or merge request into a user prompt, sends it through one
 * shared completion path and shapes the answer into a reply. The provider is resolved first, then
 * its secret, and the prompt is built after both because it may need the provider's settings.
 * Explanations and commit messages go back as trimmed text, while a merge answer must first be
 * read as JSON and checked. A failing step returns its error at once, so the caller gets no
 * half-filled reply.
 */
#include "generation/generation.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/resolution.h"
#include "ostrel/common/json_reader.h"
#include "ostrel/common/text.h"

namespace ostrel::ai_engine::generation {
namespace {

constexpr char kExplainSystem[] =
    "You explain source code changes for experienced software engineers. Be concise, concrete, and technical.";
constexpr char kCommitSystem[] =
    "You are a helpful assistant specialized in generating Git commit messages. Respond with only the final commit message.";
// The three keys named here are the ones read_payload looks up, so a renamed key has to change in
// both places.
constexpr char kResolutionSystem[] =
    "You resolve Git conflicts. Return only valid JSON with keys text, code, confidence. text must explain the merge "
    "briefly. code must contain the full merged file contents. confidence must be a number between 0 and 1.";
// Holds the {{diff}} mark, so commit_message_prompt puts the diff in its place instead of
// appending it.
constexpr char kDefaultCommitTemplate[] =
    "You are an expert at writing concise and informative Git commit messages following Conventional Commits "
    "specification. Analyze the following diff and provide a commit message. Your response should ONLY contain the "
    "commit message, without any conversational filler. Format: <type>(<scope>): <description>\n\nDIFF:{{diff}}";

// A context of white space alone counts as absent and gives the fallback sentence, so the prompt
// has no empty section.
std::string context_or(std::string_view context, std::string_view fallback) {
  std::string_view t = trim_unicode_white_space(context);
  return std::string(t.empty() ? fallback : t);
}

// The search resumes after the inserted text. A diff that itself contains "{{diff}}" is therefore
// not expanded again, which would otherwise loop without end. `from` must not be empty.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
  return s;
}

// Resolves the provider and its secret, then sends one completion whose user prompt may depend
// on the provider's settings (the commit-message template).
template <class BuildPrompt>
Result<std::string> complete(engine::EngineState& engine, std::string_view requested_provider, std::string_view action,
                             const char* system, std::uint32_t max_tokens, BuildPrompt build_user_prompt) {
  auto resolved = engine::resolve_provider_config(engine, requested_provider);
  if (!resolved) return resolved.error();
  auto& [provider, settings] = *resolved;
  // An empty secret is a success here (a provider that needs no key), so only a failed lookup
  // stops the request.
  auto secret = engine::resolve_provider_secret(engine, provider, action, settings);
  if (!secret) return secret.error();
  chat::Prompt prompt{system, build_user_prompt(settings), max_tokens};
  return chat::request_ai_completion(engine.http, provider, settings, *secret, prompt);
}

// Accepts an object with named keys, where other keys are ignored, or an array of exactly three
// values in the order text, code, confidence. The pointers refer into `doc`, so the strings are
// copied out before returning.
Result<ResolutionPayload> read_payload(const nlohmann::json& doc) {
  ResolutionPayload p;
  const nlohmann::json *text = nullptr, *code = nullptr, *confidence = nullptr;
  if (doc.is_object()) {
    if (auto it = doc.find("text"); it != doc.end()) text = &*it;
    if (auto it = doc.find("code"); it != doc.end()) code = &*it;
    // Confidence is optional in the object form: when it is missing or null, the payload keeps its
    // default of 0.5.
    if (auto it = doc.find("confidence"); it != doc.end()) confidence = &*it;
    if (!text) return internal_error("AI response was not valid resolution JSON: missing field `text`");
    if (!code) return internal_error("AI response was not valid resolution JSON: missing field `code`");
  } else if (doc.is_array() && doc.size() == 3) {
    text = &doc[0];
    code = &doc[1];
    confidence = &doc[2];
  } else {
    return internal_error(
        "AI response was not valid resolution JSON: expected an object with text, code and confidence, found " +
        std::string(ostrel::json::describe(ostrel::json::kind_of(doc))));
  }
  if (!text->is_string()) return internal_error("AI response was not valid resolution JSON: `text` must be a string");
  if (!code->is_string()) return internal_error("AI response was not valid resolution JSON: `code` must be a string");
  p.text = text->get<std::string>();
  p.code = code->get<std::string>();
  if (confidence && !confidence->is_null()) {
    if (!confidence->is_number())
      return internal_error("AI response was not valid resolution JSON: `confidence` must be a number");
    p.confidence = confidence->get<float>();
  }
  return p;
}

}  // namespace

std::string explain_code_prompt(std::string_view context, std::string_view code) {
  return "Context:\n" + context_or(context, "No additional diff context provided.") + "\n\nCode:\n" +
         std::string(code) + "\n\nExplain the important behavior, change intent, and any risks.";
}

// The request's template wins over the one in the settings, and the built-in one comes last; a
// blank template counts as not set. A template without {{diff}} still gets the diff, added at its
// end: "Be brief" becomes "Be brief", a blank line, "DIFF:" and the diff.
std::string commit_message_prompt(std::string_view request_template, std::string_view settings_template,
                                  std::string_view diff_summary) {
  std::string chosen = !is_blank(request_template)    ? std::string(request_template)
                       : !is_blank(settings_template) ? std::string(settings_template)
                                                      : std::string(kDefaultCommitTemplate);
  if (chosen.find("{{diff}}") != std::string::npos) return replace_all(chosen, "{{diff}}", diff_summary);
  return chosen + "\n\nDIFF:\n" + std::string(diff_summary);
}

std::string resolution_prompt(const v1::GenerateResolutionRequest& r) {
  return "Project context:\n" + context_or(r.context(), "No additional project context provided.") + "\n\nBASE:\n" +
         r.base_code() + "\n\nOURS:\n" + r.ours_code() + "\n\nTHEIRS:\n" + r.theirs_code() +
         "\n\nReturn the merged file as JSON only.";
}

// Tries the inside of a leading code fence first, then the span between the outermost braces. The
// chosen text must parse as JSON and give a text and a code that are not blank.
Result<ResolutionPayload> parse_resolution_output(std::string_view answer) {
  const std::string kNoObject = "AI response did not contain a JSON object.";
  std::string_view trimmed = trim_unicode_white_space(answer);
  if (trimmed.empty()) return internal_error(kNoObject);
  std::string candidate;
  if (trimmed.rfind("```", 0) == 0) {
    // Trimmed, the text ends in no line end, so every piece between line feeds is a line.
    const std::vector<std::string_view> lines = split_lines(trimmed);
    std::string joined;
    for (size_t i = 1; i < lines.size(); ++i) {
      if (trim_unicode_white_space_start(lines[i]).rfind("```", 0) == 0) break;
      if (i > 1) joined += "\n";
      joined += lines[i];
    }
    if (!is_blank(joined)) candidate = joined;
  }
  // Also reached when the fence gave nothing, as with an answer written on a single line together
  // with its fences. Taking the first "{" and the last "}" keeps nested objects whole and drops
  // prose around them: `Done: {"a":{}} ok` gives `{"a":{}}`.
  if (candidate.empty()) {
    size_t open = trimmed.find('{');
    size_t close = trimmed.rfind('}');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
      return internal_error(kNoObject);
    candidate = std::string(trimmed.substr(open, close - open + 1));
  }
  auto doc = ostrel::json::parse_strict(candidate);
  if (!doc) return internal_error("AI response was not valid resolution JSON: " + doc.error().message);
  auto payload = read_payload(*doc);
  if (!payload) return payload;
  if (is_blank(payload->text)) return internal_error("AI resolution response did not include reasoning text.");
  // Blank code is an error, so a merge whose right result is an empty file can't be returned
  // through this path.
  if (is_blank(payload->code)) return internal_error("AI resolution response did not include merged code.");
  return payload;
}

Result<v1::ExplainCodeResponse> explain_code(engine::EngineState& engine, const v1::ExplainCodeRequest& request) {
  auto answer = complete(engine, request.provider(), "explaining code with AI", kExplainSystem, 700,
                         [&](const auto&) { return explain_code_prompt(request.context(), request.code()); });
  if (!answer) return answer.error();
  v1::ExplainCodeResponse reply;
  reply.set_explanation(std::string(trim_unicode_white_space(*answer)));
  return reply;
}

// The only one of the three requests whose prompt uses the provider's settings, which is why
// complete hands them to the prompt builder.
Result<v1::GenerateCommitMessageResponse> generate_commit_message(engine::EngineState& engine,
                                                                  const v1::GenerateCommitMessageRequest& request) {
  auto answer = complete(engine, request.provider(), "generating a commit message", kCommitSystem, 180,
                         [&](const config::ProviderConfigInner& settings) {
                           return commit_message_prompt(request.prompt_template(), settings.prompt_template,
                                                        request.diff_summary());
                         });
  if (!answer) return answer.error();
  v1::GenerateCommitMessageResponse reply;
  reply.set_message(std::string(trim_unicode_white_space(*answer)));
  return reply;
}

Result<v1::GenerateResolutionResponse> generate_resolution(engine::EngineState& engine,
                                                           const v1::GenerateResolutionRequest& request) {
  auto answer = complete(engine, request.provider(), "generating an AI merge resolution", kResolutionSystem, 1400,
                         [&](const auto&) { return resolution_prompt(request); });
  if (!answer) return answer.error();
  auto payload = parse_resolution_output(*answer);
  if (!payload) return payload.error();
  v1::GenerateResolutionResponse reply;
  reply.set_text(std::string(trim_unicode_white_space(payload->text)));
  // The code is copied untrimmed, unlike the text, because leading indentation and the final line
  // end belong to the merged file.
  reply.set_code(payload->code);
  float c = payload->confidence;
  // NaN compares false with both limits and would pass through the clamp below, so it is replaced
  // first. Other values are held to 0..1: 1.7 becomes 1 and -0.2 becomes 0.
  if (std::isnan(c)) c = 0.5f;
  reply.set_confidence(c < 0 ? 0.0f : c > 1 ? 1.0f : c);
  return reply;
}

}  // namespace ostrel::ai_engine::generation
