#include "recognition/offline/field_words.h"

#include <algorithm>
#include <array>

#include "recognition/offline/utf8_text.h"

namespace idr::offline {

namespace {

constexpr std::array<std::string_view, 56> kEthnicGroups = {
    "汉",     "蒙古",   "回",       "藏",     "维吾尔",   "苗",   "彝",     "壮",
    "布依",   "朝鲜",   "满",       "侗",     "瑶",       "白",   "土家",   "哈尼",
    "哈萨克", "傣",     "黎",       "傈僳",   "佤",       "畲",   "高山",   "拉祜",
    "水",     "东乡",   "纳西",     "景颇",   "柯尔克孜", "土",   "达斡尔", "仫佬",
    "羌",     "布朗",   "撒拉",     "毛南",   "仡佬",     "锡伯", "阿昌",   "普米",
    "塔吉克", "怒",     "乌孜别克", "俄罗斯", "鄂温克",   "德昂", "保安",   "裕固",
    "京",     "塔塔尔", "独龙",     "鄂伦春", "赫哲",     "门巴", "珞巴",   "基诺"};

constexpr std::array<std::string_view, 6> kLabels = {"姓名", "性别", "民族",
                                                     "出生", "住址", "公民身份号码"};

enum class Spaces { drop, keep };

// The recogniser's characters, or nothing when one is unsure. Its space class marks a gap
// between glyphs, which only the date needs (between its numbers).
std::optional<std::vector<char32_t>> sureCodePoints(const RecognisedLine& line, Spaces spaces,
                                                    float minConfidence = kMinFieldConfidence) {
  std::vector<char32_t> cps;
  for (const auto& c : line.characters) {
    if (c.confidence < minConfidence) return std::nullopt;
    for (const char32_t cp : codePoints(c.utf8)) {
      if (spaces == Spaces::keep || (cp != ' ' && cp != 0x3000)) cps.push_back(cp);
    }
  }
  if (cps.empty()) return std::nullopt;
  return cps;
}

bool isDigit(char32_t cp) {
  return cp >= '0' && cp <= '9';
}

bool isHan(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F) || c == 0x3007;
}

bool isLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

std::optional<std::string> ethnicGroupOf(const RecognisedLine& line) {
  const auto cps = sureCodePoints(line, Spaces::drop);
  if (!cps) return std::nullopt;
  const std::string read = toUtf8(*cps);
  const auto found = std::find(kEthnicGroups.begin(), kEthnicGroups.end(), read);
  if (found == kEthnicGroups.end()) return std::nullopt;
  return read;
}

bool isCardWord(std::string_view utf8) {
  if (utf8 == "男" || utf8 == "女") return true;
  for (const std::string_view group : kEthnicGroups) {
    if (utf8 == group || utf8 == std::string(group) + "族") return true;
  }
  // The name's label, or its last character, before what may be a name: on a grey card the
  // label is as dark as the name, and a crop a little to the left takes it in.
  if (utf8.starts_with("名") || utf8.starts_with("姓")) return true;
  // Any stretch of a label: the recogniser may have taken in part of one.
  for (const std::string_view label : kLabels) {
    if (!utf8.empty() && label.find(utf8) != std::string_view::npos) return true;
    // A whole label with more beside it: the crop took in the label's line ("民族汉").
    if (utf8.find(label) != std::string_view::npos) return true;
  }
  return false;
}

std::optional<std::string> birthDateOf(const RecognisedLine& line, float minConfidence) {
  // Three runs of digits: year, month, day. Whatever stands between them (the blue 年 月 日, a
  // gap, part of a label at the crop's edge) only separates them, so only the digits must be
  // sure.
  std::vector<std::string> parts;
  bool inDigits = false;
  for (const auto& c : line.characters) {
    for (const char32_t cp : codePoints(c.utf8)) {
      if (!isDigit(cp)) {
        inDigits = false;
        continue;
      }
      if (c.confidence < minConfidence) return std::nullopt;
      if (!inDigits) parts.emplace_back();
      parts.back() += static_cast<char>(cp);
      inDigits = true;
    }
  }
  if (parts.size() == 1 && parts[0].size() == 8) {
    parts = {parts[0].substr(0, 4), parts[0].substr(4, 2), parts[0].substr(6, 2)};
  }
  if (parts.size() != 3 || parts[0].size() != 4 || parts[1].empty() || parts[1].size() > 2 ||
      parts[2].empty() || parts[2].size() > 2) {
    return std::nullopt;
  }
  const int year = std::stoi(parts[0]);
  const int month = std::stoi(parts[1]);
  const int day = std::stoi(parts[2]);
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1] ||
      (month == 2 && day == 29 && !isLeapYear(year))) {
    return std::nullopt;
  }
  std::string digits = parts[0];
  digits += static_cast<char>('0' + month / 10);
  digits += static_cast<char>('0' + month % 10);
  digits += static_cast<char>('0' + day / 10);
  digits += static_cast<char>('0' + day % 10);
  return digits;
}

std::optional<std::string> addressLineOf(const RecognisedLine& line) {
  const auto cps = sureCodePoints(line, Spaces::drop);
  if (!cps) return std::nullopt;
  for (const char32_t cp : *cps) {
    const bool fits = isHan(cp) || isDigit(cp) || (cp >= 'A' && cp <= 'Z') ||
                      (cp >= 'a' && cp <= 'z') || cp == '-' || cp == '#' || cp == 0xB7 ||
                      cp == '(' || cp == ')' || cp == 0xFF08 || cp == 0xFF09 || cp == 0x2014;
    if (!fits) return std::nullopt;
  }
  return toUtf8(*cps);
}

std::string withoutAddressLabel(std::string firstLine) {
  for (const std::string_view label : {"住址", "址"}) {
    if (firstLine.starts_with(label)) return firstLine.substr(label.size());
  }
  return firstLine;
}

}  // namespace idr::offline
