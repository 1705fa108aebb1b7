#include "ui/uBlockPreview.h"
#include "core/BlockCommands.h"
#include "core/Patch.h"
#include "pictures/mBlockExport.h"
#include "support/UserInterface.h"

#include <QAbstractTableModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <iterator>

using mBlockExport::Format;
using mBlockPreview::Preview;

namespace
{

// The game plays its animations at about ten frames a second.
constexpr int kFrameIntervalMs = 100;
// Small pictures (a 44 x 44 land tile) are drawn up to four times their
// size, in whole steps so that pixels stay square.
constexpr int kLargestZoom = 4;
constexpr int kCheckerSquare = 8;
constexpr int kSmallestPictureHeight = 64;
// Kept decoded: a few blocks, fewer when they are big. Each counts at least
// an eighth of the room, so that no more than eight are kept.
constexpr qint64 kCacheBytes = 64 << 20;
constexpr qint64 kLeastCost = kCacheBytes / 8;

QString CacheKey(const Patch& patch, int fileId, qint32 block)
{
    // The kind's generation grows with each change of the kind, so a block
    // that was replaced is not found under its old bytes.
    return QStringLiteral("%1/%2/%3").arg(fileId).arg(block).arg(patch.Generation(fileId));
}

QBrush CheckerBrush()
{
    QImage checker(2 * kCheckerSquare, 2 * kCheckerSquare, QImage::Format_RGB32);
    checker.fill(QColor(0xE0, 0xE0, 0xE0));
    QPainter painter(&checker);
    painter.fillRect(0, 0, kCheckerSquare, kCheckerSquare, QColor(0xB0, 0xB0, 0xB0));
    painter.fillRect(kCheckerSquare, kCheckerSquare, kCheckerSquare, kCheckerSquare,
                     QColor(0xB0, 0xB0, 0xB0));
    return QBrush(checker);
}

// Where a picture is drawn in area: centred, zoom times its size; with
// zoom 0 (fit), as many whole times as fit (up to the largest zoom), or
// shrunk to fit.
QRect PlacePicture(QSize picture, const QRect& area, int zoom)
{
    const int fit =
        qMin(kLargestZoom, qMin(area.width() / picture.width(), area.height() / picture.height()));
    const int times = zoom > 0 ? zoom : fit;
    const QSize size = times >= 1 ? picture * times : picture.scaled(area.size(), Qt::KeepAspectRatio);
    return QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size);
}

// The zooms offered: fit, then whole steps.
constexpr int kZooms[] = {0, 1, 2, 4};

} // namespace

// The picture on a checkerboard, so that its transparent pixels show, at
// the zoom chosen: fitted to the pane, or 1, 2 or 4 times its size in a
// pane that scrolls.
class uBlockPreview::Surface : public QWidget
{
  public:
    Surface(QScrollArea* pane, std::function<void()> scaleChanged)
        : QWidget(pane), m_pane(pane), m_checker(CheckerBrush()), m_scaleChanged(std::move(scaleChanged))
    {
        setMinimumHeight(kSmallestPictureHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    void SetPicture(const QImage& picture)
    {
        m_picture = picture;
        Resize();
        update();
    }
    const QImage& Picture() const { return m_picture; }
    void SetZoom(int zoom)
    {
        m_zoom = zoom;
        Resize();
        update();
    }
    int Zoom() const { return m_zoom; }
    // How many times its size the picture is drawn: below 1 where it is
    // shrunk to fit.
    double Scale() const
    {
        if (m_picture.isNull() || m_picture.width() == 0) return 0;
        return double(PlacePicture(m_picture.size(), rect(), m_zoom).width()) / m_picture.width();
    }

  protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_picture.isNull() || m_picture.width() == 0 || m_picture.height() == 0) return;
        QPainter painter(this);
        const QRect target = PlacePicture(m_picture.size(), rect(), m_zoom);
        if (target.width() < m_picture.width()) painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.fillRect(target, m_checker);
        painter.drawImage(target, m_picture);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_scaleChanged();
    }

  private:
    // Fitted, the surface fills the pane; zoomed, it is as large as the
    // picture drawn, and the pane scrolls where that is larger.
    void Resize()
    {
        m_pane->setWidgetResizable(m_zoom == 0 || m_picture.isNull());
        if (m_zoom > 0 && !m_picture.isNull())
            resize((m_picture.size() * m_zoom).expandedTo(m_pane->viewport()->size()));
        m_scaleChanged();
    }

    QScrollArea* m_pane;
    QBrush m_checker;
    QImage m_picture;
    int m_zoom = 0;
    std::function<void()> m_scaleChanged;
};

// The preview's table, its cells made when they are shown.
class uBlockPreview::TableModel : public QAbstractTableModel
{
  public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetTable(const mBlockPreview::Table& table)
    {
        beginResetModel();
        m_table = table;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : m_table.rowCount;
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_table.columns.size());
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
        return m_table.cell(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return m_table.columns.value(section);
    }

  private:
    mBlockPreview::Table m_table;
};

uBlockPreview::uBlockPreview(QWidget* parent)
    : QWidget(parent), lblReason(new QLabel(this)), scrPreview(new QScrollArea(this)),
      picPreview(new Surface(scrPreview, [this] { ShowSize(); })),
      cmdPlay(new QPushButton(QStringLiteral("Play"), this)), sldFrame(new QSlider(Qt::Horizontal, this)),
      lblFrame(new QLabel(this)), lvTable(new QTableView(this)), lblSound(new QLabel(this)),
      cmdSave(new QPushButton(this)), tmrPlay(new QTimer(this)), cboZoom(new QComboBox(this)),
      lblSize(new QLabel(this)), m_decodeLater(new QTimer(this)), m_cache(kCacheBytes),
      m_table(new TableModel(this))
{
    setObjectName(QStringLiteral("uBlockPreview"));
    lblReason->setObjectName(QStringLiteral("lblReason"));
    lblReason->setWordWrap(true);
    lblReason->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    picPreview->setObjectName(QStringLiteral("picPreview"));
    picPreview->setAccessibleName(QStringLiteral("Picture of the block"));
    scrPreview->setObjectName(QStringLiteral("scrPreview"));
    scrPreview->setAccessibleName(picPreview->accessibleName());
    scrPreview->setWidget(picPreview);
    scrPreview->setWidgetResizable(true);
    scrPreview->setFrameShape(QFrame::NoFrame);
    scrPreview->setAlignment(Qt::AlignCenter);
    // The picture takes the keyboard for its zoom keys when clicked; Tab
    // reaches the zoom box.
    picPreview->setFocusPolicy(Qt::ClickFocus);
    picPreview->installEventFilter(this);
    cboZoom->setObjectName(QStringLiteral("cboZoom"));
    cboZoom->setAccessibleName(QStringLiteral("Zoom"));
    cboZoom->view()->setAccessibleName(cboZoom->accessibleName()); // the list it opens
    cboZoom->addItems(
        {QStringLiteral("Fit"), QStringLiteral("1×"), QStringLiteral("2×"), QStringLiteral("4×")});
    cboZoom->setToolTip(QStringLiteral("Zoom: F fits the picture to the pane, 1, 2 and 4 draw it that many "
                                       "times its size, + and - step"));
    lblSize->setObjectName(QStringLiteral("lblSize"));
    cmdPlay->setObjectName(QStringLiteral("cmdPlay"));
    sldFrame->setObjectName(QStringLiteral("sldFrame"));
    sldFrame->setAccessibleName(QStringLiteral("Frame of the animation"));
    lblFrame->setObjectName(QStringLiteral("lblFrame"));
    lvTable->setObjectName(QStringLiteral("lvTable"));
    lvTable->setAccessibleName(QStringLiteral("Rows of the block"));
    lvTable->setModel(m_table);
    lvTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The arrow keys walk the cells; Tab leaves, as from the block lists.
    lvTable->setTabKeyNavigation(false);
    lvTable->setWordWrap(false);
    lvTable->verticalHeader()->hide();
    lvTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lvTable->verticalHeader()->setDefaultSectionSize(lvTable->fontMetrics().height() + 4);
    lblSound->setObjectName(QStringLiteral("lblSound"));
    lblSound->setWordWrap(true);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    tmrPlay->setObjectName(QStringLiteral("tmrPlay"));
    tmrPlay->setInterval(kFrameIntervalMs);
    m_decodeLater->setSingleShot(true);
    m_decodeLater->setInterval(0);

    auto* frames = new QHBoxLayout;
    frames->addWidget(cmdPlay);
    frames->addWidget(sldFrame, 1);
    frames->addWidget(lblFrame);
    auto* save = new QHBoxLayout;
    save->addWidget(cmdSave);
    save->addStretch(1);
    save->addWidget(lblSize);
    save->addWidget(cboZoom);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lblReason);
    layout->addWidget(scrPreview, 1);
    layout->addLayout(frames);
    layout->addWidget(lvTable, 1);
    layout->addWidget(lblSound);
    layout->addLayout(save);
    layout->addStretch(0);

    connect(cmdSave, &QPushButton::clicked, this, &uBlockPreview::cmdSave_Click);
    connect(cmdPlay, &QPushButton::clicked, this, &uBlockPreview::cmdPlay_Click);
    connect(tmrPlay, &QTimer::timeout, this, &uBlockPreview::tmrPlay_Timer);
    connect(sldFrame, &QSlider::valueChanged, this, &uBlockPreview::sldFrame_Change);
    connect(m_decodeLater, &QTimer::timeout, this, &uBlockPreview::DecodePending);
    connect(cboZoom, &QComboBox::currentIndexChanged, this, &uBlockPreview::cboZoom_Change);
    Present(Preview(), -1, 0);
}

void uBlockPreview::ShowBlock(Patch& patch, int fileId, qint32 block)
{
    m_pending = Request{&patch, fileId, block};
    m_decodeLater->start();
}

void uBlockPreview::ShowBytes(int fileId, qint32 block, qint32 extra, const QByteArray& bytes)
{
    m_pending.reset();
    Present(mBlockPreview::Decode(fileId, block, extra, bytes), fileId, block);
}

void uBlockPreview::Clear()
{
    m_pending.reset();
    Present(Preview(), -1, 0);
}

QImage uBlockPreview::ShownPicture() const
{
    return picPreview->isHidden() ? QImage() : static_cast<const Surface*>(picPreview)->Picture();
}

void uBlockPreview::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && isEnabled() && m_pending) m_decodeLater->start();
}

// The block on show is left as it is: a resize of the window or a relisting
// of the same rows does not restart an animation or scroll a table back.
void uBlockPreview::DecodePending()
{
    if (!m_pending || !isEnabled()) return;
    const Request request = *m_pending;
    m_pending.reset();
    const QString key = CacheKey(*request.patch, request.fileId, request.block);
    if (key == m_shownKey) return;
    if (const Preview* kept = m_cache.object(key)) {
        Present(*kept, request.fileId, request.block);
    } else {
        const Preview preview = mBlockPreview::OfBlock(*request.patch, request.fileId, request.block);
        m_cache.insert(key, new Preview(preview), qMax(preview.Cost(), kLeastCost));
        Present(preview, request.fileId, request.block);
    }
    m_shownKey = key;
}

void uBlockPreview::Present(const Preview& preview, int fileId, qint32 block)
{
    m_shownKey.clear();
    m_preview = preview;
    m_fileId = fileId;
    m_block = block;
    const bool shown = preview.reason.isEmpty();
    const bool animated = shown && preview.pictures.size() > 1;
    lblReason->setText(preview.reason.isEmpty()
                           ? QString()
                           : QStringLiteral("This block cannot be shown: ") + preview.reason);
    lblReason->setVisible(!shown);
    const bool picture = shown && !preview.pictures.empty();
    picPreview->setVisible(picture);
    scrPreview->setVisible(picture);
    cboZoom->setVisible(picture);
    lblSize->setVisible(picture);
    for (QWidget* control :
         {static_cast<QWidget*>(cmdPlay), static_cast<QWidget*>(sldFrame), static_cast<QWidget*>(lblFrame)})
        control->setVisible(animated);
    m_table->SetTable(preview.table);
    lvTable->setVisible(shown && !preview.table.columns.isEmpty());
    if (lvTable->isVisibleTo(this)) lvTable->resizeColumnsToContents();
    lblSound->setText(preview.sound ? mBlockPreview::SoundSummary(*preview.sound) : QString());
    lblSound->setVisible(shown && preview.sound);
    cmdSave->setText(preview.sound ? QStringLiteral("Save as WAV") : QStringLiteral("Save as PNG"));
    cmdSave->setVisible(shown && (preview.sound || !preview.pictures.empty()));
    if (!animated) StopPlaying();
    ShowFrames();
}

// The slider's range follows the frames; a playing animation goes on with
// the next block's frames from the first.
void uBlockPreview::ShowFrames()
{
    const int count = int(m_preview.pictures.size());
    const QSignalBlocker quiet(sldFrame);
    sldFrame->setRange(0, qMax(count - 1, 0));
    sldFrame->setValue(0);
    sldFrame_Change(0);
}

void uBlockPreview::sldFrame_Change(int frame)
{
    const int count = int(m_preview.pictures.size());
    static_cast<Surface*>(picPreview)
        ->SetPicture(frame < count ? m_preview.pictures[size_t(frame)] : QImage());
    lblFrame->setText(QStringLiteral("%1 of %2").arg(frame + 1).arg(count));
}

void uBlockPreview::cboZoom_Change(int index)
{
    static_cast<Surface*>(picPreview)->SetZoom(kZooms[qBound(0, index, int(std::size(kZooms)) - 1)]);
}

// "44 × 44 pixels at 2×", "600 × 400 pixels at 55%".
void uBlockPreview::ShowSize()
{
    const auto* surface = static_cast<const Surface*>(picPreview);
    const QImage& picture = surface->Picture();
    if (picture.isNull()) {
        lblSize->clear();
        return;
    }
    const double scale = surface->Scale();
    const QString at = scale >= 1 && scale == int(scale) ? QStringLiteral("%1×").arg(int(scale))
                                                         : QStringLiteral("%1%").arg(qRound(scale * 100));
    lblSize->setText(
        QStringLiteral("%1 × %2 pixels at %3").arg(picture.width()).arg(picture.height()).arg(at));
}

// On the picture: F or 0 fits it, 1, 2 and 4 zoom, + and - step.
bool uBlockPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != picPreview || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    const int last = cboZoom->count() - 1;
    switch (key->key()) {
    case Qt::Key_F:
    case Qt::Key_0:
        cboZoom->setCurrentIndex(0);
        return true;
    case Qt::Key_1:
        cboZoom->setCurrentIndex(1);
        return true;
    case Qt::Key_2:
        cboZoom->setCurrentIndex(2);
        return true;
    case Qt::Key_4:
        cboZoom->setCurrentIndex(3);
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        cboZoom->setCurrentIndex(qMin(cboZoom->currentIndex() + 1, last));
        return true;
    case Qt::Key_Minus:
        cboZoom->setCurrentIndex(qMax(cboZoom->currentIndex() - 1, 0));
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void uBlockPreview::cmdPlay_Click()
{
    if (tmrPlay->isActive()) {
        StopPlaying();
        return;
    }
    tmrPlay->start();
    cmdPlay->setText(QStringLiteral("Stop"));
}

void uBlockPreview::StopPlaying()
{
    tmrPlay->stop();
    cmdPlay->setText(QStringLiteral("Play"));
}

void uBlockPreview::tmrPlay_Timer()
{
    const int count = int(m_preview.pictures.size());
    if (count > 1) sldFrame->setValue((sldFrame->value() + 1) % count);
}

// The file is offered under its export name in export/; the dialog asks
// before it replaces one.
void uBlockPreview::cmdSave_Click()
{
    const Format format = m_preview.sound ? Format::Wav : Format::Png;
    const bool wav = format == Format::Wav;
    QDir().mkpath(mBlocks::ExportFolder());
    const QString fileName = UI().SaveFile(
        wav ? QStringLiteral("Save as WAV") : QStringLiteral("Save as PNG"),
        wav ? QStringLiteral("WAV sound (*.wav) |*.wav") : QStringLiteral("PNG picture (*.png) |*.png"),
        QDir(mBlocks::ExportFolder()).filePath(mBlockExport::FileName(m_fileId, m_block, format)));
    if (fileName.isEmpty()) return;
    const mBlockExport::Encoded file = wav ? mBlockExport::Encoded{m_preview.wav, {}}
                                           : mBlockExport::Png(mBlockPreview::PictureToSave(m_preview));
    if (!file.reason.isEmpty()) {
        ShowFailure(
            QStringLiteral("Cannot save %1: %2").arg(QDir::toNativeSeparators(fileName), file.reason));
        return;
    }
    const Status written =
        mBlockExport::WriteFile(file.bytes, fileName, QStringLiteral("uBlockPreview.cmdSave_Click"));
    if (!written) ShowFailure(written.reason);
}
