#pragma once

#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace idr {

enum class LogLineKind { succeeded, failed, note };

// What a finished run did, for the closing line of its log.
struct RunTally {
  int persons = 0;       // identity-card pictures handled
  int renamed = 0;       // portraits renamed and copied
  int failed = 0;        // persons handled without a rename
  int notAttempted = 0;  // persons left when the run was stopped
  QString copyFolder;    // where the renamed portraits were copied
  bool stopped = false;
  bool dryRun = false;  // a preview: nothing was renamed, the counts say what would be
};

// The summary line of a run, as the log shows it.
QString runSummaryLine(const RunTally& tally);

// The log of the window's runs: one line per person, kept for as long as the window is open,
// failures set apart by colour as well as by their words, a summary after each run, and two
// buttons that copy or save everything. The text box itself is `logEdit`.
class LogView final : public QWidget {
  Q_OBJECT

 public:
  explicit LogView(QWidget* parent = nullptr);

  void appendLine(const QString& line, LogLineKind kind);
  void appendSummary(const RunTally& tally);
  void clear();

  // Every line as written, one per line, without the marking.
  const QStringList& lines() const { return lines_; }
  QString plainText() const;
  QPlainTextEdit* textBox() const { return textBox_; }

  void copyToClipboard() const;
  // Writes the log as UTF-8 with CR LF line ends, replacing `path` in one step; false on failure.
  bool saveTo(const QString& path) const;

 signals:
  // The save button was pressed; the window asks where (it knows the last folder).
  void saveRequested();

 private:
  void insertRecord(const QString& line, LogLineKind kind, bool summary);

  QPlainTextEdit* textBox_;
  QPushButton* copyButton_;
  QPushButton* saveButton_;
  QStringList lines_;
};

}  // namespace idr
