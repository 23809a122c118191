// The command line's own texts: help, usage errors, and what it prints around a run's log.
#include "text/encodings.h"
#include "workflow/captions.h"

namespace idr::captions {

// Each caption is a function that returns a reference to a function-local static Text, built from
// its UTF-8 literal on the first call and then kept for the rest of the program. The language
// makes that first initialisation thread-safe, so any thread may ask for a caption. Because the
// text is built on demand, it never depends on the order in which other files' statics are
// initialised. The macro is undefined at the end of the namespace, so it does not leak into other
// files.
#define IDR_CAPTION(name, utf8)                  \
  const Text& name() {                           \
    static const Text text = textFromUtf8(utf8); \
    return text;                                 \
  }

// The captions are Chinese texts for the help, the usage errors and the lines printed around a
// run. %1, %2 and %3 mark where a value goes, and the text need not use them in number order:
// cliNoCardFound puts %2 before %1. Some pairs hold the same words, such as cliOptions and
// cliOptionsBadge, or cliCommand and cliCommands. They stay separate functions, so one can be
// reworded without changing the other.
IDR_CAPTION(cliDescription, "按同一文件夹中的身份证照片给人像照片改名（每人一个文件夹）。")
IDR_CAPTION(cliUsage, "用法")
IDR_CAPTION(cliOptions, "选项")
IDR_CAPTION(cliOptionsBadge, "选项")
IDR_CAPTION(cliCommand, "命令")
IDR_CAPTION(cliCommands, "命令")
IDR_CAPTION(cliArguments, "参数")
IDR_CAPTION(cliRequired, "必填")
IDR_CAPTION(cliNeeds, "需要同时给出")
IDR_CAPTION(cliTextValue, "文字")
IDR_CAPTION(cliNumberValue, "整数")
IDR_CAPTION(cliHelpFlag, "显示这段说明")
IDR_CAPTION(cliHelpFooter, "每个命令的说明：idcard-renamer <命令> --help")
IDR_CAPTION(cliVersionFlag, "显示程序的版本")
IDR_CAPTION(cliFolderArgument, "文件夹")
IDR_CAPTION(cliFileArgument, "图片文件")
IDR_CAPTION(cliJournalArgument, "运行记录")
IDR_CAPTION(cliListCommand, "列出“文件夹”中的图片（窗口图片列表的顺序，最上面一行在先）")
IDR_CAPTION(cliListFolder, "要列出的文件夹")
IDR_CAPTION(cliSuffix, "图片后缀")
IDR_CAPTION(cliBatchCommand, "识别“文件夹”下每个人的身份证照片，按号码和姓名给人像照片改名")
IDR_CAPTION(cliBatchFolder, "存放每人一个文件夹的文件夹")
IDR_CAPTION(cliApiKey,
            "识别服务的 API Key（本机其他用户能看到命令行；最好用环境变量 IDR_API_KEY 或设置文件）")
IDR_CAPTION(cliSecretKey, "识别服务的 Secret Key（最好用环境变量 IDR_SECRET_KEY 或设置文件）")
IDR_CAPTION(cliSettings,
            "写有 api_key = … 和 secret_key = … 的设置文件，只能本人可读（默认："
            "~/.config/idcard-renamer/settings）")
IDR_CAPTION(cliIdKeyword, "身份证照片的文件名（默认：%1）")
IDR_CAPTION(cliPortraitKeyword, "人像照片的文件名（默认：%1）")
IDR_CAPTION(cliSeparator, "号码与姓名之间的文字（默认：%1）")
IDR_CAPTION(cliOrder, "号码在前（id-first）或姓名在前（name-first）")
IDR_CAPTION(cliSurDir, "改名后的人像照片复制到这里（默认：程序旁边的 sur 文件夹）")
IDR_CAPTION(cliQps, "账号每秒允许的识别请求数（0：不限）")
IDR_CAPTION(cliJobs, "同时识别的照片数（默认：按每秒请求数）")
IDR_CAPTION(cliDryRun, "只识别并列出将要做的更改，不改动任何文件")
IDR_CAPTION(
    cliShrinkCards,
    "一个人处理完后，把宽于 480 像素的身份证照片改存为 480 × 302 的 JPEG（原图保留，可撤销）")
IDR_CAPTION(cliKeepDays, "运行记录和保存的原图保留的天数，过期的在运行开始时删除（0：永久保留）")
IDR_CAPTION(cliRoster,
            "另外把每个人（姓名、性别、民族、出生、住址、号码、新文件名、结果）写成名册 "
            "*.xlsx 或 *.csv；与 --dry-run 同用时是预览的名册")
IDR_CAPTION(cliForce, "名册文件已存在时替换它")
IDR_CAPTION(cliServiceUrl, "识别服务的地址")
IDR_CAPTION(cliCaFile, "信任的证书（PEM 文件）")
IDR_CAPTION(cliEngine,
            "识别引擎：offline（离线）或 cloud（云端）；默认：给了密钥时用云端，否则离线")
IDR_CAPTION(cliModels,
            "离线引擎的模型文件夹（默认：程序旁边的 ../share/idcard-renamer/models，"
            "然后 /usr/share/idcard-renamer/models）")
IDR_CAPTION(cliRecognizeCommand, "识别一张身份证照片并输出结果（如同拖到窗口上）")
IDR_CAPTION(cliRecognizeFile, "身份证照片")
IDR_CAPTION(cliRecognizeApiKey, "API Key（默认：内置密钥）")
IDR_CAPTION(cliRecognizeSecretKey, "Secret Key（默认：内置密钥）")
IDR_CAPTION(cliUndoCommand,
            "撤销一次运行的更改（默认：最近一次还没撤销的运行；上次被中断的撤销先做完），"
            "只撤销运行之后没有再变的文件")
IDR_CAPTION(cliUndoJournal, "要撤销的运行的记录文件")
IDR_CAPTION(cliUndoList, "列出所有运行、撤销和重做（时间、文件夹、更改数、是否已撤销、能否验证）")
IDR_CAPTION(cliUndoRedo, "改为重做最近一次被撤销的运行（同 redo）")
IDR_CAPTION(cliUndoFirstFormat, "也撤销旧格式（没有校验）的运行记录")
IDR_CAPTION(cliRedoCommand,
            "重做最近一次被撤销的运行：文件仍是撤销后的样子的地方，再做一次这次运行的更改")
IDR_CAPTION(cliRedoJournal, "要重做的那次撤销的记录文件")

// Usage errors.
IDR_CAPTION(cliErrorPrefix, "idcard-renamer：")
IDR_CAPTION(cliUsageHint, "（说明：%1 --help）")
IDR_CAPTION(cliNoCommand, "请给出一个命令：list、batch、recognize、undo 或 redo")
IDR_CAPTION(cliMissing, "缺少 %1")
IDR_CAPTION(cliUnexpected, "多余的参数：%1")
IDR_CAPTION(cliNeedsOther, "%1 需要同时给出 %2")
IDR_CAPTION(cliNotAllowed, "值 %1 不在可选的值之中：%2")
IDR_CAPTION(cliOutOfRange, "值 %1 不在 %2 到 %3 之间")
IDR_CAPTION(cliValueNotANumber, "值 %1 不是整数")
IDR_CAPTION(cliNotANumber, "%1 的值 %2 不是整数")
IDR_CAPTION(cliValueMissing, "%1 后面缺少值")
IDR_CAPTION(cliTooManyValues, "%1 只能给一次")
IDR_CAPTION(cliFlagValue, "%1 后面不带值")
IDR_CAPTION(cliBadCommandLine, "命令行有误")
IDR_CAPTION(cliHalfKeyFlags, "--api-key 和 --secret-key 要一起给出")
IDR_CAPTION(cliHalfKeyVariables, "设置了 %1 却没有设置 %2：两个都要设置")
IDR_CAPTION(cliNotUtf8, "%1 不是有效的 UTF-8 文字")
IDR_CAPTION(cliFolderName, "文件夹名")
IDR_CAPTION(cliFileName, "文件名")
IDR_CAPTION(cliJournalName, "运行记录的文件名")
IDR_CAPTION(cliSurDirName, "--sur-dir 的文件夹名")
IDR_CAPTION(cliRosterName, "--roster 的文件名")
IDR_CAPTION(cliNoSuchFileToRead, "文件不存在：%1")
IDR_CAPTION(cliNotAFile, "不是文件：%1")
IDR_CAPTION(cliSettingsOthersMayRead,
            "设置文件 %1 其他用户也能读取，其中的密钥不予使用（请改为只有本人可读：chmod 600）")
IDR_CAPTION(cliSettingsNotOwned, "设置文件 %1 属于另一个用户，不予使用")
IDR_CAPTION(cliSettingsUnreadable, "设置文件 %1 无法读取")
IDR_CAPTION(cliSettingsIncomplete, "设置文件 %1 缺少 api_key 或 secret_key")
IDR_CAPTION(cliCloudNeedsKeys,
            "云端识别需要一对密钥：设置环境变量 %1 和 %2，或在 %3 中写入 api_key = … 和 "
            "secret_key = …（只能本人可读），或给出 --api-key 和 --secret-key")
IDR_CAPTION(cliRosterSuffix, "名册的文件名要以 .xlsx 或 .csv 结尾：%1")
IDR_CAPTION(cliRosterExists, "名册 %1 已存在；加 --force 才会替换它")
IDR_CAPTION(cliRosterNotAFile, "名册 %1 不是文件")
IDR_CAPTION(cliRosterFolder, "名册所在的文件夹不存在或不能写入：%1")
// A run's end, an undo, the list of runs.
IDR_CAPTION(cliNoCardFound, "在 %2 下没有找到身份证照片（%1）")
IDR_CAPTION(cliJournalLine, "运行记录：%1")
IDR_CAPTION(cliNoRuns, "还没有运行记录（记录放在 %1）")
IDR_CAPTION(cliRunKind, "运行")
IDR_CAPTION(cliUndoKind, "撤销")
IDR_CAPTION(cliRedoKind, "重做")
IDR_CAPTION(cliRunListLine, "%1  %2  %3 项更改  %4")
IDR_CAPTION(cliRunUndone, "已撤销")
IDR_CAPTION(cliRunInterrupted, "中断")
IDR_CAPTION(cliRunStateSeparator, "，")
IDR_CAPTION(cliRunState, "（%1）")
IDR_CAPTION(cliNothingToUndo, "没有可撤销的运行（%1 中没有还没撤销的运行）")
IDR_CAPTION(cliNothingToRedo, "没有可重做的撤销（%1 中没有可重做的撤销）")
IDR_CAPTION(cliNoSuchJournal, "运行记录不存在：%1")
IDR_CAPTION(cliNotAJournal, "不是本程序的运行记录：%1")
IDR_CAPTION(cliJournalNotAuthentic,
            "运行记录的校验不符（不是本程序为本用户写的，或之后被改动过），没有改动任何文件：%1")
IDR_CAPTION(cliFinishingUndo, "继续完成一次被中断的撤销")
IDR_CAPTION(cliUndoDone, "已撤销 %1：撤销了 %2 项更改，%3 项保持原样")
IDR_CAPTION(cliRedoDone, "已重做 %1：重做了 %2 项更改，%3 项保持原样")
IDR_CAPTION(cliUndoJournalLine, "本次的记录：%1")

#undef IDR_CAPTION

}  // namespace idr::captions
