#pragma once
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class frmStart;
namespace mVerdata
{
struct InstallReport;
}

// Installs the patch into the verdata.mul of the folder it names: the
// game's folder at first, the last one used after that. Where the folder
// has no verdata.mul it offers to make one. The dialog stays on screen
// while the installation runs, but neither its buttons nor its close box
// act until it has finished.
class frmExport : public QDialog
{
    Q_OBJECT
  public:
    static constexpr int kVerdataTarget = 301;

    explicit frmExport(frmStart& window);

    // What a check of the verdata.mul just installed found, as short lines.
    static QStringList InstalledFileFindings(const QString& verdata);
    // The message after a successful installation: the install's summary
    // (how many blocks went into which verdata.mul, where the previous and
    // the first one are kept, what was left out), followed by what a check
    // of the new file found, if anything.
    static QString InstalledMessage(const mVerdata::InstallReport& report,
                                    const QStringList& findings = QStringList());
    // The folder the dialog offers before the user chose one.
    static QString DefaultFolder();

    QLabel* Label15;
    QLabel* Label5;
    QComboBox* cboMULType;
    QLabel* lblFolder;
    QLineEdit* txtFolder;
    QPushButton* cmdFolder;
    // Keeps the old entries as they were, the patch's behind them, instead
    // of one entry per block. Off until the user turns it on; the dialog
    // remembers the choice.
    QCheckBox* chkAppend;
    QPushButton* cmdExport;
    QPushButton* cmdCancel;
    QStatusBar* StatusBar1;

  public slots:
    void cmdExport_Click();
    void cmdCancel_Click();
    void cmdFolder_Click();

  protected:
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateControls();
    // Whether the install may go on, and whether it makes the verdata.mul:
    // asks where the folder has none.
    bool ConfirmTarget(const QString& folder, bool& create);

    frmStart& m_window;
    bool m_exporting = false;
};
