// What an agent host reads in "tools/list": names by exact lookup and schema shapes that differ
// on purpose between tools.
#include <gtest/gtest.h>

#include "tools/catalogue.h"

namespace ostrel::mcp_sidecar::tools {
namespace {

using nlohmann::json;

TEST(ToolCatalogue, LookupIsExact) {
  EXPECT_EQ(tool_from_name("quarn.restorePoints"), kind_of(19));
  for (const char* near : {"Repo.brief", "repo.brief ", "repo_brief", ""})
    EXPECT_EQ(tool_from_name(near), std::nullopt) << near;
  for (int n = 0; n < kToolCount; ++n) EXPECT_EQ(tool_from_name(tool_name(kind_of(n))), kind_of(n));
}

TEST(ToolCatalogue, SchemaShapes) {
  const json status = tool_input_schema(kind_of(5));
  for (int same : {6, 12, 13}) EXPECT_EQ(tool_input_schema(kind_of(same)), status);
  EXPECT_EQ(tool_input_schema(kind_of(15)), tool_input_schema(kind_of(17)));
  EXPECT_EQ(
      status.dump(),
      R"({"additionalProperties":true,"properties":{"repoId":{"description":"Optional Ostrel workspace id. Do not use it as a substitute for repoPath in local sidecar calls.","type":"string"},"repoPath":{"description":"Absolute local repository path. Required for the current read-only local sidecar contract.","type":"string"}},"required":["repoPath"],"type":"object"})");
  EXPECT_EQ(tool_input_schema(kind_of(18))["properties"].size(), 3u);

  const json radar = tool_input_schema(kind_of(2));
  EXPECT_FALSE(radar["properties"].contains("repoPath"));
  EXPECT_EQ(radar["required"], json::array({"repoPaths"}));
  EXPECT_FALSE(radar["properties"]["repositories"]["items"].contains("additionalProperties"));

  const json plan = tool_input_schema(kind_of(26));
  const json& step = plan["properties"]["steps"]["items"];
  EXPECT_FALSE(step.contains("additionalProperties"));
  EXPECT_FALSE(step["properties"]["strategy"].contains("enum"));
  EXPECT_FALSE(step["properties"]["paths"].contains("minItems"));
  EXPECT_EQ(step["properties"]["mode"]["enum"], json::array({"soft", "mixed", "hard"}));
  EXPECT_FALSE(step["properties"]["mode"].contains("default"));
  EXPECT_EQ(tool_input_schema(kind_of(21))["required"], json::array({"repoPath", "sourceRef", "targetRef", "reason"}));
}

}  // namespace
}  // namespace ostrel::mcp_sidecar::tools
