/*
 * Drives a live harness process that takes one JSON command per line and writes answers and events
 * back on one stream. Every command gets the next id, and whichever method is reading sorts what
 * arrives: events are queued for next_event(), answers to send() are parked under their id by
 * call() and answer(), and an unexpected answer fails the test. The stack's environment map serves
 * both the harness and the git runs that build and inspect repositories, so both work under the
 * same settings except for PATH.
 */
#include "support/session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "commands/frame.h"
#include "ostrel/common/process.h"
#include "ostrel/common/testing/time_scale.h"

namespace ostrel::desktop::test {
using commands::Json;
namespace fs = std::filesystem;

Session::Session(const std::function<void(BundleStack&)>& adjust)
    : stack_(std::make_unique<BundleStack>(
          std::map<std::string, std::string>{{"ostrel-gateway", env_or_empty("OSTREL_REAL_GATEWAY_BIN")},
                                             {"ostrel-git-core", env_or_empty("OSTREL_GIT_CORE_BIN")},
                                             {"ostrel-diff-engine", env_or_empty("OSTREL_DIFF_ENGINE_BIN")},
                                             {"ostrel-cred", env_or_empty("OSTREL_CRED_BIN")}})) {
  // Fixed dates apply to commits made by git() as well, so commits that differ in nothing else get
  // the same id in every run.
  stack_->env["GIT_AUTHOR_DATE"] = "2024-01-01T00:00:00Z";
  stack_->env["GIT_COMMITTER_DATE"] = "2024-01-01T00:00:00Z";
  fs::create_directories(stubs());
  stack_->env["PATH"] = stubs().string() + ":" + stack_->env["PATH"].value_or("");
  stack_->env["TERMINAL"] = (stubs() / "terminal").string();
  // Runs after the defaults are set and before the harness starts, so it can override them and the
  // harness still sees the result.
  if (adjust) adjust(*stack_);
  harness_ = std::make_unique<HarnessProcess>(env_or_empty("APP_HARNESS"), stack_->env);
}

Session::~Session() {
  // Closing the input tells the harness to finish, and the wait gives it time to do so. The stack
  // is declared before the harness and is therefore destroyed after it.
  harness_->close_input();
  harness_->wait(std::chrono::seconds(60));
}

Reply Session::call(const std::string& cmd, const Json& args) {
  auto line = call_line(cmd, args);
  if (!line) return Reply{nullptr, "no answer", {}, {}, {}};
  return reply_of(*line);
}

Reply Session::call_within(const std::string& cmd, const Json& args, std::chrono::seconds wait) {
  auto line = call_line(cmd, args, wait);
  if (!line) return Reply{nullptr, "no answer", {}, {}, {}};
  return reply_of(*line);
}

std::optional<std::string> Session::call_line(const std::string& cmd, const Json& args,
                                              std::optional<std::chrono::seconds> wait) {
  long id = next_id_++;
  Json line = Json::object();
  line["id"] = id;
  line["cmd"] = cmd;
  line["args"] = args;
  // The id is not entered in sent_, since the answer is awaited right here.
  harness_->send(line.dump());
  // An answer with a result begins with its id (the key sorts first, and a text answer is
  // written that way): it is known without reading the rest of the line.
  const std::string own = "{\"id\":" + std::to_string(id) + ",";
  // The first call waits for the whole stack to start. Scaled as every test limit is: a checked
  // build answers a status of 100,000 changes many times slower.
  auto timeout = ostrel::testing::scaled(wait.value_or(id == 1 ? std::chrono::seconds(90) : std::chrono::seconds(60)));
  // The timeout applies to each line read, so events that keep arriving extend the total wait.
  while (auto text = harness_->read_line(timeout)) {
    // The comma in the prefix keeps id 1 from matching the answer to id 12.
    if (text->starts_with(own)) return text;
    Json j = Json::parse(*text);
    if (j.contains("event")) {
      events_.push_back(std::move(j));
      continue;
    }
    if (j["id"] != id) {
      // An answer to an earlier send() is parked for answer() to collect.
      if (auto it = sent_.find(j["id"].get<long>()); it != sent_.end()) {
        it->second = std::move(j);
        continue;
      }
      ADD_FAILURE() << "answer to another call: " << j.dump();
      continue;
    }
    // Reached by an answer with this id that does not begin with it, such as a failure whose error
    // key comes first.
    return text;
  }
  ADD_FAILURE() << cmd << ": no answer; " << harness_->stderr_text();
  return std::nullopt;
}

Reply Session::reply_of(const std::string& line) {
  Json j = Json::parse(line);
  return reply_of_line(j);
}

Reply reply_of_line(const Json& j) {
  if (!j.contains("error")) return Reply{j["result"], std::nullopt, {}, {}, {}};
  const Json& e = j["error"];
  Reply r{nullptr, std::nullopt, e.at("code").get<std::string>(), e.at("message").get<std::string>(), {}};
  // A failure must carry a reason key, since at() throws without it, but its value may be null,
  // which leaves the reason empty.
  if (e.at("reason").is_string()) r.reason = e.at("reason").get<std::string>();
  r.error = r.message;
  return r;
}

std::string Reply::described() const {
  if (ok()) return "<ok: " + result.dump() + ">";
  return "status: " + code + ", message: " + commands::quote_message(message);
}

std::string failure_as(const Reply& r, std::string_view expected) {
  // A success is shown as "<ok: ...>" in either form, so a failed comparison prints the result
  // that came instead.
  return expected.starts_with("status: ") ? r.described() : r.error.value_or("<ok: " + r.result.dump() + ">");
}

long Session::send(const std::string& cmd, const Json& args) {
  long id = next_id_++;
  Json line = Json::object();
  line["id"] = id;
  line["cmd"] = cmd;
  line["args"] = args;
  // Null marks the command as unanswered. It is entered before sending so that any later reader
  // recognises the answer.
  sent_[id] = nullptr;
  harness_->send(line.dump());
  return id;
}

Reply Session::answer(long id, std::chrono::milliseconds timeout) {
  // The argument refers to the entry in sent_, so the reply is built before the entry is erased.
  // Erasing it means an answer can be taken only once.
  auto reply = [&](Json& j) {
    Reply r = reply_of_line(j);
    sent_.erase(id);
    return r;
  };
  if (auto it = sent_.find(id); it != sent_.end() && !it->second.is_null()) return reply(it->second);
  while (auto text = harness_->read_line(timeout)) {
    Json j = Json::parse(*text);
    if (j.contains("event")) {
      events_.push_back(std::move(j));
      continue;
    }
    auto it = sent_.find(j["id"].get<long>());
    if (it == sent_.end()) {
      ADD_FAILURE() << "answer to another call: " << j.dump();
      continue;
    }
    it->second = std::move(j);
    if (it->first == id) return reply(it->second);
  }
  ADD_FAILURE() << "call " << id << ": no answer; " << harness_->stderr_text();
  return Reply{nullptr, "no answer", {}, {}, {}};
}

// Only the ids sent here are accepted, so no command from send() may still be waiting for its
// answer.
std::vector<Reply> Session::call_together(const std::vector<std::pair<std::string, Json>>& calls) {
  std::map<long, std::size_t> slot;
  for (const auto& [cmd, args] : calls) {
    long id = next_id_++;
    // The right side is evaluated before the id is inserted, so the first call gets slot 0, the
    // second slot 1, and so on.
    slot[id] = slot.size();
    Json line = Json::object();
    line["id"] = id;
    line["cmd"] = cmd;
    line["args"] = args;
    harness_->send(line.dump());
  }
  // Every slot starts as a failure, so a call that never gets an answer is not mistaken for a
  // success.
  std::vector<Reply> out(calls.size(), Reply{nullptr, "no answer", {}, {}, {}});
  std::size_t left = calls.size();
  while (left > 0) {
    auto text = harness_->read_line(std::chrono::seconds(60));
    if (!text) break;
    Json j = Json::parse(*text);
    if (j.contains("event")) {
      events_.push_back(std::move(j));
      continue;
    }
    auto it = slot.find(j["id"].get<long>());
    if (it == slot.end()) {
      ADD_FAILURE() << "answer to another call: " << j.dump();
      continue;
    }
    out[it->second] = reply_of_line(j);
    --left;
  }
  if (left > 0) ADD_FAILURE() << "calls left without an answer; " << harness_->stderr_text();
  return out;
}

Json Session::next_event(const std::string& name, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    while (!events_.empty()) {
      Json j = std::move(events_.front());
      events_.pop_front();
      if (j["event"] == name) return j["payload"];
    }
    // The wait is recomputed from a fixed deadline, so unrelated events cannot prolong it.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return nullptr;
    auto text = harness_->read_line(left);
    if (!text) return nullptr;
    Json j = Json::parse(*text);
    // The event goes through the queue and is matched at the top of the loop. An answer is not
    // expected here, not even one to send().
    if (j.contains("event")) events_.push_back(std::move(j));
    else ADD_FAILURE() << "unexpected answer: " << j.dump();
  }
}

std::string Session::git(const fs::path& repo, const std::vector<std::string>& args, const std::string& input,
                         bool allow_failure) {
  ProcessRun run;
  auto env = environment_map();
  for (const auto& [k, v] : stack_->env) {
    // Keeps this process's own PATH, so the stubs folder is not searched for the git used as the
    // oracle.
    if (k == "PATH") continue;  // the bundle's links are not git's business
    if (v) env[k] = *v;
    else env.erase(k);
  }
  run.env = environment_entries(env);
  run.argv = {"git", "-C", repo.string()};
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  run.input = input;
  ProcessResult r = run_process(run);
  if (!allow_failure) { EXPECT_EQ(r.exit_code, 0) << "git " << args.front() << ": " << r.err; }
  return r.out;
}

fs::path Session::fresh_dir(const std::string& name) {
  fs::path p = stack_->dir / name;
  // Does not fail on or empty a folder that already exists, so the name must be new within the
  // session.
  fs::create_directories(p);
  return p;
}

// Needs at least one file, as git refuses a commit with nothing in it. The branch name comes from
// git's configuration.
fs::path Session::make_repo(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
  fs::path repo = fresh_dir(name);
  git(repo, {"init", "-q"});
  for (const auto& [file, content] : files) {
    fs::create_directories((repo / file).parent_path());
    std::ofstream(repo / file, std::ios::binary) << content;
  }
  git(repo, {"add", "-A"});
  git(repo, {"commit", "-qm", "first"});
  return repo;
}

std::string Session::open(const fs::path& repo) {
  Reply r = call("rpc_repo_open", Json{{"path", repo.string()}});
  // The error is read only when the check fails, so a success never dereferences the empty
  // optional.
  EXPECT_TRUE(r.ok()) << *r.error;
  return r.ok() ? r.result["repo_id"].get<std::string>() : std::string();
}

}  // namespace ostrel::desktop::test
