#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// File > Game Folder: the folder of the game's files the program reads
// (radar colours for the map, the import's first folder, the checks of an
// install), kept in the program's settings for the window and the command
// line. Empty: the folder the registry or the Wine prefix names. The new
// folder counts once the dialog is accepted; the window then reads it again.
class frmGameFolder : public QDialog
{
    Q_OBJECT
  public:
    explicit frmGameFolder(QWidget* parent = nullptr);

    QLabel* lblNow;
    QLabel* lblFolder;
    QLineEdit* txtFolder;
    QPushButton* cmdBrowse;
    QPushButton* cmdRegistry;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

  public slots:
    void cmdBrowse_Click();
    void cmdOK_Click();

  private:
    void CreateControls();
};
