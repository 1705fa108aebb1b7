#pragma once
#include "pictures/mBlockPreview.h"

#include <QCache>
#include <QWidget>
#include <optional>

class Patch;
class QLabel;
class QComboBox;
class QPushButton;
class QScrollArea;
class QSlider;
class QTableView;
class QTimer;

// The preview of one block: its picture (an animation with a frame slider
// and a play button), its table, or its sound's length, with Save as PNG or
// Save as WAV; the decoder's reason when the block cannot be shown. The
// main window shows the current row of a list here, the hex view the block
// it dumps.
class uBlockPreview : public QWidget
{
    Q_OBJECT
  public:
    explicit uBlockPreview(QWidget* parent = nullptr);

    // A block of the patch, decoded once the pending events have run, so a
    // cursor racing through a list decodes only the row it stops on. The
    // last few blocks are kept; a changed block is decoded again. While
    // the preview is disabled (the window waits for a long operation)
    // nothing is read.
    void ShowBlock(Patch& patch, int fileId, qint32 block);
    // Bytes at hand, decoded at once.
    void ShowBytes(int fileId, qint32 block, qint32 extra, const QByteArray& bytes);
    // Shows nothing and forgets a pending block.
    void Clear();

    const mBlockPreview::Preview& Shown() const { return m_preview; }
    // The picture or frame on show; null when none.
    QImage ShownPicture() const;

    QLabel* lblReason;
    // The picture in a pane that scrolls when it is zoomed past the pane.
    QScrollArea* scrPreview;
    QWidget* picPreview;
    QPushButton* cmdPlay;
    QSlider* sldFrame;
    QLabel* lblFrame;
    QTableView* lvTable;
    QLabel* lblSound;
    QPushButton* cmdSave;
    QTimer* tmrPlay;
    // Fit, 1×, 2×, 4×; beside it the picture's size and the zoom it is
    // drawn at.
    QComboBox* cboZoom;
    QLabel* lblSize;

  public slots:
    void cmdSave_Click();
    void cmdPlay_Click();
    void tmrPlay_Timer();
    void sldFrame_Change(int frame);
    void cboZoom_Change(int index);

  protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class Surface;
    class TableModel;
    struct Request {
        Patch* patch;
        int fileId;
        qint32 block;
    };

    void DecodePending();
    void Present(const mBlockPreview::Preview& preview, int fileId, qint32 block);
    void ShowFrames();
    void StopPlaying();
    void ShowSize();

    mBlockPreview::Preview m_preview;
    int m_fileId = -1;
    qint32 m_block = 0;
    std::optional<Request> m_pending;
    QTimer* m_decodeLater;
    QCache<QString, mBlockPreview::Preview> m_cache;
    QString m_shownKey; // the cache key of the block on show; empty for bytes or nothing
    TableModel* m_table;
};
