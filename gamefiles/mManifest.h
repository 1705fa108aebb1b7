#pragma once
// The manifest of a client folder, for launchers that ship only the files
// whose hashes changed. One JSON object:
//   {"manifest": 1, "generator": "mendkit-cli 1.0.0",
//    "created": "2026-12-19T01:02:03Z",
//    "files": [{"name": "art.mul", "size": 1234, "sha256": "<64 hex digits>"}, ...],
//    "removed": ["old.mul", ...]}
// Names are relative to the folder with '/' between folders, in byte order
// of their UTF-8 form; "removed" is there only in a manifest of changes
// since an older one and names the files the older one listed that are gone.

#include "support/Status.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace mManifest
{

constexpr int kFormat = 1;

struct FileRecord {
    QString name;
    qint64 size = 0;
    QByteArray sha256; // lower-case hex
};

struct Manifest {
    QString generator;
    QDateTime created;
    std::vector<FileRecord> files;
    QStringList removed;
};

// Every regular file under folder (links to files are read as the files
// they lead to; linked folders are not entered), hashed in one pass each,
// but for this program's own: the restore points of applies
// (mRestorePoints) and the helpers of a replacement (temporary names,
// backups, the first state, locks: SafeReplace::IsHelperName). skip names a
// file to leave out by its absolute path (the manifest being written into
// the folder).
Status Scan(const QString& folder, std::vector<FileRecord>& files, const QString& skip = QString());

QByteArray ToJson(const Manifest& manifest);
Status FromJson(const QByteArray& json, Manifest& manifest);

// What differs in now from older: the files that are new or whose size or
// hash changed, and the names older had that now lacks.
Manifest Since(const Manifest& now, const Manifest& older);

} // namespace mManifest
