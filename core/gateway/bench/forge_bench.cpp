// Decoding and mapping a 50-pull-request GitHub page (about 1 MB) through the adapter, served by a
// loopback forge, against jq '.[]|{number,title}' reading the same file.
// Usage: gateway_forge_bench [rounds=30]
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "forge/fake_forge.h"
#include "ostrel/common/json_reader.h"
#include "forge/github/github_adapter.h"
#include "support/harness.h"

using namespace ostrel::gateway;
using Clock = std::chrono::steady_clock;

namespace {

std::string page() {
  std::string body(20000, 'x');
  std::string out = "[";
  for (int i = 1; i <= 50; ++i) {
    if (i > 1) out += ",";
    out +=
        R"({"number":)" + std::to_string(i) + R"(,"title":"Pull )" + std::to_string(i) + R"(","body":")" + body +
        R"(","state":"open","draft":false,"merged_at":null,"updated_at":"2024-01-01T00:00:00Z","user":{"login":"u"},)"
        R"("head":{"sha":"0123456789abcdef0123456789abcdef01234567"},"base":{"sha":"fedcba9876543210fedcba9876543210fedcba98"},)"
        R"("labels":[{"name":"a"},{"name":"b"}],"requested_reviewers":[{"login":"r"}],"comments":1,"review_comments":2,"commits":3})";
  }
  return out + "]";
}

double median_ms(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
  test::TempDir dir;
  std::string text = page();
  std::ofstream(dir.path / "page.json") << text;
  test::FakeForge forge;
  forge.json("/repos/o/n/pulls", text);
  auto adapter = forge::github::GithubAdapter::create("t", forge.base(), forge::ForgeContext{});
  if (!adapter.ok()) return 1;
  std::vector<double> ours, jq;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    auto list = (*adapter)->list_pull_requests("o/n", "", 0, 1);
    ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (!list.ok() || list->size() != 50) return 1;
    t0 = Clock::now();
    test::Process p({"/usr/bin/jq", ".[]|{number,title}", (dir.path / "page.json").string()}, {}, dir.path / "jq.out");
    int status = p.wait();
    jq.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  }
  std::vector<double> parse;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    auto doc = ostrel::json::parse_strict(text);
    parse.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (!doc.ok()) return 1;
  }
  std::printf("strict JSON read alone: median %.2f ms\n", median_ms(parse));
  double a = median_ms(ours), b = median_ms(jq);
  std::printf("page %zu bytes: adapter (HTTP + decode + map) median %.2f ms, jq median %.2f ms, ratio %.2f\n",
              text.size(), a, b, a / b);
  return 0;
}
