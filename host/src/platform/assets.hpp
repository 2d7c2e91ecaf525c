#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::platform {

// EmbeddedFile is one file of the built interface compiled into the executable.
// `path` is relative to the build output folder, with "/" separators
// ("index.html", "assets/index-1a2b3c.js").
struct EmbeddedFile {
  std::string_view path;
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

// embedded_interface answers the interface files compiled into this executable.
// Defined by the generated source of the build (empty when the interface was not
// built).
std::span<const EmbeddedFile> embedded_interface();

// AssetResponse is what the window's scheme handler and the loopback HTTP server
// send for one request. `headers` always holds Content-Type and
// Content-Security-Policy; `body` points into the embedded file (or a static text)
// and lives as long as the process.
struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  const unsigned char* body = nullptr;
  std::size_t size = 0;

  std::string_view body_text() const { return {reinterpret_cast<const char*>(body), size}; }
};

// content_type_for answers the media type served for a file name, by its
// extension ("application/octet-stream" when unknown). Text types carry
// "charset=utf-8".
std::string content_type_for(std::string_view file_name);

// AssetProvider answers requests for the embedded interface.
//
//   AssetProvider assets(embedded_interface(), content_security_policy());
//   AssetResponse r = assets.serve("/assets/index-1a2b3c.js");
//
// A path naming a file serves it. A path whose last segment has no extension is a
// route of the page's router ("/", "/preview", "/workspace/doc/1/edit") and serves
// "index.html", so reloading the window on any route works. Any other path is 404.
// The query and fragment are ignored. Thread-safe (immutable after construction).
class AssetProvider {
 public:
  AssetProvider(std::span<const EmbeddedFile> files, std::string content_security_policy);

  AssetResponse serve(std::string_view request_path) const;

  const std::string& content_security_policy() const { return m_csp; }

 private:
  const EmbeddedFile* find(std::string_view path) const;
  AssetResponse respond(int status, std::string content_type, const unsigned char* body, std::size_t size) const;

  std::span<const EmbeddedFile> m_files;
  std::string m_csp;
};

// CspHosts are the outside hosts the window's content security policy allows. They
// are build settings.
struct CspHosts {
  std::string service_domain;                // "quorvel.com": any subdomain over https and wss
  std::string cloud_domain;                  // "amazonaws.com": any subdomain over https
  std::string cloud_cdn_domain;              // "cloudfront.net": any subdomain over https
  std::vector<std::string> gateway_regions;  // API-gateway regions, over https and wss
  std::vector<std::string> frame_hosts;      // embed players shown in document frames ("https://player.vimeo.com")
  std::string font_stylesheet_host;          // "fonts.googleapis.com"
  std::string font_file_host;                // "fonts.gstatic.com"
  // The cloud addresses the interface was built with (see cloud_addresses): each
  // one's origin is allowed as it is, whatever the domains above say.
  std::vector<std::string> cloud_addresses;
  // The dictionary service the reader asks for word definitions (see
  // dictionary_address), allowed by its origin in the same way.
  std::string dictionary_address;
};

// CloudSettings are the interface's own cloud build settings; an empty value means
// the interface's default.
struct CloudSettings {
  std::string api_url;            // HTTP API base ("https://api.quorvel.com")
  std::string collaboration_url;  // collaboration WebSocket ("wss://collab.quorvel.com")
  std::string identity_url;       // identity endpoint, when set explicitly
  std::string region;             // a real user pool's region and id: the identity
  std::string user_pool_id;       // endpoint is then the pool service's regional one
};

// cloud_addresses answers the addresses an interface built with `settings` talks to:
// the API base, the collaboration socket and the identity endpoint, derived the way
// the interface derives them.
std::vector<std::string> cloud_addresses(const CloudSettings& settings);

// dictionary_address answers the dictionary service an interface built with
// `setting` asks by default: the setting, or the interface's own default when empty.
std::string dictionary_address(std::string_view setting);

// connect_source answers the source expression that allows `address`'s origin
// ("https://api.example.com:8443"). Nothing for an address that is not http, https,
// ws or wss, or whose host is not a plain name or IP address, so that a setting
// cannot add wildcards or further directives to the policy.
std::optional<std::string> connect_source(std::string_view address);

// build_content_security_policy answers the policy of the window, one directive
// after the other, separated by "; ".
std::string build_content_security_policy(const CspHosts& hosts);

}  // namespace quorvel::platform
