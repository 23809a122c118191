#include "web/curl_handles.h"

#include <array>
#include <mutex>

namespace idr {

namespace {

class CurlRuntime {
 public:
  CurlRuntime() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    share_ = curl_share_init();
    if (share_ != nullptr) {
      curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
      curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CurlRuntime::lock);
      curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CurlRuntime::unlock);
      curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    }
  }
  ~CurlRuntime() {
    if (share_ != nullptr) curl_share_cleanup(share_);
    curl_global_cleanup();
  }
  CurlRuntime(const CurlRuntime&) = delete;
  CurlRuntime& operator=(const CurlRuntime&) = delete;

  CURLSH* share() const { return share_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<CurlRuntime*>(self)->mutexes_[index(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<CurlRuntime*>(self)->mutexes_[index(data)].unlock();
  }
  static std::size_t index(curl_lock_data data) {
    return data >= 0 && data < CURL_LOCK_DATA_LAST ? static_cast<std::size_t>(data) : 0;
  }

  CURLSH* share_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
};

CurlRuntime& runtime() {
  static CurlRuntime instance;  // initialised once, thread-safe
  return instance;
}

}  // namespace

CURLSH* sharedCookieStore() {
  return runtime().share();
}

CurlEasy newCurlEasy() {
  runtime();
  return CurlEasy(curl_easy_init());
}

}  // namespace idr
