// The headless application: start-up (gateway, clients, shared states), then JSON lines in,
// answers and events out through one writer.
#pragma once

#include <functional>
#include <initializer_list>
#include <istream>
#include <ostream>

#include "backend/launch.h"
#include "commands/dispatcher.h"

namespace ostrel::desktop::app {

// Writes whole lines under one lock, so answers and events never interleave.
class LineWriter : public commands::EventSink {
 public:
  explicit LineWriter(std::ostream& out) : out_(out) {}
  Result<> write(const commands::Json& line);
  // One line written whole by the caller, without its line feed.
  Result<> write_text(std::string_view text);
  // One line made of these pieces, written one after the other: a long answer is not copied
  // into a line of its own first.
  Result<> write_pieces(std::initializer_list<std::string_view> pieces);
  Result<> emit(std::string_view name, const commands::Json& payload) override;

 private:
  std::mutex mu_;
  std::ostream& out_;
};

// Handlers to install after the application's own (tests add or replace theirs).
using InstallHandlers = std::function<void(commands::Dispatcher&)>;

// Runs one input line: an answer line when it cannot be read, else a dispatched command.
void handle_line(std::string_view line, commands::Dispatcher& dispatcher, LineWriter& writer);

// The whole program: start-up steps, then the input until its end; waits for running commands,
// ends the streams, stops the gateway it launched. The exit status (1 when start-up failed, with
// "Failed to start Ostrel: " and the reason on standard error).
int run_harness(std::istream& in, std::ostream& out, const InstallHandlers& install = {});

}  // namespace ostrel::desktop::app
