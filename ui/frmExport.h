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
namespace mApply
{
struct Outcome;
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
    // Into the files the clients read (mApply), in place, under a restore
    // point that File > Restore Game Files undoes.
    static constexpr int kGameFilesTarget = 303;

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
    // The folder the last export or apply went into, else DefaultFolder().
    static QString LastFolder();
    static void RememberFolder(const QString& folder);
    // The message after an apply into the game's files of folder: which
    // files changed and how to undo it, then what a check of them found.
    static QString AppliedMessage(const mApply::Outcome& outcome, const QString& folder);
    // The files an apply into folder would change, one line each, or why
    // nothing can be applied there.
    QString ChangesText(const QString& folder) const;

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
    // Into the game's files: the files that will change, before anything is
    // written.
    QLabel* lblChanges;
    QPushButton* cmdExport;
    QPushButton* cmdCancel;
    QStatusBar* StatusBar1;

  public slots:
    void cmdExport_Click();
    void cmdCancel_Click();
    void cmdFolder_Click();
    void cboMULType_Click();
    void txtFolder_Change();

  protected:
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateControls();
    // Whether the install may go on, and whether it makes the verdata.mul:
    // asks where the folder has none.
    bool ConfirmTarget(const QString& folder, bool& create);
    bool IntoGameFiles() const;
    void ApplyToGameFiles(const QString& folder);

    frmStart& m_window;
    bool m_exporting = false;
};
