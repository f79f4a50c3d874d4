// The AI commands that relay one call each to the AI service: explanations, conflict
// resolutions, commit messages, provider settings, model lists, connection tests, browser
// sign-in start, sign-in status and sign-out.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::ai {

// The commands' handlers, listed in the folder's table.
void explain_code(AppState& app, CommandRequest req);
void generate_resolution(AppState& app, CommandRequest req);
void set_config(AppState& app, CommandRequest req);
void test_connection(AppState& app, CommandRequest req);
void get_auth_status(AppState& app, CommandRequest req);
void logout_auth(AppState& app, CommandRequest req);
void start_browser_auth(AppState& app, CommandRequest req);
void generate_commit_message(AppState& app, CommandRequest req);
void get_config(AppState& app, CommandRequest req);
void list_models(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::ai
