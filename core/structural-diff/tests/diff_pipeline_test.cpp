#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "diff/semantic_engine.h"
#include "ostrel/common/process.h"
#include "ostrel/common/testing/time_scale.h"

namespace structural_diff {
namespace {

// Runs a program on a file and returns its standard output; empty on failure.
std::string run_on_file(std::vector<std::string> argv, const std::string& content, const std::string& suffix) {
  char path[] = "/tmp/structural_diff-pipeline-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  const std::string file = std::string(path) + suffix;
  std::rename(path, file.c_str());
  std::ofstream(file) << content;
  argv.push_back(file);

  ostrel::ProcessRun run;
  run.argv = std::move(argv);
  ostrel::ProcessResult result = ostrel::run_process(run);
  std::remove(file.c_str());
  return result.exit_code == 0 ? result.out : std::string();
}

// compute_diff's hunks, or none when it fell back; an internal failure fails the test. The
// product's deadline is scaled as every test limit is: a checked build first loads a language's
// grammar and queries many times slower, and a test asks what the diff says, not how fast.
std::optional<std::vector<SemanticHunk>> diff_of(
    std::string_view path, std::string_view old_text, std::string_view new_text,
    const Deadline& deadline = Deadline::after(ostrel::testing::scaled(kStructuralDiffDeadline))) {
  DiffOutcome outcome = compute_diff(path, old_text, new_text, deadline);
  if (!outcome) {
    ADD_FAILURE() << "internal failure: " << outcome.error().message;
    return std::nullopt;
  }
  return std::move(outcome).value();
}

std::string changed_rows(const std::vector<SemanticHunk>& hunks) {
  std::string out;
  for (const auto& h : hunks)
    for (const auto& l : h.lines)
      if (l.type != SemanticLine::Context) out += std::to_string(l.type) + " " + l.content + "\n";
  return out;
}

std::string highlighted(const std::vector<SemanticToken>& tokens) {
  std::string out;
  for (const auto& t : tokens)
    if (t.is_highlighted) out += t.content;
  return out;
}

const char* kCSource = R"(#include <stdio.h>
/* Sums the even numbers of a list. */
static int sum_even(const int *xs,int n){int total=0;for(int i=0;i<n;i++){if(xs[i]%2==0){total+=xs[i];}}
return total;}
struct point{int x;int y;};
static struct point mid(struct point a,struct point b){struct point m={(a.x+b.x)/2,(a.y+b.y)/2};return m;}
int main(void){int xs[]={1,2,3,4,5,6};
  printf("%d\n",sum_even(xs,6));
    struct point p=mid((struct point){0,0},(struct point){4,8});printf("%d %d\n",p.x,p.y);
  return 0;}
)";

TEST(Pipeline, ClangFormatReformattingChangesNoToken) {
  const std::string formatted = run_on_file(
      {"clang-format", "--style={BasedOnStyle: LLVM, SortIncludes: false, ReflowComments: false}"}, kCSource, ".c");
  if (formatted.empty()) GTEST_SKIP() << "clang-format is not available";
  ASSERT_NE(formatted, kCSource);
  const auto hunks = diff_of("src/sum.c", kCSource, formatted);
  ASSERT_TRUE(hunks);
  EXPECT_EQ(changed_rows(*hunks), "");
  EXPECT_TRUE(hunks->empty());
}

TEST(Pipeline, JsonToolReformattingChangesNoToken) {
  const std::string compact =
      R"({"name":"ostrel","tags":["a","b",{"deep":[1,2,[3,4]]}],"on":true,"none":null,"n":-12})";
  const std::string pretty = run_on_file({"python3", "-m", "json.tool"}, compact, ".json");
  if (pretty.empty()) GTEST_SKIP() << "python3 is not available";
  const auto hunks = diff_of("data/config.json", compact, pretty);
  ASSERT_TRUE(hunks);
  EXPECT_TRUE(hunks->empty()) << changed_rows(*hunks);
}

TEST(Pipeline, RemovedArgumentIsAChangedRowInC) {
  const auto hunks =
      diff_of("a.c", "int main(void) {\n  f(a, b);\n  return 0;\n}\n", "int main(void) {\n  f(a);\n  return 0;\n}\n");
  ASSERT_TRUE(hunks);
  ASSERT_EQ(hunks->size(), 1u);
  EXPECT_EQ((*hunks)[0].header, "@@ -2,1 +2,1 @@");
  const SemanticLine& row = (*hunks)[0].lines.at(0);
  EXPECT_EQ(row.type, SemanticLine::Modified);
  EXPECT_EQ(row.old_content, "  f(a, b);");
  EXPECT_EQ(highlighted(row.old_tokens), ",b");
  EXPECT_EQ(highlighted(row.tokens), "");
}

TEST(Pipeline, PythonChangedCallArgument) {
  const auto hunks = diff_of("tool.py", "def f(x):\n    return g(x, 1)\n\nprint(f(2))\n",
                             "def f(x):\n    return g(x, 2)\n\nprint(f(2))\n");
  ASSERT_TRUE(hunks);
  EXPECT_EQ(changed_rows(*hunks), "3     return g(x, 2)\n");
  EXPECT_EQ(highlighted((*hunks)[0].lines.at(0).tokens), "2");
  EXPECT_EQ((*hunks)[0].lines.at(0).tokens.back().type, "punctuation");
}

TEST(Pipeline, IdenticalTextsGiveNoResultLineEndingsAloneGiveNoHunks) {
  EXPECT_FALSE(diff_of("a.c", "int x;\n", "int x;\n"));
  const auto hunks = diff_of("a.c", "int x;\r\nint y;\r\n", "int x;\nint y;\n");
  ASSERT_TRUE(hunks);
  EXPECT_TRUE(hunks->empty());
}

TEST(Pipeline, FailuresAreReportedOnStandardError) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(diff_of("notes.unknownext", "a\n", "b\n"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Semantic Error: Language detection failed for notes.unknownext\n");

  std::string big = "[";
  while (big.size() < 1000000 - 2) big += "1,";
  big.resize(1000000 - 2);
  if (big.back() == ',') big.back() = '1';
  big += "]\n";
  ASSERT_EQ(big.size(), 1000000u);
  std::string bigger = big;
  bigger.insert(1, " ");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(diff_of("big.json", "[]\n", bigger));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Semantic Error: to_tree_with_limit failed: ExceededByteLimit(1000001)\n");
  // Exactly the limit is diffed.
  std::string edited = big;
  edited[1] = '2';
  const auto hunks =
      diff_of("big.json", edited, big, Deadline::after(ostrel::testing::scaled(std::chrono::minutes(2))));
  ASSERT_TRUE(hunks);
  EXPECT_EQ(hunks->size(), 1u);
}

// Hostile inputs: each answers, or falls back to the text diff, without crashing.
TEST(PipelineHostile, DeepNestingAnswersOrFallsBack) {
  for (int depth : {500, 1900, 5000}) {
    std::string l(depth, '['), r(depth, '[');
    l += "1";
    r += "2";
    l += std::string(depth, ']') + "\n";
    r += std::string(depth, ']') + "\n";
    const auto hunks = diff_of("deep.json", l, r);
    if (depth == 500) {
      ASSERT_TRUE(hunks);
      EXPECT_EQ(hunks->size(), 1u);
    }
  }
}

TEST(PipelineHostile, MinifiedFileAnswers) {
  std::string l, r;
  for (int i = 0; i < 2000; ++i) {
    const std::string n = std::to_string(i);
    l += "function f" + n + "(a,b){return a*" + n + "+b;}";
    r += "function f" + n + "(a,b){return a*" + (i % 400 == 7 ? "9" + n : n) + "+b;}";
  }
  // The product's own deadline, grown only where the build itself runs slower.
  const auto hunks = diff_of("app.min.js", l, r, Deadline::after(ostrel::testing::scaled(kStructuralDiffDeadline)));
  ASSERT_TRUE(hunks);
  ASSERT_EQ(hunks->size(), 1u);
  ASSERT_EQ((*hunks)[0].lines.size(), 1u);
  EXPECT_EQ((*hunks)[0].lines[0].type, SemanticLine::Modified);
}

TEST(PipelineHostile, TwoLongDifferingStringsAnswer) {
  std::string a(300000, 'a'), b(300000, 'b');
  for (std::size_t i = 0; i < a.size(); i += 7) a[i] = ' ';
  for (std::size_t i = 0; i < b.size(); i += 5) b[i] = ' ';
  const auto hunks = diff_of("s.py", "s = \"" + a + "\"\n", "s = \"" + b + "\"\n");
  ASSERT_TRUE(hunks);
  EXPECT_EQ(hunks->size(), 1u);
}

TEST(PipelineHostile, ManyChangesAcrossAMegabyteAnswerOrFallBack) {
  std::string l, r;
  for (int i = 0; l.size() < 950000; ++i) {
    const std::string n = std::to_string(i);
    l += "int v" + n + " = " + n + ";\n";
    r += "int v" + n + " = " + (i % 3 == 0 ? "x" + n : n) + ";\n";
  }
  // A third of all lines changed: the search passes its graph limit (or the deadline) and the
  // caller gets the text diff.
  EXPECT_FALSE(diff_of("big.c", l, r));
}

TEST(Pipeline, NoFreeSlotBeforeTheDeadlineFallsBack) {
  std::vector<StructuralDiffSlot> busy;
  for (int i = 0; i < kMaxConcurrentStructuralDiffs; ++i)
    busy.push_back(StructuralDiffSlot::acquire(Deadline::after(std::chrono::seconds(1))));
  EXPECT_FALSE(diff_of("a.c", "int x;\n", "int y;\n", Deadline::after(std::chrono::milliseconds(50))));
  busy.clear();
  EXPECT_TRUE(diff_of("a.c", "int x;\n", "int y;\n", Deadline::after(std::chrono::seconds(30))));
}

TEST(Pipeline, PassedDeadlineFallsBack) {
  EXPECT_FALSE(diff_of("a.c", "int x;\n", "int y;\n", Deadline::after(std::chrono::seconds(-1))));
}

}  // namespace
}  // namespace structural_diff
