#pragma once

#include <optional>

#include "text/text.h"

namespace idr {

enum class TableFormat { csv, xlsx };

// The format a file name asks for by its suffix (".csv", ".xlsx", ASCII case aside); nothing
// for any other name.
std::optional<TableFormat> tableFormatOf(const Text& path);

}  // namespace idr
