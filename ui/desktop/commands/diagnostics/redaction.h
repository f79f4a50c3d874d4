// Removes secret-looking values from diagnostic files before they leave the machine: secret JSON
// keys, secret `key=value` pairs (also inside JSON strings and URL queries), bearer tokens, URL
// user-info and the home folder. Pure functions; they never fail.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ostrel::desktop::commands::diagnostics {

inline constexpr std::string_view kRedacted = "[REDACTED]";

// True when the ASCII-lower-cased text holds a secret word ("token", "password", ...).
bool looks_secret(std::string_view text);

// Replaces, in place, the values of members whose normalised keys look secret, and secret
// `key=value` / `key: value` pairs inside every string.
void redact_json_value(nlohmann::json& value);

// Secret `key=value` / `key: value` pairs of one string (URL query parameters included) with
// their values replaced.
std::string redact_secret_pairs(std::string_view text);

// The sanitised text of one file's raw content; `home` is the user's home folder, if known.
std::string sanitize_diagnostic_content(std::string_view content, const std::optional<std::string>& home);

// The single stages, for their own tests.
std::string redact_secret_lines(std::string_view text);
std::string redact_bearer_tokens(std::string_view text);
std::string redact_url_user_info(std::string_view text);
std::string replace_home(std::string text, std::string_view home);

}  // namespace ostrel::desktop::commands::diagnostics
