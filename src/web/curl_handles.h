#pragma once

#include <curl/curl.h>

#include <memory>

namespace idr {

// libcurl set up once per process, with the cookie store that calls share when they leave
// their cookies to the system. That store is the one piece of state kept between calls; its
// lock callbacks take a mutex per kind of shared data.
CURLSH* sharedCookieStore();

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
      list_.release();
      list_.reset(grown);
    }
  }
  curl_slist* get() const { return list_.get(); }

 private:
  std::unique_ptr<curl_slist, CurlListDeleter> list_;
};

}  // namespace idr
