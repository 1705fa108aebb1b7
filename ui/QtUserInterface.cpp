#include "ui/QtUserInterface.h"
#include "support/AppTitle.h"

#include <QApplication>
#include <QMessageBox>

void QtUserInterface::ShowMessage(const QString& text)
{
    QMessageBox box(QMessageBox::Information, AppTitle(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void QtUserInterface::Breathe()
{
    QCoreApplication::processEvents();
}
