/*
 * Carries out the program's messages, questions, prompts and file dialogs with modal Qt dialogs
 * over the active window. Button and Icon translate the program's own enums, and Ask turns the
 * pressed button back into an answer. File filters come as text with bars between the parts and
 * are rewritten by DialogFilter. Warnings about illegal blocks share m_illegalBlocks: the first is
 * shown, later ones are only counted, and WaitStop reports the count and starts it afresh.
 */
#include "ui/QtUserInterface.h"
#include "support/AppTitle.h"
#include "support/Services.h"
#include "ui/frmStart.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace
{

QMessageBox::StandardButton Button(UserInterface::Answer answer)
{
    switch (answer) {
    case UserInterface::Answer::Yes:
        return QMessageBox::Yes;
    case UserInterface::Answer::No:
        return QMessageBox::No;
    case UserInterface::Answer::Save:
        return QMessageBox::Save;
    case UserInterface::Answer::Discard:
        return QMessageBox::Discard;
    case UserInterface::Answer::Cancel:
        break;
    }
    // Cancel shares this return with any value outside the enum, so the result is always a defined
    // button.
    return QMessageBox::Cancel;
}

QMessageBox::Icon Icon(UserInterface::MessageKind kind)
{
    switch (kind) {
    case UserInterface::MessageKind::Warning:
        return QMessageBox::Warning;
    case UserInterface::MessageKind::Failure:
        return QMessageBox::Critical;
    case UserInterface::MessageKind::Information:
        break;
    }
    return QMessageBox::Information;
}

// The platform's texts leave some buttons without an access key (Discard):
// each such button gets the first of its letters no other button uses.
void GiveAccessKeys(QMessageBox& box)
{
    QString taken;
    const QList<QAbstractButton*> buttons = box.buttons();
    // Existing keys are gathered from all buttons first, so that a new key cannot clash with that
    // of a button further on. They are kept in lower case, as access keys ignore case.
    for (const QAbstractButton* button : buttons) {
        const qsizetype marker = button->text().indexOf(QLatin1Char('&'));
        if (marker >= 0 && marker + 1 < button->text().size()) taken += button->text()[marker + 1].toLower();
    }
    for (QAbstractButton* button : buttons) {
        const QString text = button->text();
        if (text.contains(QLatin1Char('&'))) continue;
        for (qsizetype at = 0; at < text.size(); ++at) {
            // With "&Save" and "&Cancel" taken, "Discard" becomes "&Discard"; were D taken too, it
            // would be "D&iscard". A button whose letters are all taken stays as it is.
            if (!text[at].isLetter() || taken.contains(text[at].toLower())) continue;
            taken += text[at].toLower();
            button->setText(text.left(at) + QLatin1Char('&') + text.mid(at));
            break;
        }
    }
}

} // namespace

void QtUserInterface::ShowMessage(const QString& text)
{
    Tell(text, MessageKind::Information);
}

void QtUserInterface::Tell(const QString& text, MessageKind kind)
{
    QMessageBox box(Icon(kind), AppTitle(), text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void QtUserInterface::ShowIllegalBlock(const QString& text)
{
    // The count goes up before the box opens, so a block reported while the box is still open is
    // counted but opens no second one.
    if (m_illegalBlocks++ == 0) Tell(text, MessageKind::Warning);
}

void QtUserInterface::ShowIllegalBlockCount()
{
    // The first block had its own message: five reports leave 4 to tell, and none leaves -1, which
    // shows nothing. The count is cleared before the box opens, because its event loop may bring
    // new reports.
    const int more = m_illegalBlocks - 1;
    m_illegalBlocks = 0;
    if (more > 0) Tell(MoreIllegalBlocksMessage(more), MessageKind::Warning);
}

QString QtUserInterface::MoreIllegalBlocksMessage(int more)
{
    const QString count = more == 1
                              ? QStringLiteral("1 more block with an illegal block number was")
                              : QStringLiteral("%1 more blocks with an illegal block number were").arg(more);
    return count + QStringLiteral(" detected and ignored.\r\nThe log %1 names every one of them.")
                       .arg(QDir::toNativeSeparators(Error().LogFileName()));
}

// The close box and Escape give Cancel where the question offers it.
UserInterface::Answer QtUserInterface::Ask(const QString& text, const QList<Answer>& answers,
                                           Answer byDefault)
{
    QMessageBox box(QMessageBox::Question, AppTitle(), text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    for (Answer answer : answers)
        box.addButton(Button(answer));
    GiveAccessKeys(box);
    box.setDefaultButton(Button(byDefault));
    const int chosen = box.exec();
    for (Answer answer : answers)
        if (Button(answer) == chosen) return answer;
    // Reached when the box closed without one of the offered answers. Where Cancel is not among
    // them the default is returned, so a caller cannot tell this from pressing that button.
    return answers.contains(Answer::Cancel) ? Answer::Cancel : byDefault;
}

void QtUserInterface::WaitStart(const QString& text)
{
    // Without a main window the wait is not shown, but WaitStop still reports the illegal blocks.
    if (m_mainWindow) m_mainWindow->Wait_Start(text);
}

// The count of an operation's illegal block numbers comes once its wait has
// ended.
void QtUserInterface::WaitStop()
{
    if (m_mainWindow) m_mainWindow->Wait_Stop();
    ShowIllegalBlockCount();
}

void QtUserInterface::Breathe()
{
    // This handles user input and timers too, so other slots can run inside the caller's loop; a
    // caller must expect its data to have changed afterwards.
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
    // An empty string stands for a cancelled dialog, as it does in OpenFile.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

QString QtUserInterface::OpenFolder(const QString& title, const QString& folder)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, folder);
}

QString QtUserInterface::ChooseFolder(const QString& title, const QString& folder)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, folder);
}

QString QtUserInterface::AskText(const QString& title, const QString& label)
{
    // Cancelling gives an empty string, and after trimming so does a text of spaces alone; callers
    // cannot tell the two apart.
    return QInputDialog::getText(QApplication::activeWindow(), title, label).trimmed();
}

QString QtUserInterface::DialogFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Takes description and pattern in pairs and ignores a last part without a partner.
    // "Text|*.txt|All (*.*)|*.*" becomes "Text (*.txt);;All (*.*)": the pattern is added only
    // where the description does not already end with it, because Qt reads the patterns from the
    // brackets.
    for (int part = 0; part + 1 < parts.size(); part += 2) {
        QString description = parts[part].trimmed();
        const QString pattern = parts[part + 1].trimmed();
        if (!description.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')')))
            description += QStringLiteral(" (") + pattern + QLatin1Char(')');
        entries << description;
    }
    return entries.join(QStringLiteral(";;"));
}
