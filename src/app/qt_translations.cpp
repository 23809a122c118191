#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace idr {

bool installQtChineseTranslations(QCoreApplication& app) {
  // Owned by the application, so it lives as long as the texts are asked for.
  auto* translator = new QTranslator(&app);
  const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
  if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  // Dates and numbers in the dialogs follow the texts.
  QLocale::setDefault(chinese);
  return QCoreApplication::installTranslator(translator);
}

}  // namespace idr
