/*
 * Lets the user pick a source kind, its files and the limits, then imports into the patch of the
 * window that owns the dialog. The code of the selected kind steers nearly everything: which rows
 * show, what the file dialogs offer, whether an index file is needed and which limits are read.
 * cmdImport_Click checks the files, remembers the choices and reads the limits before it touches
 * the patch, and runs the import itself as one recorded change. TakeFile fills in the source and
 * files for a caller that already has a file name.
 */
#include "ui/frmImport.h"
#include "core/FileTypes.h"
#include "core/Patch.h"
#include "core/PatchSnapshot.h"
#include "core/Progress.h"
#include "gamefiles/mContainers.h"
#include "gamefiles/mFileNames.h"
#include "gamefiles/mGameFolder.h"
#include "support/AppTitle.h"
#include "support/Counts.h"
#include "support/Failure.h"
#include "support/Numbers.h"
#include "support/Services.h"
#include "support/UserInterface.h"
#include "ui/RecentPlaces.h"
#include "ui/cWindow.h"
#include "ui/frmStart.h"
#include "ui/mMenu.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QVBoxLayout>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace
{

// RememberThisImport writes these three keys and RecallLastImport reads them; renaming one loses
// what was saved under the old name.
const QString kLastSourceKey = QStringLiteral("Import/Source");
const QString kLastDataKey = QStringLiteral("Import/File");
const QString kLastIndexKey = QStringLiteral("Import/Index");

// Kinds offered as MUL sources: the game's own files, FileIDs 0 to 200.
constexpr int kLastMulSource = 200;

QLabel* Label(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QLabel* Heading(const QString& name, const QString& text, QWidget* parent)
{
    QLabel* label = Label(name, text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLineEdit* Field(const QString& name, const QString& text, QWidget* parent)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    return field;
}

QPushButton* Button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// A label's text without its colon, for a sentence.
QString Bare(const QLabel* label)
{
    return QString(label->text()).remove(QLatin1Char(':'));
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. The
// result stays a double so that the callers can check its range before they narrow it.
double RoundedField(const QString& text)
{
    return std::nearbyint(LeadingNumber(text));
}

// Runs the converter on the field's text and, when that fails, fails again with the label in front
// of the reason, so the user learns which limit to correct. It is a template because BlockField
// and FileIDField return different types.
template <class Convert> auto RangeField(const QLabel* label, const QLineEdit* field, Convert convert)
{
    try {
        return convert(field->text());
    } catch (const Failure& failure) {
        Fail(label->text() + QLatin1Char(' ') + failure.Description());
    }
}

// Both pointers refer to string literals, so the struct can be returned by value without anyone
// owning the text. cmdMUL_Click converts them with fromLatin1, so the texts must stay within
// Latin-1.
struct BrowseDialog {
    const char* title;
    const char* filter;
};

// By position in the list of sources: the three patch files, then the MULs;
// a kind the game keeps in a container offers that too.
BrowseDialog SourceDialog(int position, int code)
{
    // The position is tested first, so HasContainer is asked only about FileIDs, never about the
    // code of a patch file source.
    if (position > 2 && mContainers::HasContainer(code))
        return {"Import from mul file or the game's container",
                "Mul file or container (*.mul *.uop) |*.mul *.uop|Mul file (*.mul) |*.mul|Game container "
                "(*.uop) |*.uop"};
    switch (position) {
    case 0:
        return {"Patchfile", "Patchfile (*.muo) |*.muo"};
    case 1:
        return {"Verdata.mul", "Verdata (*.mul) |*.mul"};
    case 2:
        return {"Patchfile", "Patchfile (*.uop) |*.uop"};
    default:
        return {"Import from mul file", "Mul file (*.mul) |*.mul"};
    }
}

// Unlike SourceDialog, this goes by the source's code and not by its position in the list.
QString WaitText(int code)
{
    switch (code) {
    case frmImport::kMUOSource:
        return QStringLiteral("Importing MUO file. Please wait.");
    case frmImport::kVerdataSource:
        return QStringLiteral("Importing Verdata. Please wait.");
    case frmImport::kUOPSource:
        return QStringLiteral("Importing UOP file. Please wait.");
    default:
        return QStringLiteral("Importing MUL data. Please wait");
    }
}

} // namespace

frmImport::frmImport(frmStart& window) : QDialog(&window), m_window(window)
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("Import"));
    CreateControls();
    NameControls();
    FillSources();
    cboMULType->setCurrentIndex(0);
    // No signal is connected yet, so the rows are fitted to the first source by a direct call.
    cboMULType_Click();
    RecallLastImport();
    connect(cboMULType, &QComboBox::currentIndexChanged, this, &frmImport::cboMULType_Click);
    // textChanged also fires when code sets the text, so a file chosen through the browse button
    // or given to TakeFile updates the index row as typing does.
    connect(txtMUL, &QLineEdit::textChanged, this, &frmImport::txtMUL_Change);
    connect(cmdMUL, &QPushButton::clicked, this, &frmImport::cmdMUL_Click);
    connect(cmdIDX, &QPushButton::clicked, this, &frmImport::cmdIDX_Click);
    connect(cmdImport, &QPushButton::clicked, this, &frmImport::cmdImport_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmImport::cmdCancel_Click);
    Window().wLoad(this, false);
}

// Three groups one below the other on the left (source, files, limits),
// the two buttons at the top right, the status bar along the bottom.
void frmImport::CreateControls()
{
    Label15 = Heading(QStringLiteral("Label15"), QStringLiteral("Select filetype:"), this);
    Label5 = Label(QStringLiteral("Label5"), QStringLiteral("Filetype:"), this);
    cboMULType = new QComboBox(this);
    cboMULType->setObjectName(QStringLiteral("cboMULType"));
    Label6 = Heading(QStringLiteral("Label6"), QStringLiteral("Select files to import from:"), this);
    lblMUL = Label(QStringLiteral("lblMUL"), QStringLiteral("MUL:"), this);
    txtMUL = Field(QStringLiteral("txtMUL"), QString(), this);
    cmdMUL = Button(QStringLiteral("cmdMUL"), QStringLiteral("..."), this);
    lblIDX = Label(QStringLiteral("lblIDX"), QStringLiteral("IDX:"), this);
    txtIDX = Field(QStringLiteral("txtIDX"), QString(), this);
    cmdIDX = Button(QStringLiteral("cmdIDX"), QStringLiteral("..."), this);
    Label1 = Heading(QStringLiteral("Label1"), QStringLiteral("Limit range:"), this);
    lblFileID = Label(QStringLiteral("lblFileID"), QStringLiteral("Limit to fileID:"), this);
    txtFileIDFrom = Field(QStringLiteral("txtFileIDFrom"), QStringLiteral("0"), this);
    lblFileIDTo = Label(QStringLiteral("lblFileIDTo"), QStringLiteral("->"), this);
    txtFileIDTo = Field(QStringLiteral("txtFileIDTo"), QStringLiteral("255"), this);
    Label3 = Label(QStringLiteral("Label3"), QStringLiteral("Limit to block:"), this);
    txtBlockFrom = Field(QStringLiteral("txtBlockFrom"), QStringLiteral("0"), this);
    Label4 = Label(QStringLiteral("Label4"), QStringLiteral("->"), this);
    txtBlockTo = Field(QStringLiteral("txtBlockTo"), QStringLiteral("500000"), this);
    cmdImport = Button(QStringLiteral("cmdImport"), QStringLiteral("Import"), this);
    // Enter in one of the fields starts the import.
    cmdImport->setDefault(true);
    cmdCancel = Button(QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), this);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));

    for (QLineEdit* file : {txtMUL, txtIDX})
        file->setMinimumWidth(260);
    for (QLineEdit* limit : {txtFileIDFrom, txtFileIDTo, txtBlockFrom, txtBlockTo})
        limit->setMaximumWidth(80);

    auto* groups = new QGridLayout;
    // Column 3 takes the spare width. The file fields span columns 1 to 3 and grow with the
    // dialog, while the upper limits in column 3 are aligned left and so stay beside their arrows.
    groups->setColumnStretch(3, 1);
    groups->addWidget(Label15, 0, 0, 1, 4);
    groups->addWidget(Label5, 1, 0);
    groups->addWidget(cboMULType, 1, 1, 1, 3);
    groups->addWidget(Label6, 2, 0, 1, 4);
    groups->addWidget(lblMUL, 3, 0);
    groups->addWidget(txtMUL, 3, 1, 1, 3);
    groups->addWidget(cmdMUL, 3, 4);
    groups->addWidget(lblIDX, 4, 0);
    groups->addWidget(txtIDX, 4, 1, 1, 3);
    groups->addWidget(cmdIDX, 4, 4);
    groups->addWidget(Label1, 5, 0, 1, 4);
    groups->addWidget(lblFileID, 6, 0);
    groups->addWidget(txtFileIDFrom, 6, 1);
    groups->addWidget(lblFileIDTo, 6, 2);
    groups->addWidget(txtFileIDTo, 6, 3, Qt::AlignLeft);
    groups->addWidget(Label3, 7, 0);
    groups->addWidget(txtBlockFrom, 7, 1);
    groups->addWidget(Label4, 7, 2);
    groups->addWidget(txtBlockTo, 7, 3, Qt::AlignLeft);
    // Rows 2 and 5 hold the headings of the second and third group; the extra height sets the
    // groups apart.
    for (int heading : {2, 5})
        groups->setRowMinimumHeight(heading, 28);
    groups->setRowStretch(8, 1); // hidden rows leave no gaps between the others
    cmdMUL->setMaximumWidth(32);
    cmdIDX->setMaximumWidth(32);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdImport);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();

    auto* body = new QHBoxLayout;
    body->setContentsMargins(10, 10, 10, 4);
    body->setSpacing(16);
    body->addLayout(groups, 1);
    body->addLayout(buttons);

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->addLayout(body, 1);
    window->addWidget(StatusBar1);
}

// What a screen reader announces: a field the text of its label, the
// second field of a range its label and "to", the "..." buttons what they
// browse for.
void frmImport::NameControls()
{
    Label5->setBuddy(cboMULType);
    cboMULType->view()->setAccessibleName(Label5->text()); // the list it opens
    lblMUL->setBuddy(txtMUL);
    lblIDX->setBuddy(txtIDX);
    lblFileID->setBuddy(txtFileIDFrom);
    Label3->setBuddy(txtBlockFrom);
    txtFileIDTo->setAccessibleName(lblFileID->text() + QStringLiteral(" to"));
    txtBlockTo->setAccessibleName(Label3->text() + QStringLiteral(" to"));
    for (QLabel* arrow : {lblFileIDTo, Label4})
        arrow->setAccessibleName(QStringLiteral("to"));
    cmdMUL->setAccessibleName(QStringLiteral("Browse for the MUL file"));
    cmdIDX->setAccessibleName(QStringLiteral("Browse for the IDX file"));
    // The tooltips copy the accessible names, so the names have to be set before this loop.
    for (QPushButton* browse : {cmdMUL, cmdIDX})
        browse->setToolTip(browse->accessibleName());
}

// The three patch files must come first and in this order, because SourceDialog recognises them by
// positions 0 to 2. Each entry carries its code as data, and that is what the rest of the dialog
// reads. FileIDs without a name are skipped, so a position says nothing certain about a FileID:
// FileID 2 stands at position 5 if both before it are named, but at 4 if one is not.
void frmImport::FillSources()
{
    cboMULType->addItem(QStringLiteral("MUO Patchfile (*.MUO)"), kMUOSource);
    cboMULType->addItem(QStringLiteral("Verdata (Verdata.mul)"), kVerdataSource);
    cboMULType->addItem(QStringLiteral("UOP Patchfile (*.UOP)"), kUOPSource);
    for (int fileId = 0; fileId <= kLastMulSource; ++fileId)
        if (!FileTypes[fileId].Name.isEmpty())
            cboMULType->addItem(FileTypes[fileId].Name + QStringLiteral(" (") + QString::number(fileId) +
                                    QLatin1Char(')'),
                                fileId);
}

// A FileID and the code of a patch file source share this one number, so the patch file codes must
// not equal a FileID in the list.
int frmImport::SelectedCode() const
{
    return cboMULType->currentData().toInt();
}

// The text is rounded first and checked afterwards, and negative numbers within 32 bits pass. The
// largest value taken is 2147483647; 2147483648 is refused instead of being cast, since a cast out
// of range is undefined.
qint32 frmImport::BlockField(const QString& text)
{
    const double value = RoundedField(text);
    // The condition is written as a negation so that a value that is not a number, for which every
    // comparison is false, is refused too.
    if (!(value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max()))
        Fail(QStringLiteral("the block number %1 lies outside 32 bits").arg(text));
    return qint32(value);
}

// Rounding comes before the check here as well: 255.4 becomes 255 and passes, 255.5 becomes 256
// and is refused.
quint8 frmImport::FileIDField(const QString& text)
{
    const double value = RoundedField(text);
    if (!(value >= 0 && value < kFileIdCount))
        Fail(QStringLiteral("the FileID %1 lies outside 0 to 255").arg(text));
    return quint8(value);
}

// Fits the rows to the selected source. Whether the index row shows depends on both the source and
// the file name, so that part is left to txtMUL_Change. The FileID row shows for patch files only,
// the same test by which ReadLimits decides to read it.
void frmImport::cboMULType_Click()
{
    const int code = SelectedCode();
    const bool patchSource = mImport::IsPatchFileSource(code);
    txtMUL_Change();
    for (QWidget* fileIdRow :
         std::initializer_list<QWidget*>{txtFileIDFrom, txtFileIDTo, lblFileID, lblFileIDTo})
        fileIdRow->setVisible(patchSource);
}

// A game's container in the MUL's place needs no index file.
void frmImport::txtMUL_Change()
{
    // Hiding the row keeps the text of txtIDX, so it is there again when the row comes back.
    for (QWidget* indexRow : std::initializer_list<QWidget*>{txtIDX, lblIDX, cmdIDX})
        indexRow->setVisible(mImport::NeedsIndexFile(SelectedCode(), txtMUL->text()));
}

// A kind's MUL brings its index file when that lies beside it, as a drop
// does; a field the user filled stays when none is found.
void frmImport::cmdMUL_Click()
{
    // SourceDialog needs both values: the position tells the patch files apart, the code tells
    // whether a kind has a container.
    const BrowseDialog dialog = SourceDialog(cboMULType->currentIndex(), SelectedCode());
    const QString fileName = RecentPlaces::OpenFile(QString::fromLatin1(dialog.title),
                                                    QString::fromLatin1(dialog.filter), UO().UO2DPath);
    // Without a name both fields stay as they were.
    if (fileName.isEmpty()) return;
    txtMUL->setText(fileName);
    const int code = SelectedCode();
    // Patch files and containers end here, as there is no index file to look for.
    if (!mImport::NeedsIndexFile(code, fileName)) return;
    const QString index = mFileNames::FilesOfKind(code, fileName).index;
    if (!index.isEmpty()) txtIDX->setText(index);
}

// The index file lies beside its MUL: the dialog starts there. The game
// names index files art*idx*.mul (anim.idx for some kinds).
void frmImport::cmdIDX_Click()
{
    const QString title = QStringLiteral("Open MUL index");
    const QString filter =
        QStringLiteral("MUL index (*idx*.mul *.idx)|*idx*.mul *.idx|MUL file (*.mul)|*.mul|All files (*)|*");
    // If the MUL field names no existing file, the dialog starts in the folder RecentPlaces gives
    // for this title, with the game's folder handed over as well.
    const QFileInfo data(txtMUL->text());
    const QString folder =
        data.isFile() ? data.absolutePath() : RecentPlaces::DialogFolder(title, UO().UO2DPath);
    const QString fileName = RecentPlaces::OpenFileIn(title, filter, folder);
    // A name without a file behind it leaves the field unchanged.
    if (!fileName.isEmpty() && FileIO().FileExist(fileName)) txtIDX->setText(fileName);
}

// The source and files of the last import that started, as the user left
// them.
void frmImport::RecallLastImport()
{
    // The settings must be opened with the same arguments as in RememberThisImport, or the two
    // would look in different places.
    const QSettings settings(AppTitle(), QString());
    const int position = cboMULType->findData(settings.value(kLastSourceKey, -1).toInt());
    // findData gives -1 for a code that is not in the list; the dialog then keeps the first source
    // and empty files.
    if (position < 0) return;
    cboMULType->setCurrentIndex(position);
    // The constructor calls this method before it connects the signals, so changing the index does
    // not update the rows by itself.
    cboMULType_Click();
    txtMUL->setText(settings.value(kLastDataKey).toString());
    txtIDX->setText(settings.value(kLastIndexKey).toString());
}

// Stores the source's code rather than its position, so the choice survives a change in the order
// or number of the entries.
void frmImport::RememberThisImport() const
{
    QSettings settings(AppTitle(), QString());
    settings.setValue(kLastSourceKey, SelectedCode());
    settings.setValue(kLastDataKey, txtMUL->text());
    settings.setValue(kLastIndexKey, txtIDX->text());
}

// The files the import needs are there; a missing one is named, with what
// to do.
bool frmImport::FilesAreThere() const
{
    const QString data = txtMUL->text().trimmed();
    if (data.isEmpty()) {
        ShowWarning(QStringLiteral("Choose the file to import from with \"...\" beside %1.").arg(Bare(lblMUL)));
        return false;
    }
    if (!FileIO().FileExist(data)) {
        ShowWarning(QStringLiteral("%1 is not a file that can be imported from.").arg(QDir::toNativeSeparators(data)));
        return false;
    }
    // For a patch file or a container the check is complete here; text left in the hidden index
    // field cannot hold up the import.
    if (!mImport::NeedsIndexFile(SelectedCode(), data)) return true;
    const QString index = txtIDX->text().trimmed();
    if (index.isEmpty()) {
        ShowWarning(QStringLiteral("%1 needs its index file: choose it with \"...\" beside %2 (the game "
                                   "names it like artidx.mul).")
                        .arg(cboMULType->currentText(), Bare(lblIDX)));
        return false;
    }
    if (!FileIO().FileExist(index)) {
        ShowWarning(QStringLiteral("The index file %1 is not a file that can be imported from.")
                        .arg(QDir::toNativeSeparators(index)));
        return false;
    }
    return true;
}

// Selects the source and fills both file fields, replacing whatever stood there.
void frmImport::TakeFile(int source, const QString& fileName)
{
    // A source that is not in the list gives -1, which qMax turns into 0, the first entry.
    cboMULType->setCurrentIndex(qMax(0, cboMULType->findData(source)));
    if (mImport::IsPatchFileSource(source) || mGameFolder::IsContainer(fileName)) {
        txtMUL->setText(fileName);
        // One file is enough for these sources, so an index left from an earlier choice is
        // removed.
        txtIDX->clear();
        return;
    }
    // The data field takes the name FilesOfKind returns, which need not be fileName itself. When
    // no index is found the index field becomes empty, whereas cmdMUL_Click keeps the old text.
    const mFileNames::KindFiles files = mFileNames::FilesOfKind(source, fileName);
    txtMUL->setText(files.data);
    txtIDX->setText(files.index);
}

// A missing file leaves the dialog open as it is, the user told which. The
// limits are read before the dialog hides, so that a field that does not
// fit is named and the user can correct it.
void frmImport::cmdImport_Click()
{
    const int code = SelectedCode();
    if (!FilesAreThere()) return;
    RememberThisImport();
    mPatch::ImportLimits limits{};
    // FailurePath turns a failure thrown by ReadLimits into a Status, so a bad limit ends in a
    // warning with the dialog still open and the patch untouched.
    const Status readable =
        FailurePath(QStringLiteral("frmImport.cmdImport_Click"), [&] { limits = ReadLimits(code); });
    if (!readable) {
        ShowWarning(QStringLiteral("The import cannot start. %1.").arg(readable.reason));
        return;
    }
    Patch& patch = m_window.CurrentPatch();
    // The count has to be taken before the import, as the number of blocks that came in is found
    // by subtraction: 120 before and 150 after make 30.
    const qint64 storedBefore = patch.StoredBlocks();
    hide();
    mWait::Wait_Start(WaitText(code));
    mMuls::LeftOut leftOut;
    Status imported;
    // The import runs inside RecordChange so that it counts as one change named after the file.
    // The lambda writes to locals by reference and imported is read further down, so it must have
    // run by the time RecordChange returns.
    m_window.RecordChange(QStringLiteral("Import from ") + QFileInfo(txtMUL->text()).fileName(),
                          PatchSnapshot::kAllKinds, [&] {
        imported = mImport::Import(patch, code, txtMUL->text(), txtIDX->text(), limits, &leftOut);
    });
    mWait::Wait_Stop();
    // The pages are updated whether or not the import succeeded, because blocks stored before a
    // failure stay in the patch.
    mMenu::Pages_Update(m_window);
    const qint64 cameIn = patch.StoredBlocks() - storedBefore;
    const QString left = mImport::LeftOutText(leftOut);
    // The main window's status bar gets the message, as this dialog is already hidden. What was
    // left out follows after a semicolon, and only if there is something to tell.
    m_window.sbStart->showMessage(QStringLiteral("Imported %1 from %2%3")
                                      .arg(BlockCount(cameIn), QFileInfo(txtMUL->text()).fileName(),
                                           left.isEmpty() ? QString() : QStringLiteral("; ") + left));
    // The dialog closes after a failed import too; the failure is reported first, together with
    // the number of blocks that stayed.
    if (!imported) ShowFailedImport(imported, cameIn);
    accept();
}

// What failed and what of it the patch keeps: the blocks stored before the
// failure stay. A file that could not be opened at all is logged here, the
// loaders only return it.
void frmImport::ShowFailedImport(const Status& failure, qint64 cameIn) const
{
    const QString file = QDir::toNativeSeparators(txtMUL->text());
    // The logged flag keeps a failure that already has its entry from being logged a second time.
    if (!failure.logged) Error().Log(failure.operation, file + QStringLiteral(": ") + failure.reason);
    ShowFailure(QStringLiteral("The import from %1 failed: %2.\r\n%3")
                    .arg(file, failure.reason,
                         cameIn == 0 ? QStringLiteral("Nothing was imported.")
                                     : QStringLiteral("The patch keeps the %1 imported before the failure.")
                                           .arg(BlockCount(cameIn))));
}

// MUL sources take every FileID field as 0: their kind is the source. A
// field that does not fit is named by its label.
mPatch::ImportLimits frmImport::ReadLimits(int code) const
{
    // The two zeros are the FileID limits that MUL sources keep. Values in braces are evaluated
    // from left to right, so if both block fields are wrong the lower limit is reported. Both ends
    // use the same label, so the message names the row and quotes the text that did not fit.
    mPatch::ImportLimits limits{0, 0, RangeField(Label3, txtBlockFrom, BlockField),
                                RangeField(Label3, txtBlockTo, BlockField)};
    // For MUL sources the hidden FileID fields are not even read, so text left in them cannot stop
    // the import.
    if (mImport::IsPatchFileSource(code)) {
        limits.fileIdFrom = RangeField(lblFileID, txtFileIDFrom, FileIDField);
        limits.fileIdTo = RangeField(lblFileID, txtFileIDTo, FileIDField);
    }
    return limits;
}

void frmImport::cmdCancel_Click()
{
    reject();
}

// Both accept and reject end here, so the placement is saved after an import as well as after
// Cancel.
void frmImport::done(int result)
{
    Window().wSave(this);
    QDialog::done(result);
}
