#pragma once
#include "core/FileTypes.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <vector>

class Patch;
struct Status;
class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTableView;
class QTimer;
class QTreeWidget;
class QUndoStack;
class uBlockPreview;
class uLicense;
class uScrollPicture;

// The main window: the tree of kinds on the left, one page at a time on the
// right (the about page, the map or statics picture, or a kind's block
// list), the File menu and the wait display in the status bar. It shows the
// patch it was given, which stays the window's one current patch; Open
// loads into a patch of its own and hands the result over. Its controls are
// public because the block commands (mMenu) fill and read them.
class frmStart : public QMainWindow
{
    Q_OBJECT
  public:
    static constexpr int kListPages = 12;

    explicit frmStart(Patch& patch, QWidget* parent = nullptr);
    ~frmStart() override;

    Patch& CurrentPatch() const { return m_patch; }
    // Empties the patch and loads the game's radar colours into it, behind
    // the wait text "Loading radar colors", as start-up and New do.
    void StartNewPatch();
    // The patch changed since New, Open or Save: the caption's "*", and New,
    // Open and closing ask first. Changes of blocks are noticed through the
    // patch's announcements; a change of the verdata flags is told here. A
    // change kept on the undo stack is unsaved until undo or redo brings
    // the patch back to what the last save wrote (the stack's clean state);
    // any other change until the next save.
    void NotePatchChanged();
    // Runs change and keeps what it changed of the patch (the entries of
    // fileId, or of every kind for PatchSnapshot::kAllKinds, and the
    // verdata flags) on the undo stack as "action"; a change of more than
    // 1,000 blocks says how many. Nothing is kept of a change that changed
    // nothing.
    void RecordChange(const QString& action, int fileId, const std::function<void()>& change);
    // Runs the undo or the redo of a recorded change.
    void ReplayChange(const std::function<void()>& replay);

    // Frame a long operation: the status bar shows text, the progress bar
    // follows the wait progress once a second, every other control is
    // disabled. The window shows all this at once, before the operation
    // lets any event run.
    void Wait_Start(const QString& Text);
    void Wait_Stop();

    // The control that shows the kind's blocks; nullptr for a FileID that
    // is no kind. A kind's list is made when it is first asked for.
    QWidget* PageOf(int fileId);
    QTableView* ListOf(int fileId);
    // Whether the kind's page exists yet: a list nobody has needed is not
    // made (start-up shows none of them).
    bool HasPage(int fileId) const { return Pages[size_t(fileId)] != nullptr; }

    // A file named on the command line or dropped on the window: a MUO
    // patch is opened, a verdata, UOP or kind's file is offered in the
    // import dialog, with the source its name stands for.
    void OpenGivenFile(const QString& fileName);
    // Opens a MUO patch by its name (the command line, a drop, the recent
    // list), asking first about unsaved changes as Open does.
    void OpenPatch(const QString& fileName);

    QTreeWidget* twMenu;
    QLabel* lblTitle;
    uLicense* pageLicense;
    uScrollPicture* pageMap;
    uScrollPicture* pageStatics;
    // The current row of the list on show, decoded; View > Preview hides it.
    // Made when a list is first shown: nullptr before.
    uBlockPreview* pagePreview = nullptr;
    QStatusBar* sbStart;
    // At the right of the status bar: the selected rows of the list shown,
    // or the block under the mouse or the cursor of the picture shown.
    QLabel* lblPageStatus;
    QProgressBar* pgProgress;
    QTimer* tmrWait;
    QList<QIcon> imMuls;

    QAction* mnuNew;
    QAction* mnuOpen;
    // The last patches opened or saved, filled each time it opens.
    QMenu* mnuRecent;
    QAction* mnuSave;
    QAction* mnuSaveAs;
    QAction* mnuImport;
    QAction* mnuImportDifference;
    QAction* mnuExport;
    QAction* mnuRestoreGameFiles;
    // The folder of the game's files, for the window and the command line.
    QAction* mnuGameFolder;
    QAction* mnuQuit;
    QAction* mnuPreview;
    // View > Hide Blocks Without Data: the lists leave out blocks of size 0.
    QAction* mnuHideEmpty;
    // Edit: undo and redo of the patch's changes, the platform's keys.
    QAction* mnuUndo;
    QAction* mnuRedo;
    QUndoStack* undoStack;
    // The block commands' popup; mMenu creates items 1 to 11 on first use.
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
    void mnuImportDifference_Click();
    void mnuExport_Click();
    // Undoes the last apply into the game's files of the folder the Export
    // dialog used last, as mendkit-cli restore does, after asking.
    void mnuRestoreGameFiles_Click();
    void mnuGameFolder_Click();
    void mnuQuit_Click();
    void twMenu_Click();
    void lvPage_DblClick(int index);
    void tmrWait_Timer();
    void mnuPreview_Click();
    void mnuHideEmpty_Click();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void CreateMenus();
    void CreateEditMenu();
    void ShowUndoState();
    // The caption's "*" as the patch's changes since New, Open or Save say.
    void ShowModified();
    // The patch as New, Open or Save leave it: as in its file, unless only
    // part of the file could be read.
    void MarkSaved(bool asInFile);
    void CreateTree();
    void CreateTitle();
    void CreatePages();
    QTableView* CreateList(int fileId, int index);
    void PlaceAmongThePages(QTableView* list, int index);
    void CreateWaitDisplay();
    void CreatePreview();
    void CreateListViewItems(QMenu* mnuView);
    void WidenForPreview();
    void PlacePreview();
    void PreviewCurrentRow();
    QTableView* ShownList() const;
    void RegisterKinds();
    void FollowPatch();
    void FitTreeToItsTexts();
    void Form_Resize();
    void PlaceProgressBar();
    void ShowCaption();
    void LoadRadarColors(Patch& patch);
    void ShowRadarColorsNote();
    bool MaySetPatchAside();
    bool SavePatch();
    bool SavePatchAs();
    bool SaveTo(const QString& fileName);
    void OpenPatchFile(const QString& fileName);
    bool KeepPartOf(const QString& fileName, const Status& failure, const Patch& loaded);
    bool ListGesture(QTableView* list, QEvent* event);
    bool ListKey(QTableView* list, const QKeyEvent* key);
    void GoToBlock(QTableView* list);
    void FollowPictureKeys();
    void FollowPageStatus();
    void FollowListStatus(const QTableView* list);
    void PreviewFollows(const QTableView* list);
    void CreatePreviewPane();
    void ShowPageStatus();
    QString PageStatus() const;
    void FillRecentMenu();
    // The import dialog with the source and the file (and the partner file
    // beside it) filled in.
    void ImportFile(int source, const QString& fileName);
    int KindOfList(const QObject* list) const;
    struct DropRow {
        int fileId;
        qint32 block;
    };
    DropRow RowTaking(const QString& fileName, const QPoint& place) const;

    Patch& m_patch;
    QWidget* m_client;
    // The block lists by page number, and every kind's page by FileID; a
    // list is nullptr until it is made.
    std::array<QTableView*, kListPages> lvPage{};
    std::array<QWidget*, kFileIdCount> Pages{};
    bool m_waiting = false;
    // While a change is recorded, undone or redone: its announcements are
    // the undo stack's to count.
    bool m_inRecordedChange = false;
    // A change since New, Open or Save that the undo stack does not hold.
    bool m_changedOffStack = false;
    // The control that had the keyboard before a wait disabled them all.
    QPointer<QWidget> m_focusBeforeWait;
    // Why the radar colours are missing (the map and statics are black);
    // empty when they loaded.
    QString m_radarColorsNote;
};
