#include "ui/frmStart.h"
#include "core/FileTypes.h"
#include "core/Patch.h"
#include "support/AppTitle.h"
#include "support/Services.h"
#include "ui/uLicense.h"

#include <QCloseEvent>

frmStart::frmStart(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmStart"));
    RegisterStandardFileTypes();
    setWindowTitle(AppTitle() + QStringLiteral(" - New patch"));
    setCentralWidget(new uLicense(FileIO().exepath, this));
    resize(800, 600);
}

void frmStart::closeEvent(QCloseEvent* event)
{
    mPatch::ReleasePatch();
    event->accept();
}
