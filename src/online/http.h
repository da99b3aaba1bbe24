// Kestrune HTTP client: one blocking POST of a JSON body to the backend, over libcurl,
// with a single time-out, fixed headers and a bounded answer.
#pragma once
#include <cstddef>
#include <string>

// An answer is kept up to the chunk that carries it past this many bytes.
constexpr size_t kHttpBodyCap = 1u << 20;

// The error words of HttpResult::error.
extern const char* const kHttpErrUrl;      // "url": the URL (or key) cannot be posted to
extern const char* const kHttpErrClient;   // "winhttp": the HTTP library could not start
extern const char* const kHttpErrConnect;  // "baglanti": no complete answer arrived

struct HttpResult {
  int status = 0;     // HTTP status; 0 when no answer was received
  std::string body;   // the answer's bytes, at most a little over kHttpBodyCap
  std::string error;  // empty on a completed exchange (any status), else one of the words
};

// Starts libcurl's shared state. Call once, before any thread posts (the game's main does).
bool HttpStartup();

// Posts body (UTF-8 JSON, sent unchanged) to url with the headers
//   Content-Type: application/json, apikey: <apiKey>, Authorization: Bearer <apiKey>.
// url must be https, or plain http to a loopback host (localhost, 127.x.x.x, [::1]);
// anything else is refused with "url" before any traffic. timeoutMs bounds the whole call.
// Redirects are not followed; the server's certificate and host name are checked (against
// caFile when given, else the system's store); proxies come from the environment, except
// for loopback hosts, which are always reached directly. An answer longer than the cap is
// cut and still counts as a completed exchange with its status. Reentrant: any number of
// threads may post at once once HttpStartup has run.
HttpResult HttpPostJson(const std::string& url, const std::string& apiKey, const std::string& body,
                        int timeoutMs, const std::string& caFile = std::string());

// Whether host (as it appears in a URL; IPv6 in brackets) names this machine's loopback.
bool HttpIsLoopbackHost(const std::string& host);
