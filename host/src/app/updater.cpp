/*
 * Builds the manifest address by putting the host between the scheme and a fixed path.
 */
#include "app/updater.hpp"

namespace quorvel::app {

std::string update_endpoint(const std::string& host) { return "https://" + host + "/Quorvel/update.json"; }

}  // namespace quorvel::app
