#include "workflow/captions.h"

#include "text/encodings.h"
#include "workflow/run_defaults.h"

namespace idr::captions {

Text fromUtf8(const char* utf8) {
  return utf8ToText(Bytes(std::string(utf8)));
}

#define IDR_CAPTION(name, utf8)              \
  const Text& name() {                       \
    static const Text text = fromUtf8(utf8); \
    return text;                             \
  }

IDR_CAPTION(statusWaiting, "等待识别   此处支持直接拖拽单证件照识别")
IDR_CAPTION(statusRecognising, "识别中 请等待")
IDR_CAPTION(statusFailedPrefix, "识别失败：")
IDR_CAPTION(defaultIdKeyword, defaults::kIdKeywordUtf8)
IDR_CAPTION(defaultPortraitKeyword, defaults::kPortraitKeywordUtf8)
IDR_CAPTION(logSucceeded, " 处理成功")
IDR_CAPTION(logFailedPrefix, " 处理失败：")
IDR_CAPTION(logDryRunPrefix, " 试运行：")
IDR_CAPTION(logNotListedPrefix, " 未列出：")
IDR_CAPTION(reasonTokenFailed, "取访问令牌失败")
IDR_CAPTION(reasonNoReply, "识别服务无回复或回复不是JSON")
IDR_CAPTION(reasonNotRecognised, "未识别到证件号码和姓名")
IDR_CAPTION(reasonNoNumber, "未识别到证件号码")
IDR_CAPTION(reasonNoName, "未识别到姓名")
IDR_CAPTION(fullWidthColon, "：")
IDR_CAPTION(reasonNoOrder, "未选择号码与姓名的顺序")
IDR_CAPTION(reasonUnsafeName, "识别结果不能用作文件名")
IDR_CAPTION(reasonPortraitMissing, "人像图不存在")
IDR_CAPTION(reasonTargetExists, "目标文件已存在")
IDR_CAPTION(reasonRenameFailed, "重命名失败")
IDR_CAPTION(reasonCopyFailed, "复制失败")
IDR_CAPTION(reasonSurFolderMissing, "无法创建复制目标文件夹")
IDR_CAPTION(reasonNameNotText, "名称不是有效的 UTF-8 文字，无法处理")

#undef IDR_CAPTION

}  // namespace idr::captions
