// The application's one window: a GTK window holding the web view that serves the embedded page
// under its own scheme, runs the bridge script and routes the page's requests. Callers never see
// GTK; everything here runs on the thread that called init_display, except EventSink::emit and
// the answers of commands, which may come from any thread and move to the window's thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "commands/bridge.h"
#include "ostrel/common/error.h"
#include "shell/context.h"
#include "shell/operations.h"

namespace ostrel::desktop::shell {

// Opens the display connection; false when there is none.
bool init_display();

struct WindowOptions {
  AppContext context;
  // Starts a command; false when no command has the name (the window then answers "not found").
  std::function<bool(commands::CommandRequest&)> dispatch;
  ShellServices services;
  // Called when the window is asked to close and when it is destroyed.
  std::function<void()> on_close;
  // The web view's storage folder (local storage, caches).
  std::string data_dir;
};

// The storage folder: $XDG_DATA_HOME (else ~/.local/share) + "/Ostrel/webview".
std::string default_webview_dir();

// The page language from LANG ("de_DE.UTF-8" -> "de-DE"); empty for none, "C" or "POSIX".
std::string language_from_lang(std::string_view lang);

class Window {
 public:
  static Result<std::unique_ptr<Window>> open(WindowOptions options);
  // Closes the window if it is open, and returns once the page's storage is written out.
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Pushes events to the page; safe from any thread, for as long as this object lives.
  commands::EventSink& events();

  // Runs the window's loop until the window is closed and the page's storage is written out.
  void run();
  bool closed() const;

  // Runs `body` as the body of an async function in the page and answers its value as JSON
  // text (or the exception's text as an error), running the loop while it waits.
  Result<std::string> run_script(std::string_view body, std::chrono::milliseconds timeout);
  // Runs the loop until the page finished loading (counting loads from now when `fresh`).
  Result<> wait_loaded(std::chrono::milliseconds timeout);
  // Runs the loop until `done` holds or the time is up; the result of `done`.
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  void load_uri(const std::string& uri);
  std::string current_uri() const;
  unsigned long native_id() const;  // the X11 window id

 private:
  struct Impl;
  explicit Window(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace ostrel::desktop::shell
