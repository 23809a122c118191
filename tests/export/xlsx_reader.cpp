/*
 * Reads an XLSX file back for tests. It first unpacks the ZIP container by walking its central
 * directory. Then it picks the few SpreadsheetML parts the tests check out of the members with
 * plain string searches. readWorkbook takes the sheet names from xl/workbook.xml and resolves
 * xl/sharedStrings.xml into a list. It then maps each cell of xl/worksheets/sheet1.xml by its
 * reference to a SheetCell. elements and attributeOf are the only XML tools: substring scans, not
 * a parser. The whole read fails with nullopt on a damaged archive, an unsupported compression
 * method, missing parts or a shared-string index out of range.
 */
#include "xlsx_reader.h"

#include <cstdint>

#include <zlib.h>

namespace idr::test {

namespace {

// Reads `bytes` bytes at `at` as a little-endian unsigned number, as ZIP stores them: bytes 0x34
// then 0x12 give 0x1234. The caller must ensure at + bytes stays within data.
std::uint32_t little(const std::string& data, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(data[at + static_cast<std::size_t>(i)]);
  return value;
}

// Inflates a raw deflate stream, as ZIP members hold it with no zlib header; the negative window
// bits select that form. The output buffer is sized to the declared uncompressed size, so a single
// Z_FINISH call must end the stream. Producing any other byte count counts as failure.
std::optional<std::string> inflateRaw(const std::string& in, std::size_t size) {
  std::string out(size, '\0');
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  inflateEnd(&stream);
  if (result != Z_STREAM_END || stream.total_out != size) return std::nullopt;
  return out;
}

// Replaces the five predefined XML entities. &amp; comes last so that "&amp;lt;" becomes the text
// "&lt;" and is not decoded a second time into "<".
std::string unescaped(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : entities) {
    for (std::size_t at = text.find(entity); at != std::string::npos;
         at = text.find(entity, at + 1))
      text.replace(at, std::string(entity).size(), character);
  }
  return text;
}

// All <t> texts of a string item, joined (rich text has several).
std::string itemText(const std::string& item) {
  std::string text;
  for (const std::string& piece : elements(item, "t")) text += unescaped(piece);
  return text;
}

}  // namespace

// Offsets follow the ZIP format. In the end record, +10 holds the entry count and +16 the central
// directory's start. Each 46-byte central header gives the method at +10, packed and unpacked
// sizes at +20 and +24, and the name, extra and comment lengths at +28, +30 and +32. The local
// header's offset is at +42.
std::optional<std::map<std::string, std::string>> unzipMembers(const std::string& archive) {
  // The end-of-central-directory record: its signature, searched from the end.
  const std::size_t end = archive.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos || end + 22 > archive.size()) return std::nullopt;
  const std::uint32_t count = little(archive, end + 10, 2);
  // at walks the central directory from its first header.
  std::size_t at = little(archive, end + 16, 4);
  std::map<std::string, std::string> members;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Every header must fit in the archive and carry the central-header signature; otherwise the
    // archive is refused.
    if (at + 46 > archive.size() || archive.compare(at, 4, "PK\x01\x02", 4) != 0)
      return std::nullopt;
    const std::uint32_t method = little(archive, at + 10, 2);
    const std::uint32_t packed = little(archive, at + 20, 4);
    const std::uint32_t size = little(archive, at + 24, 4);
    const std::uint32_t nameLength = little(archive, at + 28, 2);
    const std::uint32_t extra = little(archive, at + 30, 2);
    const std::uint32_t comment = little(archive, at + 32, 2);
    const std::uint32_t local = little(archive, at + 42, 4);
    const std::string name = archive.substr(at + 46, nameLength);
    if (local + 30 > archive.size()) return std::nullopt;
    // The data follows the 30-byte local header plus the local name and extra lengths at +26 and
    // +28. These are read from the local header because they need not match the central header's.
    const std::size_t data =
        local + 30 + little(archive, local + 26, 2) + little(archive, local + 28, 2);
    if (data + packed > archive.size()) return std::nullopt;
    const std::string content = archive.substr(data, packed);
    // Method 0 is stored and copied as is; method 8 is deflate. Any other method fails the whole
    // read.
    if (method == 0) {
      members[name] = content;
    } else if (method == 8) {
      const std::optional<std::string> inflated = inflateRaw(content, size);
      if (!inflated) return std::nullopt;
      members[name] = *inflated;
    } else {
      return std::nullopt;
    }
    // Steps to the next central header past this one's variable-length name, extra field and
    // comment.
    at += 46 + nameLength + extra + comment;
  }
  return members;
}

// Finds each element named tag and returns its inner text. A self-closing element gives an empty
// string. An unclosed element, or one with no '>', ends the search and keeps what was found so
// far.
std::vector<std::string> elements(const std::string& xml, const std::string& tag) {
  std::vector<std::string> found;
  const std::string open = "<" + tag;
  const std::string close = "</" + tag + ">";
  for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
    const char after = xml[at + open.size()];
    // The character after the name must be '>', a space or '/'. This way searching for "t" does
    // not match <tags>, and "c" does not match <cols>.
    if (after != '>' && after != ' ' && after != '/') continue;  // <tag> or <tag ...>, not <tags>
    const std::size_t start = xml.find('>', at);
    if (start == std::string::npos) break;
    if (xml[start - 1] == '/') {
      found.emplace_back();
      continue;
    }
    const std::size_t stop = xml.find(close, start);
    if (stop == std::string::npos) break;
    found.push_back(xml.substr(start + 1, stop - start - 1));
  }
  return found;
}

// Looks only at the first element starting with `start`, up to its '>'. It returns an empty string
// when that element or the attribute is missing.
std::string attributeOf(const std::string& xml, const std::string& start, const std::string& name) {
  const std::size_t at = xml.find(start);
  if (at == std::string::npos) return {};
  const std::size_t end = xml.find('>', at);
  const std::string element = xml.substr(at, end - at);
  const std::size_t attribute = element.find(" " + name + "=\"");
  if (attribute == std::string::npos) return {};
  // Skips the space, the name, '=' and the opening quote: for name "r", the value starts 4
  // characters after the space.
  const std::size_t value = attribute + name.size() + 3;
  return unescaped(element.substr(value, element.find('"', value) - value));
}

std::optional<Workbook> readWorkbook(const std::string& xlsx) {
  const auto members = unzipMembers(xlsx);
  // The workbook part and the first sheet are required; shared strings and styles are optional.
  if (!members || !members->count("xl/workbook.xml") || !members->count("xl/worksheets/sheet1.xml"))
    return std::nullopt;
  Workbook book;
  const std::string& workbook = members->at("xl/workbook.xml");
  for (std::size_t at = workbook.find("<sheet "); at != std::string::npos;
       at = workbook.find("<sheet ", at + 1))
    book.sheetNames.push_back(attributeOf(workbook.substr(at), "<sheet ", "name"));
  std::vector<std::string> shared;
  if (members->count("xl/sharedStrings.xml")) {
    for (const std::string& item : elements(members->at("xl/sharedStrings.xml"), "si"))
      shared.push_back(itemText(item));
  }
  book.sheetXml = members->at("xl/worksheets/sheet1.xml");
  if (members->count("xl/styles.xml")) book.stylesXml = members->at("xl/styles.xml");
  const std::string& sheet = book.sheetXml;
  for (std::size_t at = sheet.find("<c "); at != std::string::npos;
       at = sheet.find("<c ", at + 1)) {
    const std::size_t end = sheet.find('>', at);
    // head runs from "<c " through its '>'. A '/' just before that '>' marks a self-closing cell
    // with no body.
    const std::string head = sheet.substr(at, end - at + 1);
    SheetCell cell;
    cell.type = attributeOf(head, "<c ", "t");
    cell.style = attributeOf(head, "<c ", "s");
    std::string body;
    if (head[head.size() - 2] != '/')
      body = sheet.substr(end + 1, sheet.find("</c>", end) - end - 1);
    if (cell.type == "inlineStr") {
      cell.value = itemText(body);
    } else {
      const std::vector<std::string> values = elements(body, "v");
      const std::string raw = values.empty() ? std::string() : unescaped(values.front());
      if (cell.type == "s") {
        // An empty value is given an index equal to the list size, so a shared-string cell with no
        // value fails the read like an index out of range.
        const std::size_t index = raw.empty() ? shared.size() : std::stoul(raw);
        if (index >= shared.size()) return std::nullopt;
        cell.value = shared[index];
      } else {
        cell.value = raw;
      }
    }
    // Cells are keyed by their r attribute, such as "A1"; a repeated reference keeps the later
    // cell.
    book.cells[attributeOf(head, "<c ", "r")] = cell;
  }
  return book;
}

}  // namespace idr::test
