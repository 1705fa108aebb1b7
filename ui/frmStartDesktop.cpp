#include "gamefiles/mImport.h"
#include "ui/BlockListModel.h"
#include "ui/RecentPlaces.h"
#include "ui/frmImport.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QTimer>
#include <QUrl>

namespace
{

// The one local file a drag brings, or empty.
QString DraggedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().first().isLocalFile())
        return QString();
    return data->urls().first().toLocalFile();
}

// A patch or game file, while no dialog is open.
bool TakesFile(const QString& fileName)
{
    return !fileName.isEmpty() && mImport::SourceOfFile(fileName) >= 0 && !QApplication::activeModalWidget();
}

// A file a row may take, while no dialog is open.
bool IsPictureOrSound(const QString& fileName)
{
    const QByteArray suffix = QFileInfo(fileName).suffix().toLower().toLatin1();
    return !fileName.isEmpty() && !QApplication::activeModalWidget() &&
           (suffix == "wav" || QImageReader::supportedImageFormats().contains(suffix));
}

} // namespace

// A picture or sound may still find a row to replace as the drag moves.
void frmStart::dragEnterEvent(QDragEnterEvent* event)
{
    const QString fileName = DraggedFile(event->mimeData());
    if (!m_waiting && (TakesFile(fileName) || IsPictureOrSound(fileName))) event->acceptProposedAction();
}

void frmStart::dragMoveEvent(QDragMoveEvent* event)
{
    const QString fileName = DraggedFile(event->mimeData());
    if (!m_waiting && (TakesFile(fileName) || RowTaking(fileName, event->position().toPoint()).block >= 0))
        event->acceptProposedAction();
    else
        event->ignore();
}

// The row of the list on show under place whose block a dropped picture or
// sound replaces; block -1 where there is none.
frmStart::DropRow frmStart::RowTaking(const QString& fileName, const QPoint& place) const
{
    QTableView* list = ShownList();
    const int fileId = list ? KindOfList(list) : -1;
    if (fileId < 0 || !mMenu::TakesDroppedFile(quint8(fileId), fileName)) return {-1, -1};
    const QModelIndex row = list->indexAt(list->viewport()->mapFrom(this, place));
    const auto* model = qobject_cast<const BlockListModel*>(list->model());
    if (!row.isValid() || !model) return {-1, -1};
    return {fileId, model->BlockAt(row.row())};
}

// The file is taken once the drop has ended: a question or the import
// dialog must not keep the file manager's drag waiting. A picture or
// sound on a row replaces the row's block.
void frmStart::dropEvent(QDropEvent* event)
{
    const QString fileName = DraggedFile(event->mimeData());
    if (m_waiting || QApplication::activeModalWidget()) return;
    if (const DropRow row = RowTaking(fileName, event->position().toPoint()); row.block >= 0) {
        event->acceptProposedAction();
        QTimer::singleShot(0, this, [this, row, fileName] {
            RecordChange(mMenu::UndoAction(QStringLiteral("PICTURE"), row.fileId), row.fileId, [&] {
                mMenu::ReplaceBlockFromFile(*this, quint8(row.fileId), row.block, fileName);
            });
        });
        return;
    }
    if (!TakesFile(fileName)) return;
    event->acceptProposedAction();
    QTimer::singleShot(0, this, [this, fileName] { OpenGivenFile(fileName); });
}

void frmStart::OpenGivenFile(const QString& fileName)
{
    const QString file = QFileInfo(fileName).absoluteFilePath();
    const int source = mImport::SourceOfFile(file);
    if (source < 0 || source == mImport::kMUOSource)
        OpenPatch(file);
    else
        ImportFile(source, file);
}

void frmStart::ImportFile(int source, const QString& fileName)
{
    frmImport dialog(*this);
    dialog.TakeFile(source, fileName);
    dialog.exec();
}

void frmStart::FillRecentMenu()
{
    mnuRecent->clear();
    const QStringList patches = RecentPlaces::Patches();
    for (int at = 0; at < patches.size(); ++at) {
        const QString shown =
            QDir::toNativeSeparators(patches[at]).replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* item = mnuRecent->addAction(QStringLiteral("&%1 %2").arg(at + 1).arg(shown));
        connect(item, &QAction::triggered, this, [this, file = patches[at]] { OpenPatch(file); });
    }
    if (patches.isEmpty()) mnuRecent->addAction(QStringLiteral("No patches yet"))->setEnabled(false);
}
