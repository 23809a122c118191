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

IDR_CAPTION(showSecretButton, "显示")
IDR_CAPTION(rememberKeysBox, "记住密钥")
IDR_CAPTION(rememberKeysTip, "保存在系统密钥环中，下次启动时自动填入")
IDR_CAPTION(noKeyringTip, "本机没有可用的系统密钥环")
IDR_CAPTION(keyringUnavailable, "系统密钥环不可用，密钥没有保存")
IDR_CAPTION(engineLabel, "识别引擎")
IDR_CAPTION(engineCloud, "百度云端识别")
IDR_CAPTION(engineOffline, "离线识别（本机）")
IDR_CAPTION(engineOfflineMissing, "离线识别引擎未安装")
IDR_CAPTION(qpsLabel, "每秒请求数")
IDR_CAPTION(qpsTip, "云端识别账号每秒允许的请求数")
IDR_CAPTION(previewButton, "预览")
IDR_CAPTION(previewButtonTip, "识别并列出将要做的更改，不改动任何文件")
IDR_CAPTION(stopButton, "停止")
IDR_CAPTION(undoButton, "撤销上次更改")
IDR_CAPTION(progressIdle, "未开始")
IDR_CAPTION(progressPreparing, "准备中…")
IDR_CAPTION(progressCount, "%1 / %2 人")
IDR_CAPTION(progressDone, "完成 %1 / %2 人")
IDR_CAPTION(progressStopped, "已停止 %1 / %2 人")
IDR_CAPTION(progressStopping, "正在停止…")
IDR_CAPTION(progressClosing, "正在停止，随后关闭…")
IDR_CAPTION(queuedDrops, "已收到 %1 张拖放的图片，排队中：当前任务结束后识别")
IDR_CAPTION(needKeysForCloud,
            "云端识别需要百度API Key和Secret "
            "Key：请填写两个密钥框，或在“识别引擎”中改用离线识别。没有改动任何文件。")
IDR_CAPTION(halfKeyPair, "只填了一个密钥：请把API Key和Secret Key都填上，或都清空以使用内置密钥。")
IDR_CAPTION(logNotSaved, "日志没能保存到 %1")
IDR_CAPTION(saveLogTitle, "保存日志")
IDR_CAPTION(saveLogName, "证件识别日志-%1.txt")
IDR_CAPTION(saveLogFilter, "文本文件 (*.txt)")
IDR_CAPTION(copyLogButton, "复制日志")
IDR_CAPTION(saveLogButton, "保存日志")
IDR_CAPTION(summaryDone, "完成：共 %1 人，已改名 %2，失败 %3，未处理 %4")
IDR_CAPTION(summaryStopped, "已停止：共 %1 人，已改名 %2，失败 %3，未处理 %4")
IDR_CAPTION(summaryCopies, "；副本在 %1")
IDR_CAPTION(previewSummaryDone,
            "预览完成：共 %1 人，可改名 %2，无法改名 %3，未处理 %4；没有改动任何文件")
IDR_CAPTION(previewSummaryStopped,
            "预览已停止：共 %1 人，可改名 %2，无法改名 %3，未处理 %4；没有改动任何文件")
IDR_CAPTION(planCard, "证件图")
IDR_CAPTION(planPortrait, "人像图")
IDR_CAPTION(planNewName, "新名称")
IDR_CAPTION(planStatus, "状态")
IDR_CAPTION(planWillRename, "将改名")
IDR_CAPTION(planRenamed, "已改名")
IDR_CAPTION(planCannotRename, "无法改名：")

#undef IDR_CAPTION

}  // namespace idr::captions
