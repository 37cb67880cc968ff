/*
 * Turns command-line arguments into one of four operations on save data. Run parses options, picks
 * the command and turns failures into an exit code: the helpers throw Failed and leave the
 * reporting to it. Stored text passes through SaveCodec to a SaveRoot and then through SaveJson to
 * JSON, and the other way for writing. Export walks the preference store and builds one document;
 * Import checks and encodes such a document completely before it opens a transaction. Results go
 * to out and messages to err, so the output can be piped straight into another command.
 */
#include "tools/save/SaveTool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "persistence/SaveCodec.h"
#include "tools/save/SaveJson.h"

using Json = nlohmann::ordered_json;
using Types = SaveDataManager::SaveDataTypes;

namespace {

constexpr const char* kUsage =
    "usage: siren-rider-save decode BLOCK [FILE] | encode BLOCK [FILE] | export [--data-dir DIR] | "
    "import [--data-dir DIR] [FILE]   (BLOCK: SavedData_Modes, SavedData_Settings, SavedData_Analytics, "
    "SavedData_VehicleData; any command takes --key KEY)";

// The three keys their owners store directly, with their types.
struct PlainKey {
  // The exact key in the store and also the member name in an exported document.
  const char* name;
  // Chooses the type on both ways: true for float, false for a 32-bit integer. Export refuses a
  // stored value of the other type, and Import picks its parser and its setter by this flag.
  bool isFloat;
};
constexpr PlainKey kPlainKeys[] = {{"DriveDistance", true}, {"TopSpeedRecord", true}, {"CameraAngle", false}};

// Thrown by the helpers and caught in Run. The code becomes the exit status: 1 for bad input or a
// store error, 2 for wrong usage, which also prints kUsage.
struct Failed {
  int code;
  std::string message;
};

// Nothing the tool reads may exceed the longest stored text a block can have;
// the limit holds before reading starts, so /dev/zero or a huge file cannot
// fill the memory. FILE must be a regular file (streams come on stdin).
constexpr size_t kReadLimit = SaveCodec::kMaxStoredTextBytes;

// Without a file name the text comes from the stream, whose length is unknown, so the limit is
// tested after each chunk. A file's size is known up front and is tested before a byte is read.
// Input of exactly kReadLimit bytes is accepted.
std::string ReadBounded(const std::optional<std::string>& file, std::istream& in) {
  std::string text;
  if (!file) {
    char chunk[65536];
    // The last, short chunk makes read fail although it delivered bytes, so gcount has to be asked
    // as well. With 70000 bytes the first pass takes 65536, the second fails but adds 4464, and
    // the third gets nothing and ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
      text.append(chunk, static_cast<size_t>(in.gcount()));
      if (text.size() > kReadLimit) throw Failed{1, "the input is longer than the limit of " + std::to_string(kReadLimit) + " bytes"};
    }
    return text;
  }
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = open(file->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw Failed{1, "cannot read " + *file + ": " + std::strerror(errno)};
  struct stat info {};
  // From here on errors are collected instead of thrown, so that every path reaches close(fd)
  // below.
  std::string problem;
  if (fstat(fd, &info) != 0) {
    problem = std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    problem = "it is a folder";
  } else if (!S_ISREG(info.st_mode)) {
    problem = "it is not a regular file (give streams on standard input)";
  } else if (static_cast<uint64_t>(info.st_size) > kReadLimit) {
    problem = "it is longer than the limit of " + std::to_string(kReadLimit) + " bytes";
  }
  if (problem.empty()) {
    text.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    // A read may return fewer bytes than asked for, so the loop goes on from where the last one
    // stopped. An interrupted call is repeated, zero means the file ended early, and bytes added
    // after fstat are not read.
    while (done < text.size()) {
      const ssize_t n = read(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) problem = std::strerror(errno);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    text.resize(done);  // a file that shrank while read
  }
  close(fd);
  if (!problem.empty()) throw Failed{1, "cannot read " + *file + ": " + problem};
  return text;
}

Json ParseJson(const std::string& text) {
  // The false turns parser exceptions off; a syntax error then comes back as a discarded value,
  // which the next line turns into a Failed.
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) throw Failed{1, "the input is not valid JSON"};
  return json;
}

// The data folder must be a folder we can enter; every file-system error is
// one line, never an exception out of the tool.
void CheckDataDir(const std::string& dir, bool mayCreate) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(dir, error);
  if (error && error != std::errc::no_such_file_or_directory) throw Failed{1, "cannot use " + dir + ": " + error.message()};
  // A path that does not exist passes only for Import, which sets mayCreate; Export stops here.
  if (!std::filesystem::exists(status)) {
    if (mayCreate) return;
    throw Failed{1, "no preference store in " + dir};
  }
  if (!std::filesystem::is_directory(status)) throw Failed{1, "cannot use " + dir + ": not a folder"};
  // Entering a folder needs its execute permission. Testing it here gives a message that names the
  // folder.
  if (access(dir.c_str(), X_OK) != 0) throw Failed{1, "cannot use " + dir + ": " + std::strerror(errno)};
}

// When damaged data was moved aside, the store that comes back is a new one and the user is only
// warned: the command continues. Import asks for that behaviour, Export does not. The pointer
// returned is never null, because a failed open throws.
std::unique_ptr<engine::PreferenceStore> OpenStore(const std::string& dir, bool moveDamagedAside, std::ostream& err) {
  engine::PreferenceStoreOptions options;
  options.directory = dir;
  options.moveDamagedAside = moveDamagedAside;
  engine::StoreResult result;
  std::string aside;
  auto store = engine::PreferenceStore::Open(options, &result, &aside);
  if (!store) throw Failed{1, result.error};
  if (!aside.empty()) {
    err << "siren-rider-save: the preference store was damaged; it was moved to " << aside
        << " and a new one was started\n";
  }
  return store;
}

int Decode(const SaveCodec& codec, Types block, const std::optional<std::string>& file, std::istream& in, std::ostream& out) {
  // Encode ends its output with a newline, and editors often add one too. Those trailing
  // characters are not part of the stored text, so they are stripped before the codec sees it.
  std::string text = ReadBounded(file, in);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  SaveCodec::Decoded decoded = codec.Decode(text, block);
  if (decoded.status == SaveCodec::DecodeStatus::Failed) throw Failed{1, decoded.error};
  // An empty text is no error: it stands for a block with its default values, and those are
  // printed.
  const SaveRoot root = decoded.status == SaveCodec::DecodeStatus::Empty ? DefaultRoot(block) : decoded.root;
  out << SaveJson::ToJson(root).dump(2) << "\n";
  return 0;
}

// Checks the JSON's structure through FromJson but not the game's ranges; CheckRanges is called
// only by Import.
std::string EncodeBlock(const SaveCodec& codec, Types block, const Json& json) {
  SaveRoot root;
  std::string error;
  if (!SaveJson::FromJson(json, block, &root, &error)) throw Failed{1, error};
  std::string text;
  if (!codec.Encode(root, &text, &error)) throw Failed{1, std::string(BlockKey(block)) + ": " + error};
  return text;
}

// The member of an export that lists the texts the game set aside because it
// could not read them: set-aside key -> stored text (decode can look into one).
constexpr const char* kSetAsideMember = "SetAside";

// The comparison is exact, including case. Export uses it to tell rows it has already written from
// rows it has to report.
bool IsPlainKey(const std::string& key) {
  for (const PlainKey& k : kPlainKeys) {
    if (key == k.name) return true;
  }
  return false;
}

int Export(const SaveCodec& codec, const std::string& dir, std::ostream& out, std::ostream& err) {
  CheckDataDir(dir, false);
  std::error_code error;
  const std::filesystem::path file = std::filesystem::path(dir) / engine::PreferenceStore::kFileName;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as
  // present and is left for the open to report. A folder with no such entry ends here, before any
  // store is opened.
  const bool exists = std::filesystem::exists(std::filesystem::symlink_status(file, error));
  if (error && error != std::errc::no_such_file_or_directory) throw Failed{1, "cannot use " + file.string() + ": " + error.message()};
  if (!exists) throw Failed{1, "no preference store in " + dir};
  // Reading never repairs: a damaged store is reported and left as it is.
  auto store = OpenStore(dir, false, err);
  Json doc = Json::object();
  // The cast relies on the block types having the values 0 to 3.
  for (int i = 0; i < 4; ++i) {
    const Types block = static_cast<Types>(i);
    const std::string key = BlockKey(block);
    auto value = store->Get(key);
    if (!value) {
      // Null records that the row was absent. Import answers a null by deleting the key, so the
      // absence survives a round trip.
      doc[key] = nullptr;
      continue;
    }
    const std::string* text = std::get_if<std::string>(&*value);
    if (!text) throw Failed{1, key + " is not stored as a string"};
    SaveCodec::Decoded decoded = codec.Decode(*text, block);
    if (decoded.status == SaveCodec::DecodeStatus::Failed) throw Failed{1, key + ": " + decoded.error};
    // A row holding an empty text is exported as the default block, so importing it again stores
    // encoded defaults in place of the empty text.
    doc[key] = SaveJson::ToJson(decoded.status == SaveCodec::DecodeStatus::Empty ? DefaultRoot(block) : decoded.root);
  }
  // The stored type must match exactly; an int under a float key is an error, not converted.
  for (const PlainKey& k : kPlainKeys) {
    auto value = store->Get(k.name);
    if (!value) {
      doc[k.name] = nullptr;
    } else if (k.isFloat && std::holds_alternative<float>(*value)) {
      doc[k.name] = SaveJson::FloatToJson(std::get<float>(*value));
    } else if (!k.isFloat && std::holds_alternative<int32_t>(*value)) {
      doc[k.name] = std::get<int32_t>(*value);
    } else {
      throw Failed{1, std::string(k.name) + " is not stored as " + (k.isFloat ? "a float" : "an int")};
    }
  }
  // Set-aside texts travel with the export; every other row is named, so a
  // round trip never loses something silently.
  Json aside = Json::object();
  std::vector<std::string> dropped;
  for (const std::string& key : store->Keys()) {
    std::string from;
    auto value = store->Get(key);
    // Only a text set aside from one of the known blocks qualifies, the same rule Import applies
    // to this member. Blocks and plain keys match neither branch because the loops above have
    // already put them in the document.
    if (engine::PreferenceStore::ParseSetAsideKey(key, &from, nullptr) && BlockFromKey(from) &&
        std::holds_alternative<std::string>(*value)) {
      aside[key] = std::get<std::string>(*value);
    } else if (!BlockFromKey(key) && !IsPlainKey(key)) {
      dropped.push_back("\"" + key + "\" (a key this tool does not know)");
    }
  }
  // Rows the store cannot return as a value are reported with their kind as well.
  for (const auto& row : store->UnreadableRows()) dropped.push_back("\"" + row.key + "\" (" + row.kind + ")");
  if (!aside.empty()) doc[kSetAsideMember] = aside;
  out << doc.dump(2) << "\n";
  if (!dropped.empty()) {
    std::string list;
    for (const std::string& d : dropped) list += (list.empty() ? "" : ", ") + d;
    // The notice goes to err, which keeps the JSON on out parseable, and the exit code stays 0.
    // Keys come from the store and may hold control characters, hence the escaping.
    err << "siren-rider-save: " + engine::Log::EscapeControls("not in the export (an import will not bring back) " +
                                                              std::to_string(dropped.size()) + " row(s): " + list)
        << "\n";
  }
  return 0;
}

// The number of bikes an import's LastSelectedVehicleID must index: the
// document's vehicle list, else the one stored.
std::optional<size_t> VehicleCount(const SaveCodec& codec, const Json& doc, const engine::PreferenceStore* store) {
  const std::string key = BlockKey(Types::SavedData_VehicleData);
  // contains has to come first: operator[] on a const JSON object must not be given a key that is
  // not there.
  if (doc.contains(key) && doc[key].is_array()) return doc[key].size();
  if (!store) return std::nullopt;
  SaveCodec::Decoded decoded = codec.Decode(store->GetString(key), Types::SavedData_VehicleData);
  if (decoded.status != SaveCodec::DecodeStatus::Decoded) return std::nullopt;
  return std::get<3>(decoded.root).size();
}

// Works in two passes. The first turns each member into an entry of writes, where an empty
// optional means "delete this key"; the second applies them in one transaction. Keys the document
// does not mention are left as they are.
int Import(const SaveCodec& codec, const std::string& dir, const std::optional<std::string>& file, std::istream& in,
           std::ostream& err) {
  const Json doc = ParseJson(ReadBounded(file, in));
  if (!doc.is_object()) throw Failed{1, "the document must be a JSON object"};
  CheckDataDir(dir, true);
  auto store = OpenStore(dir, true, err);
  // Counted before the loop, so it makes no difference whether the settings come before or after
  // the vehicle list in the document.
  const std::optional<size_t> vehicles = VehicleCount(codec, doc, store.get());
  // Validate and encode everything first; write only if all of it is good.
  std::vector<std::pair<std::string, std::optional<engine::PreferenceStore::Value>>> writes;
  for (const auto& item : doc.items()) {
    const std::string& key = item.key();
    const Json& value = item.value();
    if (key == kSetAsideMember) {
      if (!value.is_object()) throw Failed{1, std::string(kSetAsideMember) + " must be an object of texts"};
      for (const auto& aside : value.items()) {
        std::string from;
        if (!engine::PreferenceStore::ParseSetAsideKey(aside.key(), &from, nullptr) || !BlockFromKey(from)) {
          throw Failed{1, std::string(kSetAsideMember) + " holds \"" + aside.key() + "\", not a set-aside block key"};
        }
        if (!aside.value().is_string()) throw Failed{1, std::string(kSetAsideMember) + "." + aside.key() + " must be a text"};
        // The text is queued as it stands, without decoding: it was set aside because it could not
        // be read.
        writes.emplace_back(aside.key(), aside.value().get<std::string>());
      }
      continue;
    }
    // Stays empty when the member is null, which the second pass turns into a deletion.
    std::optional<engine::PreferenceStore::Value> stored;
    if (auto block = BlockFromKey(key)) {
      if (!value.is_null()) {
        SaveRoot root;
        std::string error;
        // The order matters: CheckRanges may look at root only after FromJson has filled it. Both
        // put their message into the same error.
        if (!SaveJson::FromJson(value, *block, &root, &error) || !SaveJson::CheckRanges(root, vehicles, &error)) {
          throw Failed{1, error};
        }
        std::string text;
        if (!codec.Encode(root, &text, &error)) throw Failed{1, key + ": " + error};
        stored = text;
      }
    } else {
      const PlainKey* plain = nullptr;
      for (const PlainKey& k : kPlainKeys) {
        if (key == k.name) plain = &k;
      }
      if (!plain) throw Failed{1, "unknown key \"" + key + "\""};
      if (!value.is_null()) {
        if (plain->isFloat) {
          float f;
          if (!SaveJson::FloatFromJson(value, &f)) throw Failed{1, key + " must be a number"};
          // The finite test is needed beside the comparison, because FloatFromJson can yield NaN
          // or Infinity and NaN < 0 is false.
          if (!std::isfinite(f) || f < 0.0f) throw Failed{1, key + " must be a finite number, not negative"};
          stored = f;
        } else {
          int32_t n;
          if (!SaveJson::IntFromJson(value, &n)) throw Failed{1, key + " must be a 32-bit integer"};
          if (n < 0) throw Failed{1, key + " must not be negative (is " + std::to_string(n) + ")"};
          stored = n;
        }
      }
    }
    writes.emplace_back(key, std::move(stored));
  }
  engine::PreferenceTransaction transaction(*store);  // all or nothing
  if (!transaction.Began()) throw Failed{1, transaction.BeginResult().error};
  // The type held by the value picks the setter. The first pass queues only strings, floats and
  // 32-bit integers, so the last branch can take the integer without asking; a new value type
  // needs its own branch before it.
  for (const auto& [key, value] : writes) {
    engine::StoreResult written = engine::StoreResult::Ok();
    if (!value) {
      written = store->DeleteKey(key);
    } else if (const std::string* s = std::get_if<std::string>(&*value)) {
      written = store->SetString(key, *s);
    } else if (const float* f = std::get_if<float>(&*value)) {
      written = store->SetFloat(key, *f);
    } else {
      written = store->SetInt(key, std::get<int32_t>(*value));
    }
    // Leaving here skips Commit, so the rows written earlier in this loop do not take effect
    // either.
    if (!written) throw Failed{1, written.error};
  }
  engine::StoreResult committed = transaction.Commit();
  if (!committed) throw Failed{1, committed.error};
  return 0;
}

}  // namespace

// Options may stand anywhere among the arguments; whatever is left is positional, with the command
// first. The Failed handler has to be separate, as that type does not derive from std::exception.
int SaveTool::Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  try {
    std::vector<std::string> positional;
    std::optional<std::string> dataDir;
    SaveCodec codec;
    for (size_t i = 0; i < args.size(); ++i) {
      if (args[i] == "--data-dir" || args[i] == "--key") {
        if (i + 1 >= args.size()) throw Failed{2, args[i] + " needs a value"};
        if (args[i] == "--data-dir") {
          // The increment consumes the option's value, so a value that starts with a dash is not
          // taken for an option. A repeated option overrides the earlier one.
          dataDir = args[++i];
        } else if (!codec.SetEncryptionKeyUtf8(args[++i])) {
          throw Failed{2, "the key must be a non-empty text of characters up to U+FFFF"};
        }
      } else if (args[i].size() > 1 && args[i][0] == '-') {
        throw Failed{2, "unknown option " + args[i]};
      } else {
        positional.push_back(args[i]);
      }
    }
    if (positional.empty()) throw Failed{2, "no command"};
    const std::string command = positional[0];
    // Returns the FILE at this position, which must be the last one. For decode the index is 2:
    // two positionals give no file, three give the third, and four are refused.
    auto optionalArg = [&](size_t index) -> std::optional<std::string> {
      if (positional.size() > index + 1) throw Failed{2, "too many arguments"};
      if (positional.size() == index + 1 && positional[index] != "-") return positional[index];
      return std::nullopt;
    };
    if (command == "decode" || command == "encode") {
      if (dataDir) throw Failed{2, "--data-dir is for export and import"};
      if (positional.size() < 2) throw Failed{2, command + " needs a BLOCK"};
      auto block = BlockFromKey(positional[1]);
      if (!block) throw Failed{2, "unknown block " + positional[1]};
      const auto file = optionalArg(2);
      if (command == "decode") return Decode(codec, *block, file, in, out);
      // The text is complete before anything is written, so a failure leaves out empty.
      out << EncodeBlock(codec, *block, ParseJson(ReadBounded(file, in))) << "\n";
      return 0;
    }
    const std::string dir = dataDir ? *dataDir : engine::PreferenceStore::DefaultDirectory();
    if (command == "export") {
      if (positional.size() > 1) throw Failed{2, "export takes no FILE"};
      return Export(codec, dir, out, err);
    }
    if (command == "import") return Import(codec, dir, optionalArg(1), in, err);
    throw Failed{2, "unknown command " + command};
  } catch (const Failed& failed) {
    err << "siren-rider-save: " << engine::Log::EscapeControls(failed.message) << "\n";
    if (failed.code == 2) err << kUsage << "\n";
    return failed.code;
  } catch (const std::exception& unexpected) {
    // A file-system or library error nothing above foresaw: still one line.
    err << "siren-rider-save: " << engine::Log::EscapeControls(unexpected.what()) << "\n";
    return 1;
  }
}
