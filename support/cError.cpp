#include "support/cError.h"
#include "support/AppTitle.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <cstdio>

cError::cError(const QString& programFolder) : m_logFile(programFolder + AppTitle() + QStringLiteral(".log"))
{
}

void cError::Log(const QString& proc, const QString& description) const
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    const QString line = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                         locale.toString(now.time(), QLocale::ShortFormat) + QLatin1Char(' ') + proc +
                         QStringLiteral(": ") + description + QStringLiteral("\r\n");
    m_lastFailure = proc + QStringLiteral(": ") + description;
    QFile file(m_logFile);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(line.toLocal8Bit()) >= 0) return;
    // The log itself cannot be written (read-only folder): the line still
    // reaches whoever started the program.
    std::fprintf(stderr, "%s", line.toLocal8Bit().constData());
}
