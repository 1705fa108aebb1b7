#pragma once
// A patch in a temporary folder for tests: the program folder, the data
// file folder and the Wine prefix all live there, messages are recorded.

#include "core/Patch.h"
#include "support/UserInterface.h"

#include <QBuffer>
#include <QMap>
#include <QMetaType>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

class RecordingInterface : public UserInterface
{
  public:
    void ShowMessage(const QString& text) override { Tell(text, MessageKind::Information); }
    void Tell(const QString& text, MessageKind kind) override
    {
        messages << text;
        kinds << kind;
    }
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
    // Each question is recorded with the buttons it offered; the canned
    // answers are given in turn, none left gives the question's default.
    Answer Ask(const QString& text, const QList<Answer>& offered, Answer byDefault) override
    {
        questions << text;
        offers << offered;
        return answers.isEmpty() ? byDefault : answers.takeFirst();
    }
    QString OpenFolder(const QString& title, const QString& folder) override
    {
        return FileAnswer(title, QString(), folder);
    }
    QString ChooseFolder(const QString& title, const QString& folder) override
    {
        return FileAnswer(title, QString(), folder);
    }
    // Each prompt is recorded by its label; the canned texts are typed in
    // turn, none left is a cancel.
    QString AskText(const QString& title, const QString& label) override
    {
        (void)title;
        prompts << label;
        return textAnswers.isEmpty() ? QString() : textAnswers.takeFirst();
    }

    QStringList messages;
    QList<MessageKind> kinds; // of each message
    QStringList waits;
    int breaths = 0;
    QStringList fileAnswers;
    QList<QStringList> fileDialogs;
    QStringList questions;
    QList<QList<Answer>> offers;
    QList<Answer> answers;
    QStringList prompts;
    QStringList textAnswers;

  private:
    QString FileAnswer(const QString& title, const QString& filter, const QString& folder)
    {
        fileDialogs << QStringList{title, filter, folder};
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }
};

// A fresh patch per test: the services point at the folder, the data file
// lives in its data/ and store is initialised.
class TestPatch
{
  public:
    TestPatch();
    ~TestPatch();
    TestPatch(const TestPatch&) = delete;
    TestPatch& operator=(const TestPatch&) = delete;

    QString Folder() const; // ends in a separator, like the program's folder
    QString Path(const QString& name) const { return Folder() + name; }
    QStringList LogLines() const;
    void WriteFile(const QString& name, const QByteArray& bytes) const;
    QByteArray ReadFile(const QString& name) const;

    QString DataFolder() const;

    RecordingInterface ui;

  private:
    QTemporaryDir m_dir;

  public:
    Patch store; // after m_dir, which holds its data file
};

// Points the user's settings at folder and the standard paths at their test
// places: windows save their placement on closing.
void IsolateSettings(const QTemporaryDir& folder);

[[nodiscard]] bool WriteBytes(const QString& path, const QByteArray& bytes);

// The numbers of the kind's present blocks, in ascending order.
QList<qint32> PresentBlocks(const Patch& patch, int fileId);

// Bytes in memory for the file classes' device forms: open for reading as
// they take them, or in a state they refuse (Sequential reads like a pipe).
enum class DeviceState { Readable, Closed, WriteOnly, Sequential };
Q_DECLARE_METATYPE(DeviceState)

class MemoryDevice : public QBuffer
{
  public:
    explicit MemoryDevice(const QByteArray& bytes, DeviceState state = DeviceState::Readable);
    bool isSequential() const override { return m_sequential; }

  private:
    bool m_sequential;
};

// One 12-byte record of a MUL index: position, length and extra.
QByteArray IndexRecord(qint32 offset, qint32 length, qint32 extra);

// art.mul and artidx.mul in folder: blocks 0..9, every third without data
// (2, 5 and 8); block i holds i + 1 bytes of value i and the extra 16 * i.
[[nodiscard]] bool WriteArt(const QString& folder);
constexpr int kArtWithData = 7;

// One block of a patch file made by hand, any FileID and block number.
struct PatchRecord {
    qint32 fileId;
    qint32 block;
    QByteArray data;
};
// A MUO file of that version with empty texts, its count and the records
// (extra 0).
QByteArray MuoBytes(const QList<PatchRecord>& records, qint32 version = 1);
// A verdata file whose header claims headerCount entries (-1: as many as
// there are), the 20-byte entries and then their data (extra 0).
QByteArray VerdataBytes(const QList<PatchRecord>& records, qint32 headerCount = -1);

struct ProcessRun {
    int code = -1; // -1: crashed, killed or timed out
    bool finished = false;
    QString out;
    QString err;
};

// Waits for a started process; one that takes longer than timeoutMs is killed.
ProcessRun FinishProcess(QProcess& process, int timeoutMs);
// Runs program in folder, its working folder, and waits as FinishProcess does.
ProcessRun RunProcess(const QString& program, const QStringList& arguments, const QString& folder,
                      int timeoutMs);

// A copy of a program of the build, with the files it loads from beside
// itself, in a temporary folder of its own: the log, export/ and import/
// that it keeps in its program's folder land there, never in the build
// folder. One copy serves every run of a test executable.
class ProgramCopy
{
  public:
    explicit ProgramCopy(const QString& program, const QStringList& companions = {});
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;
    QString Program() const { return m_program; }
    QString Folder() const { return m_dir.path(); }

  private:
    QTemporaryDir m_dir;
    QString m_program;
};

// Size and SHA-256 of a file, the target of a link, or what else the path is.
QByteArray Fingerprint(const QString& path);
// Every file, folder and link below folder, by its path from there, with its
// fingerprint; the top-level entries named in skipped and all below them are
// left out. What an operation that failed must leave as it was.
QMap<QString, QByteArray> FolderSnapshot(const QString& folder, const QStringList& skipped = {});

#ifdef Q_OS_UNIX
// Files of this process cannot grow beyond limit bytes while it lives: a
// full disk, also for root.
class FileSizeLimit
{
  public:
    explicit FileSizeLimit(qint64 limit);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
};
#endif

#ifdef Q_OS_UNIX
// Files of the child that process starts next cannot grow beyond limit
// bytes: a full disk for it alone.
void LimitChildFileSize(QProcess& process, qint64 limit);
#endif

#ifdef Q_OS_LINUX
// The Linux immutable attribute on a file or folder while this lives: not
// even root may change, add or remove anything there.
class Immutable
{
  public:
    explicit Immutable(const QString& path);
    ~Immutable();
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool IsSet() const { return m_set; }

  private:
    bool Set(bool on) const;

    QString m_path;
    bool m_set = false;
};
#endif
