#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class frmStart;

// Imports the patch of the difference of two sides into the window's patch:
// what turns the first side into the second (its added and changed blocks,
// a block without data for each one it lacks). Each side is a patch file, a
// verdata file, a kind's MUL or a client folder. The comparison runs with
// the dialog hidden, behind the main window's wait display.
class frmImportDifference : public QDialog
{
    Q_OBJECT
  public:
    explicit frmImportDifference(frmStart& window);

    QLabel* lblFirst;
    QLineEdit* txtFirst;
    QPushButton* cmdFirstFile;
    QPushButton* cmdFirstFolder;
    QLabel* lblSecond;
    QLineEdit* txtSecond;
    QPushButton* cmdSecondFile;
    QPushButton* cmdSecondFolder;
    QCheckBox* chkVerdata;
    QPushButton* cmdImport;
    QPushButton* cmdCancel;

  public slots:
    void cmdImport_Click();

  private:
    void CreateControls();
    void Browse(QLineEdit* side, bool folder);

    frmStart& m_window;
};
