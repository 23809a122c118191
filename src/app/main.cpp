#include <QApplication>
#include <QCommandLineParser>
#include <utility>

#include "app/main_window.h"
#include "app/text_conversion.h"
#include "platform/program_folder.h"
#include "workflow/captions.h"

int main(int argc, char* argv[]) {
  idr::enterProgramFolder();

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("idcard-renamer-gui"));

  QCommandLineParser parser;
  parser.setApplicationDescription(idr::toQString(idr::captions::programDescription()));
  parser.addHelpOption();
  const QCommandLineOption serviceUrl(QStringLiteral("service-url"),
                                      QStringLiteral("Address of the OCR service."),
                                      QStringLiteral("URL"));
  const QCommandLineOption caFile(QStringLiteral("ca-file"),
                                  QStringLiteral("CA certificates to trust for the service."),
                                  QStringLiteral("FILE"));
  parser.addOption(serviceUrl);
  parser.addOption(caFile);
  parser.process(app);

  idr::RunOptions options;
  if (parser.isSet(serviceUrl))
    options.service.baseUrl = idr::fromQString(parser.value(serviceUrl));
  if (parser.isSet(caFile)) options.service.caFile = idr::fromQString(parser.value(caFile));

  idr::MainWindow window(std::move(options));
  window.show();
  return QApplication::exec();
}
