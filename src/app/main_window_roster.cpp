/*
 * Exports the session's roster to a spreadsheet file the user picks, as xlsx or csv. The save
 * dialog opens in the roster folder, else the last used folder, else the home folder. The format
 * comes from the path's suffix or, if it has none, from the chosen filter. A successful export
 * remembers the file's folder and saves the settings.
 */
#include <QDir>
#include <QFileInfo>

#include "app/main_window.h"
#include "app/text_conversion.h"
#include "export/table_format.h"
#include "workflow/captions.h"

namespace idr {

namespace {

QString suffixOf(TableFormat format) {
  return format == TableFormat::csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
}

}  // namespace

void MainWindow::onRosterClicked() {
  if (!shown().enabled.exportRoster) return;
  const QString xlsxFilter = toQString(captions::rosterXlsxFilter());
  const QString csvFilter = toQString(captions::rosterCsvFilter());
  // For example, with no roster folder yet but a last folder set, the dialog opens there on the
  // default roster name plus ".xlsx".
  const QString folder = !rosterFolder_.isEmpty() ? rosterFolder_
                         : !lastFolder_.isEmpty() ? lastFolder_
                                                  : QDir::homePath();
  QString chosenFilter = xlsxFilter;
  QString path = chooseRosterFile_(
      this,
      QDir(folder).filePath(toQString(captions::rosterFileName()) + suffixOf(TableFormat::xlsx)),
      xlsxFilter + QStringLiteral(";;") + csvFilter, &chosenFilter);
  if (path.isEmpty()) return;  // cancelled
  path = QDir::toNativeSeparators(path);

  // No format here means the typed suffix names neither known format, so the filter picked in the
  // dialog decides.
  std::optional<TableFormat> format = tableFormatOf(fromQString(path));
  if (!format) {
    // A name typed without its suffix gets the chosen format's. The dialog asked about the name
    // as typed, not about this one, so a file already there stays.
    format = chosenFilter == csvFilter ? TableFormat::csv : TableFormat::xlsx;
    path += suffixOf(*format);
    if (QFileInfo::exists(path)) {
      showMessage_(this, toQString(captions::rosterExistsAlready()).arg(path));
      return;
    }
  }

  const CommandAnswer written = session_->exportRoster(fromQString(path), *format);
  // A refused export reports the session's answer and leaves the remembered roster folder as it
  // was.
  if (!written.accepted) {
    tell(written);
    return;
  }
  rosterFolder_ = QFileInfo(path).absolutePath();
  saveSettings();
}

}  // namespace idr
