#pragma once
#include "gamefiles/mImport.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class frmStart;

// Adds blocks to the patch from one source: a MUO, verdata or UOP patch
// file, or the MUL file (with its index file, where the kind has one) of
// one kind or the game's container of the kind in the MUL's place, limited to a range of blocks and, for the patch files, of
// FileIDs. The import runs with the dialog hidden, behind the main window's
// wait display, into the window's patch, and the dialog closes after it.
class frmImport : public QDialog
{
    Q_OBJECT
  public:
    // Item codes of the patch sources; a MUL source's code is its FileID.
    static constexpr int kUOPSource = mImport::kUOPSource;
    static constexpr int kVerdataSource = mImport::kVerdataSource;
    static constexpr int kMUOSource = mImport::kMUOSource;

    explicit frmImport(frmStart& window);

    // The range fields: their leading number, rounded to the nearest whole
    // number with a half going to the even one. A value outside 32 bits or
    // outside the FileIDs 0..255 fails (throws Failure).
    static qint32 BlockField(const QString& text);
    static quint8 FileIDField(const QString& text);

    // A file the user brought (dropped on the main window): its source
    // chosen, the file filled in, and for a kind its data and index file
    // found beside each other.
    void TakeFile(int source, const QString& fileName);

    QLabel* Label15;
    QLabel* Label5;
    QComboBox* cboMULType;
    QLabel* Label6;
    QLabel* lblMUL;
    QLineEdit* txtMUL;
    QPushButton* cmdMUL;
    QLabel* lblIDX;
    QLineEdit* txtIDX;
    QPushButton* cmdIDX;
    QLabel* Label1;
    QLabel* lblFileID;
    QLineEdit* txtFileIDFrom;
    QLabel* lblFileIDTo;
    QLineEdit* txtFileIDTo;
    QLabel* Label3;
    QLineEdit* txtBlockFrom;
    QLabel* Label4;
    QLineEdit* txtBlockTo;
    QPushButton* cmdImport;
    QPushButton* cmdCancel;
    QStatusBar* StatusBar1;

  public slots:
    void cboMULType_Click();
    void txtMUL_Change();
    void cmdMUL_Click();
    void cmdIDX_Click();
    void cmdImport_Click();
    void cmdCancel_Click();

  protected:
    void done(int result) override;

  private:
    void CreateControls();
    void NameControls();
    void FillSources();
    void RecallLastImport();
    void RememberThisImport() const;
    bool FilesAreThere() const;
    int SelectedCode() const;
    mPatch::ImportLimits ReadLimits(int code) const;
    void ShowFailedImport(const Status& failure, qint64 cameIn) const;

    frmStart& m_window;
};
