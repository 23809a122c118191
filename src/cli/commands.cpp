#include "cli/commands.h"

#include <algorithm>
#include <csignal>
#include <string>
#include <unordered_map>

#include "cli/terminal_output.h"
#include "platform/native_path.h"
#include "workflow/headless_controls.h"
#include "workflow/workflows.h"

namespace idr::cli {

namespace {

ServiceEndpoint endpointOf(const ServiceOptions& options) {
  ServiceEndpoint endpoint;
  endpoint.baseUrl = fromArgument(options.serviceUrl);
  endpoint.caFile = fromArgument(options.caFile);
  return endpoint;
}

// Ctrl+C stops a batch run between two persons instead of killing it in the middle of one.
StopFlag* interruptibleRun = nullptr;

extern "C" void onInterrupt(int) {
  if (interruptibleRun) interruptibleRun->request();
}

}  // namespace

int runList(const ListCommand& command) {
  HeadlessControls controls;
  controls.selectSuffix(command.suffixIndex);
  listPictureFolder(controls, fromArgument(command.folder));
  // Rows of one folder follow each other and names repeat: convert each folder and each
  // distinct name once.
  const Text& separator = pathSeparatorText();
  Text lastFolder;
  std::string lastFolderUtf8;
  std::unordered_map<std::string, std::string> names;
  std::string out;
  const int count = controls.pictureCount();
  for (int i = 0; i < count; ++i) {
    const Text row = controls.pictureAt(i);
    const int cut = std::max(row.findLast(separator), 0);
    const Text folder = row.left(cut);
    if (folder != lastFolder || i == 0) {
      lastFolder = folder;
      lastFolderUtf8 = toUtf8(folder);
    }
    if (names.size() > 4096) names.clear();
    auto [name, added] = names.try_emplace(row.mid(cut + 1).str());
    if (added) name->second = toUtf8(Text(name->first));
    out += lastFolderUtf8;
    out += name->second;
    out += '\n';
    if (out.size() > (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  write(stdout, out);
  return kExitOk;
}

int runBatch(const BatchCommand& command) {
  idCardMode = 1;
  HeadlessControls controls;
  controls.selectSuffix(command.suffixIndex);
  controls.setEditText(EditBox::apiKey, fromArgument(command.apiKey));
  controls.setEditText(EditBox::secretKey, fromArgument(command.secretKey));
  if (command.idKeyword) controls.setEditText(EditBox::idKeyword, fromArgument(*command.idKeyword));
  if (command.portraitKeyword)
    controls.setEditText(EditBox::portraitKeyword, fromArgument(*command.portraitKeyword));
  if (command.separator) controls.setEditText(EditBox::separator, fromArgument(*command.separator));
  controls.selectRadio(command.nameFirst ? Radio::nameFirst : Radio::idFirst);

  ProgressBar bar;
  controls.setAppendObserver([&bar](EditBox box, const Text& text) {
    if (box != EditBox::log) return;
    bar.clear();
    write(stdout, toUtf8(text.replaced("\r\n", "\n")));
  });

  listPictureFolder(controls, fromArgument(command.folder));
  std::vector<Text> rows;
  for (int i = 0, n = controls.pictureCount(); i < n; ++i) rows.push_back(controls.pictureAt(i));

  BatchOptions options;
  options.service = endpointOf(command.service);
  options.surFolder = fromArgument(command.surDir);
  options.dryRun = command.dryRun;
  options.onProgress = [&bar](const BatchProgress& progress) {
    bar.show(progress.done, progress.total);
  };

  StopFlag stop;
  interruptibleRun = &stop;
  std::signal(SIGINT, onInterrupt);
  const BatchSummary summary = runBatchRenaming(controls, rows, options, stop);
  std::signal(SIGINT, SIG_DFL);
  interruptibleRun = nullptr;
  bar.clear();

  std::string line = (command.dryRun ? "dry run: " : "") + std::to_string(summary.persons) +
                     " persons, " + std::to_string(summary.succeeded) + " succeeded, " +
                     std::to_string(summary.failed) + " failed";
  if (summary.stopped) line += ", stopped before the end";
  write(stdout, line + "\n");
  return summary.failed == 0 && !summary.stopped ? kExitOk : kExitFailed;
}

int runRecognize(const RecognizeCommand& command) {
  idCardMode = 1;
  HeadlessControls controls;
  RecognitionOptions options;
  options.apiKey = fromArgument(command.apiKey);
  options.secretKey = fromArgument(command.secretKey);
  const RecognitionOutcome outcome = recognizeDroppedFile(controls, fromArgument(command.file),
                                                          endpointOf(command.service), options);
  std::string text = toUtf8(controls.editText(EditBox::result));
  if (text.empty() || text.back() != '\n') text += '\n';
  write(stdout, text);
  if (!outcome.recognised()) {
    write(stderr, toUtf8(controls.labelCaption(Label::status)) + "\n");
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace idr::cli
