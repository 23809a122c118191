/*
 * Backs the plan table with a vector of PlannedRename rows. append, setRow and clear each raise
 * the matching model signals so views refresh. setData does not write a typed name itself: it
 * hands the name to the confirmer callback, which updates the row through setRow.
 */
#include "app/run_plan_model.h"

#include <algorithm>

#include <QBrush>
#include <QColor>
#include <QFileInfo>

#include "app/text_conversion.h"
#include "workflow/captions.h"

namespace idr {

int RunPlanModel::rowCount(const QModelIndex& parent) const {
  // A flat table: only the invisible root has rows; any valid parent has none.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RunPlanModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columnCount_;
}

QVariant RunPlanModel::data(const QModelIndex& index, int role) const {
  // Rows past the end of rows_ give no data instead of reading outside the vector.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const PlannedRename& row = rows_[static_cast<std::size_t>(index.row())];
  // An editable name that is not yet confirmed shows the hint as its tip instead of the name; this
  // is checked before the general tip branch below.
  if (role == Qt::ToolTipRole && index.column() == name && row.nameEditable && !row.nameConfirmed)
    return toQString(captions::planNameTip());
  // The picture columns display only file names, but their tips give the full paths.
  if (role == Qt::ToolTipRole && (index.column() == card || index.column() == portrait))
    return index.column() == card ? row.card : row.portrait;
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::EditRole) {
    switch (index.column()) {
      case folder:
        return row.folder;
      case card:
        return QFileInfo(row.card).fileName();
      case portrait:
        return QFileInfo(row.portrait).fileName();
      case name:
        return row.name;
      case newName:
        return row.newName;
      case status:
        return row.status;
      default:
        return {};
    }
  }
  // Text rather than a bool, so a filter that matches on text can pick out the failed rows.
  if (role == failedRole) return row.failed ? QStringLiteral("1") : QStringLiteral("0");
  // Only failed rows get the red foreground; the others keep the view's default colour.
  if (role == Qt::ForegroundRole && row.failed) return QBrush(QColor(0xb0, 0x00, 0x20));
  return {};
}

QVariant RunPlanModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case folder:
      return toQString(captions::planFolder());
    case card:
      return toQString(captions::planCard());
    case portrait:
      return toQString(captions::planPortrait());
    case name:
      return toQString(captions::planName());
    case newName:
      return toQString(captions::planNewName());
    case status:
      return toQString(captions::planStatus());
    default:
      return {};
  }
}

Qt::ItemFlags RunPlanModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  // Only the name cell of a row marked nameEditable can be edited; setData checks these same
  // flags.
  if (index.isValid() && index.column() == name && index.row() < rowCount() &&
      rows_[static_cast<std::size_t>(index.row())].nameEditable)
    flags |= Qt::ItemIsEditable;
  return flags;
}

bool RunPlanModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Without a confirmer no edit is accepted.
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !confirmName_) return false;
  return confirmName_(index.row(), value.toString());
}

void RunPlanModel::clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

void RunPlanModel::append(const PlannedRename& row) {
  const int at = rowCount();
  // The row count before the push is the new row's index, e.g. with 3 rows the new row is row 3.
  beginInsertRows({}, at, at);
  rows_.push_back(row);
  endInsertRows();
}

void RunPlanModel::setRow(int row, const PlannedRename& shown) {
  if (row < 0 || row >= rowCount()) return;
  rows_[static_cast<std::size_t>(row)] = shown;
  // The whole row, from the folder column to the status column, is reported as changed.
  emit dataChanged(index(row, 0), index(row, columnCount_ - 1));
}

int RunPlanModel::failedCount() const {
  return static_cast<int>(
      std::count_if(rows_.begin(), rows_.end(), [](const PlannedRename& r) { return r.failed; }));
}

}  // namespace idr
