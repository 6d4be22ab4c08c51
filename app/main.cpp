// The program's entry point: the file named on the command line first, then the application, the
// window with its root view, and the event loop until the window is gone.
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QSvgRenderer>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#endif

#include "app/editor_wiring.h"
#include "core/store/document_store.h"
#include "core/store/ui_store.h"
#include "host/host_commands.h"
#include "host/paths.h"
#include "resources/resources.h"
#include "appearance/appearance_store.h"
#include "appearance/qt_theme.h"
#include "appearance/settings_storage.h"
#include "shell/background_queue.h"
#include "shell/file_lifecycle.h"
#include "shell/qt/qt_native_ops.h"
#include "shell/qt/qt_recovery_clock.h"
#include "shell/recovery_decision.h"
#include "shell/recovery_offers.h"
#include "shell/recovery_writer.h"
#include "shell/unsaved_decision.h"
#include "shell/views/main_window.h"
#include "shell/views/pending_edit.h"
#include "shell/views/recovery_dialog.h"
#include "shell/views/root_view.h"

namespace {

constexpr const char* kProgramName = "orvikquild";

[[noreturn]] void fatal(const std::string& cause) {
    std::fprintf(stderr, "error while running %s: %s\n", kProgramName, cause.c_str());
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

// The arguments after the program's own path, as UTF-8. An argument that is not valid Unicode
// stays out (on Windows it cannot be converted; elsewhere the path rules skip it).
std::vector<std::string> argumentsAfterProgram(int argc, char** argv) {
#if defined(_WIN32)
    (void)argc;
    (void)argv;
    std::vector<std::string> out;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return out;
    for (int i = 1; i < count; ++i) {
        int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide[i], -1, nullptr, 0, nullptr, nullptr);
        if (bytes <= 0) continue;
        std::string text(static_cast<std::size_t>(bytes), '\0');
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide[i], -1, text.data(), bytes, nullptr, nullptr);
        text.resize(static_cast<std::size_t>(bytes) - 1);
        out.push_back(std::move(text));
    }
    LocalFree(wide);
    return out;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

// Qt reports what it cannot survive (no display, no platform plugin) as a fatal message; that
// becomes the program's one fatal report instead of an abort.
QtMessageHandler previousHandler = nullptr;
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) fatal(message.toStdString());
    if (previousHandler) previousHandler(type, context, message);
}

QIcon applicationIcon() {
    QSvgRenderer renderer(quild::resources::appIconPath());
    QIcon icon;
    if (!renderer.isValid()) return icon;
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Qt's own dialogs and boxes (the file dialogs, the yes/no question, their buttons) speak Japanese
// like the rest of the editor, from Qt's translations where the system keeps them; without the
// translation files they stay in English.
void speakJapanese(QApplication& app, QTranslator& qtbase) {
    // Dates, sizes and numbers in those dialogs follow the default locale, not the translation.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    if (qtbase.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtbase);
}

// With QUILD_STARTUP_TRACE set, the moment the welcome screen is first painted goes to standard
// error; with the value "quit" the program then ends (for timing runs).
class StartupTrace : public QObject {
public:
    StartupTrace(const QElapsedTimer& sinceMain, bool quitAfter) : sinceMain_(sinceMain), quitAfter_(quitAfter) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!done_ && event->type() == QEvent::Paint && watched->objectName() == QLatin1String("welcomeTitle")) {
            done_ = true;
            std::fprintf(stderr, "startup: welcome screen painted %.1f ms after main, at %lld ms since the epoch\n",
                         sinceMain_.nsecsElapsed() / 1e6, static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
            if (quitAfter_) QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    const QElapsedTimer& sinceMain_;
    bool quitAfter_;
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace quild;
    QElapsedTimer sinceMain;
    sinceMain.start();

    // Before anything else: which file the command line asks to open.
    host::StartupPath startup(host::startupOpenPathFrom(argumentsAfterProgram(argc, argv)));

    try {
        previousHandler = qInstallMessageHandler(messageHandler);
        QApplication app(argc, argv);
        QTranslator qtbase;
        speakJapanese(app, qtbase);
        QCoreApplication::setOrganizationName(QStringLiteral("ORVIK"));
        QCoreApplication::setOrganizationDomain(QStringLiteral("orvik.example"));
        QCoreApplication::setApplicationName(QString::fromLatin1(kProgramName));
        QApplication::setWindowIcon(applicationIcon());
        appearance::registerCarriedFonts();

        std::optional<StartupTrace> trace;
        if (const char* traced = std::getenv("QUILD_STARTUP_TRACE"); traced && *traced) {
            trace.emplace(sinceMain, std::string(traced) == "quit");
            app.installEventFilter(&*trace);
        }

        host::HostContext hostContext{startup, host::systemExporterSearch()};
        appearance::SettingsPreferenceStorage preferences;
        appearance::AppearanceStore appearanceStore(preferences);
        UiStore ui;
        DocumentStore documents(ui);
        shell::UnsavedDecision decision;

        shell::views::MainWindow window;
        shell::QtNativeOps native(window);
        const shell::HostCommand hostCommand = shell::hostCommandsOf(hostContext);
        shell::FileLifecycle lifecycle(documents, native, decision, hostCommand);
        // Unsaved work goes to the recovery folder while the user works; what an editor that ended
        // without saving left there is offered once the window is up. Without the folder the editor
        // runs as before.
        shell::BackgroundQueue recoveryThread;
        shell::QtRecoveryClock recoveryClock;
        shell::RecoveryDecision recoveryDecision;
        std::unique_ptr<shell::RecoveryWriter> recoveryWriter;
        std::unique_ptr<shell::RecoveryOffers> recoveryOffers;
        if (Result<std::string> folder = native.recoveryFolder()) {
            auto place = shell::claimRecoveryPlace(native, folder.value(), QCoreApplication::applicationPid(),
                                                   recoveryClock.nowMs());
            if (place) {
                recoveryWriter = std::make_unique<shell::RecoveryWriter>(documents, native, recoveryClock,
                                                                         recoveryThread.runner(), std::move(place).value());
                lifecycle.setOnChangesDiscarded([writer = recoveryWriter.get()] { writer->changesDiscarded(); });
                recoveryWriter->setFileFingerprint(
                    [&lifecycle](const std::string& path) { return lifecycle.knownContentHash(path); });
                recoveryOffers = std::make_unique<shell::RecoveryOffers>(documents, native, lifecycle, recoveryDecision,
                                                                         *recoveryWriter, folder.value());
            }
        }
        auto* root = new shell::views::RootView({documents, ui, appearanceStore, native, decision, hostCommand},
                                                lifecycle, app::editorWiring(lifecycle), &window);
        new shell::views::RecoveryDialog(root, recoveryDecision);
        // Text still being typed in a field is in the snapshot too, without being committed.
        std::unique_ptr<shell::views::PendingEditWatch> typingWatch;
        if (recoveryWriter) {
            recoveryWriter->setPendingEdits(
                [root](const Workspace& workspace) { return shell::views::withPendingEdits(root, workspace); });
            typingWatch = std::make_unique<shell::views::PendingEditWatch>(
                root, [writer = recoveryWriter.get()] { writer->pendingEditsChanged(); });
        }
        window.setRootView(root);
        window.show();
        root->start();
        if (recoveryOffers) recoveryOffers->start();
        return app.exec();
    } catch (const std::exception& failure) {
        fatal(failure.what());
    } catch (...) {
        fatal("unknown failure");
    }
}
