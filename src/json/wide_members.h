#pragma once

#include <string>
#include <string_view>

namespace idr {

// Rewrites each member access by a dot whose name holds CJK ideographs (".姓名") into the
// equivalent bracket access (["姓名"]) in UTF-8 script source. Duktape's lexer tests every
// non-ASCII identifier character against its Unicode tables, which costs several microseconds
// a character; a string in brackets is read at copying speed. Strings, regular expressions,
// comments and numbers are left as they are, and nothing changes when a name holds anything
// but ASCII identifier characters and CJK ideographs. Line breaks are kept, so error lines stay.
std::string bracketWideMembers(std::string_view source);

}  // namespace idr
