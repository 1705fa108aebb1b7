#pragma once
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStatusBar;
class frmStart;

// Installs the patch into verdata.mul beside the program. The dialog stays
// on screen while the installation runs, but neither its buttons nor its
// close box act until it has finished.
class frmExport : public QDialog
{
    Q_OBJECT
  public:
    static constexpr int kVerdataTarget = 301;

    explicit frmExport(frmStart& window);

    // What a check of the verdata.mul just installed found, as short lines.
    static QStringList InstalledFileFindings();
    // The message after a successful installation: how many blocks went
    // into which verdata.mul and where the previous one was kept, followed
    // by what a check of the new file found, if anything.
    static QString InstalledMessage(qint64 blocks, const QString& folder,
                                    const QStringList& findings = QStringList());

    QLabel* Label15;
    QLabel* Label5;
    QComboBox* cboMULType;
    // "One entry per block": the compact install. Off until the user turns
    // it on; the dialog remembers the choice.
    QCheckBox* chkCompact;
    QPushButton* cmdExport;
    QPushButton* cmdCancel;
    QStatusBar* StatusBar1;

  public slots:
    void cmdExport_Click();
    void cmdCancel_Click();

  protected:
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateControls();

    frmStart& m_window;
    bool m_exporting = false;
};
