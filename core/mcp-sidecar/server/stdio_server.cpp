#include "server/stdio_server.h"

#include <errno.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/error.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "server/dispatch.h"

namespace ostrel::mcp_sidecar::server {

namespace {

// An I/O problem that stops the server; its message is the text the server ends with.
Error io_error(std::string text) { return {ErrorCode::kUnavailable, std::move(text)}; }

// Standard input through one 8 KiB buffer.
class InputReader {
 public:
  explicit InputReader(int fd) : fd_(fd) {}

  enum class Line { kLine, kTooLong, kEnd };

  // A line without its terminator; a line longer than `limit` is consumed, only its first
  // kOversizedHeadBytes kept.
  Result<Line> read_line(std::string& line, std::size_t limit) {
    line.clear();
    bool too_long = false;
    bool any = false;
    for (;;) {
      if (pos_ == len_) {
        auto more = fill();
        if (!more) return std::move(more).error();
        if (!*more) return any ? (too_long ? Line::kTooLong : Line::kLine) : Line::kEnd;
      }
      any = true;
      const char* start = buf_ + pos_;
      const void* nl = std::memchr(start, '\n', len_ - pos_);
      const std::size_t take = nl ? static_cast<const char*>(nl) - start : len_ - pos_;
      if (!too_long) {
        if (line.size() + take > limit) {
          too_long = true;
          line.resize(std::min(line.size(), kOversizedHeadBytes));
          line.shrink_to_fit();
        } else {
          line.append(start, take);
        }
      }
      pos_ += take;
      if (nl) {
        ++pos_;
        return too_long ? Line::kTooLong : Line::kLine;
      }
    }
  }

  // Exactly n bytes, the first `keep` of them into `out`; false when the input ends first.
  Result<bool> read_exact(std::size_t n, std::string& out, std::size_t keep) {
    while (n > 0) {
      if (pos_ == len_) {
        auto more = fill();
        if (!more || !*more) return more;
      }
      const std::size_t take = std::min(n, len_ - pos_);
      if (out.size() < keep) out.append(buf_ + pos_, std::min(take, keep - out.size()));
      pos_ += take;
      n -= take;
    }
    return true;
  }

 private:
  // Whether bytes came (false at the end of the input).
  Result<bool> fill() {
    for (;;) {
      const ssize_t n = ::read(fd_, buf_, sizeof buf_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return io_error(std::strerror(errno));
      pos_ = 0;
      len_ = static_cast<std::size_t>(n);
      return n > 0;
    }
  }

  int fd_;
  char buf_[8192];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

// The answer and its line feed in one system call where the pipe takes them, without appending
// the feed to a string that may hold tens of megabytes (and copying it to grow).
Result<> write_line(int fd, std::string_view bytes) {
  static const char kFeed = '\n';
  while (!bytes.empty()) {
    iovec parts[2] = {{const_cast<char*>(bytes.data()), bytes.size()}, {const_cast<char*>(&kFeed), 1}};
    const ssize_t n = ::writev(fd, parts, 2);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return io_error(std::strerror(errno));
    if (static_cast<std::size_t>(n) > bytes.size()) return success();
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (int err = ostrel::write_all(fd, std::string_view(&kFeed, 1))) return io_error(std::strerror(err));
  return success();
}

void strip_terminators(std::string& line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
}

constexpr std::string_view kHeader = "Content-Length:";

Result<std::uint64_t> content_length(std::string_view line) {
  std::string_view value = trim_unicode_white_space(line.substr(kHeader.size()));
  if (value.empty()) return io_error("invalid content length: cannot parse integer from empty string");
  if (value.front() == '+') value.remove_prefix(1);
  if (value.empty()) return io_error("invalid content length: invalid digit found in string");
  std::uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return io_error("invalid content length: invalid digit found in string");
    const unsigned digit = static_cast<unsigned>(c - '0');
    if (n > (UINT64_MAX - digit) / 10)
      return io_error("invalid content length: number too large to fit in target type");
    n = n * 10 + digit;
  }
  return n;
}

// A framed message's answer (none for a notification), or `ended` when the input ended inside
// its header block.
struct Message {
  bool ended = false;
  std::optional<std::string> answer;
};

// Reads the rest of a "Content-Length:" block: its other header lines, the blank line and the body.
Result<Message> read_framed(const Settings& settings, InputReader& input, std::string& line, std::string& body) {
  auto length = content_length(line);
  if (!length) return std::move(length).error();
  for (;;) {
    auto header = input.read_line(line, kMaxMessageBytes);
    if (!header) return std::move(header).error();
    if (*header == InputReader::Line::kEnd)
      return Message{true, std::nullopt};  // an unfinished header block is dropped
    if (*header == InputReader::Line::kTooLong) continue;
    strip_terminators(line);
    if (line.empty()) break;
    if (line.starts_with(kHeader)) {
      length = content_length(line);
      if (!length) return std::move(length).error();
    }
  }
  body.clear();
  const bool too_large = *length > kMaxMessageBytes;
  auto whole = input.read_exact(*length, body, too_large ? kOversizedHeadBytes : *length);
  if (!whole) return std::move(whole).error();
  if (!*whole) return io_error("failed to fill whole buffer");
  return Message{false, too_large ? request_too_large_answer(body) : handle_frame(settings, body)};
}

}  // namespace

std::optional<std::string> run_stdio(const Settings& settings, int in_fd, int out_fd) {
  InputReader input(in_fd);
  std::string line;
  std::string body;
  for (;;) {
    auto kind = input.read_line(line, kMaxMessageBytes);
    if (!kind) return kind.error().message;
    if (*kind == InputReader::Line::kEnd) return std::nullopt;
    std::optional<std::string> answer;
    if (*kind == InputReader::Line::kTooLong) {
      answer = request_too_large_answer(line);
    } else if (!is_valid_utf8(line)) {
      answer = handle_frame(settings, line);  // the JSON parser words the bad byte as a parse error
    } else {
      if (is_blank(line)) continue;
      strip_terminators(line);
      if (line.size() >= kHeader.size() && line.starts_with(kHeader)) {
        auto message = read_framed(settings, input, line, body);
        if (!message) return message.error().message;
        if (message->ended) return std::nullopt;
        answer = std::move(message->answer);
      } else {
        answer = handle_frame(settings, line);
      }
    }
    if (answer) {
      if (auto written = write_line(out_fd, *answer); !written) return written.error().message;
    }
  }
}

}  // namespace ostrel::mcp_sidecar::server
