/*
 * Reads and writes the window's settings under fixed QSettings keys. loadWindowSettings starts
 * from the given defaults and replaces a field only with a stored value that can be read and is in
 * range, so a missing or edited file still gives usable settings. saveWindowSettings writes every
 * field back by value and syncs. keepDaysSetting reads its own key and writes the default there
 * when the stored value cannot be used.
 */
#include "app/window_settings.h"

#include <iterator>
#include <string_view>

#include <QSettings>

#include "workflow/run_defaults.h"

namespace idr {

namespace {

// Upper bound for the stored query rate; a larger stored value falls back to the default.
constexpr int kMaxQueriesPerSecond = 1000;

const QString kFolder = QStringLiteral("window/folder");
const QString kRosterFolder = QStringLiteral("window/rosterFolder");
const QString kSuffix = QStringLiteral("window/suffix");
const QString kIdKeyword = QStringLiteral("window/idKeyword");
const QString kPortraitKeyword = QStringLiteral("window/portraitKeyword");
const QString kSeparator = QStringLiteral("window/separator");
const QString kOrder = QStringLiteral("window/order");
const QString kEngine = QStringLiteral("window/engine");
const QString kQps = QStringLiteral("window/queriesPerSecond");
const QString kKeepDays = QStringLiteral("run/keepDays");

QString readText(QSettings& settings, const QString& key, const QString& fallback) {
  const QVariant value = settings.value(key);
  // A missing key gives an invalid QVariant, which falls back here.
  return value.isValid() && value.canConvert<QString>() ? value.toString() : fallback;
}

// An integer in [low, high], else `fallback`.
int readInt(QSettings& settings, const QString& key, int low, int high, int fallback) {
  bool ok = false;
  // toInt leaves ok false for text that is not a number, so "abc" and an out-of-range 1500 both
  // end in the fallback.
  const int value = settings.value(key).toInt(&ok);
  return ok && value >= low && value <= high ? value : fallback;
}

QString latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The suffix is kept by value, so a suffix added to the list never changes a saved choice.
// Earlier versions kept the position in the list as it then was; such a setting is read once
// through that list and written back by value.
QString readSuffix(QSettings& settings, const QString& fallback) {
  // Fixed as the list then stood, independent of defaults::kPictureSuffixes.
  static constexpr std::string_view kListByPosition[] = {".jpg", ".png", ".bmp"};
  QString value = settings.value(kSuffix).toString();
  for (std::string_view suffix : defaults::kPictureSuffixes) {
    // A current suffix stored by value is returned as it is.
    if (value == latin1(suffix)) return value;
  }
  bool isPosition = false;
  const int position = value.toInt(&isPosition);
  // A stored "1" gives ".png"; "3" or "-1" fall through to the fallback.
  if (isPosition && position >= 0 && position < static_cast<int>(std::size(kListByPosition)))
    return latin1(kListByPosition[position]);
  return fallback;
}

}  // namespace

WindowSettings loadWindowSettings(QSettings& settings, const WindowSettings& defaults) {
  WindowSettings values = defaults;
  values.folder = readText(settings, kFolder, defaults.folder);
  values.rosterFolder = readText(settings, kRosterFolder, defaults.rosterFolder);
  values.suffix = readSuffix(settings, defaults.suffix);
  values.idKeyword = readText(settings, kIdKeyword, defaults.idKeyword);
  values.portraitKeyword = readText(settings, kPortraitKeyword, defaults.portraitKeyword);
  values.separator = readText(settings, kSeparator, defaults.separator);

  const QString order = settings.value(kOrder).toString();
  // Any other or missing value leaves the default order.
  if (order == QLatin1String("idFirst")) values.order = NameOrder::numberFirst;
  if (order == QLatin1String("nameFirst")) values.order = NameOrder::nameFirst;

  const QString engine = settings.value(kEngine).toString();
  // An unknown or missing engine name keeps the default's engine.
  if (const auto named = cardEngineNamed(engine.toStdString())) values.engine = *named;

  values.queriesPerSecond =
      readInt(settings, kQps, 0, kMaxQueriesPerSecond, defaults.queriesPerSecond);
  return values;
}

void saveWindowSettings(QSettings& settings, const WindowSettings& values) {
  settings.setValue(kFolder, values.folder);
  settings.setValue(kRosterFolder, values.rosterFolder);
  settings.setValue(kSuffix, values.suffix);
  settings.setValue(kIdKeyword, values.idKeyword);
  settings.setValue(kPortraitKeyword, values.portraitKeyword);
  settings.setValue(kSeparator, values.separator);
  settings.setValue(kOrder, values.order == NameOrder::nameFirst ? QStringLiteral("nameFirst")
                                                                 : QStringLiteral("idFirst"));
  // With no engine chosen the key is removed, so the next load keeps the engine from the defaults.
  if (values.engine) {
    const std::string_view name = cardEngineEntry(*values.engine).name;
    settings.setValue(kEngine, QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  } else {
    settings.remove(kEngine);
  }
  settings.setValue(kQps, values.queriesPerSecond);
  // Writes the values to permanent storage now.
  settings.sync();
}

int keepDaysSetting(QSettings& settings) {
  // -1 marks a value that is missing or out of range, since every usable value is at least 0.
  const int days = readInt(settings, kKeepDays, 0, defaults::kMaxKeepDays, -1);
  if (days >= 0) return days;
  settings.setValue(kKeepDays, defaults::kKeepDays);
  return defaults::kKeepDays;
}

}  // namespace idr
