// JSON text of a value, byte for byte what nlohmann's dump() writes (ensure_ascii off, strict
// UTF-8), appended in place. Its strings are escaped a run at a time instead of a byte at a time:
// a read-tool answer can carry a whole diff, escaped twice on its way out.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace ostrel {

// `indent` < 0 writes compact text, as dump(); otherwise as dump(indent). Throws what dump()
// throws (a string that is not valid UTF-8).
void append_json_text(std::string& out, const nlohmann::json& value, int indent = -1);

inline std::string json_text(const nlohmann::json& value, int indent = -1) {
  std::string out;
  append_json_text(out, value, indent);
  return out;
}

}  // namespace ostrel
