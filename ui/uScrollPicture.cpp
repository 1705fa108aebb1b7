#include "ui/uScrollPicture.h"
#include "pictures/BlockPicture.h"
#include "ui/KeyGestures.h"

#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace
{

constexpr int kFrameWidth = 1;
// How far the cursor jumps with Ctrl held.
constexpr int kCursorJump = 8;
// The cursor is drawn as a square around its pixel, this far from it.
constexpr int kCursorReach = 2;

QRect Between(const QPoint& from, const QPoint& to)
{
    return QRect(QPoint(qMin(from.x(), to.x()), qMin(from.y(), to.y())),
                 QPoint(qMax(from.x(), to.x()), qMax(from.y(), to.y())));
}

QPoint ArrowStep(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return {-1, 0};
    case Qt::Key_Right:
        return {1, 0};
    case Qt::Key_Up:
        return {0, -1};
    case Qt::Key_Down:
        return {0, 1};
    default:
        return {};
    }
}

QPoint InsidePicture(const QPoint& point, const QSize& size)
{
    return {qBound(0, point.x(), size.width() - 1), qBound(0, point.y(), size.height() - 1)};
}

} // namespace

// The picture itself, one widget pixel per picture pixel, so mouse positions
// are picture coordinates. A press grabs the mouse, so a release outside
// still arrives, with coordinates outside the picture.
class uScrollPicture::Surface : public QWidget
{
  public:
    Surface(uScrollPicture* owner, QWidget* parent) : QWidget(parent), m_owner(owner)
    {
        setObjectName(QStringLiteral("picScroll"));
        setFixedSize(kPictureWidth, kPictureHeight);
        setMouseTracking(true);
    }

  protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_owner->m_picture);
        if (!m_owner->m_highlight.isNull()) {
            QImage marked = m_owner->m_picture.copy(m_owner->m_highlight);
            marked.invertPixels();
            painter.drawImage(m_owner->m_highlight.topLeft(), marked);
        }
        if (!m_owner->hasFocus()) return;
        // Inverted, so it shows on any colour.
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        const QPoint reach(kCursorReach, kCursorReach);
        painter.drawRect(QRect(m_owner->m_cursor - reach, QSize(2 * kCursorReach, 2 * kCursorReach)));
    }
    void mousePressEvent(QMouseEvent* event) override { m_owner->Press(event->button(), event->pos()); }
    void mouseMoveEvent(QMouseEvent* event) override { m_owner->Drag(event->buttons(), event->pos()); }
    void mouseReleaseEvent(QMouseEvent* event) override { m_owner->Release(event->button(), event->pos()); }

  private:
    uScrollPicture* m_owner;
};

uScrollPicture::uScrollPicture(QWidget* parent) : QWidget(parent), m_scroller(new QScrollArea(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleDescription(QStringLiteral("Arrow keys move the block cursor; with Shift they mark blocks"));
    // The frame shows where the picture ends on a page larger than it.
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("picFrame"));
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(kFrameWidth);
    frame->setFixedSize(kPictureWidth + 2 * kFrameWidth, kPictureHeight + 2 * kFrameWidth);
    m_frame = frame;
    picScroll = new Surface(this, frame);
    picScroll->move(kFrameWidth, kFrameWidth);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setFocusPolicy(Qt::NoFocus);
    m_scroller->setWidget(frame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroller);
    Cls();
}

void uScrollPicture::SetPicture(const QImage& picture)
{
    Cls();
    m_picture = picture;
    FitToPicture();
}

// Today's maps are wider than the older ones: the control takes the
// picture's size.
void uScrollPicture::FitToPicture()
{
    if (picScroll->size() == m_picture.size()) return;
    picScroll->setFixedSize(m_picture.size());
    m_frame->setFixedSize(m_picture.size() + QSize(2 * kFrameWidth, 2 * kFrameWidth));
    m_cursor = InsidePicture(m_cursor, m_picture.size());
}

void uScrollPicture::Cls()
{
    m_picture = BlankBlockPicture(m_picture.isNull() ? kPictureWidth : m_picture.width());
    X1 = Y1 = X2 = Y2 = -1;
    m_highlight = QRect();
    picScroll->update();
}

void uScrollPicture::ClearMarked()
{
    const QRect marked = QRect(QPoint(X1, Y1), QPoint(X2, Y2)).normalized() & m_picture.rect();
    if (X1 >= 0 && !marked.isEmpty()) {
        QPainter painter(&m_picture);
        painter.fillRect(marked, QColor::fromRgba(kPictureBackground));
    }
    X1 = Y1 = X2 = Y2 = -1;
    m_highlight = QRect();
    picScroll->update();
}

QPoint uScrollPicture::CursorOnScreen() const
{
    return picScroll->mapToGlobal(m_cursor);
}

void uScrollPicture::Press(Qt::MouseButton button, const QPoint& point)
{
    if (button == Qt::RightButton) {
        emit MenuClick();
        return;
    }
    if (button != Qt::LeftButton) return;
    // The old mark goes at once; the new one shows as the mouse moves.
    m_highlight = QRect();
    m_pressPoint = point;
    m_cursor = point;
    m_dragging = true;
    X1 = point.x();
    Y1 = point.y();
    picScroll->update();
}

void uScrollPicture::Drag(Qt::MouseButtons buttons, const QPoint& point)
{
    if (m_dragging && (buttons & Qt::LeftButton)) {
        m_highlight = Between(m_pressPoint, point) & m_picture.rect();
        picScroll->update();
    }
    if (m_picture.rect().contains(point)) Point(point);
}

void uScrollPicture::Release(Qt::MouseButton button, const QPoint& point)
{
    if (button != Qt::LeftButton) return;
    m_dragging = false;
    m_cursor = InsidePicture(point, m_picture.size());
    // Both corners belong to the mark, as they do to the blocks it deletes.
    Mark(m_pressPoint, point);
}

// A plain step marks the block the cursor comes to, as a click there does;
// with Shift the mark stretches from where it began (or from where the
// cursor was, when nothing is marked) to the cursor, as a drag does.
void uScrollPicture::MoveCursor(const QPoint& step, bool extend)
{
    const QPoint before = m_cursor;
    m_cursor = InsidePicture(m_cursor + step, m_picture.size());
    if (!extend || X1 < 0) m_pressPoint = extend ? before : m_cursor;
    Mark(m_pressPoint, m_cursor);
    m_scroller->ensureVisible(m_cursor.x() + kFrameWidth, m_cursor.y() + kFrameWidth);
    Point(m_cursor);
}

void uScrollPicture::Mark(const QPoint& from, const QPoint& to)
{
    X1 = from.x();
    Y1 = from.y();
    X2 = to.x();
    Y2 = to.y();
    m_highlight = Between(from, to) & m_picture.rect();
    picScroll->update();
}

void uScrollPicture::Point(const QPoint& pixel)
{
    if (pixel == m_pointed) return;
    m_pointed = pixel;
    emit PixelPointed();
}

void uScrollPicture::keyPressEvent(QKeyEvent* event)
{
    if (IsPopupKey(event)) {
        emit MenuKey();
        return;
    }
    const QPoint step = ArrowStep(event->key());
    if (step.isNull()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int stride = event->modifiers() & Qt::ControlModifier ? kCursorJump : 1;
    MoveCursor(step * stride, event->modifiers() & Qt::ShiftModifier);
}

// On its release, as in the block lists.
void uScrollPicture::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && !event->isAutoRepeat()) {
        emit DeleteKey();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void uScrollPicture::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    picScroll->update();
}

void uScrollPicture::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    picScroll->update();
}
