#include "app/run_plan_model.h"

#include <QBrush>
#include <QColor>
#include <algorithm>

#include "app/text_conversion.h"
#include "workflow/captions.h"

namespace idr {

int RunPlanModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RunPlanModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columnCount_;
}

QVariant RunPlanModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const PlannedRename& row = rows_[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    switch (index.column()) {
      case card:
        return row.card;
      case portrait:
        return row.portrait;
      case newName:
        return row.newName;
      case status:
        return row.status;
      default:
        return {};
    }
  }
  if (role == Qt::ForegroundRole && row.failed) return QBrush(QColor(0xb0, 0x00, 0x20));
  return {};
}

QVariant RunPlanModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case card:
      return toQString(captions::planCard());
    case portrait:
      return toQString(captions::planPortrait());
    case newName:
      return toQString(captions::planNewName());
    case status:
      return toQString(captions::planStatus());
    default:
      return {};
  }
}

void RunPlanModel::clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

void RunPlanModel::append(const PlannedRename& row) {
  const int at = rowCount();
  beginInsertRows({}, at, at);
  rows_.push_back(row);
  endInsertRows();
}

int RunPlanModel::failedCount() const {
  return static_cast<int>(
      std::count_if(rows_.begin(), rows_.end(), [](const PlannedRename& r) { return r.failed; }));
}

}  // namespace idr
