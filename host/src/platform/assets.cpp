/*
 * Serves the interface's embedded files to the webview and builds the Content-Security-Policy sent
 * with every answer. AssetProvider::serve strips the query, fragment and leading slashes, then
 * percent-decodes the path and refuses any `..` segment. It then finds the file by linear scan,
 * and an extension-less path matching no file gets index.html. Every response, including a 404,
 * carries its content type and the policy given at construction. cloud_addresses and
 * dictionary_address pick service addresses with local defaults, connect_source reduces each to an
 * origin when it is well formed, and build_content_security_policy joins fixed directives with
 * those origins.
 */
#include "platform/assets.hpp"

#include "platform/origin.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace quorvel::platform {
namespace {

constexpr std::string_view kIndex = "index.html";
constexpr std::string_view kNotFound = "Not found";

struct TypeEntry {
  std::string_view extension;
  std::string_view type;
};

// Module scripts, workers and style sheets are refused by the webview when served
// with the wrong type, so every type the build emits is listed.
constexpr std::array<TypeEntry, 22> kTypes{{
    {"html", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"wasm", "application/wasm"},
    {"txt", "text/plain; charset=utf-8"},
    {"md", "text/markdown; charset=utf-8"},
    {"xml", "application/xml"},
}};

// Looks only after the last slash, and a dot in the first position does not count. For example,
// "a/b.tar.gz" gives "gz", while ".hidden" and "notes/readme" give an empty extension.
std::string_view extension_of(std::string_view name) {
  const auto slash = name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const auto dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return last.substr(dot + 1);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// percent_decode answers the decoded path, or nothing when an escape is malformed.
bool percent_decode(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.push_back(in[i]);
      continue;
    }
    // An escape needs two characters after the percent sign: for "%4" at the end, i+2 equals the
    // size, so it is refused.
    if (i + 2 >= in.size()) return false;
    const int hi = hex_value(in[i + 1]);
    const int lo = hex_value(in[i + 2]);
    if (hi < 0 || lo < 0) return false;
    // For example, "%2F" gives 2*16+15 = 47, a slash. Decoding runs before the traversal test, so
    // an encoded "%2e%2e/" is still caught as "../".
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return true;
}

}  // namespace

std::string content_type_for(std::string_view file_name) {
  std::string ext(extension_of(file_name));
  // Lowercased so "LOGO.PNG" matches the png entry; an unknown or missing extension falls back to
  // application/octet-stream.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& entry : kTypes) {
    if (entry.extension == ext) return std::string(entry.type);
  }
  return "application/octet-stream";
}

AssetProvider::AssetProvider(std::span<const EmbeddedFile> files, std::string content_security_policy)
    : m_files(files), m_csp(std::move(content_security_policy)) {}

const EmbeddedFile* AssetProvider::find(std::string_view path) const {
  for (const auto& file : m_files) {
    // An exact byte comparison against the decoded path, which never has a leading slash.
    if (file.path == path) return &file;
  }
  return nullptr;
}

AssetResponse AssetProvider::respond(int status, std::string content_type, const unsigned char* body,
                                     std::size_t size) const {
  AssetResponse response;
  response.status = status;
  response.content_type = std::move(content_type);
  // The body is not copied: it points at the embedded file's bytes or at the static kNotFound
  // text.
  response.headers = {{"Content-Type", response.content_type}, {"Content-Security-Policy", m_csp}};
  response.body = body;
  response.size = size;
  return response;
}

AssetResponse AssetProvider::serve(std::string_view request_path) const {
  // With no ? or #, cut is npos and the whole path is kept.
  const auto cut = request_path.find_first_of("?#");
  std::string_view raw = request_path.substr(0, cut);
  while (!raw.empty() && raw.front() == '/') raw.remove_prefix(1);

  std::string path;
  const bool decoded = percent_decode(raw, path);
  // Tested on the decoded text and by whole segments: "a/..b" passes, while "a/../b", "../x" and
  // "x/.." are refused.
  const bool traversal =
      path == ".." || path.starts_with("../") || path.find("/../") != std::string::npos || path.ends_with("/..");
  if (decoded && !traversal) {
    // A request for "/" or "/?tab=1" ends up empty here and serves index.html.
    if (path.empty()) path = kIndex;
    if (const auto* file = find(path)) return respond(200, content_type_for(file->path), file->data, file->size);
    // Only paths without an extension fall back to index.html: "settings/profile" gets the page,
    // while a missing "app.js" gets a 404.
    if (extension_of(path).empty()) {
      if (const auto* index = find(kIndex)) return respond(200, content_type_for(kIndex), index->data, index->size);
    }
  }
  // Malformed escapes and traversal attempts also end here, as the same plain 404.
  return respond(404, "text/plain; charset=utf-8", reinterpret_cast<const unsigned char*>(kNotFound.data()),
                 kNotFound.size());
}

std::vector<std::string> cloud_addresses(const CloudSettings& settings) {
  // The interface's defaults: its service on this machine.
  std::string api = settings.api_url.empty() ? "http://localhost:7001" : settings.api_url;
  while (api.ends_with('/')) api.pop_back();
  std::string identity = settings.identity_url;
  // The identity address is chosen in this order: an explicit identity_url, then the regional
  // Cognito endpoint when both region and pool id are set, else the API's /identity path.
  if (identity.empty() && !settings.region.empty() && !settings.user_pool_id.empty()) {
    identity = "https://cognito-idp." + settings.region + ".amazonaws.com/";
  }
  if (identity.empty()) identity = api + "/identity";
  return {api, settings.collaboration_url.empty() ? "ws://localhost:1234" : settings.collaboration_url, identity};
}

std::string dictionary_address(std::string_view setting) {
  return setting.empty() ? std::string("https://api.dictionaryapi.dev") : std::string(setting);
}

std::optional<std::string> connect_source(std::string_view address) {
  auto origin = origin_of(address);
  if (!origin) return std::nullopt;
  const auto separator = origin->find("://");
  const std::string_view scheme = std::string_view(*origin).substr(0, separator);
  if (scheme != "http" && scheme != "https" && scheme != "ws" && scheme != "wss") return std::nullopt;
  // A user name or password before the host is not part of an origin.
  if (address.substr(0, address.find_first_of("/?#", separator + 3)).find('@') != std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view authority = std::string_view(*origin).substr(separator + 3);
  std::string_view host = authority;
  // A bracketed IPv6 literal may hold only hex digits, colons and dots; whatever follows the
  // closing bracket is checked as a port below.
  if (host.starts_with('[')) {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const auto inside = host.substr(1, close - 1);
    if (inside.empty() || !std::all_of(inside.begin(), inside.end(),
                                       [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; })) {
      return std::nullopt;
    }
    host = host.substr(close + 1);
  } else {
    const auto colon = host.find(':');
    const auto name = host.substr(0, colon);
    // A host name may hold only letters, digits, dots and hyphens, and may not start with a dot or
    // a hyphen.
    if (name.empty() || name.front() == '.' || name.front() == '-' ||
        !std::all_of(name.begin(), name.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-'; })) {
      return std::nullopt;
    }
    // host now holds ":port", or is empty when there is no port.
    host = colon == std::string_view::npos ? std::string_view{} : host.substr(colon);
  }
  if (!host.empty()) {
    const auto port = host.substr(1);
    // The port must follow a colon and have one to five digits; only its length is checked, not
    // its value.
    if (!host.starts_with(':') || port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); })) {
      return std::nullopt;
    }
  }
  return origin;
}

std::string build_content_security_policy(const CspHosts& hosts) {
  // Starts with the page's own origin and the ipc scheme. The loops then add four schemes with any
  // port on both loopback names, giving eight entries.
  std::string connect = "'self' ipc:";
  for (const char* loopback : {"127.0.0.1", "localhost"}) {
    for (const char* scheme : {"http", "https", "ws", "wss"}) {
      connect += std::string(" ") + scheme + "://" + loopback + ":*";
    }
  }
  // Each "*." pattern covers subdomains only; under CSP matching, it does not admit the bare
  // domain itself.
  connect += " https://*." + hosts.service_domain + " wss://*." + hosts.service_domain;
  connect += " https://*." + hosts.cloud_domain;
  connect += " https://*." + hosts.cloud_cdn_domain;
  for (const auto& region : hosts.gateway_regions) {
    const std::string gateway = "*.execute-api." + region + "." + hosts.cloud_domain;
    connect += " https://" + gateway + " wss://" + gateway;
  }
  // Listed even when a pattern above covers them: a deployment whose service lives
  // elsewhere still works, and the policy shows where the interface really goes.
  std::vector<std::string> listed;
  std::vector<std::string> addresses = hosts.cloud_addresses;
  if (!hosts.dictionary_address.empty()) addresses.push_back(hosts.dictionary_address);
  for (const auto& address : addresses) {
    const auto source = connect_source(address);
    // Addresses that connect_source rejects are skipped, and a repeated origin is listed once, so
    // an API and identity service on one server appear a single time.
    if (!source || std::find(listed.begin(), listed.end(), *source) != listed.end()) continue;
    listed.push_back(*source);
    connect += " " + *source;
  }

  // Documents embed videos, gists and viewed PDFs in frames; only those players may load.
  std::string frames = "'self'";
  for (const auto& host : hosts.frame_hosts) frames += " " + host;

  // The entries are emitted in array order, joined with "; ", so the policy begins "base-uri
  // 'self'; connect-src 'self' ipc: ...".
  const std::pair<std::string_view, std::string> directives[] = {
      {"base-uri", "'self'"},
      {"connect-src", connect},
      {"default-src", "'self' ipc: asset:"},
      {"font-src", "'self' https://" + hosts.font_file_host + " data:"},
      {"form-action", "'self'"},
      {"frame-src", frames},
      {"img-src", "'self' asset: data: blob: https:"},
      {"media-src", "'self' asset: data: blob:"},
      {"object-src", "'none'"},
      // The built interface loads only its own module files and evaluates no
      // strings, so neither 'unsafe-inline' nor 'unsafe-eval' is granted.
      {"script-src", "'self'"},
      {"style-src", "'self' 'unsafe-inline' https://" + hosts.font_stylesheet_host},
  };
  std::string policy;
  for (const auto& [name, sources] : directives) {
    if (!policy.empty()) policy += "; ";
    policy += std::string(name) + " " + sources;
  }
  return policy;
}

}  // namespace quorvel::platform
