// siren-rider: parse the command line, set the game up, run frames until it
// quits or its budget is spent, shut down.
#include <cstdio>

#include "app/App.h"
#include "app/AppOptionsParser.h"

int main(int argc, char** argv) {
  const app::AppOptionsParse parsed = app::ParseAppOptions(argc, argv);
  if (!parsed.ok()) {
    std::fprintf(stderr, "siren-rider: %s\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(app::AppUsage().c_str(), stdout);
    return 0;
  }

  app::App game(parsed.options);
  if (!game.Start()) {
    std::fprintf(stderr, "siren-rider: %s\n", game.Error().c_str());
    return game.ExitCode();
  }

  while (game.Running()) game.Frame();

  return game.Shutdown();
}
