// The two interfaces that keep the window out of the core: commands come in with a one-shot
// responder, events go out through a sink.
#pragma once

#include <atomic>
#include <functional>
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

// A failed service call as the page receives it: the status code's name ("FailedPrecondition"),
// the service's own message, and the reason the core named (empty when it named none). The page
// chooses its recovery by code and reason; the message is only shown.
struct Failure {
  std::string code;
  std::string message;
  std::string reason;
};

// {"code": …, "message": …, "reason": … or null}.
inline Json failure_json(const Failure& f) {
  return Json{{"code", f.code}, {"message", f.message}, {"reason", f.reason.empty() ? Json() : Json(f.reason)}};
}

// A JSON value (as a tree or already written), the text of a command's own refusal, or a failed
// service call.
using Answer = std::variant<Json, std::string, JsonText, Failure>;

// The error a failed answer hands the page (the text, or the failure object); none for a value.
inline std::optional<Json> answer_error(const Answer& answer) {
  if (const auto* text = std::get_if<std::string>(&answer)) return Json(*text);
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
  void fail(std::string text) { answer(Answer(std::move(text))); }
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
