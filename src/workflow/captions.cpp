/*
 * Supplies the program's Chinese user-facing texts as Text values and turns problem codes from
 * recognition, picture reading and table writing into sentences. Each fixed caption is a function
 * that returns a function-local static, so its UTF-8 literal is converted once, on first call, and
 * later calls share that object; captions can be called in any order. Patterns holding %1, %2 …
 * are filled in by filled. readProblem dispatches on a ReadProblem's kind. It delegates to
 * pictureProblem, serviceError and the name-check, number-check and model sentences, and appends
 * the problem's words or code where that kind carries one. The platform-dependent captions are
 * chosen at compile time by _WIN32.
 */
#include "workflow/captions.h"

#include "recognition/identity_number.h"
#include "text/encodings.h"
#include "workflow/run_defaults.h"

namespace idr::captions {

// Expands to one accessor declared in captions.h. The language initialises the function-local
// static exactly once, even when the first calls come from several threads at once, and the
// returned reference stays valid for the rest of the program. The macro is undefined after the
// last caption so it does not leak into the code below.
#define IDR_CAPTION(name, utf8)                  \
  const Text& name() {                           \
    static const Text text = textFromUtf8(utf8); \
    return text;                                 \
  }

// One line per caption, in no required order. Any text with %1, %2 … is a pattern for filled and
// is returned unfilled here, so every caller receives the same shared pattern.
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
IDR_CAPTION(logNotAttemptedPrefix, " 未处理：")
IDR_CAPTION(stopCancelled, "运行已停止")
IDR_CAPTION(stopRefusedKeys, "密钥不可用，运行已停止")
IDR_CAPTION(stopQuota, "账户的调用额度已用完，运行已停止")
IDR_CAPTION(stopServiceUnavailable, "识别服务不可用，运行已停止")
IDR_CAPTION(stopRateLimited, "识别服务一再回复请求过于频繁，运行已停止：请调低每秒请求数")
IDR_CAPTION(reasonSameNumberPrefix, "与前面的文件夹身份证号相同：")
IDR_CAPTION(reasonTokenFailed, "取访问令牌失败")
IDR_CAPTION(reasonNoReply, "识别服务无回复或回复无法解读")
IDR_CAPTION(reasonCancelled, "已取消")
IDR_CAPTION(reasonRetriesPrefix, "（已重试")
IDR_CAPTION(reasonRetriesSuffix, "次）")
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
IDR_CAPTION(reasonNameNotText, "名称含有无法识别的文字编码，无法处理")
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
IDR_CAPTION(logOldJournalsRemovedPrefix, "已删除超过保存期限的运行记录 ")
IDR_CAPTION(logOldJournalsRemovedSuffix, " 份（连同保存的原图）")
IDR_CAPTION(logCardNotShrunk, "（证件照未能缩小，原图未变）")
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
IDR_CAPTION(undoReasonJournalUnwritable, "撤销日志无法写入，未做改动")
IDR_CAPTION(undoReasonDamagedLine, "日志中有一行已损坏或不完整，其中记录的更改未撤销：第 ")
IDR_CAPTION(undoLineSuffix, " 行")
IDR_CAPTION(undoReasonRelativePath, "日志记录的是相对路径，无法确定是哪个文件")
IDR_CAPTION(undoReasonOutside, "日志记录的文件不在这次运行的文件夹内，不予处理")
IDR_CAPTION(undoReasonLink, "该位置是一个链接，不予处理")
IDR_CAPTION(reasonFolderNotHeld, "人员文件夹不在所选文件夹内，或已被替换为链接，未做改动")
IDR_CAPTION(undoReasonFolderNotHeld, "文件所在的文件夹已不在原处或已被替换为链接，不予处理")
IDR_CAPTION(logClockBehind,
            "系统时间早于最近一次运行的记录时间，时钟可能不准：本次不删除任何运行记录和保存的原图")
IDR_CAPTION(journalNoKey, "核验运行记录的密钥文件不见了：%1；运行记录无法核验，不能撤销")
IDR_CAPTION(journalUnverified, "无法验证")
IDR_CAPTION(
    journalFirstFormat,
    "这是旧格式的运行记录，没有校验，不予撤销；确认它是自己的记录后，可加 --first-format 撤销")
IDR_CAPTION(journalTooLarge, "运行记录文件过大，未读取")
IDR_CAPTION(journalKeyMissingRun,
            "核验运行记录的密钥文件不见了，为免以前的运行再也无法撤销，不生成新密钥，未做改动")
IDR_CAPTION(reasonNotAPlainFile, "不是普通文件（链接、设备或管道），不予处理")
IDR_CAPTION(reasonPortraitNotAPicture, "人脸照片不是可读的图片：")
IDR_CAPTION(logReplacedOtherCopy, "（副本文件夹中的同名副本原是从另一个文件夹复制的：")
IDR_CAPTION(logOldCopyKeptAt, "，已替换，旧副本保存在 ")
IDR_CAPTION(logOldCopyKeptEnd, "）")

IDR_CAPTION(showSecretButton, "显示")
IDR_CAPTION(rememberKeysBox, "记住密钥")
#ifdef _WIN32
// Windows keeps remembered keys in its Credential Manager, and has no offline engine yet: the
// window says so rather than point to it.
IDR_CAPTION(rememberKeysTip, "保存在Windows凭据管理器中，下次启动时自动填入")
IDR_CAPTION(noKeyringTip, "Windows凭据管理器不可用")
IDR_CAPTION(keyringUnavailable, "Windows凭据管理器不可用，密钥没有保存")
IDR_CAPTION(engineOfflineMissing, "离线识别目前只有Linux版提供，Windows版请用百度云端识别")
#else
IDR_CAPTION(rememberKeysTip, "保存在系统密钥环中，下次启动时自动填入")
IDR_CAPTION(noKeyringTip, "本机没有可用的系统密钥环")
IDR_CAPTION(keyringUnavailable, "系统密钥环不可用，密钥没有保存")
IDR_CAPTION(engineOfflineMissing, "离线识别引擎未安装")
#endif
IDR_CAPTION(engineLabel, "识别引擎")
IDR_CAPTION(engineCloud, "百度云端识别")
IDR_CAPTION(engineOffline, "离线识别（本机）")
IDR_CAPTION(qpsLabel, "每秒请求数")
IDR_CAPTION(qpsTip, "云端识别账号每秒允许的请求数")
IDR_CAPTION(previewButton, "预览")
IDR_CAPTION(previewButtonTip, "识别并列出将要做的更改，不改动任何文件")
IDR_CAPTION(stopButton, "停止")
IDR_CAPTION(undoButton, "撤销上次更改")
IDR_CAPTION(rosterButton, "导出名册…")
IDR_CAPTION(rosterButtonTip,
            "把上次预览或更改的每个人（姓名、性别、民族、出生、住址、公民身份号码、结果）存为 "
            "Excel 或 CSV 表格")
IDR_CAPTION(rosterDialogTitle, "导出名册")
IDR_CAPTION(rosterFileName, "名册")
IDR_CAPTION(rosterXlsxFilter, "Excel 工作簿 (*.xlsx)")
IDR_CAPTION(rosterCsvFilter, "CSV 表格 (*.csv)")
IDR_CAPTION(rosterSaved, "名册已保存：%1（%2 人）")
IDR_CAPTION(rosterNotSaved, "名册没能保存到 %1：%2")
IDR_CAPTION(rosterExistsAlready, "%1 已存在，名册没有保存：请另选一个名字")
IDR_CAPTION(rosterOrdinalHeader, "序号")
IDR_CAPTION(rosterFolderHeader, "文件夹")
IDR_CAPTION(rosterNewNameHeader, "新文件名")
IDR_CAPTION(rosterResultHeader, "结果")
IDR_CAPTION(rosterReasonHeader, "原因")
IDR_CAPTION(rosterSucceeded, "成功")
IDR_CAPTION(rosterFailed, "失败")
IDR_CAPTION(rosterNotProcessed, "未处理")
IDR_CAPTION(rosterConfirmedByHand, "人工确认")
IDR_CAPTION(rosterUnreadPrefix, "未识别：")
IDR_CAPTION(rosterPreviewNote, "预览，尚未更改")
IDR_CAPTION(rosterReadAs, "（识别为：%1）")
IDR_CAPTION(listSeparator, "、")
IDR_CAPTION(clauseSeparator, "；")
IDR_CAPTION(undoFinished, "撤销完成：已撤销 %1 项，保留 %2 项")
IDR_CAPTION(progressIdle, "未开始")
IDR_CAPTION(progressPreparing, "准备中…")
IDR_CAPTION(progressCount, "%1 / %2 人")
IDR_CAPTION(progressDone, "完成 %1 / %2 人")
IDR_CAPTION(progressStopped, "已停止 %1 / %2 人")
IDR_CAPTION(progressStopping, "正在停止…")
IDR_CAPTION(progressClosing, "正在停止，随后关闭…")
IDR_CAPTION(queuedDrops, "已收到 %1 张拖放的图片，排队中：当前任务结束后识别")
#ifdef _WIN32
IDR_CAPTION(
    needKeysForCloud,
    "云端识别需要百度API Key和Secret "
    "Key：请填写两个密钥框（在百度智能云控制台的文字识别应用中可以找到）。没有改动任何文件。")
#else
IDR_CAPTION(needKeysForCloud,
            "云端识别需要百度API Key和Secret "
            "Key：请填写两个密钥框，或在“识别引擎”中改用离线识别。没有改动任何文件。")
#endif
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
IDR_CAPTION(planName, "姓名")
IDR_CAPTION(planNameTip, "姓名需人工确认：双击此格，照证件输入姓名")
IDR_CAPTION(planFailuresOnly, "只看失败")
IDR_CAPTION(logNameConfirmed, "（人工确认）")
IDR_CAPTION(logInFolder, "%1（文件夹：%2）")
IDR_CAPTION(logRunEngine, "开始：%1")
IDR_CAPTION(logRunLimit, "%1，每秒请求数 %2")
IDR_CAPTION(clearListButton, "清空列表")
IDR_CAPTION(copyFolderLabel, "副本文件夹")
IDR_CAPTION(chooseCopyFolderButton, "选择…")
IDR_CAPTION(openCopyFolderButton, "打开")
IDR_CAPTION(copyFolderDialogTitle, "选择副本文件夹")
IDR_CAPTION(undoTip, "撤销 %1 在 %2 的运行，共 %3 人")
IDR_CAPTION(undoNothingTip, "没有可撤销的运行")
IDR_CAPTION(undoQuestion, "撤销 %1 在 %2 的运行？\n这 %3 人的人像图将改回原名，副本将删除。")
IDR_CAPTION(redoButton, "重做")
IDR_CAPTION(redoTip, "重做 %1 在 %2 的运行（已撤销），共 %3 人")
IDR_CAPTION(redoNothingTip, "没有可重做的撤销")
IDR_CAPTION(redoQuestion, "重做 %1 在 %2 的运行？\n这 %3 人的人像图将再次改名，副本将重新复制。")
IDR_CAPTION(redoFinished, "重做完成：已重做 %1 项，保留 %2 项")
IDR_CAPTION(listedCount, "已列出 %1 张图片，%2 人")
IDR_CAPTION(listedAlready, "已在列表中，未重复列出：%1")
IDR_CAPTION(notAttemptedCount, "未处理 %1 人：%2")
IDR_CAPTION(dropNotRecognised, "拖放的图片未能识别，剪贴板已清空：%1")
IDR_CAPTION(planFolder, "文件夹")
IDR_CAPTION(logPersonFailed, "%1 处理失败：%2（文件夹：%3）")
IDR_CAPTION(logPersonFailedUnread, "处理失败：%1（文件夹：%2）")
IDR_CAPTION(logPersonNotAttempted, "未处理：%1（文件夹：%2）")
IDR_CAPTION(summaryCounts, "共 %1 人，已改名 %2，失败 %3")
IDR_CAPTION(previewSummaryCounts, "预览：共 %1 人，可改名 %2，无法改名 %3")
IDR_CAPTION(summaryNotAttempted, "，未处理 %1")
IDR_CAPTION(summaryTook, "，用时 %1")
IDR_CAPTION(summaryStoppedBy, "%1：%2")
IDR_CAPTION(summaryNothingChanged, "；没有改动任何文件")
IDR_CAPTION(summaryUndo, "；撤销：idcard-renamer undo")
IDR_CAPTION(durationSeconds, "%1 秒")
IDR_CAPTION(durationMinutes, "%1 分 %2 秒")
IDR_CAPTION(durationHours, "%1 小时 %2 分")
IDR_CAPTION(reasonCardMissing, "文件夹中有人像图，但没有身份证照片")
IDR_CAPTION(reasonCardOtherFormat, "身份证照片的格式与所选的图片后缀不同：%1")
IDR_CAPTION(reasonFolderTooDeep, "文件夹的路径太长，超出系统的限制，无法打开")
IDR_CAPTION(reasonFolderUnreadable, "文件夹无法打开（没有读取权限）")
IDR_CAPTION(reasonFolderNotWritable, "没有写入权限")

#undef IDR_CAPTION

namespace {

// Unlike the captions, this builds a fresh Text on every call. It suits sentences that are
// assembled on demand and need not be kept.
Text words(const char* utf8) {
  return textFromUtf8(utf8);
}

// The service's documented error codes; the code itself follows in brackets.
const char* serviceSentence(long long code) {
  // Returns nullptr for any code not listed, and serviceError then falls back to a generic
  // sentence; 100 and 216100 share one sentence. The numeric code is appended by the caller, not
  // here.
  switch (code) {
    case 1:
      return "识别服务出现未知错误";
    case 2:
      return "识别服务暂时不可用";
    case 4:
      return "识别服务的请求总量超出限制，请稍后再试";
    case 6:
      return "账号没有开通身份证识别的权限";
    case 17:
      return "账号今天的调用次数已用完";
    case 18:
      return "请求过于频繁，超出账号的每秒请求数";
    case 19:
      return "账号的调用总量已用完";
    case 100:
    case 216100:
      return "识别请求的参数无效";
    case 110:
      return "访问令牌无效";
    case 111:
      return "访问令牌已过期";
    case 216101:
      return "识别请求缺少参数";
    case 216200:
      return "上传的图片为空";
    case 216201:
      return "图片格式不被识别服务接受";
    case 216202:
      return "图片大小不符合识别服务的要求";
    case 216630:
      return "识别出错";
    case 216633:
      return "照片不是可识别的身份证正面";
    case 282000:
      return "识别服务内部错误";
    default:
      return nullptr;
  }
}

// Compares the status word with each entry in turn using Text's comparison with a C string, and
// returns the first match. For example, "blurred" yields the sentence about a blurred photo. Any
// word not in the table gets the fixed fallback sentence below.
Text imageStatusSentence(const Text& status) {
  static const struct {
    const char* status;
    const char* utf8;
  } kStatuses[] = {
      {"reversed_side", "照片是身份证反面"},
      {"non_idcard", "照片不是身份证"},
      {"blurred", "身份证照片模糊"},
      {"other_type_card", "照片是其他类型的证件"},
      {"over_exposure", "身份证关键字段反光或过曝"},
      {"over_dark", "身份证照片过暗"},
      {"unknown", "身份证照片状态未知"},
  };
  for (const auto& known : kStatuses) {
    if (status == known.status) return words(known.utf8);
  }
  // A value outside the list is the service's own word: not shown.
  return words("身份证照片状态异常");
}

// Any type value not listed, in either direction, reaches the default and gets the generic
// "abnormal number type" sentence.
Text numberTypeSentence(long long type) {
  switch (type) {
    case -1:
      return words("身份证正面的字段全为空");
    case 0:
      return words("识别服务认为身份证号不合法");
    case 2:
      return words("身份证号与性别、出生日期都不一致");
    case 3:
      return words("身份证号与出生日期不一致");
    case 4:
      return words("身份证号与性别不一致");
    default:
      return words("识别服务给出的号码类型异常");
  }
}

// NameCheck::ok breaks out of the switch and reaches the empty return, so a passing check yields
// an empty Text, matching readProblem's empty-for-none rule. Listing every enumerator without a
// default lets compilers warn when a new one is added; the trailing return covers values outside
// the enumeration.
Text nameCheckSentence(NameCheck check) {
  switch (check) {
    case NameCheck::ok:
      break;
    case NameCheck::empty:
      return words("姓名为空");
    case NameCheck::tooLong:
      return words("姓名超过30个字");
    case NameCheck::notALetter:
      return words("姓名含有非文字字符");
    case NameCheck::controlCharacter:
      return words("姓名含有控制字符");
    case NameCheck::notText:
      return words("姓名不是有效文字");
  }
  return {};
}

// A sentence with what the engine read after a colon, when it read anything.
Text withRead(Text sentence, const Text& read) {
  // The sentence is taken by value, so appending leaves the caller's Text untouched. An empty read
  // returns the sentence unchanged. A read value R produces the sentence, then "：", then R.
  if (!read.empty()) sentence += words("：") + read;
  return sentence;
}

}  // namespace

// Copies the braced values into a vector and forwards them, so both overloads share one
// substitution routine.
Text filled(const Text& pattern, std::initializer_list<Text> values) {
  return filled(pattern, std::vector<Text>(values));
}

// Scans the pattern byte by byte. A '%' followed by a digit from 1 to 9 whose index is within
// values is replaced by that value, and the digit is consumed. Every other byte is copied
// unchanged. With values {"3","10"}, "%1 / %2 人" becomes "3 / 10 人". "%3" with only two values,
// "%0" and a final '%' all stay literal. Only one digit is read, so "%10" is value 1 followed by
// '0'. Values are appended to the output and never rescanned, so a value that itself holds "%1"
// stays as it is.
Text filled(const Text& pattern, const std::vector<Text>& values) {
  // No GB 18030 character holds the byte '%': the pattern is read byte by byte.
  const std::string& p = pattern.str();
  std::string out;
  for (std::size_t i = 0; i < p.size(); ++i) {
    // At the last byte the lookahead is '\0', which fails the digit test, so a trailing '%' is
    // copied rather than read past the end.
    const char next = i + 1 < p.size() ? p[i + 1] : '\0';
    // When next is below '1' this subtraction wraps to a huge size_t. It is harmless because the
    // && chain tests the digit range before the index is used to read values.
    const auto index = static_cast<std::size_t>(next - '1');
    if (p[i] == '%' && next >= '1' && next <= '9' && index < values.size()) {
      out += values[index].str();
      // Skips the digit just consumed so it is not copied after the substituted value.
      ++i;
    } else {
      out += p[i];
    }
  }
  return Text(std::move(out));
}

// Joins the listed sentence, or the generic one, with the code in full-width brackets. Code 216201
// gives the image-format sentence followed by "（代码 216201）"; an unlisted code such as 999 gives
// "识别服务错误（代码 999）".
Text serviceError(long long code) {
  const char* sentence = serviceSentence(code);
  return words(sentence ? sentence : "识别服务错误") + words("（代码 ") + Text::fromInteger(code) +
         words("）");
}

// TableWriteFailure::none breaks out of the switch and returns an empty Text, so a caller can
// treat an empty reason as "saved". Other values outside the switch get the same empty Text.
Text rosterWriteFailure(TableWriteFailure failure) {
  switch (failure) {
    case TableWriteFailure::none:
      break;
    case TableWriteFailure::unavailable:
      return words("此版本不能写入 Excel 文件，请改用 CSV");
    case TableWriteFailure::tooLarge:
      return words("行数超过 Excel 工作表的上限");
    case TableWriteFailure::cannotWrite:
      return words("文件无法写入（文件夹不存在、没有写入权限或磁盘已满）");
    case TableWriteFailure::exists:
      return words("运行期间该位置出现了同名文件，没有替换它");
  }
  return {};
}

// PictureProblem::none and values outside the switch give an empty Text. readProblem relies on
// this for its picture kind.
Text pictureProblem(PictureProblem problem) {
  switch (problem) {
    case PictureProblem::none:
      break;
    case PictureProblem::cannotRead:
      return words("图片文件不存在或无法读取");
    case PictureProblem::fileTooLarge:
      return words("图片文件过大，超出可处理的大小");
    case PictureProblem::unknownFormat:
      return words("不是本程序能读取的图片格式");
    case PictureProblem::corrupt:
      return words("图片数据已损坏或不完整");
    case PictureProblem::tooManyPixels:
      return words("图片像素过多，无法处理");
    case PictureProblem::tooMuchMemory:
      return words("图片过大，处理所需的内存超出限制");
    case PictureProblem::tooSmall:
      return words("图片太小，最短边不足15像素");
    case PictureProblem::cannotEncode:
      return words("内存不足，图片无法转换为上传的格式");
    case PictureProblem::emptyFile:
      return words("文件是空的（0 字节）");
  }
  return {};
}

namespace {

// A model file that is there but cannot be used: which, and how to make its folder anew.
Text modelUnusable(const Text& what, const Text& file) {
  // When the last slash is not found past the start of the path, the folder shown is ".".
  // Otherwise the folder part is cut from the file path at that position and placed in the repair
  // hint after the script name, after the reason and the file's own path.
  const int slash = file.findLast("/");
  const Text folder = slash > 0 ? file.left(slash - 1) : Text(".");
  return words("离线识别模型无法使用：") + what + file + words("；请运行 scripts/fetch-models ") +
         folder + words(" 修复");
}

}  // namespace

// Each kind maps to one sentence, and none yields an empty Text through the break and the trailing
// return. Kinds with a detail read it from the problem: cardOtherFormat, redirected, imageStatus,
// the number and name checks, the unsure and not-front kinds and the model kinds use
// problem.words; httpStatus, serviceError and numberType use problem.code.
Text readProblem(const ReadProblem& problem) {
  switch (problem.kind) {
    case ReadProblemKind::none:
      break;
    case ReadProblemKind::cancelled:
      return reasonCancelled();
    case ReadProblemKind::notAPlainFile:
      return reasonNotAPlainFile();
    case ReadProblemKind::picture:
      return pictureProblem(problem.picture);
    case ReadProblemKind::cardMissing:
      return reasonCardMissing();
    case ReadProblemKind::cardOtherFormat:
      // The card's file name fills the %1 of the stored pattern; the shared caption itself is not
      // modified.
      return filled(reasonCardOtherFormat(), {problem.words});
    case ReadProblemKind::folderTooDeep:
      return reasonFolderTooDeep();
    case ReadProblemKind::folderUnreadable:
      return reasonFolderUnreadable();
    case ReadProblemKind::cannotConnect:
      return words("无法连接识别服务");
    case ReadProblemKind::secureConnectionFailed:
      return words("与识别服务的安全连接失败");
    case ReadProblemKind::noAnswer:
      return words("识别服务无响应（超时）");
    case ReadProblemKind::pastDeadline:
      return words("识别服务回复超过时限");
    case ReadProblemKind::replyTooLarge:
      return words("识别服务的回复过大");
    case ReadProblemKind::replyCutOff:
      return words("识别服务的回复不完整");
    case ReadProblemKind::exchangeFailed:
      return words("与识别服务通信失败");
    case ReadProblemKind::redirected:
      // An empty redirect target is shown as a bracketed "invalid address" note, so the sentence
      // never ends on a bare colon.
      return words("识别服务把请求转向了别处：") +
             (problem.words.empty() ? words("（无效地址）") : problem.words);
    case ReadProblemKind::httpStatus:
      return words("识别服务回复了异常状态（状态码 ") + Text::fromInteger(problem.code) +
             words("）");
    case ReadProblemKind::keyNotSendable:
      return words("密钥含有控制字符");
    case ReadProblemKind::tokenReplyUnreadable:
      return words("取令牌的回复无法解读");
    case ReadProblemKind::tokenMalformed:
      return words("访问令牌含有不允许的字符");
    case ReadProblemKind::unknownApiKey:
      return words("API Key 不正确，识别服务没有这个密钥");
    case ReadProblemKind::wrongSecretKey:
      return words("Secret Key 与 API Key 不匹配");
    case ReadProblemKind::keysRefused:
      return words("识别服务拒绝了这对密钥");
    case ReadProblemKind::replyUnreadable:
      return reasonNoReply();
    case ReadProblemKind::replyHoldsZero:
      return words("识别结果含有空字符，可能被截断");
    case ReadProblemKind::replyDuplicateMember:
      return words("识别结果中同一项目出现了两次，无法确定哪个是真的");
    case ReadProblemKind::outOfMemory:
      return words("内存不足，无法处理识别服务的回复");
    case ReadProblemKind::serviceError:
      // A code of 0 counts as no code at all. It gets its own sentence instead of serviceError's
      // fallback with "（代码 0）".
      return problem.code == 0 ? words("识别服务报告了错误，但没有给出代码")
                               : serviceError(problem.code);
    case ReadProblemKind::imageStatus:
      return imageStatusSentence(problem.words);
    case ReadProblemKind::numberType:
      return numberTypeSentence(problem.code);
    case ReadProblemKind::numberCheck:
      // The sentence comes from numberCheckReason, and whatever number was read is appended after
      // a colon when it is not empty.
      return withRead(numberCheckReason(problem.numberCheck), problem.words);
    case ReadProblemKind::birthDateDisagrees:
      return words("出生日期与身份证号不符");
    case ReadProblemKind::sexDisagrees:
      return words("性别与身份证号不符");
    case ReadProblemKind::nameCheck:
      return nameCheckSentence(problem.nameCheck);
    case ReadProblemKind::pictureNotProcessable:
      return words("图片无法处理");
    case ReadProblemKind::pictureOutOfMemory:
      return words("图片过大，内存不足");
    case ReadProblemKind::pictureNotDecodable:
      return words("图片无法读取或过大");
    case ReadProblemKind::noCardInPicture:
      return words("图中未找到身份证");
    case ReadProblemKind::noNumberOnCard:
      return words("未找到身份证号码");
    case ReadProblemKind::notCardFront:
      // When problem.words is not empty it lists the card field labels that were not seen,
      // appended after the colon.
      return problem.words.empty() ? words("不像身份证正面")
                                   : words("不像身份证正面：未见栏目 ") + problem.words;
    case ReadProblemKind::notCardFrontGrey:
      // Same rule for a grey picture: the longer sentence is used only when there are missing
      // labels to append.
      return problem.words.empty()
                 ? words("不像身份证正面：黑白图片里没有蓝色的栏目字可以辨认")
                 : words("不像身份证正面：黑白图片里没有蓝色的栏目字可以辨认，也未见栏目 ") +
                       problem.words;
    case ReadProblemKind::severalCards:
      return words("照片中有多张证件");
    case ReadProblemKind::birthDateUnsure:
      return withRead(words("出生日期需人工确认"), problem.words);
    case ReadProblemKind::nameUnsure:
      return withRead(words("姓名需人工确认"), problem.words);
    case ReadProblemKind::modelsMissing:
      // problem.words holds the places searched for the models and is shown inside the brackets
      // before the fetch hint.
      return words("离线识别模型缺失（已查找：") + problem.words +
             words("）；请运行 scripts/fetch-models");
    case ReadProblemKind::modelAltered:
      // Each of the four model kinds passes its own reason and the model file's path to
      // modelUnusable, which adds the folder-specific repair hint.
      return modelUnusable(words("模型文件已损坏或被改动 "), problem.words);
    case ReadProblemKind::modelTooLarge:
      return modelUnusable(words("模型文件过大 "), problem.words);
    case ReadProblemKind::modelMismatch:
      return modelUnusable(words("模型与字符表不符 "), problem.words);
    case ReadProblemKind::modelUnloadable:
      return modelUnusable(words("模型文件无法加载 "), problem.words);
    case ReadProblemKind::offlineNotBuilt:
      return words("此版本的程序不含离线识别引擎");
  }
  // Reached for ReadProblemKind::none and for any value outside the enumeration; both give an
  // empty Text.
  return {};
}

}  // namespace idr::captions
