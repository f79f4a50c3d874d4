/*
 * Runs git for the local tools and turns its text into JSON. run_read prepares the command line
 * and environment for the other helpers: run_git_raw keeps the exit status and raw output, run_git
 * makes a failure an RPC error and the output valid UTF-8, and run_git_optional reduces a failure
 * to none. The line parsers work on text alone and start nothing; repo_status_payload joins both
 * halves. The last functions read tool arguments leniently, giving none or a fallback where the
 * type is wrong.
 */
#include "localgit/git_helpers.h"

#include <algorithm>

#include "ostrel/common/process.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "ostrel/git/runner.h"
#include "reads/ahead_behind.h"

namespace ostrel::mcp_sidecar::localgit {

namespace {

using nlohmann::json;

// Configuration that would colour or lay out what we read, whatever the repository says.
const std::vector<std::string> kSafeConfig = {"-c", "log.showSignature=false", "-c", "color.ui=never",
                                              "-c", "column.ui=never"};

// Inherited variables that would point git at another repository or inject configuration.
bool is_redirecting_variable(const std::string& name) {
  static const char* const kNames[] = {"GIT_DIR",
                                       "GIT_WORK_TREE",
                                       "GIT_INDEX_FILE",
                                       "GIT_OBJECT_DIRECTORY",
                                       "GIT_ALTERNATE_OBJECT_DIRECTORIES",
                                       "GIT_COMMON_DIR",
                                       "GIT_NAMESPACE",
                                       "GIT_EXTERNAL_DIFF",
                                       "GIT_DIFF_OPTS",
                                       "GIT_SHALLOW_FILE",
                                       "GIT_GRAFT_FILE",
                                       "GIT_REPLACE_REF_BASE",
                                       "GIT_QUARANTINE_PATH",
                                       "GIT_EXEC_PATH",
                                       "GIT_TRACE"};
  // Matched by prefix because the family has numbered members, such as GIT_CONFIG_KEY_0 and
  // GIT_CONFIG_VALUE_0, which no fixed list could cover.
  if (name.rfind("GIT_CONFIG", 0) == 0) return true;
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

}  // namespace

std::string trimmed(std::string_view text) { return std::string(trim_unicode_white_space(text)); }

ostrel::git::GitResult run_read(const ostrel::git::GitRun& read) {
  ostrel::git::GitRun run;
  // The runner keeps the repository's configuration from starting programs in a read.
  run.args = kSafeConfig;
  run.args.push_back("-C");
  run.args.push_back(read.cwd.string());
  run.args.insert(run.args.end(), read.args.begin(), read.args.end());
  run.read_only = true;
  for (const auto& [name, value] : environment_map()) {
    // Entered with no value at all rather than an empty one, since git can read an empty variable
    // as a setting.
    if (is_redirecting_variable(name)) run.env.emplace_back(name, std::nullopt);
  }
  run.env.emplace_back("GIT_PAGER", "cat");
  // Paths from agents are literal, never globs or magic pathspecs.
  run.env.emplace_back("GIT_LITERAL_PATHSPECS", "1");
  run.env.insert(run.env.end(), read.env.begin(), read.env.end());
  return ostrel::git::run_git(run);
}

GitOutput run_git_raw(const GitCall& call) {
  ostrel::git::GitRun read;
  read.cwd = call.repo;
  read.args = call.args;
  for (const auto& [name, value] : call.env) read.env.emplace_back(name, value);
  auto result = run_read(read);
  GitOutput output;
  output.started = result.started;
  output.exit_code = result.exit_code;
  output.out = std::move(result.out);
  // Only the error text is repaired and trimmed; `out` stays as git wrote it, because leading
  // spaces and odd bytes mean something to the parsers. When git did not start, the runner's own
  // message takes its place.
  output.err = result.started ? trimmed(lossy_utf8(result.err)) : result.error;
  return output;
}

// The command is shown with a placeholder for the repository and without the added -c options. The
// arguments are repaired because the JSON library refuses to write invalid UTF-8 by default.
protocol::JsonRpcError local_git_error(const std::vector<std::string>& args, std::string details) {
  json command = json::array({"git", "-C", "<repoPath>"});
  for (const auto& arg : args) command.push_back(lossy_utf8(arg));
  return {10010, "Local git fallback failed", json{{"command", std::move(command)}, {"details", std::move(details)}}};
}

std::variant<std::string, protocol::JsonRpcError> run_git(const std::filesystem::path& repo,
                                                          const std::vector<std::string>& args) {
  auto output = run_git_raw({repo, args, {}});
  if (output.started && output.exit_code == 0) {
    // A large output (a whole diff) is handed on, not copied, when it needs no repair.
    if (is_valid_utf8(output.out)) return std::move(output.out);
    return lossy_utf8(output.out);
  }
  return local_git_error(args, output.err);
}

// A failed command and one that printed only white space both give none, so this suits reads where
// the difference does not matter.
std::optional<std::string> run_git_optional(const std::filesystem::path& repo, const std::vector<std::string>& args) {
  auto result = run_git(repo, args);
  if (auto* out = std::get_if<std::string>(&result)) {
    std::string text = trimmed(*out);
    if (!text.empty()) return text;
  }
  return std::nullopt;
}

// The whole text must be a number: one optional sign, then digits, without spaces. An empty text,
// a lone sign and a value outside 64 bits give none.
std::optional<std::int64_t> parse_signed(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size()) return std::nullopt;
  unsigned long long magnitude = 0;
  const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    // Tests before multiplying, so the magnitude never passes the limit. For 9223372036854775808
    // the last step compares 922337203685477580 with (limit - 8) / 10: that is ...579 without a
    // sign, so it is refused, and ...580 with a minus, so it is accepted.
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  // The smallest value is returned by name because its magnitude does not fit a signed 64-bit
  // integer before negation.
  if (negative) return magnitude == 9223372036854775808ULL ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
  return static_cast<std::int64_t>(magnitude);
}

json status_entry_json(std::string_view line) {
  // Cut only at character boundaries; a continuation byte never starts or ends a column.
  auto starts_char = [&](std::size_t i) {
    return i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
  };
  // " M src/a.c" gives the status " M" and the path "src/a.c"; the leading space is a column of
  // its own, so the line must not be trimmed first. A line too short for a part leaves that part
  // empty.
  std::string status = line.size() >= 2 && (line.size() == 2 || starts_char(2)) ? std::string(line.substr(0, 2)) : "";
  std::string path = line.size() > 3 && starts_char(3) ? std::string(line.substr(3)) : "";
  return {{"path", path}, {"status", status}};
}

json parse_name_status(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (fields.size() < 2) {
    const auto tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  // "M\ta.c" gives the status "M" and the path "a.c". Without a tab the whole line is the status
  // and the path is empty.
  return {{"path", fields.size() > 1 ? std::string(fields[1]) : ""}, {"status", std::string(fields[0])}};
}

void push_unique_path(std::vector<std::string>& paths, std::string_view path) {
  std::string text = trimmed(path);
  // Trimming comes before the comparison, so "a" and " a " count as one path; the first appearance
  // fixes the order.
  if (text.empty() || std::find(paths.begin(), paths.end(), text) != paths.end()) return;
  paths.push_back(std::move(text));
}

std::variant<json, protocol::JsonRpcError> repo_status_payload(const std::filesystem::path& repo) {
  auto result = run_git(repo, {"status", "--porcelain=v1", "-b"});
  if (auto* error = std::get_if<protocol::JsonRpcError>(&result)) return *error;
  const std::string& out = std::get<std::string>(result);
  json branch = nullptr;
  std::int64_t ahead = 0;
  std::int64_t behind = 0;
  json entries = json::array();
  for (std::string_view line : split_lines(out)) {
    if (line.empty()) continue;
    if (line.size() >= 3 && line.starts_with("## ")) {
      std::string_view rest = line.substr(3);
      // Without an upstream there is no "...", and the whole rest is the branch: "## main" gives
      // "main". Git allows neither ".." nor "[" in a branch name, so the cuts here and below do
      // not fall inside one.
      branch = trimmed(rest.substr(0, rest.find("...")));
      ahead = 0;
      behind = 0;
      const auto open = rest.find('[');
      if (open != std::string_view::npos) {
        std::string_view tracking = rest.substr(open + 1);
        tracking = tracking.substr(0, tracking.find('['));
        // "## main...origin/main [ahead 2, behind 1]" leaves "ahead 2, behind 1" to split.
        // "[gone]" matches neither word, so both counts stay 0.
        if (tracking.ends_with(']')) {
          tracking.remove_suffix(1);
          std::size_t from = 0;
          // For "ahead 2, behind 1", 17 characters long, the first piece ends at the comma at 7
          // and the second at 17; `from` is then 18 and the loop ends.
          while (from <= tracking.size()) {
            auto comma = tracking.find(',', from);
            if (comma == std::string_view::npos) comma = tracking.size();
            std::string piece = trimmed(tracking.substr(from, comma - from));
            if (piece.starts_with("ahead ")) ahead = parse_signed(piece.substr(6)).value_or(0);
            if (piece.starts_with("behind ")) behind = parse_signed(piece.substr(7)).value_or(0);
            from = comma + 1;
          }
        }
      }
      continue;
    }
    entries.push_back(status_entry_json(line));
  }
  const auto changed = entries.size();
  return json{{"ahead", ahead},          {"behind", behind},      {"branch", branch},
              {"changedFiles", changed}, {"clean", changed == 0}, {"entries", std::move(entries)}};
}

// For questions that git answers by its exit status; a git that could not be started counts as no.
bool run_git_status(const std::filesystem::path& repo, const std::vector<std::string>& args) {
  auto output = run_git_raw({repo, args, {}});
  return output.started && output.exit_code == 0;
}

std::optional<std::pair<std::int64_t, std::int64_t>> ahead_behind(const std::filesystem::path& repo,
                                                                  const std::string& left, const std::string& right) {
  // run_read is handed over as the way to run git, so the counting uses the same options and
  // cleaned environment as the other reads.
  auto counts = git_core::reads::count_ahead_behind(run_read, repo, left, right);
  if (!counts) return std::nullopt;
  return std::pair{counts->ahead, counts->behind};
}

std::optional<std::string> text_arg(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// With a fallback of 20 and a cap of 100, 0 gives 1, 500 gives 100, and -3, 2.5 or a text give 20.
// The fallback itself is not held to the cap.
std::uint64_t count_arg(const nlohmann::json& args, const char* key, std::uint64_t fallback, std::uint64_t cap) {
  if (!args.is_object()) return fallback;
  auto it = args.find(key);
  if (it == args.end() || !(it->is_number_unsigned() || (it->is_number_integer() && it->get<std::int64_t>() >= 0)))
    return fallback;
  const auto v = it->get<std::uint64_t>();
  return v == 0 ? 1 : std::min(v, cap);
}

// Writes an absent text as null, so the key stays in the result instead of vanishing.
nlohmann::json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

}  // namespace ostrel::mcp_sidecar::localgit
