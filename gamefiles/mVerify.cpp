/*
 * Opens a verdata file by name or device and gathers what is odd about its entry table into a
 * Findings: counts, text lines, or the reason it could not be read. Both Verify functions go
 * through VerifyFrom, which opens the source, lets one Checker work on it and closes it. The
 * Checker tests each entry alone, then compares entries that share a key, and only then turns its
 * tallies into lines. ReadGameLimits has to come before Run, because the test of each entry asks
 * the limits it loads.
 */
#include "gamefiles/mVerify.h"
#include "core/BlockRow.h"
#include "core/FileTypes.h"
#include "gamefiles/cMUL.h"
#include "gamefiles/cVerdata.h"
#include "gamefiles/mGameBlocks.h"
#include "gamefiles/mHues.h"
#include "gamefiles/mMuls.h"
#include "support/Failure.h"
#include "support/FileResult.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <algorithm>
#include <map>
#include <new>
#include <vector>

namespace mVerify
{

namespace
{

constexpr int kKeysShown = 5;

// The kinds some client takes from verdata.mul; nobody reads Sound,
// Animdata, Light or Radarcol there.
bool ClientsRead(qint32 fileId)
{
    switch (fileId) {
    case FileId::Map:
    case FileId::Statics:
    case FileId::Art:
    case FileId::Anim:
    case FileId::Texmaps:
    case FileId::Gumps:
    case FileId::Multis:
    case FileId::Skills:
    case FileId::Tiledata:
    case FileId::Hues:
        return true;
    default:
        return false;
    }
}

// The range test comes first because FileTypes is indexed with the FileID; a kind with an empty
// name falls back to its number, as one out of range does.
QString KindName(qint32 fileId)
{
    if (fileId >= 0 && fileId < kFileIdCount && !FileTypes[size_t(fileId)].Name.isEmpty())
        return FileTypes[size_t(fileId)].Name;
    return QStringLiteral("FileID %1").arg(fileId);
}

// FileIDs outside 0..255 name no kind: however many of them a file holds,
// they share one tally per finding.
constexpr qint32 kNoKind = kFileIdCount;

// Both -1 and 300 give kNoKind, so a damaged table cannot grow the maps by one tally per stray
// FileID. As the highest key, kNoKind also puts its line after those of the real kinds.
qint32 TalliedKind(qint32 fileId)
{
    return fileId >= 0 && fileId < kFileIdCount ? fileId : kNoKind;
}

// Block numbers as the block lists show them; the clients read them
// unsigned, so a negative one shows as they see it.
QString KeyText(qint32 fileId, qint32 block)
{
    return KindName(fileId) + QLatin1Char(' ') + mPatch::BlockNumberText(block);
}

// Each half goes through quint32 so that a negative block is not sign-extended into the FileID's
// half: FileID 4 with block -1 gives 0x00000004FFFFFFFF.
quint64 KeyOf(const cVerdata::RawEntry& entry)
{
    return quint64(quint32(entry.fileId)) << 32 | quint32(entry.block);
}

// One finding: how often it was met and its first few keys.
class Tally
{
  public:
    void Add(qint32 fileId, qint32 block)
    {
        // Text is built only for the keys that will be shown, while the count goes on, so a
        // finding met a million times still holds five strings.
        if (m_keys.size() < kKeysShown) m_keys << KeyText(fileId, block);
        ++m_count;
    }
    void AddLine(QStringList& lines, const QString& what) const
    {
        if (m_count == 0) return;
        const QString more = m_count > m_keys.size() ? QStringLiteral(", ...") : QString();
        // With seven keys met the line reads "what: 7 (k1, k2, k3, k4, k5, ...)". The keys and the
        // dots go in through one two-argument arg call, so a percent sign within a key is not
        // taken for a placeholder.
        lines << QStringLiteral("%1: %2 (%3%4)")
                     .arg(what)
                     .arg(m_count)
                     .arg(m_keys.join(QStringLiteral(", ")), more);
    }

  private:
    qint64 m_count = 0;
    QStringList m_keys;
};

class Checker
{
  public:
    Checker(cVerdata& verdata, qint64 fileSize, Findings& findings)
        : m_verdata(verdata), m_fileSize(fileSize), m_findings(findings)
    {
        // A negative header count is taken as an empty table. Where the header claims a table
        // longer than the file, the end is cut to the file's size, and every entry whose data lie
        // in the file then counts as inside the table.
        const qint64 tableEntries = qMax(0, verdata.cHeaderCount());
        m_tableEnd = qMin(m_fileSize, cVerdata::kHeaderSize + cVerdata::kEntrySize * tableEntries);
    }

    void ReadGameLimits(const QString& gameFolder)
    {
        if (gameFolder.isEmpty()) return;
        m_game = mGameBlocks::Read(gameFolder);
        m_findings.notChecked << m_game.notChecked;
    }

    void Run()
    {
        std::vector<cVerdata::RawEntry> entries;
        // Entry i stands at place i here; CheckDuplicates relies on that when it finds entries
        // again by their index.
        entries.reserve(size_t(m_verdata.cCount()));
        for (qint32 Index = 0; Index < m_verdata.cCount(); ++Index) {
            entries.push_back(m_verdata.cEntry(Index));
            Check(entries.back());
        }
        m_findings.entries = qint64(entries.size());
        CheckDuplicates(entries);
        AddLines();
    }

  private:
    void Check(const cVerdata::RawEntry& entry)
    {
        // At most one of these three findings applies to an entry. With a file of 1000 bytes and a
        // table end of 100, position 950 and length 100 is past the end, position 50 and length 10
        // is inside the table. The tests below are independent, so one entry can add to several
        // tallies.
        if (entry.length <= 0) {
            m_withoutData[TalliedKind(entry.fileId)].Add(entry.fileId, entry.block);
            ++m_findings.withoutData;
        } else if (!InFile(entry)) {
            m_pastEnd.Add(entry.fileId, entry.block);
        } else if (entry.position < m_tableEnd) {
            m_inTable.Add(entry.fileId, entry.block);
        }
        CheckKind(entry);
        if (!ClientsRead(entry.fileId)) m_unread[TalliedKind(entry.fileId)].Add(entry.fileId, entry.block);
        // The clients read block numbers unsigned.
        if (!m_game.Takes(entry.fileId, quint32(entry.block)))
            m_beyond[entry.fileId].Add(entry.fileId, entry.block);
    }

    // A position is read unsigned, so a negative one lies past the end too.
    bool InFile(const cVerdata::RawEntry& entry) const
    {
        // The sum is made in 64 bits, as a position near the 32-bit limit plus a length would
        // overflow otherwise. Data that end exactly at the file's size are still in it.
        return entry.position >= 0 && qint64(entry.position) + entry.length <= m_fileSize;
    }

    void CheckKind(const cVerdata::RawEntry& entry)
    {
        const bool hasData = entry.length > 0;
        if (entry.fileId == FileId::Tiledata && hasData && entry.block >= 0 && entry.block <= 1023) {
            const bool land = entry.block < mMuls::kTiledataGroupsPerPart;
            if (entry.length != (land ? mMuls::kLandGroupSize : mMuls::kStaticGroupSize))
                m_tiledataSize.Add(entry.fileId, entry.block);
        }
        if (entry.fileId == FileId::Hues && hasData && entry.length != mHues::kBlockSize)
            m_huesSize.Add(entry.fileId, entry.block);
        // The clients read a gump's width and height as unsigned 16-bit.
        if (entry.fileId == FileId::Gumps) {
            // The width is the upper half and the height the lower: 0x002C0016 is 44 by 22, and
            // 0x002C0000 is tallied for its height of 0. This holds for gump entries without data
            // too.
            const quint16 width = quint16(quint32(entry.extra) >> 16);
            const quint16 height = quint16(quint32(entry.extra) & 0xFFFF);
            if (width == 0 || height == 0) m_gumpExtras.Add(entry.fileId, entry.block);
        }
    }

    void CheckDuplicates(const std::vector<cVerdata::RawEntry>& entries)
    {
        // Pairs sort by key and then by table index, so each group runs from its first entry in
        // the table to its last. A key at indexes 4, 9 and 12 adds two duplicates but one tally,
        // and only 4 and 12 are compared, since no first-wins or last-wins reader takes 9.
        std::vector<std::pair<quint64, qint32>> keys;
        keys.reserve(entries.size());
        for (const cVerdata::RawEntry& entry : entries)
            keys.emplace_back(KeyOf(entry), entry.index);
        std::sort(keys.begin(), keys.end());
        for (size_t first = 0; first < keys.size();) {
            size_t last = first;
            while (last + 1 < keys.size() && keys[last + 1].first == keys[first].first)
                ++last;
            if (last > first) {
                m_findings.duplicates += qint64(last - first);
                const cVerdata::RawEntry& earliest = entries[size_t(keys[first].second)];
                const cVerdata::RawEntry& latest = entries[size_t(keys[last].second)];
                (SameEntry(earliest, latest) ? m_identical : m_disagree).Add(earliest.fileId, earliest.block);
            }
            first = last + 1;
        }
    }

    // Whether a reader that takes the first entry sees what one that takes
    // the last sees.
    bool SameEntry(const cVerdata::RawEntry& a, const cVerdata::RawEntry& b)
    {
        if (a.length != b.length || a.extra != b.extra) return false;
        // Lengths are equal by now, so neither entry has data, or both name the same bytes; no
        // read is needed.
        if (a.length <= 0 || a.position == b.position) return true;
        // Data that cannot be read in full cannot be shown to be equal, so such a pair counts as
        // disagreeing and cLoadData is not asked for it.
        if (!InFile(a) || !InFile(b)) return false;
        m_verdata.cLoadData(a, m_first);
        m_verdata.cLoadData(b, m_second);
        return m_first == m_second;
    }

    void AddLines()
    {
        QStringList& lines = m_findings.lines;
        if (m_verdata.cHeaderCount() < 0)
            lines << QStringLiteral("a negative entry count in the header: %1").arg(m_verdata.cHeaderCount());
        else if (m_verdata.cHeaderCount() != m_verdata.cCount())
            lines << QStringLiteral("entry table past the end of the file: the header counts %1 entries, the "
                                    "file holds %2")
                         .arg(m_verdata.cHeaderCount())
                         .arg(m_verdata.cCount());
        m_disagree.AddLine(lines, QStringLiteral("duplicate keys on which first-wins and last-wins readers "
                                                 "disagree"));
        m_identical.AddLine(lines, QStringLiteral("duplicate keys with identical entries"));
        m_pastEnd.AddLine(lines, QStringLiteral("data past the end of the file"));
        m_inTable.AddLine(lines, QStringLiteral("data inside the entry table"));
        for (const auto& [kind, tally] : m_withoutData)
            tally.AddLine(lines, kind == kNoKind
                                     ? QStringLiteral("entries without data of FileIDs outside 0 to 255")
                                     : QStringLiteral("%1 entries without data").arg(KindName(kind)));
        m_tiledataSize.AddLine(lines, QStringLiteral("tiledata blocks not of 836 bytes (blocks 0x0-0x1FF) or "
                                                     "1188 bytes (0x200-0x3FF)"));
        m_huesSize.AddLine(lines, QStringLiteral("hues blocks not of 1220 bytes"));
        m_gumpExtras.AddLine(lines, QStringLiteral("gump extras with a width or height of 0"));
        for (const auto& [kind, tally] : m_unread)
            tally.AddLine(lines,
                          kind == kNoKind
                              ? QStringLiteral("entries of FileIDs outside 0 to 255, which name no kind")
                              : QStringLiteral("%1 entries, a kind no known client reads from verdata")
                                    .arg(KindName(kind)));
        // Of is dereferenced unchecked, so Takes may refuse only FileIDs for which Of has a limit.
        for (const auto& [fileId, tally] : m_beyond)
            tally.AddLine(lines,
                          QStringLiteral("%1 blocks no client of the game's folder takes, at or past its %2")
                              .arg(KindName(fileId), m_game.Of(fileId)->what));
    }

    cVerdata& m_verdata;
    qint64 m_fileSize;
    qint64 m_tableEnd = 0;
    Findings& m_findings;
    mGameBlocks::GameBlocks m_game;
    std::map<qint32, Tally> m_beyond; // per kind the game's folder counts
    Tally m_disagree, m_identical, m_pastEnd, m_inTable, m_tiledataSize, m_huesSize, m_gumpExtras;
    std::map<qint32, Tally> m_withoutData, m_unread;
    QByteArray m_first, m_second;
};

template <class Source> Findings VerifyFrom(const Source& source, qint64 fileSize, const QString& gameFolder)
{
    Findings findings;
    cVerdata verdata;
    const qint32 opened = verdata.cOpen(source);
    if (opened != FileResult::Success) {
        findings.reason =
            opened == FileResult::NoSuchFile ? QStringLiteral("no such file") : verdata.ErrorString();
        return findings;
    }
    try {
        Checker checker(verdata, fileSize, findings);
        checker.ReadGameLimits(gameFolder);
        checker.Run();
        findings.readable = true;
    } catch (const Failure& failure) {
        // The Checker may have filled in part of the findings before it failed; they are replaced
        // as a whole so that no partial counts stand beside the reason.
        findings = Findings();
        findings.reason = failure.Description();
    } catch (const std::bad_alloc&) {
        findings = Findings();
        findings.reason = QStringLiteral("out of memory");
    }
    verdata.cClose();
    return findings;
}

} // namespace

Findings Verify(const QString& Filename, const QString& gameFolder)
{
    return VerifyFrom(Filename, QFileInfo(Filename).size(), gameFolder);
}

Findings Verify(QIODevice* device, const QString& gameFolder)
{
    return VerifyFrom(device, device ? device->size() : 0, gameFolder);
}

} // namespace mVerify
