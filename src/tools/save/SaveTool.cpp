#include "tools/save/SaveTool.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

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
  const char* name;
  bool isFloat;
};
constexpr PlainKey kPlainKeys[] = {{"DriveDistance", true}, {"TopSpeedRecord", true}, {"CameraAngle", false}};

struct Failed {
  int code;
  std::string message;
};

std::string ReadAll(const std::optional<std::string>& file, std::istream& in) {
  if (!file) return {std::istreambuf_iterator<char>(in), {}};
  std::ifstream stream(*file, std::ios::binary);
  if (!stream) throw Failed{1, "cannot read " + *file};
  return {std::istreambuf_iterator<char>(stream), {}};
}

Json ParseJson(const std::string& text) {
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) throw Failed{1, "the input is not valid JSON"};
  return json;
}

std::unique_ptr<engine::PreferenceStore> OpenStore(const std::string& dir) {
  engine::StoreResult result;
  auto store = engine::PreferenceStore::Open(dir, &result);
  if (!store) throw Failed{1, result.error};
  return store;
}

int Decode(const SaveCodec& codec, Types block, const std::optional<std::string>& file, std::istream& in, std::ostream& out) {
  std::string text = ReadAll(file, in);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  SaveCodec::Decoded decoded = codec.Decode(text, block);
  if (decoded.status == SaveCodec::DecodeStatus::Failed) throw Failed{1, decoded.error};
  const SaveRoot root = decoded.status == SaveCodec::DecodeStatus::Empty ? DefaultRoot(block) : decoded.root;
  out << SaveJson::ToJson(root).dump(2) << "\n";
  return 0;
}

std::string EncodeBlock(const SaveCodec& codec, Types block, const Json& json) {
  SaveRoot root;
  std::string error;
  if (!SaveJson::FromJson(json, block, &root, &error)) throw Failed{1, error};
  std::string text;
  if (!codec.Encode(root, &text, &error)) throw Failed{1, std::string(BlockKey(block)) + ": " + error};
  return text;
}

int Export(const SaveCodec& codec, const std::string& dir, std::ostream& out) {
  if (!std::filesystem::exists(std::filesystem::path(dir) / "prefs.sqlite3")) {
    throw Failed{1, "no preference store in " + dir};
  }
  auto store = OpenStore(dir);
  Json doc = Json::object();
  for (int i = 0; i < 4; ++i) {
    const Types block = static_cast<Types>(i);
    const std::string key = BlockKey(block);
    auto value = store->Get(key);
    if (!value) {
      doc[key] = nullptr;
      continue;
    }
    const std::string* text = std::get_if<std::string>(&*value);
    if (!text) throw Failed{1, key + " is not stored as a string"};
    SaveCodec::Decoded decoded = codec.Decode(*text, block);
    if (decoded.status == SaveCodec::DecodeStatus::Failed) throw Failed{1, key + ": " + decoded.error};
    doc[key] = SaveJson::ToJson(decoded.status == SaveCodec::DecodeStatus::Empty ? DefaultRoot(block) : decoded.root);
  }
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
  out << doc.dump(2) << "\n";
  return 0;
}

int Import(const SaveCodec& codec, const std::string& dir, const std::optional<std::string>& file, std::istream& in) {
  const Json doc = ParseJson(ReadAll(file, in));
  if (!doc.is_object()) throw Failed{1, "the document must be a JSON object"};
  // Validate and encode everything first; write only if all of it is good.
  std::vector<std::pair<std::string, std::optional<engine::PreferenceStore::Value>>> writes;
  for (const auto& item : doc.items()) {
    const std::string& key = item.key();
    const Json& value = item.value();
    std::optional<engine::PreferenceStore::Value> stored;
    if (auto block = BlockFromKey(key)) {
      if (!value.is_null()) stored = EncodeBlock(codec, *block, value);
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
          stored = f;
        } else {
          int32_t n;
          if (!SaveJson::IntFromJson(value, &n)) throw Failed{1, key + " must be a 32-bit integer"};
          stored = n;
        }
      }
    }
    writes.emplace_back(key, std::move(stored));
  }
  auto store = OpenStore(dir);
  for (const auto& [key, value] : writes) {
    if (!value) {
      store->DeleteKey(key);
    } else if (const std::string* s = std::get_if<std::string>(&*value)) {
      store->SetString(key, *s);
    } else if (const float* f = std::get_if<float>(&*value)) {
      store->SetFloat(key, *f);
    } else {
      store->SetInt(key, std::get<int32_t>(*value));
    }
  }
  engine::StoreResult flushed = store->Flush();  // one transaction
  if (!flushed) throw Failed{1, flushed.error};
  return 0;
}

}  // namespace

int SaveTool::Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  try {
    std::vector<std::string> positional;
    std::optional<std::string> dataDir;
    SaveCodec codec;
    for (size_t i = 0; i < args.size(); ++i) {
      if (args[i] == "--data-dir" || args[i] == "--key") {
        if (i + 1 >= args.size()) throw Failed{2, args[i] + " needs a value"};
        if (args[i] == "--data-dir") {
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
      out << EncodeBlock(codec, *block, ParseJson(ReadAll(file, in))) << "\n";
      return 0;
    }
    const std::string dir = dataDir ? *dataDir : engine::PreferenceStore::DefaultDirectory();
    if (command == "export") {
      if (positional.size() > 1) throw Failed{2, "export takes no FILE"};
      return Export(codec, dir, out);
    }
    if (command == "import") return Import(codec, dir, optionalArg(1), in);
    throw Failed{2, "unknown command " + command};
  } catch (const Failed& failed) {
    err << "siren-rider-save: " << failed.message << "\n";
    if (failed.code == 2) err << kUsage << "\n";
    return failed.code;
  }
}
