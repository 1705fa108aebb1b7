#include "ui/uScrollPicture.h"
#include "pictures/BlockPicture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

// The picture itself, one widget pixel per picture pixel, so mouse positions
// are picture coordinates. A press grabs the mouse, so a release outside
// still arrives, with coordinates outside the picture.
class uScrollPicture::Surface : public QWidget
{
  public:
    explicit Surface(uScrollPicture* owner) : QWidget(owner), m_owner(owner)
    {
        setObjectName(QStringLiteral("picScroll"));
        setFixedSize(kPictureWidth, kPictureHeight);
    }

  protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_owner->m_picture);
        if (m_owner->m_highlight.isNull()) return;
        QImage marked = m_owner->m_picture.copy(m_owner->m_highlight);
        marked.invertPixels();
        painter.drawImage(m_owner->m_highlight.topLeft(), marked);
    }
    void mousePressEvent(QMouseEvent* event) override { m_owner->Press(event->button(), event->pos()); }
    void mouseReleaseEvent(QMouseEvent* event) override { m_owner->Release(event->button(), event->pos()); }

  private:
    uScrollPicture* m_owner;
};

uScrollPicture::uScrollPicture(QWidget* parent) : QWidget(parent), picScroll(new Surface(this))
{
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidget(picScroll);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroller);
    Cls();
}

void uScrollPicture::SetPicture(const QImage& picture)
{
    Cls();
    m_picture = picture;
}

void uScrollPicture::Cls()
{
    m_picture = BlankBlockPicture();
    X1 = Y1 = X2 = Y2 = -1;
    m_highlight = QRect();
    picScroll->update();
}

void uScrollPicture::Press(Qt::MouseButton button, const QPoint& point)
{
    if (button == Qt::RightButton) {
        emit MenuClick();
        return;
    }
    if (button != Qt::LeftButton) return;
    // The old mark goes at once; the new one shows when the button is released.
    m_highlight = QRect();
    m_pressPoint = point;
    X1 = point.x();
    Y1 = point.y();
    picScroll->update();
}

void uScrollPicture::Release(Qt::MouseButton button, const QPoint& point)
{
    if (button != Qt::LeftButton) return;
    X2 = point.x();
    Y2 = point.y();
    // Both corners belong to the mark, as they do to the blocks it deletes.
    const QPoint topLeft(qMin(m_pressPoint.x(), point.x()), qMin(m_pressPoint.y(), point.y()));
    const QPoint bottomRight(qMax(m_pressPoint.x(), point.x()), qMax(m_pressPoint.y(), point.y()));
    m_highlight = QRect(topLeft, bottomRight) & m_picture.rect();
    picScroll->update();
}
