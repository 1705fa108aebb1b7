#include "ui/uLicense.h"
#include "Version.h"
#include "support/AppTitle.h"
#include "ui/Twips.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>

namespace
{

// The pieces join into one string, so a piece that ends inside a paragraph needs its trailing
// space. Only the blank lines are written out; the text box wraps the rest to its width.
const char* const kLicense =
    "Mendkit is free to use, copy and hand on, with or without changes, as long as this notice "
    "stays with every copy.\n\n"
    "The program reads and writes the data files of a game that belongs to its makers. You use it "
    "at your own risk: keep copies of your game files and of your patches. The program keeps the "
    "previous verdata.mul as verdata.bak and the first one as verdata.mul.orig at every installation, "
    "and a restore point of the game's files at every apply, but no program can stand in for a "
    "backup of your own.\n\n"
    "The program comes without any warranty, express or implied, including the warranties of "
    "merchantability and fitness for a particular purpose. In no event shall the authors be liable "
    "for any claim, damages or other liability arising from the program or from its use.\n\n"
    "The names of the game and of its files are used only to say which files the program works "
    "with; they belong to their owners.";

QLabel* CentredLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

QString uLicense::VersionText(int major, int minor, int revision)
{
    QString text = QStringLiteral("Version %1.%2").arg(major).arg(minor);
    if (revision >= 1) text += QStringLiteral(" (Internal build %1)").arg(revision);
    return text;
}

uLicense::uLicense(const QString& workingFolder, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pageLicense"));
    lblTitle = CentredLabel(QStringLiteral("lblTitle"), AppTitle(), this);
    // The changes are made to a copy of the font, so they reach the label only through setFont.
    QFont titleFont = lblTitle->font();
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblVersion =
        CentredLabel(QStringLiteral("lblVersion"),
                     VersionText(MENDKIT_VERSION_MAJOR, MENDKIT_VERSION_MINOR, MENDKIT_VERSION_PATCH), this);
    lblCopyright = CentredLabel(QStringLiteral("lblCopyright"),
                                QStringLiteral("Copyright © 2026 the Mendkit developers"), this);
    txtLicense = new QPlainTextEdit(QString::fromUtf8(kLicense), this);
    txtLicense->setObjectName(QStringLiteral("txtLicense"));
    txtLicense->setReadOnly(true);
    txtLicense->setAccessibleName(QStringLiteral("Licence agreement"));
    // The text is shown on the face colour of the window, not as a field to
    // type into.
    QPalette colours = txtLicense->palette();
    colours.setBrush(QPalette::Base, colours.brush(QPalette::Button));
    txtLicense->setPalette(colours);
    txtLicense->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lblFolder =
        CentredLabel(QStringLiteral("lblFolder"),
                     QStringLiteral("Working folder: %1").arg(QDir::toNativeSeparators(workingFolder)), this);
    lblFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblTitle->setGeometry(TwipsToPixels(this, 240), TwipsToPixels(this, 180), TwipsToPixels(this, 6255),
                          TwipsToPixels(this, 495));
    lblVersion->setGeometry(TwipsToPixels(this, 1140), TwipsToPixels(this, 660), TwipsToPixels(this, 4395),
                            TwipsToPixels(this, 315));
    lblCopyright->setGeometry(TwipsToPixels(this, 1200), TwipsToPixels(this, 900), TwipsToPixels(this, 4155),
                              TwipsToPixels(this, 255));
    txtLicense->setGeometry(TwipsToPixels(this, 540), TwipsToPixels(this, 1380), TwipsToPixels(this, 5535),
                            TwipsToPixels(this, 2955));
    // The folder label has no geometry yet; the resize event that comes before the page is first
    // shown places it.
    resize(TwipsToPixels(this, 6420), TwipsToPixels(this, 5745));
}

// Margins of 200 twips at the sides; the text fills the page down to 400
// twips above its bottom edge, where the working folder is named. A size
// too small for a step leaves that part as it was.
void uLicense::resizeEvent(QResizeEvent*)
{
    // The margins are taken off in twips: a page 6420 wide leaves 6020, with 200 on either side.
    const int width = TwipsToPixels(this, PixelsToTwips(this, this->width()) - 400);
    if (width > 0) {
        txtLicense->setGeometry(TwipsToPixels(this, 200), txtLicense->y(), width, txtLicense->height());
        for (QLabel* label : {lblTitle, lblVersion, lblCopyright})
            label->setGeometry(TwipsToPixels(this, 200), label->y(), width, label->height());
    }
    // Worked out in pixels, from the text's fixed top: at the starting size, about 5745 - 1380 -
    // 400 = 3965 twips.
    const int height = this->height() - txtLicense->y() - TwipsToPixels(this, 400);
    if (height > 0) txtLicense->setGeometry(txtLicense->x(), txtLicense->y(), txtLicense->width(), height);
    // This comes last because it reads the text's final geometry. It also runs when a step above
    // was skipped, and then follows the text where it stayed.
    lblFolder->setGeometry(TwipsToPixels(this, 200), txtLicense->y() + txtLicense->height(),
                           txtLicense->width(), TwipsToPixels(this, 400));
}
