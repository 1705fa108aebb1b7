#include "gamefiles/mImport.h"
#include "ui/RecentPlaces.h"
#include "ui/frmImport.h"
#include "ui/frmStart.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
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

} // namespace

void frmStart::dragEnterEvent(QDragEnterEvent* event)
{
    if (!m_waiting && TakesFile(DraggedFile(event->mimeData()))) event->acceptProposedAction();
}

// The file is taken once the drop has ended: a question or the import
// dialog must not keep the file manager's drag waiting.
void frmStart::dropEvent(QDropEvent* event)
{
    const QString fileName = DraggedFile(event->mimeData());
    if (m_waiting || !TakesFile(fileName)) return;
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
