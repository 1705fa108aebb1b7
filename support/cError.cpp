#include "support/cError.h"
#include "support/AppTitle.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

// A failure fits in a line a user can read; a path of a million parts,
// logged on every run, would not.
constexpr qsizetype kLongestDescription = 4000;

QString Shortened(const QString& description)
{
    if (description.size() <= kLongestDescription) return description;
    return description.left(kLongestDescription) +
           QStringLiteral("... (%1 more characters)").arg(description.size() - kLongestDescription);
}

// The log is a plain file of the program's folder: a symbolic link or a
// pipe that someone put there under its name is never written through.
bool OpenForAppending(QFile& file, const QString& name)
{
#ifdef Q_OS_UNIX
    const int handle = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (handle < 0) return false;
    struct stat status {
    };
    if (::fstat(handle, &status) == 0 && S_ISREG(status.st_mode) &&
        file.open(handle, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle))
        return true;
    ::close(handle);
    return false;
#else
    file.setFileName(name);
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
#endif
}

} // namespace

cError::cError(const QString& programFolder)
    : m_logFile(programFolder + AppTitle() + QStringLiteral(".log")),
      m_olderLogFile(programFolder + AppTitle() + QStringLiteral(".old.log"))
{
}

void cError::Log(const QString& proc, const QString& description) const
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    const QString shortened = Shortened(description);
    const QString line = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                         locale.toString(now.time(), QLocale::ShortFormat) + QLatin1Char(' ') + proc +
                         QStringLiteral(": ") + shortened + QStringLiteral("\r\n");
    m_lastFailure = proc + QStringLiteral(": ") + shortened;
    const QByteArray bytes = line.toLocal8Bit();
    if (Append(bytes)) return;
    // The log itself cannot be written (read-only folder): the line still
    // reaches whoever started the program.
    std::fprintf(stderr, "%s", bytes.constData());
}

bool cError::Append(const QByteArray& line) const
{
    QFile file;
    if (!OpenForAppending(file, m_logFile)) return false;
    if (file.size() > 0 && file.size() + line.size() > kLargestLogSize) {
        file.close();
        QFile::remove(m_olderLogFile);
        QFile::rename(m_logFile, m_olderLogFile);
        if (!OpenForAppending(file, m_logFile)) return false;
    }
    return file.write(line) == line.size();
}
