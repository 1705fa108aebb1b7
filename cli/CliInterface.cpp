/*
 * Writes messages and a percentage line to standard error; WaitStart just stores the text that
 * Breathe draws, and ShowMessage and WaitStop wipe a drawn line first.
 */
#include "cli/CliInterface.h"
#include "core/Progress.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

CliInterface::CliInterface() : m_terminal(isatty(fileno(stderr))) {}

void CliInterface::ShowMessage(const QString& text)
{
    ClearProgressLine();
    std::fprintf(
        stderr, "%s\n",
        QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toLocal8Bit().constData());
}

void CliInterface::WaitStart(const QString& text)
{
    m_waitText = text;
}

void CliInterface::WaitStop()
{
    ClearProgressLine();
    m_waitText.clear();
}

void CliInterface::Breathe()
{
    if (!m_terminal || m_waitText.isEmpty()) return;
    std::fprintf(stderr, "\r%s %d%%", m_waitText.toLocal8Bit().constData(), WaitProgress);
    std::fflush(stderr);
    m_progressShown = true;
}

void CliInterface::ClearProgressLine()
{
    if (!m_progressShown) return;
    // The carriage return goes to the line's start and the escape sequence erases to its end, so
    // no leftover percentage trails a shorter message.
    std::fprintf(stderr, "\r\033[K");
    m_progressShown = false;
}
