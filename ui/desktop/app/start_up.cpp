#include "app/start_up.h"

#include <iostream>
#include <variant>

namespace ostrel::desktop::app {

std::optional<commands::Clients> start_gateway(std::optional<backend::BackendProcess>& backend) {
  const auto settings = backend::LaunchSettings::from_process();
  auto launched = backend::launch_gateway(settings);
  if (auto* e = std::get_if<backend::LaunchError>(&launched)) {
    std::cerr << "Failed to start Ostrel: " << e->message() << "\n";
    return std::nullopt;
  }
  backend.emplace(std::move(std::get<backend::LaunchedGateway>(launched)), settings);
  auto clients = commands::Clients::create();
  if (!clients) {
    backend->shutdown();
    std::cerr << "Failed to start Ostrel: " << clients.error().message << "\n";
    return std::nullopt;
  }
  return std::move(*clients);
}

}  // namespace ostrel::desktop::app
