// The strict and the limited JSON readers, and the tree reader, over arbitrary text. A document
// the strict reader takes is also one nlohmann/json takes, and reads back equal after writing.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ostrel/common/json_reader.h"
#include "ostrel/common/json_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto strict = ostrel::json::parse_strict(text);
  auto limited = ostrel::json::parse_limited(text);
  (void)ostrel::json::parse_json_tree(text);
  if (strict.ok() && !limited.ok()) std::abort();  // the limited reader refuses less
  if (!strict.ok()) return 0;

  const nlohmann::json& value = strict.value();
  const std::string written = value.dump();
  auto again = ostrel::json::parse_strict(written);
  if (!again.ok() || again.value() != value) std::abort();
  (void)ostrel::json::describe_found(value);
  return 0;
}
