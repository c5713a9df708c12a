#pragma once
// What both curl downloaders share: libcurl's one-time set-up, result texts, and the
// settings of every request that keep a bad server from trapping a download (the stall
// rule itself is in CurlRules).

#include <curl/curl.h>

#include <cstddef>
#include <string>

#include "download/ProxyRules.h"

namespace CurlSupport {

// libcurl 7.88 follows redirects without limit; a loop must end.
constexpr long kMaximumRedirects = 10;
// Every receive is a round trip to the system (under Wine, to its server): the largest
// buffer libcurl allows keeps the calls few, as curl's own tool does; the file gets large
// blocks in turn.
constexpr long kReceiveBufferBytes = 512 * 1024;
constexpr size_t kFileBufferBytes = 1024 * 1024;

// libcurl's global state is set up once, before handles are made from several threads.
void EnsureCurlReady();

// Certificates are always checked, on every request: the package is run elevated, so a
// swapped one must never be accepted. Returns libcurl's result of setting the options.
CURLcode SetCertificateChecks(CURL* handle);

// Tests only (nothing reads it from settings or the command line): a PEM file of the
// certificate authorities that server certificates must chain to, instead of the system's
// store, so that a test server's own authority can be trusted or not. Under Wine this is
// also what makes the TLS layer check the chain at all. UTF-8 path; empty clears it. Set it
// while no transfer runs.
void SetTestCaFile(const std::string& pemPath);

// The settings every request of both curl downloaders shares, probes included:
// certificates are always checked, redirects are bounded, a connection must be made within
// a minute, libcurl's low-speed check of the stall rule (CurlRules) is on, and `progress`
// is called with `data` about once a second (the caller's half of the stall rule and its way
// to abort: a non-zero return ends the request). Returns the OR of the settings' results.
int SetGuards(CURL* handle, curl_xferinfo_callback progress, void* data);

// The request goes through proxy, with the proxy credentials of the settings when there are
// any; a Direct one connects straight to the server (and ignores proxy variables of the
// environment, which the system's settings replace). Returns the OR of the settings' results.
int SetProxy(CURL* handle, const ProxyRules::Proxy& proxy);

// Performs the request through proxy. A proxy that cannot be reached (its name unresolved,
// no connection) must not keep the user from a server that the direct route reaches: the
// request is then made again directly, and proxy becomes Direct for the rest of the
// download. Nothing has arrived when a proxy could not be reached, so the request's own
// state needs no reset.
CURLcode PerformThroughProxy(CURL* handle, ProxyRules::Proxy& proxy);

// curl_easy_strerror of a result, as wide text.
std::wstring CurlText(int result);

}  // namespace CurlSupport
