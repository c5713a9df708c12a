// libcurl as we ship it: HTTP(S) and file:// only, Schannel TLS, IPv6, proxies, and none
// of the HTTP extras that cmake/deps/curl.cmake leaves out.
#include <gtest/gtest.h>
#include <curl/curl.h>

#include <set>
#include <string>

namespace {

TEST(CurlBuildTest, OnlyHttpHttpsAndFile) {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    ASSERT_NE(info, nullptr);
    std::set<std::string> protocols;
    for (const char* const* protocol = info->protocols; *protocol; ++protocol)
        protocols.insert(*protocol);
    EXPECT_EQ(protocols, (std::set<std::string>{"file", "http", "https"}));
    EXPECT_EQ(info->version_num >> 8, 0x0758u);  // 7.88
}

TEST(CurlBuildTest, SchannelAndIpv6) {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->features & CURL_VERSION_IPV6);
    EXPECT_TRUE(info->features & CURL_VERSION_SSL);
    EXPECT_FALSE(info->features & CURL_VERSION_LIBZ);
    ASSERT_NE(info->ssl_version, nullptr);
    EXPECT_NE(std::string(info->ssl_version).find("Schannel"), std::string::npos) << info->ssl_version;
}

// Left out to keep the installer small; a feature that comes back should do so on purpose.
TEST(CurlBuildTest, AuthenticationBeyondBasicAndHttpCachesAreLeftOut) {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    ASSERT_NE(info, nullptr);
    const struct {
        int feature;
        const char* name;
    } absent[] = {
        {CURL_VERSION_NTLM, "NTLM"},          {CURL_VERSION_SPNEGO, "SPNEGO"},
        {CURL_VERSION_KERBEROS5, "Kerberos"}, {CURL_VERSION_ALTSVC, "alt-svc"},
        {CURL_VERSION_HSTS, "HSTS"},          {CURL_VERSION_UNIX_SOCKETS, "Unix sockets"},
    };
    for (const auto& feature : absent)
        EXPECT_FALSE(info->features & feature.feature) << feature.name;
}

// Options of the features left out are refused; the proxy options the downloaders set for
// the system's proxy, with Basic authentication, are there.
TEST(CurlBuildTest, OptionsOfLeftOutFeaturesAreRefusedProxyOptionsTaken) {
    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_COOKIEFILE, ""), CURLE_UNKNOWN_OPTION);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_MIMEPOST, static_cast<curl_mime*>(nullptr)),
              CURLE_UNKNOWN_OPTION);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_DOH_URL, "https://127.0.0.1/dns"), CURLE_UNKNOWN_OPTION);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_PROXY, "http://127.0.0.1:3128"), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_PROXYUSERPWD, "user:secret"), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_BASIC), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_NTLM), CURLE_NOT_BUILT_IN);
    curl_easy_cleanup(curl);
}

TEST(CurlBuildTest, OtherSchemesAreRefused) {
    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    curl_easy_setopt(curl, CURLOPT_URL, "ftp://127.0.0.1/x");
    EXPECT_EQ(curl_easy_perform(curl), CURLE_UNSUPPORTED_PROTOCOL);
    curl_easy_cleanup(curl);
}

}  // namespace
