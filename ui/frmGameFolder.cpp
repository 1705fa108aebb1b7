/*
 * Shows which game folder the program uses now and lets the user change the saved one. The
 * constructor fills the label and the field once; the browse and registry buttons then change
 * nothing but the field. The settings are written in cmdOK_Click alone, after its check of the
 * field, so Cancel leaves them as they were. An empty field is a valid answer and leaves the
 * choice to the registry.
 */
#include "ui/frmGameFolder.h"
#include "support/Services.h"
#include "support/UserInterface.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{

// What the program uses now and why, and what outranks the setting.
QString NowText()
{
    const cUO& game = UO();
    QString text = game.UO2DPath.isEmpty()
                       ? QStringLiteral("No game folder is known: %1.").arg(game.OriginText())
                       : QStringLiteral("In use: %1 (%2).")
                             .arg(QDir::toNativeSeparators(game.UO2DPath), game.OriginText());
    // Without this line a user could save a folder, see the program keep using another, and not
    // know why.
    if (game.origin == cUO::Origin::Environment)
        text += QStringLiteral("\nWhile %1 is set, it comes before the folder set here.")
                    .arg(QLatin1String(cUO::kEnvironmentVariable));
    return text;
}

} // namespace

frmGameFolder::frmGameFolder(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGameFolder"));
    setWindowTitle(QStringLiteral("Game Folder"));
    CreateControls();
    // The field starts with the saved setting, not the folder in use; the two can differ, for
    // instance while the environment variable is set.
    txtFolder->setText(QDir::toNativeSeparators(cUO::SavedFolder()));
    connect(cmdBrowse, &QPushButton::clicked, this, &frmGameFolder::cmdBrowse_Click);
    // This only empties the field; the registry's folder is chosen once OK saves the empty text.
    connect(cmdRegistry, &QPushButton::clicked, txtFolder, &QLineEdit::clear);
    connect(cmdOK, &QPushButton::clicked, this, &frmGameFolder::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmGameFolder::CreateControls()
{
    lblNow = new QLabel(NowText(), this);
    lblNow->setObjectName(QStringLiteral("lblNow"));
    lblNow->setWordWrap(true);
    lblFolder = new QLabel(QStringLiteral("&Folder of the game's files:"), this);
    lblFolder->setObjectName(QStringLiteral("lblFolder"));
    txtFolder = new QLineEdit(this);
    txtFolder->setObjectName(QStringLiteral("txtFolder"));
    txtFolder->setMinimumWidth(320);
    txtFolder->setPlaceholderText(QStringLiteral("the one the registry names"));
    // The buddy makes the label's mnemonic work: Alt+F moves the focus to the field.
    lblFolder->setBuddy(txtFolder);
    cmdBrowse = new QPushButton(QStringLiteral("..."), this);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->setAccessibleName(QStringLiteral("Browse for the game's folder"));
    cmdBrowse->setToolTip(cmdBrowse->accessibleName());
    cmdBrowse->setMaximumWidth(32);
    cmdRegistry = new QPushButton(QStringLiteral("Use the &registry's"), this);
    cmdRegistry->setObjectName(QStringLiteral("cmdRegistry"));
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(lblNow, 0, 0, 1, 3);
    layout->addWidget(lblFolder, 1, 0, 1, 3);
    layout->addWidget(txtFolder, 2, 0, 1, 2);
    layout->addWidget(cmdBrowse, 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdRegistry);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons, 3, 0, 1, 3);
}

void frmGameFolder::cmdBrowse_Click()
{
    // With nothing typed, the chooser starts at the folder in use.
    const QString start = txtFolder->text().isEmpty() ? UO().UO2DPath : txtFolder->text();
    const QString folder = UI().ChooseFolder(QStringLiteral("Game Folder"), start);
    // An empty result leaves the field as it was.
    if (!folder.isEmpty()) txtFolder->setText(QDir::toNativeSeparators(folder));
}

// A name that is no folder is refused in words and the dialog stays open.
void frmGameFolder::cmdOK_Click()
{
    const QString folder = txtFolder->text().trimmed();
    // Empty text has to skip the folder test, which it would fail, because it is how the user asks
    // for the registry's folder.
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        ShowWarning(QStringLiteral("%1 is not a folder. Choose the folder that holds the game's files "
                                   "(art.mul, radarcol.mul, ...), or leave the field empty for the one the "
                                   "registry names.")
                        .arg(QDir::toNativeSeparators(folder)));
        return;
    }
    // A relative name is resolved against the current directory now, so a later run started
    // elsewhere still reaches the same folder.
    cUO::SaveFolder(folder.isEmpty() ? QString() : QFileInfo(folder).absoluteFilePath());
    accept();
}
