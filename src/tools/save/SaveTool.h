// siren-rider-save: look into, back up and restore a player's progress.
//   decode BLOCK [FILE]             stored text -> the block as JSON
//   encode BLOCK [FILE]             JSON -> stored text
//   export [--data-dir DIR]         the four blocks and the three other keys as one JSON document
//   import [--data-dir DIR] [FILE]  such a document back, all or nothing
// Every command takes --key KEY for a store written with another scramble key.
// Exit 0 on success, 1 with a one-line error on invalid input, 2 on wrong usage.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class SaveTool {
 public:
  static int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
};
