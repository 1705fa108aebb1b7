#include "ui/frmHexView.h"
#include "ui/HexDumpModel.h"
#include "ui/Twips.h"
#include "ui/cWindow.h"
#include "ui/uBlockPreview.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace
{

// The window's measures, in twips.
constexpr int kMarginTwips = 60;
constexpr int kOffsetColumnTwips = 800;
constexpr int kByteColumnTwips = 400;
constexpr int kTextColumnTwips = 2500;

QFont DumpFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(8.25);
    return font;
}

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
    lvHex->setFont(DumpFont());
    lvHex->setModel(m_model);
    lvHex->setShowGrid(false);
    lvHex->setWordWrap(false);
    lvHex->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvHex->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvHex->verticalHeader()->hide();
    // Uniform rows: the view never measures the rows of a big block.
    lvHex->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lvHex->verticalHeader()->setDefaultSectionSize(lvHex->fontMetrics().height() + 2);
    lvHex->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SizeColumns(lvHex);

    auto* layout = new QVBoxLayout(this);
    const int margin = TwipsToPixels(this, kMarginTwips);
    layout->setContentsMargins(margin, margin, margin, margin);
    tabBlock->setObjectName(QStringLiteral("tabBlock"));
    picBlock->setObjectName(QStringLiteral("picBlock"));
    tabBlock->addTab(lvHex, QStringLiteral("Bytes"));
    tabBlock->addTab(picBlock, QStringLiteral("Preview"));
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
    Window().wSave(this);
    QDialog::done(result);
}
