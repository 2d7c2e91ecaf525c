/*
 * Table tests for origin_of, stays_in_origin and is_web_link.
 */
#include "platform/origin.hpp"

#include <gtest/gtest.h>

namespace quorvel::platform {
namespace {

TEST(OriginTest, OriginOf) {
  struct Case {
    const char* url;
    std::optional<std::string> origin;
  };
  const Case cases[] = {
      {"app://localhost/index.html", "app://localhost"},
      {"APP://LocalHost/x?y#z", "app://localhost"},
      {"http://127.0.0.1:5174/", "http://127.0.0.1:5174"},
      {"https://user:pw@example.com/a", "https://example.com"},
      {"app://localhost", "app://localhost"},
      {"about:blank", std::nullopt},
      {"data:text/html,hi", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"not a url", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE names the URL in any failure, since every case shares one EXPECT.
    SCOPED_TRACE(c.url);
    EXPECT_EQ(origin_of(c.url), c.origin);
  }
}

TEST(OriginTest, NavigationStaysInTheAppOrigin) {
  struct Case {
    const char* url;
    bool stays;
  };
  // The host must match exactly: a longer host, another host, another scheme, or a blob: of
  // another origin all leave the origin.
  const Case cases[] = {
      {"app://localhost/preview", true},
      {"about:blank", true},
      {"blob:app://localhost/4f1c-22", true},
      {"blob:https://example.com/4f1c-22", false},
      {"app://localhost.evil.com/", false},
      {"app://other/index.html", false},
      {"https://example.com/", false},
      {"http://localhost/", false},
      {"data:text/html,<script>1</script>", false},
      {"file:///home/u/notes.md", false},
      {"javascript:alert(1)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // Every case is checked against the app's origin, written as origin_of writes it.
    EXPECT_EQ(stays_in_origin(c.url, "app://localhost"), c.stays);
  }
}

TEST(OriginTest, WebLinksOpenOutside) {
  // Scheme matching ignores case; file, javascript and app URLs are not web links.
  EXPECT_TRUE(is_web_link("https://quorvel.com/help"));
  EXPECT_TRUE(is_web_link("HTTP://example.com"));
  EXPECT_TRUE(is_web_link("mailto:support@quorvel.com"));
  EXPECT_FALSE(is_web_link("file:///etc/passwd"));
  EXPECT_FALSE(is_web_link("javascript:alert(1)"));
  EXPECT_FALSE(is_web_link("app://localhost/"));
}

}  // namespace
}  // namespace quorvel::platform
