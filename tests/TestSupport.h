#pragma once
// A patch in a temporary folder for tests: the program folder, the data
// file folder and the Wine prefix all live there, messages are recorded.

#include "support/UserInterface.h"

#include <QStringList>
#include <QTemporaryDir>

class RecordingInterface : public UserInterface
{
  public:
    void ShowMessage(const QString& text) override { messages << text; }
    void WaitStart(const QString& text) override { waits << text; }
    void Breathe() override { ++breaths; }
    // The file dialogs answer with the canned paths in turn; none left is a
    // cancel. Each dialog is recorded as {title, filter, folder}.
    QString OpenFile(const QString& title, const QString& filter, const QString& folder) override
    {
        return FileAnswer(title, filter, folder);
    }
    QString SaveFile(const QString& title, const QString& filter, const QString& folder) override
    {
        return FileAnswer(title, filter, folder);
    }

    QStringList messages;
    QStringList waits;
    int breaths = 0;
    QStringList fileAnswers;
    QList<QStringList> fileDialogs;

  private:
    QString FileAnswer(const QString& title, const QString& filter, const QString& folder)
    {
        fileDialogs << QStringList{title, filter, folder};
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }
};

class TestPatch
{
  public:
    TestPatch();
    ~TestPatch();

    QString Folder() const; // ends in a separator, like the program's folder
    QString Path(const QString& name) const { return Folder() + name; }
    QStringList LogLines() const;
    void WriteFile(const QString& name, const QByteArray& bytes) const;
    QByteArray ReadFile(const QString& name) const;

    RecordingInterface ui;

  private:
    QTemporaryDir m_dir;
};
