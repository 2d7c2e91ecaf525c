#pragma once

#include <string>

namespace quorvel::app {

// UpdaterSettings configure the application updater: one manifest endpoint and the
// public key that verifies downloaded updates (Base64 of a two-line public-key
// file). Both come from the build.
struct UpdaterSettings {
  std::string endpoint;
  std::string public_key;
};

// update_endpoint answers the manifest address on the given download host.
std::string update_endpoint(const std::string& host);

// Updater is registered with the host and holds its configuration. Nothing in this
// program starts a check: the interface never asks for one and the host starts
// none itself.
class Updater {
 public:
  explicit Updater(UpdaterSettings settings) : m_settings(std::move(settings)) {}
  const UpdaterSettings& settings() const { return m_settings; }
  // has_public_key says whether a verification key was configured at build time.
  bool has_public_key() const { return !m_settings.public_key.empty(); }

 private:
  UpdaterSettings m_settings;
};

}  // namespace quorvel::app
