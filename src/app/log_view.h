#pragma once

#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace idr {

enum class LogLineKind { succeeded, failed, note };

// The log of the window's runs: one line per person, kept for as long as the window is open,
// failures set apart by colour as well as by their words, a summary after each run, and two
// buttons that copy or save everything. The text box itself is `logEdit`.
class LogView final : public QWidget {
  Q_OBJECT

 public:
  explicit LogView(QWidget* parent = nullptr);

  void appendLine(const QString& line, LogLineKind kind);
  // A run's closing line, set apart from the persons' lines.
  void appendSummary(const QString& line, LogLineKind kind);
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
