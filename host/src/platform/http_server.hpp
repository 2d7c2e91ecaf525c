#pragma once

#include <memory>

#include "core/result.hpp"
#include "platform/app.hpp"
#include "platform/assets.hpp"

namespace quorvel::platform {

// LoopbackServer serves the embedded interface over HTTP on 127.0.0.1 only, with
// the same headers as the window. It runs on the app's main loop.
class LoopbackServer {
 public:
  struct impl;

  LoopbackServer(App& app, const AssetProvider& assets);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // listen binds `port` (0 picks a free one) and answers the bound port.
  Result<int> listen(int port);

 private:
  std::unique_ptr<impl> m_impl;
};

}  // namespace quorvel::platform
