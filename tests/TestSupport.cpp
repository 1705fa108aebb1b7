#include "TestSupport.h"
#include "core/FileTypes.h"
#include "core/Patch.h"
#include "support/AppTitle.h"
#include "support/Services.h"

#include <QDir>
#include <QFile>

TestPatch::TestPatch()
{
    qputenv("WINEPREFIX", QFile::encodeName(m_dir.filePath(QStringLiteral("no-wine"))));
    InstallUserInterface(&ui);
    CreateServices(Folder());
    RegisterStandardFileTypes();
    QDir(m_dir.path()).mkdir(QStringLiteral("data"));
    mPatch::SetDataFileFolder(m_dir.filePath(QStringLiteral("data")));
    mPatch::InitPatch();
}

TestPatch::~TestPatch()
{
    mPatch::ReleasePatch();
    mPatch::SetDataFileFolder(QString());
    InstallUserInterface(nullptr);
}

QString TestPatch::Folder() const
{
    return QDir::toNativeSeparators(m_dir.path()) + QDir::separator();
}

QStringList TestPatch::LogLines() const
{
    const QString text = QString::fromLocal8Bit(ReadFile(AppTitle() + QStringLiteral(".log")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void TestPatch::WriteFile(const QString& name, const QByteArray& bytes) const
{
    QFile file(Path(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write test file %s", qPrintable(name));
}

QByteArray TestPatch::ReadFile(const QString& name) const
{
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
