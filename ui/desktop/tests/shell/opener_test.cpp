// The URL opener through a recording desktop handler first on PATH, and the folder dialog driven
// by keystrokes as a person would.
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "shell_fixture.h"

namespace ostrel::desktop::test {
namespace {
namespace fs = std::filesystem;

// Each test gets its own temporary folder with a stub xdg-open, the stub's log and the web
// engine's data, and a window that has loaded the embedded page. The tests call commands from that
// page, then compare the answer with what the stub or the updater recorded.
class ShellOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_display();
    char tmpl[] = "/tmp/oso-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    dir_ = tmpl;
    fs::create_directories(dir_ / "bin");
    // The stub appends each argument as a line of its own, so the log keeps the order of the
    // calls. The log's full path is written into the script here.
    std::ofstream(dir_ / "bin" / "xdg-open")
        << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" << (dir_ / "opened").string() << "\"\n";
    // A stream creates the file without execute permission, so the lookup on PATH would not run
    // the stub without this.
    fs::permissions(dir_ / "bin" / "xdg-open", fs::perms::owner_all);
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", ((dir_ / "bin").string() + ":" + saved_path_).c_str(), 1);
    auto options = page_options(dir_ / "webview");
    // Background work gets real threads here, unlike the inline default of page_options. The
    // vector has no lock, so additions must not overlap each other or the joins in TearDown.
    std::vector<std::thread>* threads = &threads_;
    options.services.run_in_background = [threads](std::function<void()> work) {
      threads->emplace_back(std::move(work));
    };
    // Each call is recorded as one string, the operation, a blank and the compact JSON arguments,
    // and gets a fixed version as its answer. The lock is there because the call may come from a
    // background thread.
    options.services.updater = [this](std::string_view operation, const Json& args) {
      std::lock_guard lock(updater_mu_);
      updater_calls_.push_back(std::string(operation) + " " + args.dump());
      return commands::Answer(Json{{"version", "9.9.9"}});
    };
    auto window = shell::Window::open(std::move(options));
    ASSERT_TRUE(window) << window.error().message;
    window_ = std::move(*window);
    ASSERT_TRUE(window_->wait_loaded(30s));
  }
  void TearDown() override {
    // Joined while the window and the recorded calls still exist, since running work may use them.
    // Destroying a thread that was not joined would end the process.
    for (auto& t : threads_) t.join();
    window_.reset();
    ::setenv("PATH", saved_path_.c_str(), 1);
    remove_page_folder(dir_);
  }
  // Without a log the stream fails to open and the result is an empty string.
  std::string opened() {
    std::ifstream in(dir_ / "opened");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
  std::string saved_path_;
  std::vector<std::thread> threads_;
  std::unique_ptr<shell::Window> window_;
  std::mutex updater_mu_;
  std::vector<std::string> updater_calls_;
};

TEST_F(ShellOpener, OpensWebAndMailAddressesOnly) {
  struct Case {
    std::string url;
    bool opens;
  };
  for (const auto& c : std::vector<Case>{{"https://example.com/a?b=c", true},
                                         {"mailto:someone@example.com", true},
                                         {"HTTP://example.com/", true},
                                         {"file:///etc/passwd", false},
                                         {"/tmp/evil.desktop", false},
                                         {"javascript:alert(1)", false},
                                         {"smb://host/share", false}}) {
    Json answer = page_invoke(*window_, js("shell:open_url"), "{url: " + js(c.url) + "}");
    if (c.opens) {
      // A successful open has no result of its own, so the page sees null.
      EXPECT_EQ(answer, (Json{{"value", nullptr}})) << c.url;
    } else {
      ASSERT_TRUE(answer.contains("error")) << c.url;
      EXPECT_EQ(answer["error"]["code"], "PermissionDenied") << answer.dump();
      EXPECT_NE(answer["error"]["message"].get<std::string>().find("is not allowed"), std::string::npos)
          << answer.dump();
    }
  }
  // One comparison covers the whole loop: a refused address that reached the stub would add a
  // line, and the upper-case scheme must arrive unchanged. Nothing waits here, so the stub must
  // have written its line by the time the page is answered.
  EXPECT_EQ(opened(), "https://example.com/a?b=c\nmailto:someone@example.com\nHTTP://example.com/\n");
}

// The page's update check reaches the updater with its arguments; the separate download and
// install steps are refused without reaching it.
TEST_F(ShellOpener, UpdaterOperationsReachTheUpdater) {
  EXPECT_EQ(page_invoke(*window_, js("shell:updater_check"), "{headers: {'X-Ostrel-Update-Channel': 'beta'}}"),
            (Json{{"value", {{"version", "9.9.9"}}}}));
  for (const char* refused : {"shell:updater_install", "shell:updater_download"}) {
    Json answer = page_invoke(*window_, js(refused), "{}");
    ASSERT_TRUE(answer.contains("error")) << refused;
    EXPECT_EQ(answer["error"]["code"], "PermissionDenied") << answer.dump();
    EXPECT_NE(answer["error"]["message"].get<std::string>().find("is not allowed"), std::string::npos) << answer.dump();
  }
  std::lock_guard lock(updater_mu_);
  // Exactly one entry shows that neither refused operation got through.
  EXPECT_EQ(updater_calls_, (std::vector<std::string>{R"(check {"headers":{"X-Ostrel-Update-Channel":"beta"}})"}));
}

// Types keys into the folder dialog once it shows.
void answer_dialog(const std::vector<std::string>& keys) {
  ProcessRun find;
  find.argv = {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Choose the folder$"};
  // Shorter than the 40 seconds the page call is given, so a missing dialog is reported with the
  // window list first.
  find.time_limit = std::chrono::milliseconds(20000);
  auto found = run_process(find);
  if (found.exit_code != 0) {
    ProcessRun list;
    list.argv = {"wmctrl", "-l"};
    ADD_FAILURE() << "no folder dialog; windows:\n" << run_process(list).out;
    return;
  }
  // The search prints one window id per line and the first is taken: "123\n456\n" gives "123".
  std::string id = found.out.substr(0, found.out.find('\n'));
  ProcessRun focus;
  // The keys below name no window and go to whichever has the focus, so the dialog must have it
  // first.
  focus.argv = {"xdotool", "windowactivate", "--sync", id};
  run_process(focus);
  for (const auto& key : keys) {
    ProcessRun send;
    // "type:/tmp/x" enters the text "/tmp/x"; an entry without the prefix is a key or chord, such
    // as "ctrl+l".
    if (key.starts_with("type:")) send.argv = {"xdotool", "type", "--delay", "5", key.substr(5)};
    else send.argv = {"xdotool", "key", "--delay", "50", key};
    run_process(send);
  }
}

TEST_F(ShellOpener, FolderDialogAnswersNullWhenCancelled) {
  // The page call holds this thread until the dialog is answered, so the keys must come from
  // another one.
  std::thread canceller([&] { answer_dialog({"Escape"}); });
  Json cancelled = page_invoke(*window_, js("shell:pick_folder"), "{title: 'Choose the folder'}", 40s);
  canceller.join();
  EXPECT_EQ(cancelled, (Json{{"value", nullptr}})) << cancelled.dump();
}

// A folder typed into the dialog's location field (with a blank in its name) comes back as its
// path: after going to the home folder first, straight away as a person types it (the path opens
// the location field), and through the field's shortcut.
TEST_F(ShellOpener, FolderDialogAnswersTheChosenFolder) {
  const fs::path chosen = dir_ / "chosen folder";
  fs::create_directories(chosen);
  const std::vector<std::vector<std::string>> ways = {
      {"alt+Home", "ctrl+l", "type:" + chosen.string(), "Return"},
      {"type:" + chosen.string(), "Return"},
      {"ctrl+l", "type:" + chosen.string(), "Return"},
  };
  for (const auto& keys : ways) {
    SCOPED_TRACE(keys.front());
    // The thread borrows the loop's keys by reference and is joined before the next round.
    std::thread chooser([&] { answer_dialog(keys); });
    Json answer = page_invoke(*window_, js("shell:pick_folder"), "{title: 'Choose the folder'}", 40s);
    chooser.join();
    EXPECT_EQ(answer, (Json{{"value", chosen.string()}})) << answer.dump();
  }
}

}  // namespace
}  // namespace ostrel::desktop::test
