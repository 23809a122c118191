/*
 * Keeps arbitrary bytes in a std::string, so zero bytes and the size are preserved; callers read
 * it as raw bytes, a view or the string, and append or resize in place.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace idr {

// A counted array of any bytes, zero bytes included. Absent and empty are one value.
class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::string data) : data_(std::move(data)) {}
  Bytes(const void* data, std::size_t size) : data_(static_cast<const char*>(data), size) {}
  static Bytes fromView(std::string_view v) { return Bytes(std::string(v)); }

  std::size_t size() const { return data_.size(); }
  bool empty() const { return data_.empty(); }
  const char* data() const { return data_.data(); }
  char* data() { return data_.data(); }
  // bytes() and operator[] return unsigned values, so a byte of 0x80 or above reads as 128 to 255,
  // not as a negative char.
  const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(data_.data()); }
  std::uint8_t operator[](std::size_t i) const { return static_cast<std::uint8_t>(data_[i]); }
  std::string_view view() const { return data_; }
  const std::string& str() const& { return data_; }
  // On an rvalue Bytes, str() lets the caller move the string out instead of copying it.
  std::string&& str() && { return std::move(data_); }

  void append(std::string_view more) { data_.append(more); }
  void resize(std::size_t n) { data_.resize(n); }

  friend bool operator==(const Bytes&, const Bytes&) = default;

 private:
  std::string data_;
};

}  // namespace idr
