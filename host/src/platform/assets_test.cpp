#include "platform/assets.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorvel::platform {
namespace {

using ::testing::HasSubstr;

constexpr unsigned char kIndex[] = "<!doctype html><title>Q</title>";
constexpr unsigned char kScript[] = "console.log(1)";
constexpr unsigned char kStyle[] = "body{}";
constexpr unsigned char kFont[] = "wOF2";
constexpr unsigned char kSpaced[] = "spaced";

const EmbeddedFile kFiles[] = {
    {"index.html", kIndex, sizeof kIndex - 1},
    {"assets/index-1a2b3c.js", kScript, sizeof kScript - 1},
    {"assets/index-9f8e7d.css", kStyle, sizeof kStyle - 1},
    {"assets/inter-latin.woff2", kFont, sizeof kFont - 1},
    {"assets/with space.svg", kSpaced, sizeof kSpaced - 1},
};

class AssetProviderTest : public ::testing::Test {
 protected:
  AssetProvider assets{kFiles, "default-src 'self'"};
};

TEST_F(AssetProviderTest, EveryResponseCarriesItsTypeAndThePolicy) {
  struct Case {
    const char* request;
    int status;
    const char* type;
    std::string_view body;
  };
  const Case cases[] = {
      {"/index.html", 200, "text/html; charset=utf-8", "<!doctype html><title>Q</title>"},
      {"/", 200, "text/html; charset=utf-8", "<!doctype html><title>Q</title>"},
      {"", 200, "text/html; charset=utf-8", "<!doctype html><title>Q</title>"},
      {"/assets/index-1a2b3c.js", 200, "text/javascript; charset=utf-8", "console.log(1)"},
      {"/assets/index-1a2b3c.js?v=2#x", 200, "text/javascript; charset=utf-8", "console.log(1)"},
      {"/assets/index-9f8e7d.css", 200, "text/css; charset=utf-8", "body{}"},
      {"/assets/inter-latin.woff2", 200, "font/woff2", "wOF2"},
      {"/assets/with%20space.svg", 200, "image/svg+xml", "spaced"},
      // Routes of the page's router reload into the page.
      {"/preview", 200, "text/html; charset=utf-8", "<!doctype html><title>Q</title>"},
      {"/workspace/doc/doc_1/edit", 200, "text/html; charset=utf-8", "<!doctype html><title>Q</title>"},
      // Files that do not exist are 404, also with the policy.
      {"/assets/index-000000.js", 404, "text/plain; charset=utf-8", "Not found"},
      {"/favicon.ico", 404, "text/plain; charset=utf-8", "Not found"},
      {"/assets/../index.html", 404, "text/plain; charset=utf-8", "Not found"},
      {"/%2e%2e/secret", 404, "text/plain; charset=utf-8", "Not found"},
      {"/bad%zzescape.js", 404, "text/plain; charset=utf-8", "Not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const AssetResponse r = assets.serve(c.request);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.content_type, c.type);
    EXPECT_EQ(r.body_text(), c.body);
    ASSERT_EQ(r.headers.size(), 2u);
    EXPECT_EQ(r.headers[0].first, "Content-Type");
    EXPECT_EQ(r.headers[0].second, c.type);
    EXPECT_EQ(r.headers[1].first, "Content-Security-Policy");
    EXPECT_EQ(r.headers[1].second, "default-src 'self'");
  }
}

TEST_F(AssetProviderTest, WithoutABuiltInterfaceEverythingIs404) {
  const AssetProvider empty({}, "default-src 'self'");
  EXPECT_EQ(empty.serve("/").status, 404);
  EXPECT_EQ(empty.serve("/preview").status, 404);
}

TEST(ContentTypeTest, KnownAndUnknownExtensions) {
  EXPECT_EQ(content_type_for("a.MJS"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("x.json"), "application/json");
  EXPECT_EQ(content_type_for("x.wasm"), "application/wasm");
  EXPECT_EQ(content_type_for("x.png"), "image/png");
  EXPECT_EQ(content_type_for("README"), "application/octet-stream");
  EXPECT_EQ(content_type_for("x.unknown"), "application/octet-stream");
}

TEST(ContentSecurityPolicyTest, DirectivesAndBuildHosts) {
  CspHosts hosts;
  hosts.service_domain = "quorvel.example";
  hosts.cloud_domain = "cloud.example";
  hosts.cloud_cdn_domain = "cdn.example";
  hosts.gateway_regions = {"eu-west-1", "us-east-1"};
  hosts.frame_hosts = {"https://video.example", "https://gists.example"};
  hosts.font_stylesheet_host = "fonts.example";
  hosts.font_file_host = "fontfiles.example";
  const std::string policy = build_content_security_policy(hosts);

  EXPECT_THAT(policy, HasSubstr("base-uri 'self'; connect-src 'self' ipc: http://127.0.0.1:* https://127.0.0.1:* "
                                "ws://127.0.0.1:* wss://127.0.0.1:* http://localhost:*"));
  EXPECT_THAT(policy, HasSubstr(" https://*.quorvel.example wss://*.quorvel.example https://*.cloud.example "
                                "https://*.cdn.example https://*.execute-api.eu-west-1.cloud.example "
                                "wss://*.execute-api.eu-west-1.cloud.example "
                                "https://*.execute-api.us-east-1.cloud.example "
                                "wss://*.execute-api.us-east-1.cloud.example; "));
  EXPECT_THAT(policy, HasSubstr("; default-src 'self' ipc: asset:; font-src 'self' https://fontfiles.example data:; "
                                "form-action 'self'; frame-src 'self' https://video.example https://gists.example; "
                                "img-src 'self' asset: data: blob: https:; "
                                "media-src 'self' asset: data: blob:; object-src 'none'; script-src 'self'; "
                                "style-src 'self' 'unsafe-inline' https://fonts.example"));
  EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
  EXPECT_FALSE(policy.ends_with(";"));
}

TEST(ContentSecurityPolicyTest, ConfiguredCloudAddressesAreListedByOrigin) {
  CspHosts hosts;
  hosts.service_domain = "quorvel.example";
  hosts.cloud_domain = "cloud.example";
  hosts.cloud_cdn_domain = "cdn.example";
  hosts.cloud_addresses = {"https://API.elsewhere.example:8443/v2/", "wss://collab.elsewhere.example",
                           "https://api.elsewhere.example:8443/identity", "https://*.everything.example",
                           "https://x.example; script-src *"};
  const std::string policy = build_content_security_policy(hosts);

  EXPECT_THAT(policy,
              HasSubstr(" https://*.cdn.example https://api.elsewhere.example:8443 wss://collab.elsewhere.example; "));
  EXPECT_EQ(policy.find("everything"), std::string::npos);
  EXPECT_EQ(policy.find("x.example"), std::string::npos);
  EXPECT_EQ(policy.find("script-src *"), std::string::npos);
}

TEST(ContentSecurityPolicyTest, ConnectSourceAllowsOnlyPlainOrigins) {
  const struct {
    const char* address;
    std::optional<std::string> source;
  } cases[] = {
      {"http://localhost:7001", "http://localhost:7001"},
      {"https://api.example.com/api/v1?x=1#y", "https://api.example.com"},
      {"WSS://Collab.Example.com:443/socket", "wss://collab.example.com:443"},
      {"http://127.0.0.1:7001/identity", "http://127.0.0.1:7001"},
      {"http://[::1]:7001/", "http://[::1]:7001"},
      {"ftp://files.example.com", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"api.example.com", std::nullopt},
      {"https://", std::nullopt},
      {"https://user:secret@api.example.com", std::nullopt},
      {"https://*.example.com", std::nullopt},
      {"https://a.example.com:80x", std::nullopt},
      {"https://a.example.com:", std::nullopt},
      {"https://a b.example.com", std::nullopt},
      {"https://a.example.com;", std::nullopt},
      {"https://[::1", std::nullopt},
      {"https://[::1]x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(connect_source(c.address), c.source) << c.address;
}

TEST(ContentSecurityPolicyTest, DictionaryServiceIsListedByOriginWithTheSameChecks) {
  EXPECT_EQ(dictionary_address(""), "https://api.dictionaryapi.dev");
  EXPECT_EQ(dictionary_address("http://127.0.0.1:9555/lookup"), "http://127.0.0.1:9555/lookup");

  CspHosts hosts;
  hosts.service_domain = "quorvel.example";
  hosts.cloud_domain = "cloud.example";
  hosts.cloud_cdn_domain = "cdn.example";
  hosts.cloud_addresses = {"https://api.elsewhere.example"};
  hosts.dictionary_address = dictionary_address("");
  EXPECT_THAT(build_content_security_policy(hosts),
              HasSubstr(" https://api.elsewhere.example https://api.dictionaryapi.dev; default-src"));

  hosts.dictionary_address = "https://words.example:8443/api/v2/entries/en/";
  EXPECT_THAT(build_content_security_policy(hosts), HasSubstr(" https://words.example:8443; default-src"));

  // A setting cannot widen the policy.
  for (const char* hostile : {"https://*.example", "https://words.example; script-src *", "javascript:alert(1)"}) {
    hosts.dictionary_address = hostile;
    const std::string policy = build_content_security_policy(hosts);
    EXPECT_THAT(policy, HasSubstr(" https://api.elsewhere.example; default-src")) << hostile;
    EXPECT_EQ(policy.find("script-src *"), std::string::npos) << hostile;
  }
}

TEST(ContentSecurityPolicyTest, CloudAddressesFollowTheInterfaceDefaults) {
  using Addresses = std::vector<std::string>;
  EXPECT_EQ(cloud_addresses({}),
            (Addresses{"http://localhost:7001", "ws://localhost:1234", "http://localhost:7001/identity"}));
  EXPECT_EQ(cloud_addresses({.api_url = "https://api.example.com/", .collaboration_url = "wss://live.example.com"}),
            (Addresses{"https://api.example.com", "wss://live.example.com", "https://api.example.com/identity"}));
  EXPECT_EQ(cloud_addresses({.region = "eu-west-1", .user_pool_id = "eu-west-1_abc"})[2],
            "https://cognito-idp.eu-west-1.amazonaws.com/");
  // A region without a pool is no real pool: the service's own endpoint stays.
  EXPECT_EQ(cloud_addresses({.region = "eu-west-1"})[2], "http://localhost:7001/identity");
  EXPECT_EQ(cloud_addresses({.identity_url = "https://id.example.com", .region = "eu-west-1", .user_pool_id = "p"})[2],
            "https://id.example.com");
}

}  // namespace
}  // namespace quorvel::platform
