#include "workflow/captions.h"

#include "text/encodings.h"
#include "workflow/run_defaults.h"

namespace idr::captions {

#define IDR_CAPTION(name, utf8)                  \
  const Text& name() {                           \
    static const Text text = textFromUtf8(utf8); \
    return text;                                 \
  }

IDR_CAPTION(statusWaiting, "等待识别   此处支持直接拖拽单证件照识别")
IDR_CAPTION(statusRecognising, "识别中 请等待")
IDR_CAPTION(statusFailedPrefix, "识别失败：")
IDR_CAPTION(defaultIdKeyword, defaults::kIdKeywordUtf8)
IDR_CAPTION(defaultPortraitKeyword, defaults::kPortraitKeywordUtf8)
IDR_CAPTION(logSucceeded, " 处理成功")
IDR_CAPTION(logFailedPrefix, " 处理失败：")
IDR_CAPTION(logDryRunPrefix, " 试运行：")
IDR_CAPTION(logDryRunRename, " 改名为 ")
IDR_CAPTION(logDryRunThenCopy, "，复制到 ")
IDR_CAPTION(logDryRunCopy, " 复制到 ")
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
IDR_CAPTION(windowTitle, "证件识别 - idcard-renamer 开源版")
IDR_CAPTION(windowCredit, "idcard-renamer 开源版")
IDR_CAPTION(folderDialogTitle, "请选择文件夹:")
IDR_CAPTION(previewGroupTitle, "图片预览")
IDR_CAPTION(resultGroupTitle, "识别结果")
IDR_CAPTION(apiKeyLabel, "百度API Key")
IDR_CAPTION(secretKeyLabel, "百度ASecret Key")
IDR_CAPTION(suffixLabel, "图片后缀名称")
IDR_CAPTION(idKeywordLabel, "证件图关键词")
IDR_CAPTION(portraitKeywordLabel, "人像图关键词")
IDR_CAPTION(separatorLabel, "姓名证件分隔符")
IDR_CAPTION(idFirstRadio, "证件号码-姓名")
IDR_CAPTION(nameFirstRadio, "姓名-证件号码")
IDR_CAPTION(openFolderButton, "打开图片文件夹")
IDR_CAPTION(startButton, "开始更改")
IDR_CAPTION(pictureListHeader, "图片地址")
IDR_CAPTION(programDescription, "证件识别")

#undef IDR_CAPTION

}  // namespace idr::captions
