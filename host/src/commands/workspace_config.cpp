/*
 * Reads and writes the two generations of workspace configuration as JSON. read_record fills a
 * record field by field through Reader, which keeps only the first error so that later fields
 * cannot overwrite it. parse_text adds JSON parsing and a line-and-column suffix on top of that.
 * to_json builds the keys with base_json plus the newer timestamps, and save_config_file renders
 * them with pretty_text into the folder that config_folder answers.
 */
#include "commands/workspace_config.hpp"

#include <type_traits>

#include "commands/file_io.hpp"
#include "platform/known_folders.hpp"

namespace quorvel::commands {
namespace {

using ipc::Json;

// Describes a JSON value the way the configuration's parse errors name it.
std::string describe(const Json& value) {
  // Example: 5 gives "integer `5`" and 2.5 gives "floating point `2.5`"; a string keeps its JSON
  // quotes because dump adds them.
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
      return "string " + value.dump();
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

// Example: an array where a record was expected reads "invalid type: sequence, expected struct
// WorkspaceConfigV2".
std::string invalid_type(const Json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

// Field readers: an empty optional with `error` set on failure.
struct Reader {
  // The reference is borrowed, so the Reader must not outlive the JSON it reads.
  const Json& object;
  std::string error;

  const Json* find(const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  }

  std::string required_string(const char* key) {
    const Json* value = find(key);
    // Each check runs only while error is empty, so an earlier field's error stays. value is
    // dereferenced only after the null test has passed.
    if (error.empty() && value == nullptr) error = std::string("missing field `") + key + "`";
    if (error.empty() && !value->is_string()) error = invalid_type(*value, "a string");
    return error.empty() ? value->get<std::string>() : std::string();
  }

  std::vector<std::string> required_strings(const char* key) {
    std::vector<std::string> out;
    const Json* value = find(key);
    if (error.empty() && value == nullptr) error = std::string("missing field `") + key + "`";
    if (error.empty() && !value->is_array()) error = invalid_type(*value, "a sequence");
    if (!error.empty()) return out;
    // The first non-string element fails the whole field, and the partial list is dropped.
    for (const auto& item : *value) {
      if (!item.is_string()) {
        error = invalid_type(item, "a string");
        return {};
      }
      out.push_back(item.get<std::string>());
    }
    return out;
  }

  std::optional<std::string> optional_string(const char* key) {
    const Json* value = find(key);
    // A JSON null counts as absent, matching how to_json writes a missing last_opened.
    if (!error.empty() || value == nullptr || value->is_null()) return std::nullopt;
    if (!value->is_string()) {
      error = invalid_type(*value, "a string");
      return std::nullopt;
    }
    return value->get<std::string>();
  }
};

template <typename Record>
Result<Record> read_record(const Json& json, std::string_view type_name) {
  // A non-object fails at once, and the message names the struct.
  if (!json.is_object()) return Result<Record>::failure(invalid_type(json, "struct " + std::string(type_name)));
  Reader reader{json, {}};
  Record record;
  record.workspace_path = reader.required_string("workspace_path");
  record.recent_files = reader.required_strings("recent_files");
  record.last_opened = reader.optional_string("last_opened");
  // Only the newer record reads the two timestamps; for the older one they are not looked for, so
  // such keys are ignored like any other unknown key.
  if constexpr (std::is_same_v<Record, WorkspaceConfigV2>) {
    record.created_at = reader.required_string("created_at");
    record.updated_at = reader.required_string("updated_at");
  }
  // The record is built completely even after an error, then discarded.
  if (!reader.error.empty()) return Result<Record>::failure(reader.error);
  return record;
}

Json base_json(const std::string& workspace_path, const std::vector<std::string>& recent_files,
               const std::optional<std::string>& last_opened) {
  Json json = Json::object();
  json["workspace_path"] = workspace_path;
  json["recent_files"] = recent_files;
  json["last_opened"] = last_opened ? Json(*last_opened) : Json(nullptr);
  return json;
}

// The line and column (1-based) of the end of the document's top-level value,
// which is where a record's missing field or wrong type is noticed at the latest.
std::string end_position(std::string_view text) {
  std::size_t last = text.find_last_not_of(" \t\r\n");
  if (last == std::string_view::npos) last = 0;
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < last && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

template <typename Record>
Result<Record> parse_text(std::string_view text, Result<Record> (*from_json)(const Json&)) {
  Json json;
  try {
    json = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // Drop the library's "[json.exception.parse_error.101] " tag; the rest names
    // the problem with its line and column.
    std::string message = e.what();
    // Only a message that starts with the library tag is trimmed, up to and including the first "]
    // "; any other text is kept whole.
    if (const std::size_t close = message.find("] ");
        message.rfind("[json.exception", 0) == 0 && close != std::string::npos) {
      message.erase(0, close + 2);
    }
    return Result<Record>::failure(message);
  }
  auto record = from_json(json);
  // Field errors carry no position of their own, so the end of the document is appended.
  if (!record) return Result<Record>::failure(record.error() + end_position(text));
  return record;
}

}  // namespace

Result<WorkspaceConfig> config_from_json(const Json& json) {
  return read_record<WorkspaceConfig>(json, "WorkspaceConfig");
}

Result<WorkspaceConfigV2> config_v2_from_json(const Json& json) {
  return read_record<WorkspaceConfigV2>(json, "WorkspaceConfigV2");
}

Json to_json(const WorkspaceConfig& config) {
  return base_json(config.workspace_path, config.recent_files, config.last_opened);
}

Json to_json(const WorkspaceConfigV2& config) {
  Json json = base_json(config.workspace_path, config.recent_files, config.last_opened);
  json["created_at"] = config.created_at;
  json["updated_at"] = config.updated_at;
  return json;
}

std::string pretty_text(const Json& json) { return json.dump(2); }

Result<WorkspaceConfig> parse_config_text(std::string_view text) { return parse_text(text, &config_from_json); }

Result<WorkspaceConfigV2> parse_config_v2_text(std::string_view text) { return parse_text(text, &config_v2_from_json); }

Result<std::filesystem::path> config_folder(const ipc::HostContext& context, bool create) {
  using R = Result<std::filesystem::path>;
  const auto base = context.known_folders != nullptr ? context.known_folders->roaming_config() : std::nullopt;
  if (!base) return R::failure("Failed to get config directory");
  std::filesystem::path folder = *base / "quorvel";
  if (create) {
    if (auto made = make_directories(folder); !made)
      return R::failure("Failed to create config directory: " + made.error());
  }
  return folder;
}

Result<std::filesystem::path> save_config_file(const ipc::HostContext& context, std::string_view file_name,
                                               const Json& json) {
  using R = Result<std::filesystem::path>;
  auto folder = config_folder(context, true);
  if (!folder) return R::failure(folder.error());
  std::string text;
  try {
    // dump can throw a library exception, so rendering is caught here and turned into a failure
    // rather than escaping the command.
    text = pretty_text(json);
  } catch (const Json::exception& e) {
    return R::failure(std::string("Failed to serialize config: ") + e.what());
  }
  std::filesystem::path file = folder.value() / file_name;
  // The folder is made before rendering, so a rendering failure still leaves it created.
  if (auto written = write_file_atomically(file, text); !written) {
    return R::failure("Failed to save config: " + written.error());
  }
  return file;
}

}  // namespace quorvel::commands
