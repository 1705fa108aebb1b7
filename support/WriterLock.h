#pragma once
// One writer at a time for a file that two runs of the program may replace
// at once (two installs into one folder, two imports into one MUO): a lock
// file named after the file with ".lock" added, beside it (shortened as
// SafeReplace::FittingName does where that name is too long). A lock left by a
// run that was killed is taken over; one held by a run that is still under
// way is waited for a little, then the caller is refused with a text that
// names that run.

#include <QLockFile>
#include <QString>

class WriterLock
{
  public:
    static constexpr int kWaitMs = 2000;

    explicit WriterLock(const QString& fileName);

    // True when this run may write the file now. Where no lock file can be
    // made at all (a folder nobody may write in, a full disk), no run can
    // replace the file either and its own write fails with its own reason:
    // true as well. A place of the lock file that holds something that is
    // no file (a folder, a FIFO) is refused at once.
    bool Acquire();
    // Why Acquire said no.
    QString Refusal() const { return m_refusal; }

  private:
    QString HolderText() const;

    QString m_fileName;
    QString m_lockFile;
    QLockFile m_lock;
    QString m_refusal;
};
