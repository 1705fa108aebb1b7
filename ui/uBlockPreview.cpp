#include "ui/uBlockPreview.h"
#include "core/BlockCommands.h"
#include "core/Patch.h"
#include "pictures/mBlockExport.h"
#include "support/UserInterface.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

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

// Where a picture is drawn in area: centred, as many whole times its size
// as fit (up to the largest zoom), or shrunk to fit.
QRect FitPicture(QSize picture, const QRect& area)
{
    const int zoom =
        qMin(kLargestZoom, qMin(area.width() / picture.width(), area.height() / picture.height()));
    const QSize size = zoom >= 1 ? picture * zoom : picture.scaled(area.size(), Qt::KeepAspectRatio);
    return QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size);
}

} // namespace

// The picture on a checkerboard, so that its transparent pixels show.
class uBlockPreview::Surface : public QWidget
{
  public:
    explicit Surface(QWidget* parent) : QWidget(parent), m_checker(CheckerBrush())
    {
        setMinimumHeight(kSmallestPictureHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    void SetPicture(const QImage& picture)
    {
        m_picture = picture;
        update();
    }
    const QImage& Picture() const { return m_picture; }

  protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_picture.isNull() || m_picture.width() == 0 || m_picture.height() == 0) return;
        QPainter painter(this);
        const QRect target = FitPicture(m_picture.size(), rect());
        if (target.width() < m_picture.width()) painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.fillRect(target, m_checker);
        painter.drawImage(target, m_picture);
    }

  private:
    QBrush m_checker;
    QImage m_picture;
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
    : QWidget(parent), lblReason(new QLabel(this)), picPreview(new Surface(this)),
      cmdPlay(new QPushButton(QStringLiteral("Play"), this)), sldFrame(new QSlider(Qt::Horizontal, this)),
      lblFrame(new QLabel(this)), lvTable(new QTableView(this)), lblSound(new QLabel(this)),
      cmdSave(new QPushButton(this)), tmrPlay(new QTimer(this)), m_decodeLater(new QTimer(this)),
      m_cache(kCacheBytes), m_table(new TableModel(this))
{
    setObjectName(QStringLiteral("uBlockPreview"));
    lblReason->setObjectName(QStringLiteral("lblReason"));
    lblReason->setWordWrap(true);
    lblReason->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    picPreview->setObjectName(QStringLiteral("picPreview"));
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
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lblReason);
    layout->addWidget(picPreview, 1);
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
    picPreview->setVisible(shown && !preview.pictures.empty());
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
        ShowMessage(
            QStringLiteral("Cannot save %1: %2").arg(QDir::toNativeSeparators(fileName), file.reason));
        return;
    }
    const Status written =
        mBlockExport::WriteFile(file.bytes, fileName, QStringLiteral("uBlockPreview.cmdSave_Click"));
    if (!written) ShowMessage(written.reason);
}
