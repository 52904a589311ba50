// Bin/chronolex: the desktop program. Opens the document named on the command line, else the
// last document, else a new one from the template.
#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QTimer>

#include <filesystem>

#include "app/config.h"
#include "app/dialog_folders.h"
#include "gui/binder.h"
#include "gui/main_window.h"
#include "gui/quit_after_first_paint.h"
#include "platform/ini.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Chronolex");
    QApplication::setApplicationName("Chronolex");
    QApplication::setApplicationVersion(QString::fromStdString(std::string(clx::Config::ProgramVersion())));
    QApplication::setDesktopFileName("com.chronolex.Chronolex");

    QCommandLineParser args;
    args.setApplicationDescription("Chronolex: date calculations for legal and business work.");
    args.addHelpOption();
    args.addVersionOption();
    args.addPositionalArgument("document", "The document (.cxz or .qdk) to open.");
    args.process(app);

    std::string program = clx::RunningProgramPath();
    if (program.empty()) program = QCoreApplication::applicationFilePath().toStdString();
    clx::Config config(program, clx::Locale::FromProcess(), {}, clx::ConfigEnvironment::FromProcess());
    config.PrepareUserFolders();
    clx::IniFile user(config.UserSettingsFile());
    clx::IniFile store(config.ComponentStoreFile());

    std::string recovery = config.RecoveryFolder();
    clx::MainWindowSetup setup{std::move(config), nullptr, {}, &user, &store, {}};
    setup.recoveryFolder = std::move(recovery);
    setup.documentsFolder = clx::UserDocumentsFolder(clx::ConfigEnvironment::FromProcess());
    if (!args.positionalArguments().isEmpty()) setup.commandLineDocument = args.positionalArguments().front().toStdString();
    // A run that only paints once is a check of the build: no one is there to read tips.
    const bool quitAfterPaint = qgetenv("CLX_QUIT_AFTER_PAINT") == "1";
    setup.tipsAtStart = !quitAfterPaint;
    try {
        clx::gui::MainWindow window(std::move(setup));
        window.show();
        window.Model().OpenStartDocument();
        // Once the document is open and the loop runs, so the tips sit over the window.
        QTimer::singleShot(0, &window, [&window] { window.Model().ShowTipsAtStart(); });
        // The window may paint while the document loads; the paint that counts shows it loaded.
        if (quitAfterPaint) {
            qApp->installEventFilter(new clx::gui::QuitAfterFirstPaint(&window));
            window.update();
        }
        return QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, "Chronolex", QString::fromUtf8(e.what()));
        return 1;
    }
}
