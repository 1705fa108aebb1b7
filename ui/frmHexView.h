#pragma once
#include <QByteArray>
#include <QDialog>
#include <QString>

class HexDumpModel;
class QTabWidget;
class QTableView;
class uBlockPreview;

// A read-only hex dump of one block: sixteen bytes to a row with the row's
// offset, the byte values and the bytes as characters.
class frmHexView : public QDialog
{
    Q_OBJECT
  public:
    explicit frmHexView(QWidget* parent = nullptr);

    // Sets the caption and lists the bytes; does not show the window.
    void LoadData(const QByteArray& B, const QString& HexCaption);
    // The same block as a picture, table or sound on a tab of its own, for
    // the kinds that have one.
    void LoadPreview(int fileId, qint32 block, qint32 extra, const QByteArray& B);

  protected:
    // Closing by any way (Esc, the close button) saves the placement.
    void done(int result) override;
    // Ctrl+C copies the selected rows as hex and text, Ctrl+G goes to an
    // offset.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CopySelectedRows() const;
    void GoToOffset();

    HexDumpModel* m_model;
    QTableView* lvHex;
    QTabWidget* tabBlock;
    uBlockPreview* picBlock;
};
