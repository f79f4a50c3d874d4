// The window as the desktop sees it (xprop, xdotool, a screenshot) and the view's boundaries: only
// the application's page, its storage kept across windows, its language from LANG.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stop_token>
#include <thread>
#include <vector>

#include <httplib.h>

#include "ostrel/common/testing/foreign_listener.h"
#include "ostrel/common/testing/ports.h"
#include "shell_fixture.h"

namespace ostrel::desktop::test {
namespace {
namespace fs = std::filesystem;

std::string run_tool(const std::vector<std::string>& argv) {
  ProcessRun run;
  run.argv = argv;
  auto result = run_process(run);
  EXPECT_EQ(result.exit_code, 0) << argv[0] << ": " << result.err;
  return result.out;
}

class ShellWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_display();
    char tmpl[] = "/tmp/osw-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    dir_ = tmpl;
  }
  void TearDown() override { remove_page_folder(dir_); }

  std::unique_ptr<shell::Window> open_page(std::function<bool(commands::CommandRequest&)> dispatch = {}) {
    auto options = page_options(dir_ / "webview");
    options.dispatch = std::move(dispatch);
    auto window = shell::Window::open(std::move(options));
    EXPECT_TRUE(window) << window.error().message;
    if (!window) return nullptr;
    auto loaded = (*window)->wait_loaded(30s);
    EXPECT_TRUE(loaded) << loaded.error().message;
    return std::move(*window);
  }
  // Runs the window's loop until the X property text matches.
  bool wait_for_property(shell::Window& w, const std::string& property, const std::string& needle, bool present) {
    return w.pump_until(
        [&] {
          auto text = run_tool({"xprop", "-id", std::to_string(w.native_id()), property});
          return (text.find(needle) != std::string::npos) == present;
        },
        10s);
  }
  fs::path dir_;
};

TEST_F(ShellWindow, TitleSizeFrameAndMaximiseAsTheDesktopSeesThem) {
  auto w = open_page();
  ASSERT_TRUE(w);
  std::string id = std::to_string(w->native_id());
  ASSERT_TRUE(w->pump_until(
      [&] {
        return run_tool({"xprop", "-id", id, "_NET_WM_NAME"}).find("\"Ostrel\"") != std::string::npos;
      },
      10s));
  // No system frame: the window asks its manager for no decorations.
  EXPECT_TRUE(wait_for_property(*w, "_MOTIF_WM_HINTS", "0x2, 0x0, 0x0", true));
  std::string geometry = run_tool({"xdotool", "getwindowgeometry", id});
  EXPECT_NE(geometry.find("Geometry: 1280x800"), std::string::npos) << geometry;

  EXPECT_EQ(page_invoke(*w, js("shell:toggle_maximize"), "{}")["value"], nullptr);
  EXPECT_TRUE(wait_for_property(*w, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_HORZ", true));
  page_invoke(*w, js("shell:toggle_maximize"), "{}");
  EXPECT_TRUE(wait_for_property(*w, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_HORZ", false));
  // Without a press on the page there is nothing to drag from.
  Json drag = page_invoke(*w, js("shell:start_dragging"), "{}");
  EXPECT_EQ(drag["error"]["code"], "FailedPrecondition") << drag.dump();
  EXPECT_EQ(drag["error"]["message"], "No button press to drag the window from") << drag.dump();
}

TEST_F(ShellWindow, ScreenshotShowsWhatThePagePaints) {
  auto w = open_page();
  ASSERT_TRUE(w);
  // The interface as first shown, kept for a look when asked.
  w->pump_until([] { return false; }, 1500ms);
  auto shot = dir_ / "page.png";
  run_tool({"import", "-window", std::to_string(w->native_id()), shot.string()});
  // A known colour over the whole page comes out in the capture.
  page_value(*w,
             "const d = document.createElement('div');"
             "d.style.cssText = 'position:fixed;inset:0;background:rgb(12,200,34);z-index:2147483647';"
             "document.body.appendChild(d);"
             "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return null;");
  auto painted = dir_ / "painted.png";
  std::string pixel;
  // The capture may come before the next frame reaches the screen: look again until it does. The
  // window draws only while its loop runs, and two tool starts per look leave it almost no time on
  // a busy machine, so each look follows a stretch of the loop of its own.
  bool seen = false;
  for (auto deadline = std::chrono::steady_clock::now() + 20s; !seen && std::chrono::steady_clock::now() < deadline;) {
    w->pump_until([] { return false; }, 250ms);
    run_tool({"import", "-window", std::to_string(w->native_id()), painted.string()});
    pixel = run_tool({"convert", painted.string(), "-format", "%[pixel:p{640,400}]", "info:"});
    seen = pixel.find("(12,200,34)") != std::string::npos;
  }
  EXPECT_TRUE(seen) << pixel;
  if (const char* keep = std::getenv("OSTREL_SCREENSHOT_DIR"))
    fs::copy_file(painted, fs::path(keep) / "painted.png", fs::copy_options::overwrite_existing);
  // Kept for a look: the page as first shown.
  if (const char* keep = std::getenv("OSTREL_SCREENSHOT_DIR"))
    fs::copy_file(shot, fs::path(keep) / "window.png", fs::copy_options::overwrite_existing);
}

TEST_F(ShellWindow, ClientRoutesGetThePageWithItsThemeScript) {
  auto w = open_page();
  ASSERT_TRUE(w);
  w->load_uri("ostrel://localhost/settings");
  ASSERT_TRUE(w->wait_loaded(30s));
  EXPECT_EQ(w->current_uri(), "ostrel://localhost/settings");
  // The inline theme script ran under the page's hash: the theme attribute is set.
  EXPECT_EQ(page_value(*w, "return document.documentElement.hasAttribute('data-theme');"), true);
  EXPECT_EQ(page_value(*w, "return typeof window.__OSTREL_BRIDGE__.invoke;"), "function");
}

// Busy threads on this process's processors for as long as the object lives: the engine's helpers
// then compete for time as on a loaded machine.
class BusyProcessors {
 public:
  explicit BusyProcessors(int count) {
    for (int i = 0; i < count; ++i)
      threads_.emplace_back([](std::stop_token stop) {
        while (!stop.stop_requested()) {}
      });
  }

 private:
  std::vector<std::jthread> threads_;
};

// The value the page's local storage holds on disk under `key`, read with sqlite3 from the storage
// folder's databases; empty when no database holds it. Values are kept as UTF-16 text.
std::string stored_on_disk(const fs::path& folder, const std::string& key) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".localstorage") continue;
    std::string hex = run_tool(
        {"sqlite3", "-readonly", it->path().string(), "SELECT hex(value) FROM ItemTable WHERE key = '" + key + "';"});
    std::string text;
    for (std::size_t i = 0; i + 4 <= hex.size() && hex[i] != '\n'; i += 4)
      text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    if (!text.empty()) return text;
  }
  return "";
}

// A theme chosen just before the window goes is on disk the moment it is gone, and the next window
// paints it; round after round, with the machine busy. The window goes each way it can: its owner
// drops it, the page closes it, or the window manager does; in the last two the loop returns, as at
// the application's quit.
TEST_F(ShellWindow, ThemeIsKeptOverARestart) {
  BusyProcessors busy(2);
  enum class Close { kOwnerDrops, kPageCloses, kManagerCloses };
  const char* const close_names[] = {"dropped by its owner", "closed by the page", "closed by the window manager"};
  const std::vector<std::string> themes = {"nord",  "dark", "light", "ocean", "midnight", "nord",
                                           "light", "dark", "ocean", "nord",  "midnight", "light"};
  std::string previous;
  for (std::size_t round = 0; round < themes.size(); ++round) {
    const auto close = static_cast<Close>(round % 3);
    SCOPED_TRACE("round " + std::to_string(round) + ", theme " + themes[round] + ", " +
                 close_names[static_cast<int>(close)]);
    {
      auto w = open_page();
      ASSERT_TRUE(w);
      if (!previous.empty()) {
        EXPECT_EQ(page_value(*w, "return document.documentElement.getAttribute('data-theme');"), previous);
      }
      page_value(*w,
                 "const r = JSON.parse(localStorage.getItem('ostrel-layout') || '{\"state\":{}}');"
                 "r.state = r.state || {}; r.state.themeMode = " +
                     js(themes[round]) +
                     ";"
                     "localStorage.setItem('ostrel-layout', JSON.stringify(r));"
                     "localStorage.setItem('ostrel.theme', " +
                     js(themes[round]) + "); return null;");
      if (close == Close::kPageCloses) {
        // Asked after this script has answered, so the answer is not lost with the window.
        page_value(*w, "setTimeout(() => window.__OSTREL_BRIDGE__.invoke('shell:close', {}), 0); return null;");
      } else if (close == Close::kManagerCloses) {
        run_tool({"wmctrl", "-i", "-c", std::to_string(w->native_id())});
      }
      if (close != Close::kOwnerDrops) {
        w->run();
        EXPECT_TRUE(w->closed());
        EXPECT_EQ(stored_on_disk(dir_ / "webview", "ostrel.theme"), themes[round]);
      }
    }
    EXPECT_EQ(stored_on_disk(dir_ / "webview", "ostrel.theme"), themes[round]);
    previous = themes[round];
  }
  auto again = open_page();
  ASSERT_TRUE(again);
  EXPECT_EQ(page_value(*again, "return document.documentElement.getAttribute('data-theme');"), previous);
  EXPECT_TRUE(fs::exists(dir_ / "webview"));
}

TEST_F(ShellWindow, OnlyTheApplicationsPageLoadsAndNoWindowOpens) {
  auto w = open_page();
  ASSERT_TRUE(w);
  std::string before = w->current_uri();
  for (std::string target : {"http://127.0.0.1:9/", "file:///etc/hostname", "data:text/html,hi"}) {
    page_value(*w, "location.href = " + js(target) + "; return null;");
    w->pump_until([] { return false; }, 300ms);
    EXPECT_EQ(w->current_uri(), before) << target;
  }
  EXPECT_EQ(page_value(*w, "return window.open('ostrel://localhost/index.html') === null;"), true);
}

// A development page server that goes away while the window is open leaves its port to whoever
// binds it next. A reload must not reach their listener: the page it served would hold the bridge.
TEST_F(ShellWindow, AReloadIsNotServedByAnotherUserWhoTookTheDevelopmentPort) {
  if (!ostrel::testing::ForeignListener::possible()) GTEST_SKIP() << "needs root to act as another user";
  const int port = ostrel::testing::free_loopback_port();
  const std::string dev_url = "http://localhost:" + std::to_string(port) + "/";
  httplib::Server ours;
  ours.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<!doctype html><title>ours</title><p>development page</p>", "text/html");
  });
  // Its closed connections, left waiting by the kernel, must not keep the port from the next user.
  ours.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  ASSERT_TRUE(ours.bind_to_port("127.0.0.1", port));
  std::jthread serving([&] { ours.listen_after_bind(); });
  auto options = page_options(dir_ / "webview");
  options.context.dev_server_url = dev_url;
  auto opened = shell::Window::open(std::move(options));
  ASSERT_TRUE(opened) << opened.error().message;
  auto w = std::move(*opened);
  ASSERT_TRUE(w->wait_loaded(30s));
  EXPECT_EQ(page_value(*w, "return document.title;"), "ours");

  ours.stop();
  serving.join();
  // Both loopback forms, once the engine's kept-alive connections to our server have ended.
  std::unique_ptr<ostrel::testing::ForeignListener> taken;
  ASSERT_TRUE(w->pump_until(
      [&] {
        taken = std::make_unique<ostrel::testing::ForeignListener>("::", static_cast<std::uint16_t>(port));
        return taken->bound();
      },
      30s));
  ostrel::testing::ForeignListener& theirs = *taken;
  page_value(*w, "setTimeout(() => location.reload(), 0); return null;");
  w->pump_until([] { return false; }, 1500ms);
  theirs.stop();
  EXPECT_EQ(theirs.connections(), 0);
  EXPECT_EQ(w->current_uri(), dev_url);
}

TEST_F(ShellWindow, PageLanguageFollowsLang) {
  const char* saved = std::getenv("LANG");
  std::string keep = saved ? saved : "";
  ::setenv("LANG", "de_DE.UTF-8", 1);
  auto w = open_page();
  if (saved) ::setenv("LANG", keep.c_str(), 1);
  else ::unsetenv("LANG");
  ASSERT_TRUE(w);
  EXPECT_EQ(page_value(*w, "return navigator.language;"), "de-DE");
  EXPECT_EQ(shell::language_from_lang("pt_BR.UTF-8@euro"), "pt-BR");
  EXPECT_EQ(shell::language_from_lang("C.UTF-8"), "");
}

TEST_F(ShellWindow, ARequestItsCommandDropsIsStillAnsweredOnce) {
  auto w = open_page([](commands::CommandRequest& request) {
    commands::CommandRequest dropped = std::move(request);  // never answered
    return true;
  });
  ASSERT_TRUE(w);
  Json answer = page_invoke(*w, js("rpc_repo_open"), "{}", 10s);
  EXPECT_EQ(answer["error"]["code"], "Internal") << answer.dump();
  EXPECT_EQ(answer["error"]["message"], "Command rpc_repo_open ended without an answer") << answer.dump();
}

}  // namespace
}  // namespace ostrel::desktop::test
