// Histories for `git fast-import`, written in memory: the repositories the benchmarks generate.
// Every commit is by "Bench <b@example.com>" at the time the caller gives, so each run imports
// the same objects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::git_core::testing {

struct ImportStream {
  std::string text;

  // Starts a commit on `ref`, authored and committed at `time` (seconds, UTC), marked ":<mark>"
  // when `mark` is above 0.
  void commit(std::string_view ref, std::int64_t time, std::string_view message, int mark = 0) {
    const std::string when = std::to_string(time) + " +0000\n";
    text.append("commit ").append(ref).append("\n");
    if (mark > 0) text += "mark :" + std::to_string(mark) + "\n";
    text += "author Bench <b@example.com> " + when + "committer Bench <b@example.com> " + when;
    data(message);
  }
  // A file of the commit, its content written inline.
  void file(std::string_view path, std::string_view body) {
    text.append("M 100644 inline ").append(path).append("\n");
    data(body);
  }
  // Ends the commit.
  void end() { text += "\n"; }
  // Points `ref` at `from`: a reference or a ":<mark>".
  void reset(std::string_view ref, std::string_view from) {
    text.append("reset ").append(ref).append("\nfrom ").append(from).append("\n\n");
  }

 private:
  void data(std::string_view bytes) {
    text.append("data ").append(std::to_string(bytes.size())).append("\n").append(bytes);
  }
};

}  // namespace ostrel::git_core::testing
