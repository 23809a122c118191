/*
 * Keeps one process-wide libcurl runtime, made on first use. It runs curl_global_init, then builds
 * two share handles: one shares cookies and TLS sessions, the other only TLS sessions. Each share
 * sends libcurl's lock callbacks to one mutex per kind of lock data, found through its own
 * pointer. sharedState picks one of the two shares, and newCurlEasy makes sure the runtime exists
 * before it creates an easy handle.
 */
#include "web/curl_handles.h"

#include <array>
#include <mutex>

namespace idr {

namespace {

// One libcurl share handle and its locks.
class Share {
 public:
  explicit Share(bool withCookies) : share_(curl_share_init()) {
    if (share_ == nullptr) return;
    if (withCookies) curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &Share::lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &Share::unlock);
    // The callbacks find their mutexes through this pointer, so a Share must stay at one address:
    // copying is deleted and each one lives behind a unique_ptr.
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
  }
  ~Share() {
    if (share_ != nullptr) curl_share_cleanup(share_);
  }
  Share(const Share&) = delete;
  Share& operator=(const Share&) = delete;

  CURLSH* get() const { return share_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<Share*>(self)->mutexes_[index(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<Share*>(self)->mutexes_[index(data)].unlock();
  }
  static std::size_t index(curl_lock_data data) {
    // A lock kind outside the array's range falls back to mutex 0 rather than indexing past the
    // end.
    return data >= 0 && data < CURL_LOCK_DATA_LAST ? static_cast<std::size_t>(data) : 0;
  }

  CURLSH* share_;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
};

class CurlRuntime {
 public:
  CurlRuntime() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    withCookies_ = std::make_unique<Share>(true);
    sessionsOnly_ = std::make_unique<Share>(false);
  }
  ~CurlRuntime() {
    // The shares are released explicitly first, so curl_share_cleanup runs before
    // curl_global_cleanup.
    withCookies_.reset();
    sessionsOnly_.reset();
    curl_global_cleanup();
  }
  CurlRuntime(const CurlRuntime&) = delete;
  CurlRuntime& operator=(const CurlRuntime&) = delete;

  CURLSH* share(bool withCookieStore) const {
    return withCookieStore ? withCookies_->get() : sessionsOnly_->get();
  }

 private:
  // Made after curl_global_init, released before curl_global_cleanup.
  std::unique_ptr<Share> withCookies_;
  std::unique_ptr<Share> sessionsOnly_;
};

CurlRuntime& runtime() {
  static CurlRuntime instance;  // initialised once, thread-safe
  return instance;
}

}  // namespace

CURLSH* sharedState(bool withCookieStore) {
  return runtime().share(withCookieStore);
}

CurlEasy newCurlEasy() {
  // Called only for its side effect, so that global init happens before curl_easy_init.
  runtime();
  return CurlEasy(curl_easy_init());
}

}  // namespace idr
