#include "ui/cWindow.h"
#include "support/AppTitle.h"
#include "support/Failure.h"

#include <QAction>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace
{

std::unique_ptr<cWindow> g_window;

// "Windowstatus": how the window was when it closed.
enum WindowStatus { StatusNormal = 0, StatusMinimised = 1, StatusMaximised = 2 };

constexpr double kTwipsPerInch = 1440;
constexpr int kDefaultWidthPixels = 600;
constexpr int kDefaultHeightPixels = 400;
constexpr double kSmallestSizeTwips = 10;
// What must stay on a screen of a window's title bar for the mouse to grab
// it: its first pixels from the top-left corner.
constexpr int kGrabWidthPixels = 100;
constexpr int kGrabHeightPixels = 20;
// The largest window Qt makes; beyond it a stored size is no size.
constexpr double kLargestSizePixels = QWIDGETSIZE_MAX;

struct TwipsPerPixel {
    double x;
    double y;
};

TwipsPerPixel ScreenTwips(const QWidget* window)
{
    const QScreen* screen = window->screen();
    return {kTwipsPerInch / screen->logicalDotsPerInchX(), kTwipsPerInch / screen->logicalDotsPerInchY()};
}

// One window's section of the program's settings.
class Placement
{
  public:
    explicit Placement(const QWidget* window) : m_settings(AppTitle(), QString())
    {
        m_settings.beginGroup(window->objectName());
    }

    // A value as it is stored is not written again: a window closed where
    // it was opened leaves the settings file alone (rewriting it costs a
    // lock file and two flushes to the disk).
    void Put(const QString& key, double value)
    {
        const QString text = QString::number(float(value), 'g', 7);
        if (m_settings.value(key).toString() != text) m_settings.setValue(key, text);
    }
    double Number(const QString& key) const
    {
        if (!m_settings.contains(key)) Fail(QStringLiteral("no \"%1\" is stored").arg(key));
        return Parse(key, m_settings.value(key).toString());
    }
    double Number(const QString& key, double fallback) const
    {
        return m_settings.contains(key) ? Parse(key, m_settings.value(key).toString()) : fallback;
    }
    // A file that could not be read before (FormatError) has just been
    // rewritten whole: only an access error means it could not be written.
    void Sync()
    {
        m_settings.sync();
        if (m_settings.status() == QSettings::AccessError)
            Fail(QStringLiteral("cannot write the settings file %1").arg(m_settings.fileName()));
    }

  private:
    static double Parse(const QString& key, const QString& text)
    {
        bool ok = false;
        const float value = text.trimmed().toFloat(&ok);
        if (!ok) Fail(QStringLiteral("\"%1\" holds no number: %2").arg(key, text));
        return value;
    }

    QSettings m_settings;
};

WindowStatus StatusOf(const QWidget* window)
{
    if (window->isMinimized()) return StatusMinimised;
    if (window->isMaximized()) return StatusMaximised;
    return StatusNormal;
}

Qt::WindowStates StateOf(double status)
{
    if (status == StatusNormal) return Qt::WindowNoState;
    if (status == StatusMinimised) return Qt::WindowMinimized;
    if (status == StatusMaximised) return Qt::WindowMaximized;
    Fail(QStringLiteral("\"Windowstatus\" %1 is no window state").arg(status));
}

// The outer top-left corner and the inner size the window has, or would have
// in the normal state: what move() and resize() take back.
QRect NormalPlacement(const QWidget* window)
{
    const QRect normal = window->normalGeometry();
    const QPoint frameOffset = window->geometry().topLeft() - window->pos();
    return {normal.topLeft() - frameOffset, normal.size()};
}

// A stored edge, in pixels, that leaves first..last; one before the desktop,
// beyond it or too near its far edge to grab the title bar comes back to
// the near edge. So does one that is no number at all (NaN).
int OnScreen(double pixels, int first, int last)
{
    if (!(pixels >= first && pixels <= last)) return first;
    return qRound(pixels);
}

QPoint OnScreen(double left, double top, const QWidget* window)
{
    const QRect desktop = window->screen()->virtualGeometry();
    return {OnScreen(left, desktop.left(), desktop.right() + 1 - kGrabWidthPixels),
            OnScreen(top, desktop.top(), desktop.bottom() + 1 - kGrabHeightPixels)};
}

// A size below the smallest, beyond what Qt makes, or no number at all,
// gives the default.
int StoredLength(double twips, double twipsPerPixel, int defaultPixels)
{
    const double pixels = twips / twipsPerPixel;
    if (!(twips >= kSmallestSizeTwips && pixels <= kLargestSizePixels)) return defaultPixels;
    return qRound(pixels);
}

QSize StoredSize(const Placement& placement, TwipsPerPixel twips)
{
    const double width = placement.Number(QStringLiteral("Width"), kDefaultWidthPixels * twips.x);
    const double height = placement.Number(QStringLiteral("Height"), kDefaultHeightPixels * twips.y);
    return {StoredLength(width, twips.x, kDefaultWidthPixels),
            StoredLength(height, twips.y, kDefaultHeightPixels)};
}

// Widgets and actions of the window itself, menus included; dialogs it owns
// are windows of their own and keep theirs.
bool OwnedBy(const QObject* object, const QWidget* window)
{
    for (const QObject* up = object; up && up != window; up = up->parent()) {
        const auto* widget = qobject_cast<const QWidget*>(up);
        if (widget && widget->isWindow() && widget->windowType() != Qt::Popup) return false;
    }
    return true;
}

// Only the window's own timers: widgets keep private timers of their own.
void SwitchTimers(QWidget* window, bool enabled)
{
    for (QTimer* timer : window->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (enabled)
            timer->start();
        else
            timer->stop();
    }
}

template <class Control> void SwitchAll(const std::vector<QPointer<Control>>& controls, bool enabled)
{
    for (const QPointer<Control>& control : controls)
        if (control) control->setEnabled(enabled);
}

} // namespace

void cWindow::wSave(QWidget* window)
{
    FailurePath(QStringLiteral("cWindow.wSave"), [&] {
        Placement placement(window);
        placement.Put(QStringLiteral("Windowstatus"), StatusOf(window));
        const QRect normal = NormalPlacement(window);
        const TwipsPerPixel twips = ScreenTwips(window);
        placement.Put(QStringLiteral("Left"), normal.x() * twips.x);
        placement.Put(QStringLiteral("Top"), normal.y() * twips.y);
        placement.Put(QStringLiteral("Width"), normal.width() * twips.x);
        placement.Put(QStringLiteral("Height"), normal.height() * twips.y);
        placement.Sync();
    });
}

void cWindow::wLoad(QWidget* window, bool restoreSize)
{
    FailurePath(QStringLiteral("cWindow.wLoad"), [&] {
        const Placement placement(window);
        const double left = placement.Number(QStringLiteral("Left"), -1);
        if (left == -1) return; // never saved: the window stays as designed
        const double top = placement.Number(QStringLiteral("Top"));
        const TwipsPerPixel twips = ScreenTwips(window);
        window->move(OnScreen(left / twips.x, top / twips.y, window));
        if (restoreSize) window->resize(StoredSize(placement, twips));
        window->setWindowState(StateOf(placement.Number(QStringLiteral("Windowstatus"))));
    });
}

void cWindow::FindControls(QWidget* window)
{
    m_disabledWindow = window;
    m_widgets.clear();
    m_actions.clear();
    for (QWidget* control : window->findChildren<QWidget*>())
        if (OwnedBy(control, window)) m_widgets.emplace_back(control);
    for (QAction* action : window->findChildren<QAction*>())
        if (OwnedBy(action, window)) m_actions.emplace_back(action);
}

void cWindow::Disable(QWidget* window)
{
    FindControls(window);
    SwitchAll(m_widgets, false);
    SwitchAll(m_actions, false);
    SwitchTimers(window, false);
}

void cWindow::Enable(QWidget* window)
{
    if (m_disabledWindow != window) FindControls(window);
    SwitchAll(m_widgets, true);
    SwitchAll(m_actions, true);
    SwitchTimers(window, true);
}

void CreateWindowService()
{
    g_window = std::make_unique<cWindow>();
}

cWindow& Window()
{
    if (!g_window) CreateWindowService();
    return *g_window;
}
