#pragma once

#include <memory>

#include <curl/curl.h>

namespace idr {

// libcurl set up once per process, with what calls share: the cookie store of calls that leave
// their cookies to the system, and the TLS sessions (so a second call to a server resumes its
// session instead of a full handshake, as the system's TLS layer does). These are the only
// state kept between calls; lock callbacks take a mutex per kind of shared data.
CURLSH* sharedState(bool withCookieStore);

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

// A new easy handle (libcurl initialised first); null when libcurl cannot make one.
CurlEasy newCurlEasy();

struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
// A header list that appends through `add` and frees itself.
class CurlList {
 public:
  void add(const char* line) {
    curl_slist* grown = curl_slist_append(list_.get(), line);
    if (grown != nullptr) {
      static_cast<void>(list_.release());  // the grown list holds the old one
      list_.reset(grown);
    }
  }
  curl_slist* get() const { return list_.get(); }

 private:
  std::unique_ptr<curl_slist, CurlListDeleter> list_;
};

}  // namespace idr
