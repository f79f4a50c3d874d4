#include "app/harness.h"

#include <iostream>
#include <string>

#include "app/start_up.h"
#include "commands/handlers.h"
#include "commands/resubscribe.h"
#include "ostrel/common/json_reader.h"

namespace ostrel::desktop::app {
using commands::Json;

Result<> LineWriter::write(const Json& line) {
  return write_text(line.dump(-1, ' ', false, Json::error_handler_t::replace));
}

Result<> LineWriter::write_text(std::string_view text) { return write_pieces({text}); }

Result<> LineWriter::write_pieces(std::initializer_list<std::string_view> pieces) {
  std::lock_guard lock(mu_);
  for (std::string_view piece : pieces) out_ << piece;
  out_ << '\n';
  out_.flush();
  if (!out_) return Error{ErrorCode::kUnavailable, "output closed"};
  return success();
}

Result<> LineWriter::emit(std::string_view name, const Json& payload) {
  Json line = Json::object();
  line["event"] = name;
  line["payload"] = payload;
  return write(line);
}

void handle_line(std::string_view line, commands::Dispatcher& dispatcher, LineWriter& writer) {
  auto parsed = json::parse_strict(line);  // refuses repeated keys, which a record must not have
  Json id = nullptr;
  // A line that cannot be read is refused like any command's bad arguments.
  auto refuse = [&](std::string text) {
    Json out = Json::object();
    out["id"] = id;
    out["error"] = commands::failure_json(commands::invalid_argument_failure(std::move(text)));
    (void)writer.write(out);
  };
  if (!parsed) {
    // A line that is JSON but repeats a key still names its id: the answer goes to it. Any other
    // refusal (malformed, nested too deep) is answered without one.
    if (parsed.error().message.starts_with("duplicate key")) {
      Json loose = Json::parse(line, nullptr, false);
      // Only a plain id is taken: the rest of the line was never checked for depth.
      if (loose.is_object() && loose.contains("id") && loose["id"].is_primitive()) id = loose["id"];
    }
    return refuse(parsed.error().message);
  }
  const nlohmann::json& doc = *parsed;
  if (!doc.is_object()) return refuse("a command line must be a JSON object");
  if (auto it = doc.find("id"); it != doc.end()) id = Json::parse(it->dump());
  else return refuse("missing \"id\"");
  auto cmd = doc.find("cmd");
  if (cmd == doc.end() || !cmd->is_string()) return refuse("missing \"cmd\"");
  Json args = Json::object();
  if (auto it = doc.find("args"); it != doc.end()) args = Json::parse(it->dump());  // keeps no order: the
  // strict reader's document is sorted; command arguments are read by key, so order does not matter.
  commands::CommandRequest request{cmd->get<std::string>(), std::move(args),
                                   commands::Responder([&writer, id](commands::Answer answer) {
                                     if (auto* t = std::get_if<commands::JsonText>(&answer)) {
                                       // The same line as for a tree: {"id":…,"result":…}.
                                       std::string head = "{\"id\":";
                                       head += id.dump(-1, ' ', false, Json::error_handler_t::replace);
                                       head += ",\"result\":";
                                       (void)writer.write_pieces({head, t->text, "}"});
                                       return;
                                     }
                                     Json out = Json::object();
                                     out["id"] = id;
                                     if (auto* v = std::get_if<Json>(&answer)) out["result"] = std::move(*v);
                                     else out["error"] = *commands::answer_error(answer);
                                     (void)writer.write(out);
                                   })};
  if (!dispatcher.dispatch(request)) request.responder.fail(commands::unknown_command(request.name));
}

int run_harness(std::istream& in, std::ostream& out, const InstallHandlers& install) {
  // Standard input is tied to standard output: every read would flush the output buffer from
  // this thread, outside the writer's lock, racing a task that writes an answer (the same line
  // then went out twice). Only the writer flushes.
  in.tie(nullptr);
  std::optional<backend::BackendProcess> gateway;
  auto clients = start_gateway(gateway);
  if (!clients) return 1;
  backend::BackendProcess& backend = *gateway;
  LineWriter writer(out);
  ostrel::TaskExecutor tasks(commands::kCommandWorkers), streams(ostrel::TaskExecutor::kUnbounded);
  commands::AppState state;
  state.clients = std::move(*clients);
  state.events = &writer;
  state.tasks = &tasks;
  state.streams = &streams;
  commands::Dispatcher dispatcher(state);
  commands::install_handlers(dispatcher);
  backend.on_restarted([&state, &dispatcher] { commands::resubscribe_streams(state, dispatcher); });
  if (install) install(dispatcher);

  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    handle_line(line, dispatcher, writer);
  }
  // Commands finish; push streams would run for ever, so they are ended.
  backend.stop_restarts();
  tasks.wait_idle();
  streams.stop_tasks();
  backend.shutdown();
  return 0;
}

}  // namespace ostrel::desktop::app
