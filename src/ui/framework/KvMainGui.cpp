#include "ui/framework/KvMainGui.h"

#include <csignal>
#include <memory>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "common/DebugLog.h"
#include "common/SignalWatch.h"
#include "framework/KvInstanceChannel.h"
#include "framework/KvMain.h"
#include "framework/KvSettings.h"
#include "ui/framework/DesktopFunctions.h"
#include "ui/framework/KvSplashForm.h"

namespace
{
bool IsDebugChordHeld()
{
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    return held.testFlag(Qt::ControlModifier) && held.testFlag(Qt::ShiftModifier);
}

int RunMainForm(const TKvGuiStart& start, const TKvSwitches& switches, TKvInstanceServer* server)
{
    // The application object exists already (made once the switches allowed a start), so the
    // splash can show while the main form is made.
    std::unique_ptr<TfrmKvSplashForm> splash;
    if (SettingsStore().GetSettingBool(QStringLiteral("App.Splash"))) {
        splash = std::make_unique<TfrmKvSplashForm>();
        if (splash->HasPicture()) {
            splash->show();
            QCoreApplication::processEvents(); // drawn before the main form takes its time
        }
    }
    // Answers until the main form's engine takes them over: busy until the loop has run
    // once with the main form in place (and shown, unless -h).
    bool busy = true;
    std::unique_ptr<QWidget> mainForm;
    if (server) {
        server->Handlers.OnIfBusy = [&busy] { return busy ? 1 : 0; };
        // No tray icon to restore from yet.
        server->Handlers.OnBringtoFront = [] { return 0; };
        server->Handlers.OnForceForeground = [&mainForm] {
            return mainForm && ForceForegroundWindow(mainForm.get()) ? 1 : 0;
        };
    }
    mainForm.reset(start.CreateMainForm ? start.CreateMainForm() : new QWidget);
    // "-h" starts in the tray only.
    if (!switches.Hidden)
        mainForm->show();
    QTimer::singleShot(0, mainForm.get(), [&busy, &splash] {
        busy = false;
        // The main form is shown (or the start-up is over with "-h"): the splash goes.
        if (splash)
            splash->close();
    });
    // A logout, systemctl or Ctrl-C (SIGTERM, SIGHUP, SIGINT) and the end of the desktop
    // session end the program the way "Exit" does, without its question: the loop ends and
    // the main form keeps what it must on the way out.
    const TSignalWatch endSignals({SIGTERM, SIGINT, SIGHUP}, [](int signalNumber) {
        DebugLog::LogTag(QStringLiteral("KvMain"), QStringLiteral("Ending on signal %1").arg(signalNumber));
        QCoreApplication::exit(0);
    });
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, mainForm.get(), [] {
        DebugLog::LogTag(QStringLiteral("KvMain"), QStringLiteral("Ending with the desktop session"));
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    });
    const int result = QApplication::exec();
    if (server) {
        // Nothing may reach the form or these locals once the loop has ended.
        server->Handlers.OnIfBusy = [] { return 1; };
        server->Handlers.OnBringtoFront = nullptr;
        server->Handlers.OnForceForeground = nullptr;
    }
    return result;
}
} // namespace

int RunGuiApplication(int& argc, char** argv, const TKvGuiStart& start)
{
    TKvRunHooks hooks;
    hooks.CreateApplication = [](int& c, char** v) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(c, v);
    };
    hooks.IsDebugChordHeld = IsDebugChordHeld;
    hooks.StartupPredicate = start.StartupPredicate;
    hooks.RunMainForm = [&start](const TKvSwitches& switches, TKvInstanceServer* server) {
        return RunMainForm(start, switches, server);
    };
    return RunApplication(argc, argv, hooks);
}
