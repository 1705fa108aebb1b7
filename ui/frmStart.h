#pragma once
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <array>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTableView;
class QTimer;
class QTreeWidget;
class uLicense;
class uScrollPicture;

// The main window: the tree of kinds on the left, one page at a time on the
// right (the about page, the map or statics picture, or a kind's block
// list), the File menu and the wait display in the status bar. Its controls
// are public because the block commands (mMenu) fill and read them.
class frmStart : public QMainWindow
{
    Q_OBJECT
  public:
    static constexpr int kListPages = 12;

    explicit frmStart(QWidget* parent = nullptr);
    ~frmStart() override;

    // Frame a long operation: the status bar shows text, the progress bar
    // follows WaitProgress once a second, every other control is disabled.
    void Wait_Start(const QString& Text);
    void Wait_Stop();

    QTreeWidget* twMenu;
    QLabel* lblTitle;
    uLicense* pageLicense;
    uScrollPicture* pageMap;
    uScrollPicture* pageStatics;
    std::array<QTableView*, kListPages> lvPage;
    QStatusBar* sbStart;
    QProgressBar* pgProgress;
    QTimer* tmrWait;
    QList<QIcon> imMuls;

    QAction* mnuNew;
    QAction* mnuOpen;
    QAction* mnuSave;
    QAction* mnuSaveAs;
    QAction* mnuImport;
    QAction* mnuExport;
    QAction* mnuQuit;
    // The block commands' popup; mMenu creates items 1 to 9 on first use.
    QMenu* mnuPopup;
    std::vector<QAction*> mnuPop;

    // The MUO file the patch was last opened from or saved to; empty for a
    // patch never saved.
    QString CurrentPatchFile;

  public slots:
    void mnuNew_Click();
    void mnuOpen_Click();
    void mnuSave_Click();
    void mnuSaveAs_Click();
    void mnuImport_Click();
    void mnuExport_Click();
    void mnuQuit_Click();
    void twMenu_Click();
    void lvPage_DblClick(int index);
    void tmrWait_Timer();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateMenus();
    void CreateTree();
    void CreateTitle();
    void CreatePages();
    QTableView* CreateList(int index);
    void CreateWaitDisplay();
    void RegisterKinds();
    void FitTreeToItsTexts();
    void Form_Resize();
    void PlaceProgressBar();
    void ShowPatchFileCaption();
    void SaveTo(const QString& fileName);
    bool ListGesture(QTableView* list, QEvent* event);

    QWidget* m_client;
    bool m_waiting = false;
};

// The main window of the run, for the commands and the wait display;
// nullptr while there is none.
frmStart* MainWindow();
