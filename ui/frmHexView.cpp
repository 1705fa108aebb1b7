/*
 * Shows the bytes of one block as a table and, for kinds that have one, a preview on a second tab.
 * The constructor builds both tabs with the preview hidden; LoadData then fills the table's model
 * and LoadPreview decides whether the second tab appears. Key presses on the table pass through
 * eventFilter first, which takes copy and go-to for itself.
 */
#include "ui/frmHexView.h"
#include "support/UserInterface.h"
#include "ui/HexDumpModel.h"
#include "ui/HexNumberPrompt.h"
#include "ui/KeyGestures.h"
#include "ui/Twips.h"
#include "ui/cWindow.h"
#include "ui/uBlockPreview.h"
#include "ui/mMenu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace
{

// The window's measures, in twips.
constexpr int kMarginTwips = 60;
constexpr int kOffsetColumnTwips = 800;
// A twip is 1/1440 inch, so at 96 dpi a pixel is 15 twips and this column is about 27 pixels wide.
constexpr int kByteColumnTwips = 400;
constexpr int kTextColumnTwips = 2500;

QFont DumpFont()
{
    QFont font(QStringLiteral("Courier New"));
    // If Courier New is missing, the hint asks Qt for another typewriter face, which keeps the
    // characters aligned.
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(8.25);
    return font;
}

// The view needs its model before this runs, since widths apply only to columns that exist.
void SizeColumns(QTableView* view)
{
    view->setColumnHidden(0, true);
    view->setColumnWidth(HexDumpModel::kOffsetColumn, TwipsToPixels(view, kOffsetColumnTwips));
    for (int column = HexDumpModel::kFirstByteColumn; column < HexDumpModel::kTextColumn; ++column)
        view->setColumnWidth(column, TwipsToPixels(view, kByteColumnTwips));
    view->setColumnWidth(HexDumpModel::kTextColumn, TwipsToPixels(view, kTextColumnTwips));
}

} // namespace

frmHexView::frmHexView(QWidget* parent)
    : QDialog(parent), m_model(new HexDumpModel(this)), lvHex(new QTableView(this)),
      tabBlock(new QTabWidget(this)), picBlock(new uBlockPreview(this))
{
    setObjectName(QStringLiteral("frmHexView"));
    lvHex->setObjectName(QStringLiteral("lvHex"));
    lvHex->setAccessibleName(QStringLiteral("Bytes of the block"));
    lvHex->setFont(DumpFont());
    lvHex->setModel(m_model);
    lvHex->setShowGrid(false);
    lvHex->setWordWrap(false);
    lvHex->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvHex->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvHex->verticalHeader()->hide();
    // Uniform rows: the view never measures the rows of a big block.
    lvHex->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height comes from the view's font, so the font must be set before this line.
    lvHex->verticalHeader()->setDefaultSectionSize(lvHex->fontMetrics().height() + 2);
    lvHex->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SizeColumns(lvHex);
    // The filter sees keys before the table does; otherwise the table's own copy would take Ctrl+C
    // and put just the current cell on the clipboard.
    lvHex->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    const int margin = TwipsToPixels(this, kMarginTwips);
    layout->setContentsMargins(margin, margin, margin, margin);
    tabBlock->setObjectName(QStringLiteral("tabBlock"));
    tabBlock->setAccessibleName(QStringLiteral("Views of the block"));
    picBlock->setObjectName(QStringLiteral("picBlock"));
    tabBlock->addTab(lvHex, QStringLiteral("Bytes"));
    tabBlock->addTab(picBlock, QStringLiteral("Preview"));
    // Tab 1 is the preview, by the order of the addTab calls above; LoadPreview uses the same
    // number.
    tabBlock->setTabVisible(1, false);
    layout->addWidget(tabBlock);
    resize(720, 480);
    Window().wLoad(this, false);
}

void frmHexView::LoadData(const QByteArray& B, const QString& HexCaption)
{
    setWindowTitle(HexCaption);
    m_model->SetBytes(B);
    SizeColumns(lvHex); // a reset model brings default widths back
}

void frmHexView::LoadPreview(int fileId, qint32 block, qint32 extra, const QByteArray& B)
{
    const bool shown = mBlockPreview::HasPreview(fileId);
    if (shown)
        picBlock->ShowBytes(fileId, block, extra, B);
    else
        picBlock->Clear();
    tabBlock->setTabVisible(1, shown);
}

void frmHexView::done(int result)
{
    // The placement is saved before QDialog::done hides the window.
    Window().wSave(this);
    QDialog::done(result);
}

bool frmHexView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvHex && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            CopySelectedRows();
            return true;
        }
        if (IsGoToKey(key)) {
            GoToOffset();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmHexView::CopySelectedRows() const
{
    QString text;
    // A selection may have gaps, so each unbroken run of rows is added in turn; with no rows
    // selected the clipboard keeps its content.
    for (const auto& [first, last] : mMenu::SelectedRowRuns(lvHex))
        text += m_model->RowsAsText(first, last);
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void frmHexView::GoToOffset()
{
    const std::optional<qint64> offset =
        AskHexNumber(QStringLiteral("Go to offset"), QStringLiteral("Offset (hexadecimal):"));
    if (!offset) return;
    // Offsets count from 0: a block of 20 bytes takes offsets up to 13 hexadecimal, and 14 is
    // refused.
    if (*offset >= m_model->ByteCount()) {
        ShowWarning(QStringLiteral("The block ends before offset %1: its last byte is at %2.")
                        .arg(QString::number(*offset, 16).toUpper(),
                             QString::number(m_model->ByteCount() - 1, 16).toUpper()));
        return;
    }
    // Division drops the position within the row: with sixteen bytes to a row, offset 25
    // hexadecimal is 37, which lies in row 2.
    const QModelIndex row =
        m_model->index(int(*offset / HexDumpModel::kBytesPerRow), HexDumpModel::kOffsetColumn);
    lvHex->setCurrentIndex(row);
    lvHex->scrollTo(row, QAbstractItemView::PositionAtCenter);
}
