// The two interfaces that keep the window out of the core: commands come in with a one-shot
// responder, events go out through a sink.
#pragma once

#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "ostrel/common/error.h"

namespace ostrel::desktop::commands {

// JSON that keeps keys in the order they were written: every payload record fixes its key order.
using Json = nlohmann::ordered_json;

// JSON text a command wrote whole, passed on as it is: a long list need not be built as a tree
// only to be written out again.
struct JsonText {
  std::string text;
};

// Every failed answer as the page receives it: the status code's name ("FailedPrecondition"), the
// text a person reads, and the reason the core named (empty when it named none). The page chooses
// its recovery by code and reason; the message is only shown.
struct Failure {
  std::string code;
  std::string message;
  std::string reason;
  bool operator==(const Failure&) const = default;
};

// The status code's name as the page reads it: "InvalidArgument", "NotFound", …
inline std::string_view code_name(ErrorCode code) {
  static constexpr std::string_view names[] = {
      "Ok",       "Cancelled",      "Unknown",          "InvalidArgument",   "DeadlineExceeded",
      "NotFound", "AlreadyExists",  "PermissionDenied", "ResourceExhausted", "FailedPrecondition",
      "Aborted",  "OutOfRange",     "Unimplemented",    "Internal",          "Unavailable",
      "DataLoss", "Unauthenticated"};
  auto i = static_cast<std::size_t>(code);
  return i < std::size(names) ? names[i] : "Unknown";
}

// A failure of the application's own, with the code that fits and no reason.
inline Failure failure_of(ErrorCode code, std::string message) {
  return Failure{std::string(code_name(code)), std::move(message), {}};
}

// A command's own refusal of its arguments.
inline Failure invalid_argument_failure(std::string message) {
  return failure_of(ErrorCode::kInvalidArgument, std::move(message));
}

// An error of the application's own layers, with its code and reason.
inline Failure failure_of(const Error& error) {
  return Failure{std::string(code_name(error.code)), error.message, std::string(reason_name(error.reason))};
}

// The same failure told after `context` ("Failed to open path: "): the code and reason stay.
inline Failure failure_of(const Error& error, std::string_view context) {
  Failure out = failure_of(error);
  out.message.insert(0, context);
  return out;
}

// {"code": …, "message": …, "reason": … or null}.
inline Json failure_json(const Failure& f) {
  return Json{{"code", f.code}, {"message", f.message}, {"reason", f.reason.empty() ? Json() : Json(f.reason)}};
}

// A JSON value (as a tree or already written), or a failure.
using Answer = std::variant<Json, JsonText, Failure>;

// The error a failed answer hands the page (the failure object); none for a value.
inline std::optional<Json> answer_error(const Answer& answer) {
  if (const auto* failure = std::get_if<Failure>(&answer)) return failure_json(*failure);
  return std::nullopt;
}

// Delivers exactly one answer; later answers are ignored.
class Responder {
 public:
  using Deliver = std::function<void(Answer)>;
  explicit Responder(Deliver deliver) : deliver_(std::make_shared<Deliver>(std::move(deliver))) {}

  void ok(Json value) { answer(Answer(std::move(value))); }
  void ok(JsonText text) { answer(Answer(std::move(text))); }
  void fail(Failure failure) { answer(Answer(std::move(failure))); }
  void answer(Answer a) {
    if (auto d = std::exchange(deliver_, nullptr)) (*d)(std::move(a));
  }

 private:
  std::shared_ptr<Deliver> deliver_;
};

struct CommandRequest {
  std::string name;
  Json args = Json::object();
  Responder responder;
};

// Pushes a named event with a JSON payload to the page.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual Result<> emit(std::string_view name, const Json& payload) = 0;
};

}  // namespace ostrel::desktop::commands
