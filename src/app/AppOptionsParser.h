// Parses and checks siren-rider's command line. Options take their value as
// the next argument or after "=" (--frames 10, --frames=10). An unknown
// option, a missing value or a bad value gives one line saying what is wrong;
// the program prints it and exits with code 2.
#pragma once

#include <string>
#include <vector>

#include "app/AppOptions.h"

namespace app {

struct AppOptionsParse {
  AppOptions options;
  std::string error;  // "" when the command line is good
  bool ok() const { return error.empty(); }
};

// `args` are the arguments after the program name.
AppOptionsParse ParseAppOptions(const std::vector<std::string>& args);
AppOptionsParse ParseAppOptions(int argc, const char* const* argv);

// The --help text.
std::string AppUsage();
// Every option the parser accepts ("--frames", ...).
std::vector<std::string> AppOptionNames();

}  // namespace app
