#include "export/xlsx_table.h"
#include "text/encodings.h"

namespace idr {

// The Windows build has no libxlsxwriter yet: the format is reported missing, CSV still works.
TableBytes xlsxBytes(const Table& /*table*/, const Text& /*destination*/) {
  return {{},
          {TableWriteFailure::unavailable, textFromUtf8("此版本不能写入 Excel 文件，请改用 CSV")}};
}

}  // namespace idr
