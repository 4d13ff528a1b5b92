#include "model/RedactedUrl.h"

#include <gtest/gtest.h>

namespace {

TEST(RedactedUrl, hides_credentials_query_values_and_fragments_and_keeps_the_rest)
{
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"https://example.com/health", "https://example.com/health"},
        {"https://user:s3cret@127.0.0.1:18443/health?token=abc123", "https://127.0.0.1:18443/health?token=…"},
        {"https://user@example.com", "https://example.com"},
        {"https://a%40b:p@ss@example.com/x@y", "https://example.com/x@y"},
        {"https://u:p@[2001:db8::1]:8443/?a=1&b=&flag&&c=x=y", "https://[2001:db8::1]:8443/?a=…&b=…&flag&&c=…"},
        {"https://[::1]/p?q", "https://[::1]/p?q"},
        {"https://example.com/page#access_token=abc", "https://example.com/page"},
        {"https://example.com/?next=https://u:p@other.example/#frag", "https://example.com/?next=…"},
        {"http://example.com/a//b?x=1", "http://example.com/a//b?x=…"},
        {"example.com/path?key=v", "example.com/path?key=…"},
        {"not a url", "not a url"},
        {"", ""}};
    // clang-format on
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(redacted_url(QString::fromUtf8(url)), QString::fromUtf8(expected)) << url;
}

} // namespace
