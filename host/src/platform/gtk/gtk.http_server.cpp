#include <gio/gio.h>
#include <libsoup/soup.h>

#include <string>

#include "platform/http_server.hpp"

namespace quorvel::platform {

struct LoopbackServer::impl {
  const AssetProvider& assets;
  SoupServer* server = nullptr;
};

namespace {

void handle_request(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
  auto* self = static_cast<LoopbackServer::impl*>(data);
  const std::string method = soup_server_message_get_method(message);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  if (method != "GET" && method != "HEAD") {
    soup_server_message_set_status(message, SOUP_STATUS_METHOD_NOT_ALLOWED, nullptr);
    soup_message_headers_replace(headers, "Allow", "GET, HEAD");
    return;
  }
  const AssetResponse response = self->assets.serve(path != nullptr ? path : "/");
  soup_server_message_set_status(message, static_cast<guint>(response.status), nullptr);
  soup_server_message_set_response(message, response.content_type.c_str(), SOUP_MEMORY_STATIC,
                                   reinterpret_cast<const char*>(response.body), response.size);
  for (const auto& [name, value] : response.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
}

}  // namespace

LoopbackServer::LoopbackServer(App&, const AssetProvider& assets) : m_impl(std::make_unique<impl>(impl{assets})) {
  m_impl->server = soup_server_new("server-header", "Quorvel", nullptr);
  soup_server_add_handler(m_impl->server, nullptr, handle_request, m_impl.get(), nullptr);
}

LoopbackServer::~LoopbackServer() {
  soup_server_disconnect(m_impl->server);
  g_object_unref(m_impl->server);
}

Result<int> LoopbackServer::listen(int port) {
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, static_cast<guint16>(port));
  g_object_unref(loopback);
  GError* error = nullptr;
  const gboolean listening =
      soup_server_listen(m_impl->server, address, static_cast<SoupServerListenOptions>(0), &error);
  g_object_unref(address);
  if (!listening) {
    std::string reason = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return Result<int>::failure("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + reason);
  }
  int bound = port;
  GSList* uris = soup_server_get_uris(m_impl->server);
  if (uris != nullptr) bound = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return bound;
}

}  // namespace quorvel::platform
