#include "ui/QtUserInterface.h"
#include "support/AppTitle.h"
#include "ui/frmStart.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

void QtUserInterface::ShowMessage(const QString& text)
{
    QMessageBox box(QMessageBox::Information, AppTitle(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void QtUserInterface::WaitStart(const QString& text)
{
    if (m_mainWindow) m_mainWindow->Wait_Start(text);
}

void QtUserInterface::WaitStop()
{
    if (m_mainWindow) m_mainWindow->Wait_Stop();
}

void QtUserInterface::Breathe()
{
    QCoreApplication::processEvents();
}

QString QtUserInterface::OpenFile(const QString& title, const QString& filter, const QString& folder)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, folder, DialogFilter(filter));
}

// The dialog asks before replacing a file; a name typed without extension
// gets the one of the filter's first pattern.
QString QtUserInterface::SaveFile(const QString& title, const QString& filter, const QString& folder)
{
    QFileDialog dialog(QApplication::activeWindow(), title, folder, DialogFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList parts = filter.split(QLatin1Char('|'));
    if (parts.size() > 1) dialog.setDefaultSuffix(parts[1].section(QLatin1Char('.'), -1).trimmed());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

QString QtUserInterface::DialogFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (int part = 0; part + 1 < parts.size(); part += 2) {
        QString description = parts[part].trimmed();
        const QString pattern = parts[part + 1].trimmed();
        if (!description.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')')))
            description += QStringLiteral(" (") + pattern + QLatin1Char(')');
        entries << description;
    }
    return entries.join(QStringLiteral(";;"));
}
