// The loopback listener that receives the browser's sign-in callback: one request for
// "/auth/callback" decides the sign-in and gets a one-page answer; stray connections (nothing
// sent, another path such as "/favicon.ico") get the failure page and the wait goes on.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

#include "ostrel/common/error.h"
#include "ostrel/common/unique_fd.h"

namespace ostrel::ai_engine::signin {

inline constexpr std::uint16_t kCallbackPort = 1455;
inline constexpr char kCallbackPath[] = "/auth/callback";

// A bound, listening loopback TCP socket; closed with the object. The browser is sent to
// "localhost", which it may try as ::1 first, so [::1] at the same port is held too where the
// machine has it: another local user listening there would otherwise get the callback.
class CallbackListener {
 public:
  // Binds 127.0.0.1:port (0 picks a free port) and [::1] at the same port; FAILED_PRECONDITION
  // with the system's text when either is taken.
  static Result<CallbackListener> bind(std::uint16_t port);
  CallbackListener(CallbackListener&& other) noexcept = default;
  CallbackListener& operator=(CallbackListener&&) = delete;
  CallbackListener(const CallbackListener&) = delete;
  std::uint16_t port() const { return port_; }
  int fd() const { return fd_.fd; }
  // The [::1] socket, or -1 where the machine has no IPv6 loopback.
  int fd6() const { return fd6_.fd; }
  void close() {
    fd_.reset();
    fd6_.reset();
  }

 private:
  static Result<CallbackListener> bind_once(std::uint16_t port, int& v6_error);
  CallbackListener(UniqueFd fd, UniqueFd fd6, std::uint16_t port)
      : fd_(std::move(fd)), fd6_(std::move(fd6)), port_(port) {}
  UniqueFd fd_;
  UniqueFd fd6_;
  std::uint16_t port_ = 0;
};

struct OAuthCallbackPayload {
  std::string code;
  std::string state;
};

Result<OAuthCallbackPayload> parse_callback_payload(std::string_view request_target);

// The one-line HTML page with its title and body escaped.
std::string loopback_html_page(std::string_view title, std::string_view body);

struct CallbackWait {
  std::chrono::steady_clock::time_point deadline;
  // Set by sign-out: the wait ends at once with a cancelled status and the port is freed.
  const std::atomic<bool>* cancelled = nullptr;
  std::chrono::milliseconds idle_connection_limit{std::chrono::seconds(5)};
  // Fires when the program stops its background work.
  std::stop_token stop;
};

// Waits for the callback and answers the browser; closes the listener in every case.
Result<OAuthCallbackPayload> wait_for_openai_callback(CallbackListener& listener, std::string_view expected_state,
                                                      const CallbackWait& wait);

}  // namespace ostrel::ai_engine::signin
