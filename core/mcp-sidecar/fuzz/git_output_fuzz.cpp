// The sidecar's readers of git's output (status, name-status and submodule lines, signed counts)
// over arbitrary bytes; what they read must still be written as a tool result. The first byte
// picks the reader.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "localgit/git_helpers.h"
#include "localgit/read_tools.h"
#include "protocol/records.h"

namespace localgit = ostrel::mcp_sidecar::localgit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);
  nlohmann::json read;
  switch (data[0] % 4) {
    case 0: read = localgit::status_entry_json(line); break;
    case 1: read = localgit::parse_name_status(line); break;
    case 2: read = localgit::parse_submodule_line(line); break;
    default: {
      const auto n = localgit::parse_signed(line);
      if (n) read = *n;
      break;
    }
  }
  (void)ostrel::mcp_sidecar::protocol::pretty_json(read);
  return 0;
}
