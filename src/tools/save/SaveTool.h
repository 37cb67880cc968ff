// siren-rider-save: look into, back up and restore a player's progress.
//   decode BLOCK [FILE]             stored text -> the block as JSON
//   encode BLOCK [FILE]             JSON -> stored text
//   export [--data-dir DIR]         the four blocks, the three other keys and the
//                                   texts the game set aside ("SetAside") as one JSON document
//   import [--data-dir DIR] [FILE]  such a document back, all or nothing (one transaction);
//                                   values outside the game's ranges are refused
// Every command takes --key KEY for a store written with another scramble key.
// Exit 0 on success, 1 with a one-line error on invalid input, a bad path or a
// damaged store (export leaves it untouched), 2 on wrong usage. FILE must be a
// regular file; every read stops at the longest stored text a block can have.
// Export names on stderr the rows it cannot carry (other keys, blobs, integers
// beyond 32 bits). Error lines escape control characters.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class SaveTool {
 public:
  static int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
};
