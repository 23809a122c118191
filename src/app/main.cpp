#include <utility>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QSettings>

#include "app/engine_readers.h"
#include "app/main_window.h"
#include "app/qt_translations.h"
#include "app/system_key_store.h"
#include "app/text_conversion.h"
#include "app/window_settings.h"
#include "platform/core_dumps.h"
#include "platform/memory_reuse.h"
#include "platform/program_folder.h"
#include "workflow/captions.h"

int main(int argc, char* argv[]) {
  // Before anything secret is in memory: no crash may write the keys or ID data to a core file.
  idr::disableCoreDumps();
  idr::keepFreedMemoryForReuse();
  // Folders named on the command line are relative to where the program was started.
  const QString startFolder = QDir::currentPath();
  idr::enterProgramFolder();

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("idcard-renamer-gui"));
  QApplication::setOrganizationName(QStringLiteral("idcard-renamer"));
  QApplication::setApplicationVersion(QStringLiteral(IDR_VERSION));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/idcard-renamer.png")));
  idr::installQtChineseTranslations(app);

  QCommandLineParser parser;
  parser.setApplicationDescription(idr::toQString(idr::captions::programDescription()));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption serviceUrl(QStringLiteral("service-url"),
                                      QStringLiteral("Address of the OCR service."),
                                      QStringLiteral("URL"));
  const QCommandLineOption caFile(QStringLiteral("ca-file"),
                                  QStringLiteral("CA certificates to trust for the service."),
                                  QStringLiteral("FILE"));
  parser.addOption(serviceUrl);
  parser.addOption(caFile);
  parser.addPositionalArgument(
      QStringLiteral("folder"),
      QStringLiteral("Folders to list at start (as 打开图片文件夹 would)."),
      QStringLiteral("[FOLDER...]"));
  parser.process(app);

  // The settings live in the user's configuration folder, the keys (when remembered) in the
  // system keyring. On Windows that folder is %APPDATA%\idcard-renamer, with an INI file rather
  // than the registry: one folder to keep or remove.
#ifdef _WIN32
  QSettings::setDefaultFormat(QSettings::IniFormat);
#endif
  QSettings settings;
  idr::RunOptions options;
  options.keepDays = idr::keepDaysSetting(settings);
  if (parser.isSet(serviceUrl))
    options.service.baseUrl = idr::fromQString(parser.value(serviceUrl));
  if (parser.isSet(caFile)) options.service.caFile = idr::fromQString(parser.value(caFile));

  idr::SystemKeyStore keyStore;
  idr::WindowServices services;
  services.settings = &settings;
  services.keyStore = &keyStore;
  services.engines = idr::installedEngineReaders();
  idr::MainWindow window(std::move(options), std::move(services));
  window.show();
  // A file manager's "open with" passes the folders it was pointed at.
  window.listFolders(parser.positionalArguments(), startFolder);
  return QApplication::exec();
}
