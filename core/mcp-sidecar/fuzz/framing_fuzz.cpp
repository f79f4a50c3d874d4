// The standard-stream server over arbitrary input, as an agent host may write it: lines and
// "Content-Length:" blocks, each message read as a request and answered. Answers go nowhere.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "protocol/records.h"
#include "server/settings.h"
#include "server/stdio_server.h"

namespace server = ostrel::mcp_sidecar::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One request alone, then the whole input through the stream loop.
  (void)ostrel::mcp_sidecar::protocol::read_request(std::string_view(reinterpret_cast<const char*>(data), size));

  int in[2];
  if (::pipe2(in, O_CLOEXEC) != 0) std::abort();
  // libFuzzer's inputs stay far below a pipe's buffer (-max_len), so one write never blocks.
  if (size > 0 && ::write(in[1], data, size) != static_cast<ssize_t>(size)) std::abort();
  ::close(in[1]);
  const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (out < 0) std::abort();
  static const server::Settings settings;  // no gateway, no audit log: tools that need them refuse
  (void)server::run_stdio(settings, in[0], out);
  ::close(in[0]);
  ::close(out);
  return 0;
}
