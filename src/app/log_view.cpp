/*
 * A read-only text box shows the run log, with a QStringList holding the same lines in plain form.
 * appendLine flattens line breaks to spaces and appendSummary keeps its line as given; both go
 * through insertRecord, which stores the line and writes it as a block with failure colours or
 * summary spacing. plainText, copy and saveTo read only the list, so the formatting never reaches
 * them; clear empties both.
 */
#include "app/log_view.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/text_conversion.h"
#include "workflow/captions.h"

namespace idr {

namespace {

// Failed lines are dark red and bold; a summary is bold whatever its kind.
QTextCharFormat textFormat(LogLineKind kind, bool summary) {
  QTextCharFormat format;
  if (kind == LogLineKind::failed) format.setForeground(QColor(0xb0, 0x00, 0x20));
  if (kind == LogLineKind::failed || summary) format.setFontWeight(QFont::Bold);
  return format;
}

// Failed lines get a pale red background; a summary gets a top margin of 4 to set it apart.
QTextBlockFormat blockFormat(LogLineKind kind, bool summary) {
  QTextBlockFormat format;
  if (kind == LogLineKind::failed) format.setBackground(QColor(0xfd, 0xe7, 0xe9));
  if (summary) format.setTopMargin(4);
  return format;
}

}  // namespace

LogView::LogView(QWidget* parent)
    : QWidget(parent),
      textBox_(new QPlainTextEdit(this)),
      copyButton_(new QPushButton(toQString(captions::copyLogButton()), this)),
      saveButton_(new QPushButton(toQString(captions::saveLogButton()), this)) {
  setObjectName(QStringLiteral("logView"));
  textBox_->setObjectName(QStringLiteral("logEdit"));
  // The log is a record: read, selected and copied, not edited.
  textBox_->setReadOnly(true);
  textBox_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  textBox_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  textBox_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  textBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  copyButton_->setObjectName(QStringLiteral("copyLogButton"));
  saveButton_->setObjectName(QStringLiteral("saveLogButton"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(copyButton_);
  buttons->addWidget(saveButton_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(textBox_, 1);
  layout->addLayout(buttons);

  connect(copyButton_, &QPushButton::clicked, this, &LogView::copyToClipboard);
  connect(saveButton_, &QPushButton::clicked, this, &LogView::saveRequested);
}

void LogView::appendLine(const QString& line, LogLineKind kind) {
  // One record per line: a reason with line breaks stays on its person's line.
  QString single = line;
  // CR LF goes first so it becomes one space, not two: "a\r\nb" gives "a b".
  single.replace(QLatin1String("\r\n"), QLatin1String(" "));
  single.replace(QLatin1Char('\r'), QLatin1Char(' '));
  single.replace(QLatin1Char('\n'), QLatin1Char(' '));
  insertRecord(single, kind, false);
}

void LogView::appendSummary(const QString& line, LogLineKind kind) {
  insertRecord(line, kind, true);
}

void LogView::insertRecord(const QString& line, LogLineKind kind, bool summary) {
  lines_.append(line);
  QScrollBar* bar = textBox_->verticalScrollBar();
  // Read before inserting: afterwards the maximum may have grown and the bar would no longer seem
  // to be at the end.
  const bool atEnd = bar->value() == bar->maximum();
  QTextCursor cursor(textBox_->document());
  cursor.movePosition(QTextCursor::End);
  // An empty document already has one block, so the first record (list size 1, also after clear)
  // takes that block's format instead of adding a block, which would leave a blank first line.
  if (lines_.size() > 1) {
    cursor.insertBlock(blockFormat(kind, summary), textFormat(kind, summary));
  } else {
    cursor.setBlockFormat(blockFormat(kind, summary));
  }
  cursor.insertText(line, textFormat(kind, summary));
  // Follows the new lines unless the user has scrolled up to read an earlier one.
  if (atEnd) bar->setValue(bar->maximum());
}

void LogView::clear() {
  lines_.clear();
  textBox_->clear();
}

QString LogView::plainText() const {
  return lines_.join(QLatin1Char('\n'));
}

void LogView::copyToClipboard() const {
  QApplication::clipboard()->setText(plainText());
}

bool LogView::saveTo(const QString& path) const {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QByteArray bytes;
  // Every line, the last included, ends in CR LF.
  for (const QString& line : lines_) bytes += line.toUtf8() + "\r\n";
  // On a short write the temporary file is dropped and any file already at path stays as it was.
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace idr
