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
IDR_CAPTION(reasonPortraitAmbiguous, "人像图有多个不同写法的文件，无法确定是哪一个")
IDR_CAPTION(reasonJournalUnwritable, "无法写入运行日志，未做改动")
IDR_CAPTION(logCardNotShrunk, "（证件照未能缩小，原图未变）")
IDR_CAPTION(logCopiesIn, "复制到：")
IDR_CAPTION(folderMissingPrefix, "文件夹不存在：")
IDR_CAPTION(notAFolderPrefix, "不是文件夹：")
IDR_CAPTION(undoReasonGone, "文件已不存在")
IDR_CAPTION(undoReasonChanged, "文件在运行之后被改动过")
IDR_CAPTION(undoReasonOldNameTaken, "原来的名称已被另一个文件占用：")
IDR_CAPTION(undoRenamedBack, " 改回 ")
IDR_CAPTION(undoReasonCannotRemove, "无法移除")
IDR_CAPTION(undoRemoved, " 已移除")
IDR_CAPTION(undoReasonOriginalGone, "保存的原件不见了：")
IDR_CAPTION(undoReasonCannotRestore, "无法恢复原件")
IDR_CAPTION(undoRestored, " 已恢复原件")
IDR_CAPTION(undoReasonPlaceTaken, "该位置又有了文件")
IDR_CAPTION(undoReasonKeptGone, "保存的文件不见了或被改动过：")
IDR_CAPTION(undoReasonCannotPutBack, "无法放回")
IDR_CAPTION(undoPutBack, " 已放回")
IDR_CAPTION(undoJournalFailed, " 撤销日志写入失败：这一步无法再撤销")
IDR_CAPTION(undoLeftPrefix, " 未撤销：")
IDR_CAPTION(settingsOthersMayRead,
            "设置文件可被其他用户读取，未使用其中的密钥（请改为仅本人可读，如 chmod 600）：")
IDR_CAPTION(settingsNotOwned, "设置文件不属于当前用户，未使用：")
IDR_CAPTION(settingsUnreadable, "设置文件无法读取：")
IDR_CAPTION(settingsIncomplete, "设置文件缺少 api_key 或 secret_key：")

#undef IDR_CAPTION

}  // namespace idr::captions
