// Kestrune HTTP client over libcurl: the POST exchange with the backend.
#include "online/http.h"

#include <curl/curl.h>

const char* const kHttpErrUrl = "url";
const char* const kHttpErrClient = "winhttp";
const char* const kHttpErrConnect = "baglanti";

namespace {

constexpr size_t kMaxHost = 255;
constexpr size_t kMaxPath = 1023;

// libcurl hands over at most CURL_MAX_WRITE_SIZE bytes per call, so the kept answer stays
// below what the JSON parser accepts.
static_assert(kHttpBodyCap + CURL_MAX_WRITE_SIZE <= (1u << 20) + (64u << 10),
              "a cut answer must still fit the JSON parser's limit");

struct Sink {
  std::string* body;
  bool cut = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  Sink* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  sink->body->append(data, n);
  // Keep the chunk that crosses the cap, then stop reading: libcurl ends the transfer.
  if (sink->body->size() > kHttpBodyCap) {
    sink->cut = true;
    return 0;
  }
  return n;
}

// The key travels in two header lines; a control character in it would start another.
bool HeaderSafe(const std::string& s) {
  for (unsigned char c : s)
    if (c < 32 || c == 127) return false;
  return true;
}

bool IsDottedLoopback(const std::string& h) {
  int parts = 0, first = -1;
  size_t i = 0;
  while (i <= h.size()) {
    size_t j = i;
    int v = 0;
    while (j < h.size() && h[j] >= '0' && h[j] <= '9' && j - i < 3) v = v * 10 + (h[j++] - '0');
    if (j == i || v > 255) return false;
    if (parts == 0) first = v;
    parts++;
    if (j == h.size()) break;
    if (h[j] != '.' || parts == 4) return false;
    i = j + 1;
  }
  return parts == 4 && first == 127;
}

// Owns a curl string and frees it on every path.
struct CurlText {
  char* p = nullptr;
  ~CurlText() { curl_free(p); }
};

struct UrlHandle {
  CURLU* p = curl_url();
  ~UrlHandle() { curl_url_cleanup(p); }
};

// Parses url into u and checks it: http or https, a host of at most 255 characters, a path of
// at most 1023; query and fragment are dropped. Plain http only to a loopback host: it would
// carry the key and the account's token in the clear.
bool CheckUrl(CURLU* u, const std::string& url, bool& loopback) {
  CurlText scheme, host, path;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
      curl_url_get(u, CURLUPART_SCHEME, &scheme.p, 0) != CURLUE_OK ||
      curl_url_get(u, CURLUPART_HOST, &host.p, 0) != CURLUE_OK ||
      curl_url_get(u, CURLUPART_PATH, &path.p, 0) != CURLUE_OK)
    return false;
  const std::string s = scheme.p, h = host.p;
  loopback = HttpIsLoopbackHost(h);
  if (s != "https" && !(s == "http" && loopback)) return false;
  if (h.empty() || h.size() > kMaxHost || std::string(path.p).size() > kMaxPath) return false;
  return curl_url_set(u, CURLUPART_QUERY, nullptr, 0) == CURLUE_OK &&
         curl_url_set(u, CURLUPART_FRAGMENT, nullptr, 0) == CURLUE_OK;
}

}  // namespace

bool HttpIsLoopbackHost(const std::string& host) {
  std::string h;
  for (char c : host) h += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return h == "localhost" || h == "[::1]" || IsDottedLoopback(h);
}

bool HttpStartup() { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }

HttpResult HttpPostJson(const std::string& url, const std::string& apiKey, const std::string& body,
                        int timeoutMs, const std::string& caFile) {
  HttpResult r;
  UrlHandle u;
  bool loopback = false;
  if (!u.p) {
    r.error = kHttpErrClient;
    return r;
  }
  if (!CheckUrl(u.p, url, loopback) || !HeaderSafe(apiKey)) {
    r.error = kHttpErrUrl;
    return r;
  }
  // One handle per call, nothing shared between threads.
  CURL* c = curl_easy_init();
  if (!c) {
    r.error = kHttpErrClient;
    return r;
  }
  const std::string keyLine = "apikey: " + apiKey;
  const std::string authLine = "Authorization: Bearer " + apiKey;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: application/json");
  headers = curl_slist_append(headers, keyLine.c_str());
  headers = curl_slist_append(headers, authLine.c_str());
  // No "Expect: 100-continue" round trip before larger bodies.
  headers = curl_slist_append(headers, "Expect:");
  Sink sink{&r.body};
  const long ms = timeoutMs < 1 ? 1L : static_cast<long>(timeoutMs);

  curl_easy_setopt(c, CURLOPT_CURLU, u.p);
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
#else
  curl_easy_setopt(c, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Kestrune/2");
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, ms);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, ms);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
  // Worker threads: no signals for name-resolution time-outs.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // A proxy cannot reach this machine's loopback; it would only get to see the request.
  if (loopback) curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);

  const CURLcode rc = curl_easy_perform(c);
  long code = 0;
  if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) code = 0;
  curl_easy_cleanup(c);
  curl_slist_free_all(headers);

  if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && sink.cut)) {
    r.status = code > 0 && code <= 999 ? static_cast<int>(code) : 0;
  } else {
    // A connection that breaks during the answer leaves no answer to trust.
    r.body.clear();
    r.error = rc == CURLE_URL_MALFORMAT || rc == CURLE_UNSUPPORTED_PROTOCOL ? kHttpErrUrl
                                                                              : kHttpErrConnect;
  }
  return r;
}
