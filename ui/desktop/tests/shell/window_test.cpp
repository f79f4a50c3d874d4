// The window as the desktop sees it (xprop, xdotool, a screenshot) and the view's boundaries: only
// the application's page, its storage kept across windows, its language from LANG.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>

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

TEST_F(ShellWindow, ThemeIsKeptOverARestart) {
  {
    auto w = open_page();
    ASSERT_TRUE(w);
    page_value(*w,
               "const r = JSON.parse(localStorage.getItem('ostrel-layout') || '{\"state\":{}}');"
               "r.state = r.state || {}; r.state.themeMode = 'nord';"
               "localStorage.setItem('ostrel-layout', JSON.stringify(r));"
               "localStorage.setItem('ostrel.theme', 'nord'); return null;");
  }
  auto again = open_page();
  ASSERT_TRUE(again);
  EXPECT_EQ(page_value(*again, "return document.documentElement.getAttribute('data-theme');"), "nord");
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
