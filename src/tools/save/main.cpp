// The save tool's entry point; the work is in SaveTool.
#include <iostream>

#include "engine/core/Log.h"
#include "tools/save/SaveTool.h"

int main(int argc, char** argv) {
  engine::Log::SetEchoToStderr(false);  // errors reach the user as the tool's own line
  return SaveTool::Run(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout, std::cerr);
}
