#pragma once
#include <QList>
#include <QString>

// What the library asks of whoever presents it to the user: the windows show
// message boxes and the wait display, the command line writes to standard
// error, tests record. The library installs none of its own; without one,
// messages go to standard error and nothing breathes.
class UserInterface
{
  public:
    virtual ~UserInterface() = default;
    // The percentage 0..100 of the long operation under way, which the wait
    // display shows.
    qint32 WaitProgress = 0;
    // A message box: information icon, one OK button, the program's title.
    virtual void ShowMessage(const QString& text) = 0;
    // What a message tells: news, something the user should look at (an
    // operation that went only in part, an input that does not fit), or a
    // failure. The windows show each with its own icon.
    enum class MessageKind { Information, Warning, Failure };
    virtual void Tell(const QString& text, MessageKind kind)
    {
        (void)kind;
        ShowMessage(text);
    }
    // The message a load gives for each record it skips for a block number
    // above its kind's largest. The windows show the first of an operation
    // and, when its wait ends, how many more there were; the default shows
    // every one.
    virtual void ShowIllegalBlock(const QString& text) { ShowMessage(text); }
    // The buttons of a question.
    enum class Answer { Yes, No, Save, Discard, Cancel };
    // A question with the given buttons. byDefault is the default button,
    // and the answer of an interface that cannot ask (the command line, the
    // library alone).
    virtual Answer Ask(const QString& text, const QList<Answer>& answers, Answer byDefault)
    {
        (void)text, (void)answers;
        return byDefault;
    }
    virtual void WaitStart(const QString& text) { (void)text; }
    virtual void WaitStop() {}
    // Called every 20000 items of a long operation to let events run.
    virtual void Breathe() {}
    // The common file dialogs. filter alternates descriptions and patterns,
    // separated by "|" ("MUO Patchfile (*.muo) |*.muo"). The answer is the
    // chosen file's full path, or empty when the user cancelled.
    virtual QString OpenFile(const QString& title, const QString& filter, const QString& folder)
    {
        (void)title, (void)filter, (void)folder;
        return QString();
    }
    // As OpenFile; the dialog asks before an existing file is replaced.
    virtual QString SaveFile(const QString& title, const QString& filter, const QString& folder)
    {
        (void)title, (void)filter, (void)folder;
        return QString();
    }
    // The common folder dialog: the chosen folder's full path, or empty when
    // the user cancelled.
    virtual QString OpenFolder(const QString& title, const QString& folder)
    {
        (void)title, (void)folder;
        return QString();
    }
    // A folder the user picks, starting in folder; empty when cancelled.
    virtual QString ChooseFolder(const QString& title, const QString& folder)
    {
        (void)title, (void)folder;
        return QString();
    }
    // A line of text the user types (a block number to go to); empty when
    // the user cancelled.
    virtual QString AskText(const QString& title, const QString& label)
    {
        (void)title, (void)label;
        return QString();
    }
};

// The interface stays owned by the caller; nullptr restores the default.
void InstallUserInterface(UserInterface* ui);
UserInterface& UI();

inline void ShowMessage(const QString& text)
{
    UI().ShowMessage(text);
}
inline void ShowWarning(const QString& text)
{
    UI().Tell(text, UserInterface::MessageKind::Warning);
}
inline void ShowFailure(const QString& text)
{
    UI().Tell(text, UserInterface::MessageKind::Failure);
}
