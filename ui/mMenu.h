#pragma once
// What the main window shows of the patch and the commands the user gives
// on blocks there: the tree of kinds with their counts, the block lists,
// the full refresh after the patch changed, and the popup menu with its
// command strings ("DELETE 4", "VERDATA 12", "EXPORT 12", "IMPORT 12",
// "PNG 12", "WAV 8").

#include <QIcon>
#include <QList>
#include <QString>
#include <Qt>
#include <utility>
#include <vector>

class QAction;
class QPoint;
class QTableView;
class QTreeWidget;
class Patch;
class frmStart;

namespace mMenu
{

// Tree nodes keep their key under this role: "PATCHES" for the root,
// "P" + FileID in decimal for a kind.
constexpr int KeyRole = Qt::UserRole;
QString RootKey();
QString KindKey(int fileId);

// The root "Patch" and one node "Name (Count)" per kind; the node that was
// current stays current.
void TreeView_Update(QTreeWidget* tree, const QList<QIcon>& images, const Patch& patch);
// The tree, the map and statics pictures and every list of the window's
// patch, each behind its own wait text; a kind without blocks whose list
// was never made is left to be listed when its list is made.
void Pages_Update(frmStart& window);
// The map and statics pictures alone (the radar colours changed).
void Pictures_Update(frmStart& window);
// Relists one kind: a row per present block.
void ListView_Update(QTableView* list, quint8 FileID);

// Fills the popup menu for the kind and opens it at the mouse, or at the
// given place on the screen (the keyboard's popup key).
void PopupMenu_Create(frmStart& window, quint8 FileID);
void PopupMenu_Create(frmStart& window, quint8 FileID, const QPoint& place);
// Runs one command string; the word is recognised in any case.
void PopupMenu_Run(frmStart& window, const QString& command);

// The block commands on the list's selected rows, one block range per run
// of selected rows.
void ListView_Delete(frmStart& window, QTableView* list, quint8 FileID);
void ListView_Export(frmStart& window, QTableView* list, quint8 FileID);
void ListView_Import(frmStart& window, QTableView* list, quint8 FileID);

// Popup items 10 and 11: a separator and "Export as PNG files" or "Export
// as WAV files", shown for the kinds that are pictures or sounds.
void FillFileExportItems(QAction* separator, QAction* item, quint8 FileID);
// The selected rows' blocks as PNG or WAV files in export/; a block that
// cannot be drawn is skipped, and the user told which and why.
void ListView_ExportPng(frmStart& window, QTableView* list, quint8 FileID);
void ListView_ExportWav(frmStart& window, QTableView* list, quint8 FileID);

// Popup items 12 to 15: a separator, "Replace from picture…" (or sound),
// "Edit extra…" and "Import pictures from folder…", shown for the kinds
// they serve.
void FillAuthorItems(QAction* separator, QAction* replace, QAction* extra, QAction* folder, quint8 FileID);
// What the undo stack calls the change a command word makes; empty for a
// word that changes nothing of the patch.
QString UndoAction(const QString& word, int fileId);
// The commands of items 12 to 15 ("PICTURE", "SOUND", "EXTRA", "FOLDER"
// + FileID) on the list's current row; other words are left alone.
void RunAuthorCommand(frmStart& window, const QString& command);
// Whether a file dropped on a row of the kind can replace its block: a
// picture for the kinds drawn from pictures, a .wav file for sounds.
bool TakesDroppedFile(quint8 FileID, const QString& fileName);
// The block made from the file, or the reason it cannot be in a message.
void ReplaceBlockFromFile(frmStart& window, quint8 FileID, qint32 block, const QString& fileName);

// The selected rows of a list as (first row, last row) runs, ascending.
std::vector<std::pair<int, int>> SelectedRowRuns(const QTableView* list);

} // namespace mMenu
