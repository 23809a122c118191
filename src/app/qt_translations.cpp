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
#ifdef _WIN32
  // Qt is linked into the Windows program, its texts with it (see CMakeLists.txt).
  const QString folder = QStringLiteral(":/qt-translations");
#else
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
  if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
    delete translator;
    return false;
  }
  // Dates and numbers in the dialogs follow the texts.
  QLocale::setDefault(chinese);
  return QCoreApplication::installTranslator(translator);
}

}  // namespace idr
