#include <QDir>
#include <QFileInfo>

#include "app/log_view.h"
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

Roster MainWindow::rosterToExport() const {
  Roster roster;
  if (!reported_) return roster;
  roster.runFolder = reported_->folder;
  const bool planOfThisPreview = reported_->mode == RunMode::dryRun && plan_ &&
                                 plan_->persons.size() == reported_->persons.size();
  for (std::size_t row = 0; row < reported_->persons.size(); ++row) {
    PersonReport person = reported_->persons[row];
    // A name typed into the preview's plan is what the run will rename the portrait after.
    const QString typedName =
        planOfThisPreview
            ? newNameFor(static_cast<int>(row), toQString(plan_->persons[row].confirmedName))
            : QString();
    if (!typedName.isEmpty()) {
      person.name = plan_->persons[row].confirmedName;
      person.nameSource = NameSource::user;
      person.outcome = PersonOutcome::planned;
      person.reason = {};
      person.newPath = fromQString(QFileInfo(toQString(person.card)).dir().filePath(typedName));
    }
    roster.persons.push_back(rosterPersonOf(person));
  }
  return roster;
}

void MainWindow::onRosterClicked() {
  if (closeRequested_ || runUnderWay_ || !reported_) return;
  const QString xlsxFilter = toQString(captions::rosterXlsxFilter());
  const QString csvFilter = toQString(captions::rosterCsvFilter());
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

  const Roster roster = rosterToExport();
  const TableWrite written = writeRosterFile(fromQString(path), roster, *format);
  if (!written.ok()) {
    const QString message =
        toQString(captions::rosterNotSaved())
            .arg(path, toQString(captions::rosterWriteFailure(written.failure)));
    logView_->appendLine(message, LogLineKind::failed);
    showMessage_(this, message);
    return;
  }
  rosterFolder_ = QFileInfo(path).absolutePath();
  saveSettings();
  logView_->appendLine(toQString(captions::rosterSaved())
                           .arg(path)
                           .arg(static_cast<qsizetype>(roster.persons.size())),
                       LogLineKind::note);
}

}  // namespace idr
