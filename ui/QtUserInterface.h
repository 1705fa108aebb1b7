#pragma once
#include "support/UserInterface.h"

// The windows' face of the library: message boxes with the icon of their
// kind and the program's title, question boxes, the main window's wait display,
// the common file dialogs, a line of input and processEvents as the breathing hook.
class frmStart;

class QtUserInterface : public UserInterface
{
  public:
    // The window whose wait display frames long operations; none: no display.
    void SetMainWindow(frmStart* window) { m_mainWindow = window; }

    void ShowMessage(const QString& text) override;
    void Tell(const QString& text, MessageKind kind) override;
    // A file with hundreds of illegal block numbers would bring as many
    // boxes: the first is shown, the others are counted into one box when
    // the wait ends. Each is in the log.
    void ShowIllegalBlock(const QString& text) override;
    Answer Ask(const QString& text, const QList<Answer>& answers, Answer byDefault) override;
    void WaitStart(const QString& text) override;
    void WaitStop() override;
    void Breathe() override;
    QString OpenFile(const QString& title, const QString& filter, const QString& folder) override;
    QString SaveFile(const QString& title, const QString& filter, const QString& folder) override;
    QString OpenFolder(const QString& title, const QString& folder) override;
    QString ChooseFolder(const QString& title, const QString& folder) override;
    QString AskText(const QString& title, const QString& label) override;

    // "MUO Patchfile (*.muo) |*.muo|..." as the dialogs' "MUO Patchfile (*.muo);;...".
    static QString DialogFilter(const QString& filter);
    // The box that ends an operation in which more blocks than the one shown
    // had an illegal block number.
    static QString MoreIllegalBlocksMessage(int more);

  private:
    void ShowIllegalBlockCount();

    frmStart* m_mainWindow = nullptr;
    int m_illegalBlocks = 0;
};
