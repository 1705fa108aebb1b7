#include "ui/frmStart.h"
#include "core/Patch.h"
#include "support/AppTitle.h"
#include "support/Services.h"
#include "ui/BlockListModel.h"
#include "ui/BlockListView.h"
#include "ui/MulIcons.h"
#include "ui/Twips.h"
#include "ui/cWindow.h"
#include "ui/mMenu.h"
#include "ui/uBlockPreview.h"
#include "ui/uLicense.h"
#include "ui/uScrollPicture.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoStack>

namespace
{

const QString kNoKindTitle = QStringLiteral(" Mendkit");

// The designed placement of the controls, in twips, inside the client area
// between the menu bar and the status bar.
struct Twips {
    int left, top, width, height;
};
constexpr Twips kTreeDesign{60, 60, 1935, 4635};
constexpr Twips kTitleDesign{2040, 60, 6255, 375};
constexpr Twips kLicenseDesign{2160, 1740, 3795, 255};
constexpr Twips kMapDesign{2100, 540, 3915, 315};
constexpr Twips kStaticsDesign{2100, 1260, 3915, 255};
constexpr Twips kProgressDesign{6240, 4560, 1950, 255};
constexpr int kClientWidthTwips = 8550;
constexpr int kClientHeightTwips = 5100; // without the status bar below it
// Space kept between the pages and the window's right and bottom edges, and
// between the title and the pages below it.
constexpr int kEdgeTwips = 60;
constexpr int kTitleGapTwips = 40;
// The progress bar ends this far before the window's right edge, clear of
// the status bar's size grip.
constexpr int kProgressRightTwips = 380;
constexpr int kWaitIntervalMs = 1000;
// The tree's widest text: a kind's name with the largest count a kind can
// have (all 393216 statics blocks), and the room around an item's text.
const QString kWidestCount = QStringLiteral(" (393216)");
constexpr int kTreeTextPadding = 12;

int Px(const QWidget* widget, int twips)
{
    return TwipsToPixels(widget, twips);
}

QRect DesignRect(const QWidget* widget, const Twips& twips)
{
    return {Px(widget, twips.left), Px(widget, twips.top), Px(widget, twips.width), Px(widget, twips.height)};
}

// A size the window system would refuse (negative, while the window is very
// small) is skipped; the control keeps its last valid one.
void SetWidth(QWidget* control, int width)
{
    if (width >= 0) control->resize(width, control->height());
}
void SetHeight(QWidget* control, int height)
{
    if (height >= 0) control->resize(control->width(), height);
}

QAction* MenuItem(QMenu* menu, const QString& name, const QString& caption,
                  const QList<QKeySequence>& shortcuts = {})
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    item->setShortcuts(shortcuts);
    return item;
}

// The platform's keys for a command; where it has none (Save As and Quit
// outside the large desktops), the keys those desktops use.
QList<QKeySequence> StandardKeys(QKeySequence::StandardKey command,
                                 const QKeySequence& usual = QKeySequence())
{
    const QList<QKeySequence> keys = QKeySequence::keyBindings(command);
    return keys.isEmpty() && !usual.isEmpty() ? QList<QKeySequence>{usual} : keys;
}

void Separator(QMenu* menu, const QString& name)
{
    menu->addSeparator()->setObjectName(name);
}

} // namespace

frmStart::frmStart(Patch& patch, QWidget* parent)
    : QMainWindow(parent), m_patch(patch), m_client(new QWidget(this))
{
    setObjectName(QStringLiteral("frmStart"));
    setWindowIcon(ProgramIcon());
    m_client->setObjectName(QStringLiteral("client"));
    setCentralWidget(m_client);
    imMuls = MulImageList();
    CreateMenus();
    CreateTree();
    CreateTitle();
    CreatePages();
    CreateWaitDisplay();
    CreatePreview();
    ShowCaption();
    lblTitle->setText(kNoKindTitle);
    resize(Px(this, kClientWidthTwips),
           Px(this, kClientHeightTwips) + menuBar()->sizeHint().height() + sbStart->sizeHint().height());
    RegisterKinds();
    FollowPatch();
    FitTreeToItsTexts();
    WidenForPreview();
    Window().wLoad(this, true);
    m_client->installEventFilter(this);
    sbStart->installEventFilter(this);
    FollowPictureKeys();
    FollowPageStatus();
    setAcceptDrops(true);
}

// The undo stack empties itself as it goes, after the menu items it names.
frmStart::~frmStart()
{
    undoStack->disconnect(this);
}

void frmStart::CreateMenus()
{
    QMenu* mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuNew =
        MenuItem(mnuFile, QStringLiteral("mnuNew"), QStringLiteral("&New"), StandardKeys(QKeySequence::New));
    mnuOpen = MenuItem(mnuFile, QStringLiteral("mnuOpen"), QStringLiteral("&Open"),
                       StandardKeys(QKeySequence::Open));
    mnuRecent = mnuFile->addMenu(QStringLiteral("Open &Recent"));
    mnuRecent->setObjectName(QStringLiteral("mnuRecent"));
    connect(mnuRecent, &QMenu::aboutToShow, this, &frmStart::FillRecentMenu);
    Separator(mnuFile, QStringLiteral("mnuT"));
    mnuSave = MenuItem(mnuFile, QStringLiteral("mnuSave"), QStringLiteral("&Save"),
                       StandardKeys(QKeySequence::Save));
    mnuSaveAs = MenuItem(mnuFile, QStringLiteral("mnuSaveAs"), QStringLiteral("Save &As"),
                         StandardKeys(QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)));
    Separator(mnuFile, QStringLiteral("mnuT2"));
    mnuImport = MenuItem(mnuFile, QStringLiteral("mnuImport"), QStringLiteral("&Import"),
                         {QKeySequence(Qt::CTRL | Qt::Key_I)});
    mnuImportDifference =
        MenuItem(mnuFile, QStringLiteral("mnuImportDifference"), QStringLiteral("Import &Difference..."), {});
    mnuExport = MenuItem(mnuFile, QStringLiteral("mnuExport"), QStringLiteral("&Export"),
                         {QKeySequence(Qt::CTRL | Qt::Key_E)});
    mnuRestoreGameFiles =
        MenuItem(mnuFile, QStringLiteral("mnuRestoreGameFiles"), QStringLiteral("Restore &Game Files..."), {});
    mnuGameFolder = MenuItem(mnuFile, QStringLiteral("mnuGameFolder"), QStringLiteral("Game &Folder..."), {});
    Separator(mnuFile, QStringLiteral("nbuT3"));
    mnuQuit = MenuItem(mnuFile, QStringLiteral("mnuQuit"), QStringLiteral("&Quit"),
                       StandardKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    connect(mnuNew, &QAction::triggered, this, &frmStart::mnuNew_Click);
    connect(mnuOpen, &QAction::triggered, this, &frmStart::mnuOpen_Click);
    connect(mnuSave, &QAction::triggered, this, &frmStart::mnuSave_Click);
    connect(mnuSaveAs, &QAction::triggered, this, &frmStart::mnuSaveAs_Click);
    connect(mnuImport, &QAction::triggered, this, &frmStart::mnuImport_Click);
    connect(mnuImportDifference, &QAction::triggered, this, &frmStart::mnuImportDifference_Click);
    connect(mnuExport, &QAction::triggered, this, &frmStart::mnuExport_Click);
    connect(mnuRestoreGameFiles, &QAction::triggered, this, &frmStart::mnuRestoreGameFiles_Click);
    connect(mnuGameFolder, &QAction::triggered, this, &frmStart::mnuGameFolder_Click);
    connect(mnuQuit, &QAction::triggered, this, &frmStart::mnuQuit_Click);
    CreateEditMenu();

    mnuPopup = new QMenu(QStringLiteral("mnuPopup"), this);
    mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    mnuPop.push_back(MenuItem(mnuPopup, QStringLiteral("mnuPop"), QStringLiteral("mnuPop")));
    connect(mnuPopup, &QMenu::triggered, this, [this](QAction* item) {
        const QString command = item->data().toString();
        if (!command.isEmpty()) mMenu::PopupMenu_Run(*this, command);
    });
}

void frmStart::CreateTree()
{
    twMenu = new QTreeWidget(m_client);
    twMenu->setObjectName(QStringLiteral("twMenu"));
    twMenu->setAccessibleName(QStringLiteral("Kinds of blocks"));
    twMenu->setHeaderLabel(twMenu->accessibleName()); // hidden, but a screen reader names the column by it
    twMenu->setHeaderHidden(true);
    twMenu->setIconSize(QSize(16, 16));
    twMenu->setGeometry(DesignRect(this, kTreeDesign));
    connect(twMenu, &QTreeWidget::itemClicked, this, &frmStart::twMenu_Click);
    connect(twMenu, &QTreeWidget::currentItemChanged, this, &frmStart::twMenu_Click);
}

void frmStart::CreateTitle()
{
    lblTitle = new QLabel(QStringLiteral(" Patch"), m_client);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setGeometry(DesignRect(this, kTitleDesign));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(14.25);
    font.setBold(true);
    lblTitle->setFont(font);
    QPalette colours = lblTitle->palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Dark));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::HighlightedText));
    lblTitle->setPalette(colours);
    lblTitle->setAutoFillBackground(true);
    lblTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void frmStart::CreatePages()
{
    pageLicense = new uLicense(FileIO().exepath, m_client);
    pageLicense->setGeometry(DesignRect(this, kLicenseDesign));
    pageMap = new uScrollPicture(m_client);
    pageMap->setObjectName(QStringLiteral("pageMap"));
    pageMap->setAccessibleName(QStringLiteral("Map blocks"));
    pageMap->setGeometry(DesignRect(this, kMapDesign));
    pageMap->hide();
    pageStatics = new uScrollPicture(m_client);
    pageStatics->setObjectName(QStringLiteral("pageStatics"));
    pageStatics->setAccessibleName(QStringLiteral("Statics blocks"));
    pageStatics->setGeometry(DesignRect(this, kStaticsDesign));
    pageStatics->hide();
    connect(pageMap, &uScrollPicture::MenuClick, this,
            [this] { mMenu::PopupMenu_Create(*this, FileId::Map); });
    connect(pageStatics, &uScrollPicture::MenuClick, this,
            [this] { mMenu::PopupMenu_Create(*this, FileId::Statics); });
}

// Report style: whole rows, several at a time, rows of one height so that
// a list of any length scrolls without measuring its rows. A list made
// during a wait starts disabled with the rest of the window. It takes the
// place the pages have and lists its kind from the patch as it is now.
QTableView* frmStart::CreateList(int fileId, int index)
{
    auto* list = new BlockListView(m_client);
    list->setObjectName(QStringLiteral("lvPage"));
    list->setProperty("Index", index);
    auto* model = new BlockListModel(m_patch, list);
    model->SetHidingEmpty(mnuHideEmpty->isChecked());
    list->setModel(model);
    // A click on a column's heading sorts by it; the list starts in block order.
    list->setSortingEnabled(true);
    list->sortByColumn(BlockListModel::IdColumn, Qt::AscendingOrder);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setShowGrid(false);
    list->setWordWrap(false);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 4);
    list->horizontalHeader()->setHighlightSections(false);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list->setAccessibleName(FileTypes[fileId].Name + QStringLiteral(" blocks"));
    list->setGeometry(pageMap->geometry());
    list->hide();
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    connect(list, &QTableView::doubleClicked, this, [this, index] { lvPage_DblClick(index); });
    FollowListStatus(list);
    PreviewFollows(list);
    PlaceAmongThePages(list, index);
    lvPage[size_t(index)] = list;
    Pages[size_t(fileId)] = list;
    mMenu::ListView_Update(list, quint8(fileId));
    return list;
}

// Tab, the stacking and a screen reader reach a list where they would
// have, had every list been made with the pages: after the statics page and
// the lists before it, and before the lists after it and the preview (which
// a list made before it is, anyway).
void frmStart::PlaceAmongThePages(QTableView* list, int index)
{
    QWidget* before = pageStatics;
    for (int page = 0; page < index; ++page)
        if (lvPage[size_t(page)]) before = lvPage[size_t(page)];
    setTabOrder(before, list);
    QWidget* after = pagePreview;
    for (int page = kListPages - 1; page > index; --page)
        if (lvPage[size_t(page)]) after = lvPage[size_t(page)];
    if (after) list->stackUnder(after);
}

void frmStart::CreateWaitDisplay()
{
    sbStart = new QStatusBar(this);
    sbStart->setObjectName(QStringLiteral("sbStart"));
    setStatusBar(sbStart);
    lblPageStatus = new QLabel(sbStart);
    lblPageStatus->setObjectName(QStringLiteral("lblPageStatus"));
    sbStart->addPermanentWidget(lblPageStatus);
    // A child of the window, not of the status bar, drawn in front of it.
    pgProgress = new QProgressBar(this);
    pgProgress->setObjectName(QStringLiteral("pgProgress"));
    pgProgress->setAccessibleName(QStringLiteral("Progress"));
    pgProgress->setRange(0, 100);
    pgProgress->resize(DesignRect(this, kProgressDesign).size());
    pgProgress->hide();
    tmrWait = new QTimer(this);
    tmrWait->setObjectName(QStringLiteral("tmrWait"));
    tmrWait->setInterval(kWaitIntervalMs);
    connect(tmrWait, &QTimer::timeout, this, &frmStart::tmrWait_Timer);
}

// Pages -2 and -1 are the map and statics pictures, 0..11 the lists, made
// by PageOf; each starts hidden.
void frmStart::RegisterKinds()
{
    for (int fileId = 0; fileId < kFileIdCount; ++fileId) {
        const int page = PageOfKind(fileId);
        if (page != -2 && page != -1) continue;
        QWidget* control = page == -2 ? static_cast<QWidget*>(pageMap) : static_cast<QWidget*>(pageStatics);
        control->hide();
        Pages[size_t(fileId)] = control;
    }
}

// The tree's counts follow every change of the patch, and so does the
// caption's mark of unsaved changes.
void frmStart::FollowPatch()
{
    connect(&m_patch, &Patch::kindChanged, this, [this] {
        mMenu::TreeView_Update(twMenu, imMuls, m_patch);
        NotePatchChanged();
    });
    connect(&m_patch, &Patch::reset, this, [this] { mMenu::TreeView_Update(twMenu, imMuls, m_patch); });
}

QWidget* frmStart::PageOf(int fileId)
{
    const int page = PageOfKind(fileId);
    if (page >= 0 && !lvPage[size_t(page)]) CreateList(fileId, page);
    return Pages[size_t(fileId)];
}

QTableView* frmStart::ListOf(int fileId)
{
    return qobject_cast<QTableView*>(PageOf(fileId));
}

// The kind a list shows; -1 for none.
int frmStart::KindOfList(const QObject* list) const
{
    for (int fileId = 0; fileId < kFileIdCount; ++fileId)
        if (Pages[size_t(fileId)] == list && qobject_cast<const QTableView*>(list)) return fileId;
    return -1;
}

// The designed tree width suits a small system font. With a larger one the
// tree grows until the longest node text shows whole, and the window grows
// with it, so the title and the pages keep their width.
void frmStart::FitTreeToItsTexts()
{
    int widest = 0;
    for (const FileType& kind : FileTypes)
        if (!kind.Name.isEmpty())
            widest = qMax(widest, twMenu->fontMetrics().horizontalAdvance(kind.Name + kWidestCount));
    const int needed = 2 * twMenu->indentation() + twMenu->iconSize().width() + widest +
                       2 * twMenu->frameWidth() + kTreeTextPadding;
    const int growth = needed - twMenu->width();
    if (growth <= 0) return;
    twMenu->resize(needed, twMenu->height());
    lblTitle->move(lblTitle->x() + growth, lblTitle->y());
    resize(width() + growth, height());
}

void frmStart::twMenu_Click()
{
    const QTreeWidgetItem* node = twMenu->currentItem();
    if (!node) return;
    for (QWidget* page : Pages)
        if (page) page->hide();
    pageLicense->hide();
    const QString key = node->data(0, mMenu::KeyRole).toString();
    if (key == mMenu::RootKey()) {
        lblTitle->setText(kNoKindTitle);
        pageLicense->show();
        return;
    }
    bool isNumber = false;
    const int fileId = key.mid(1).toInt(&isNumber);
    if (!isNumber || fileId < 0 || fileId >= kFileIdCount || FileTypes[fileId].Name.isEmpty()) return;
    lblTitle->setText(QLatin1Char(' ') + FileTypes[fileId].Name);
    if (QWidget* page = PageOf(fileId)) page->show();
    if (fileId == FileId::Map || fileId == FileId::Statics) ShowRadarColorsNote();
}

void frmStart::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    PlaceProgressBar();
}

// The pages fill the client area right of the tree and below the title,
// keeping the designed distance to the window's edges.
void frmStart::Form_Resize()
{
    const int width = m_client->width();
    const int height = m_client->height();
    const int edge = Px(this, kEdgeTwips);
    SetWidth(lblTitle, width - lblTitle->x() - edge);
    pageMap->move(lblTitle->x(), lblTitle->y() + lblTitle->height() + Px(this, kTitleGapTwips));
    SetWidth(pageMap, width - lblTitle->x() - edge);
    SetHeight(pageMap, height - pageMap->y() - edge);
    std::vector<QWidget*> pages(lvPage.begin(), lvPage.end());
    pages.insert(pages.end(), {pageStatics, pageLicense});
    for (QWidget* page : pages)
        if (page) page->setGeometry(pageMap->geometry());
    SetHeight(twMenu, height - twMenu->y() - edge);
    PlacePreview();
}

void frmStart::PlaceProgressBar()
{
    pgProgress->move(width() - pgProgress->width() - Px(this, kProgressRightTwips),
                     sbStart->y() + (sbStart->height() - pgProgress->height()) / 2);
}
