// Runs the built sidecar as an agent host or an auditor would: given standard input, a clean
// environment (temporary run directory) and arguments; returns what it printed and its status.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ostrel/common/process.h"

namespace ostrel::mcp_sidecar::testing {

struct SidecarRun {
  std::vector<std::string> args;
  std::map<std::string, std::string> env;  // added to PATH (nothing else is inherited)
  std::string input;
};

// `launcher`: a program (with its arguments) that starts the sidecar, such as one that changes the
// account it runs as.
inline ProcessResult run_sidecar(const SidecarRun& run, const std::vector<std::string>& launcher = {}) {
  ProcessRun process;
  process.argv = launcher;
  process.argv.push_back(OSTREL_MCP_SIDECAR_BINARY);
  process.argv.insert(process.argv.end(), run.args.begin(), run.args.end());
  std::map<std::string, std::string> env = run.env;
  if (const char* path = std::getenv("PATH")) env.emplace("PATH", path);
  process.env = environment_entries(env);
  process.input = run.input;
  process.keeps_service_token = true;  // our own program: it may see the signing key it is given
  return run_process(process);
}

// Each non-empty output line as JSON.
inline std::vector<nlohmann::json> answer_lines(const std::string& out) {
  std::vector<nlohmann::json> answers;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty()) answers.push_back(nlohmann::json::parse(line));
  }
  return answers;
}

inline std::string run_command(const std::vector<std::string>& argv, const std::filesystem::path& cwd = {},
                               const std::optional<std::string>& input = std::nullopt) {
  ProcessRun process;
  process.argv = argv;
  process.cwd = cwd;
  process.input = input;
  auto result = run_process(process);
  if (!result.started || result.exit_code != 0) {
    throw std::runtime_error(argv[0] + " " + (argv.size() > 1 ? argv[1] : "") + " failed: " + result.err);
  }
  return result.out;
}

// git in `repo` as a test user, file:// remotes allowed (submodules, clones of fixtures).
inline std::string git(const std::filesystem::path& repo, std::vector<std::string> args) {
  std::vector<std::string> argv = {
      "git", "-c",         "user.name=Tester", "-c", "user.email=t@example.com", "-c", "protocol.file.allow=always",
      "-C",  repo.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv);
}

// Writes a fixture file, making its folders first.
inline void write(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace ostrel::mcp_sidecar::testing
