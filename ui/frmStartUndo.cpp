// Undo and redo of every change of the patch: each change is kept as the
// entries it changed (the bytes stay in the data file), on one stack that
// Save leaves as it is and New and Open empty.
#include "core/FileTypes.h"
#include "core/Patch.h"
#include "core/PatchSnapshot.h"
#include "support/Counts.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QUndoCommand>
#include <QUndoStack>

namespace
{

// A change this large says how many blocks it touched.
constexpr size_t kCountedChange = 1000;

class PatchEditCommand : public QUndoCommand
{
  public:
    PatchEditCommand(frmStart& window, PatchChange change, const QString& text)
        : QUndoCommand(text), m_window(window), m_change(std::move(change))
    {
    }

    void undo() override
    {
        m_window.ReplayChange([this] { m_change.Undo(m_window.CurrentPatch()); });
        Show();
    }

    // The change was made before the command was pushed.
    void redo() override
    {
        if (m_made) {
            m_made = false;
            return;
        }
        m_window.ReplayChange([this] { m_change.Redo(m_window.CurrentPatch()); });
        Show();
    }

  private:
    void Show() { mMenu::Pages_Update(m_window); }

    frmStart& m_window;
    const PatchChange m_change;
    bool m_made = true;
};

} // namespace

void frmStart::CreateEditMenu()
{
    undoStack = new QUndoStack(this);
    undoStack->setObjectName(QStringLiteral("undoStack"));
    QMenu* mnuEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    mnuUndo = mnuEdit->addAction(QString());
    mnuUndo->setObjectName(QStringLiteral("mnuUndo"));
    mnuUndo->setShortcuts(QKeySequence::Undo);
    mnuRedo = mnuEdit->addAction(QString());
    mnuRedo->setObjectName(QStringLiteral("mnuRedo"));
    mnuRedo->setShortcuts(QKeySequence::Redo);
    connect(mnuUndo, &QAction::triggered, this, [this] {
        if (!m_waiting && undoStack->canUndo()) undoStack->undo();
    });
    connect(mnuRedo, &QAction::triggered, this, [this] {
        if (!m_waiting && undoStack->canRedo()) undoStack->redo();
    });
    connect(undoStack, &QUndoStack::indexChanged, this, &frmStart::ShowUndoState);
    connect(undoStack, &QUndoStack::cleanChanged, this, &frmStart::ShowModified);
    // New and Open give the window another patch; its changes are gone.
    connect(&m_patch, &Patch::reset, undoStack, &QUndoStack::clear);
    ShowUndoState();
}

void frmStart::ShowUndoState()
{
    mnuUndo->setText(undoStack->canUndo() ? QStringLiteral("&Undo ") + undoStack->undoText()
                                          : QStringLiteral("&Undo"));
    mnuRedo->setText(undoStack->canRedo() ? QStringLiteral("&Redo ") + undoStack->redoText()
                                          : QStringLiteral("&Redo"));
    mnuUndo->setEnabled(!m_waiting && undoStack->canUndo());
    mnuRedo->setEnabled(!m_waiting && undoStack->canRedo());
}

void frmStart::NotePatchChanged()
{
    if (!m_inRecordedChange) m_changedOffStack = true;
    ShowModified();
}

void frmStart::ShowModified()
{
    setWindowModified(m_changedOffStack || !undoStack->isClean());
}

void frmStart::MarkSaved(bool asInFile)
{
    undoStack->setClean();
    m_changedOffStack = !asInFile;
    ShowModified();
}

void frmStart::ReplayChange(const std::function<void()>& replay)
{
    const QScopedValueRollback<bool> recorded(m_inRecordedChange, true);
    replay();
}

void frmStart::RecordChange(const QString& action, int fileId, const std::function<void()>& change)
{
    const QScopedValueRollback<bool> recorded(m_inRecordedChange, true);
    const PatchSnapshot before(m_patch, fileId);
    // What a change that failed half-way did can be undone as well.
    const auto keep = [&] {
        PatchChange made = before.ChangeSince(m_patch);
        if (made.IsEmpty()) return;
        const size_t blocks = made.Entries.size();
        const QString text = blocks > kCountedChange
                                 ? QStringLiteral("%1 (%2)").arg(action, BlockCount(qint64(blocks)))
                                 : action;
        undoStack->push(new PatchEditCommand(*this, std::move(made), text));
    };
    try {
        change();
    } catch (...) {
        keep();
        throw;
    }
    keep();
}
