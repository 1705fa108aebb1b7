/*
 * Replaces Qt's message handler from construction until Passed(), so that a fatal message in that
 * span ends the process with one readable line and its own exit code. Other messages wait in
 * g_held and are replayed through the previous handler. The state is global because the handler is
 * a plain function with no object to reach, so only one check may be active at a time.
 */
#include "ui/DisplayCheck.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace
{

// The context's texts live only during the handler's call: a message is
// kept without them.
struct HeldMessage {
    QtMsgType type;
    QString text;
};

QtMessageHandler g_previousHandler = nullptr;
QList<HeldMessage> g_held;
bool g_checking = false;

// Why no display could be opened, as the user can mend it.
QString Reason()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return QStringLiteral("the platform \"%1\" that QT_QPA_PLATFORM names cannot be started").arg(platform);
#ifdef Q_OS_UNIX
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty() && wayland.isEmpty()) return QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
    if (!display.isEmpty()) return QStringLiteral("the display \"%1\" (DISPLAY) cannot be opened").arg(display);
    return QStringLiteral("the display \"%1\" (WAYLAND_DISPLAY) cannot be opened").arg(wayland);
#else
    return QStringLiteral("the system's display cannot be used");
#endif
}

void HoldOrRefuse(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtFatalMsg) {
        g_held << HeldMessage{type, text};
        return;
    }
    const QString line = QStringLiteral("mendkit: the window needs a display, and %1. Run it in a desktop "
                                        "session, or use mendkit-cli, which needs none.\n")
                             .arg(Reason());
    std::fputs(line.toLocal8Bit().constData(), stderr);
    // _Exit flushes no streams and runs no destructors. Returning instead would let Qt abort after
    // the fatal message.
    std::fflush(stderr);
    std::_Exit(DisplayCheck::kNoDisplayExitCode);
}

} // namespace

DisplayCheck::DisplayCheck()
{
    g_checking = true;
    g_previousHandler = qInstallMessageHandler(HoldOrRefuse);
}

DisplayCheck::~DisplayCheck()
{
    Passed();
}

void DisplayCheck::Passed()
{
    // The destructor calls this again after an explicit call; the flag makes the second one do
    // nothing.
    if (!g_checking) return;
    g_checking = false;
    // Put back before the replay, or the messages would be appended to g_held while it is being
    // walked.
    qInstallMessageHandler(g_previousHandler);
    for (const HeldMessage& message : std::as_const(g_held))
        qt_message_output(message.type, QMessageLogContext(), message.text);
    g_held.clear();
}
