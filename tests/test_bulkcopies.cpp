// Bulk loads and installs copy runs of blocks in one piece by the system's
// calls where it can; where it cannot, they go block by block. Both ways
// must give the same patch and the same files, byte for byte.
#include "ContainerEncoder.h"
#include "TestSupport.h"
#include "core/BlockStore.h"
#include "core/Patch.h"
#include "core/PatchFiles.h"
#include "gamefiles/mContainers.h"
#include "gamefiles/mGameFolder.h"
#include "gamefiles/mMuls.h"
#include "gamefiles/mVerdata.h"
#include "support/BufferedWriter.h"
#include "support/KernelCopy.h"
#include "support/LittleEndian.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <functional>

namespace
{

constexpr qint32 kMapBlockSize = 196;

// Every present block of the patch: key, size, extra, and its bytes.
QByteArray Contents(Patch& patch)
{
    QByteArray contents;
    QByteArray bytes;
    for (int fileId = 0; fileId < kFileIdCount; ++fileId)
        patch.ForEachPresent(fileId, 0, INT32_MAX, [&](qint32 block, const BlockEntry& entry) {
            for (qint32 field : {fileId, block, entry.Size, entry.Extra, qint32(entry.HasData())})
                le::AppendI32(contents, field);
            if (patch.ReadBlock(fileId, block, bytes)) contents += bytes;
        });
    return contents;
}

QByteArray Pattern(qint32 size, qint32 seed)
{
    QByteArray bytes(size, '\0');
    for (qint32 i = 0; i < size; ++i)
        bytes[i] = char((seed * 7 + i) & 0xFF);
    return bytes;
}

// A map of whole blocks and one the file's end cuts short.
void WriteMap(const TestPatch& patch)
{
    patch.WriteFile(QStringLiteral("map.mul"), Pattern(700 * kMapBlockSize + 50, 1));
}

// An art index whose blocks mostly follow each other, with records without
// data, one elsewhere in the file, one the file cuts short.
void WriteIndexedArt(const TestPatch& patch)
{
    QByteArray mul;
    QByteArray index;
    for (qint32 block = 0; block < 300; ++block) {
        if (block % 7 == 3) {
            index += IndexRecord(-1, -1, block);
            continue;
        }
        const qint32 size = 400 + block % 13;
        index += IndexRecord(block == 150 ? 0 : qint32(mul.size()), size, 16 * block);
        mul += Pattern(size, block);
    }
    index += IndexRecord(qint32(mul.size()) - 10, 100, 1);
    patch.WriteFile(QStringLiteral("art.mul"), mul);
    patch.WriteFile(QStringLiteral("artidx.mul"), index);
}

// Entries of several kinds whose data follow each other, some without data,
// one repeated key and one beyond the limits of the load.
QByteArray VerdataFile()
{
    QList<PatchRecord> records;
    for (qint32 block = 0; block < 400; ++block)
        records.push_back({block % 5 == 0 ? FileId::Gumps : FileId::Art, block,
                           block % 11 == 0 ? QByteArray() : Pattern(300 + block % 17, block)});
    records.push_back({FileId::Art, 7, Pattern(333, 99)});
    records.push_back({FileId::Hues, 2, Pattern(88, 5)});
    return VerdataBytes(records);
}

struct Run {
    QByteArray patch;
    QByteArray installed;
    QString status;
    QStringList messages;
};

using Operation = std::function<Run(TestPatch&)>;

Run StatusOnly(TestPatch& patch, const Status& status)
{
    return {Contents(patch.store), QByteArray(), status ? QStringLiteral("ok") : status.reason,
            patch.ui.messages};
}

} // namespace

Q_DECLARE_METATYPE(Operation)

class BulkCopiesTest : public QObject
{
    Q_OBJECT

  private slots:
    void cleanup() { KernelCopy::SetAllowed(true); }

    void kernelCopyAndPlainPathAgree_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("map import") << Operation([](TestPatch& patch) {
            WriteMap(patch);
            return StatusOnly(patch, mMuls::LoadMUL(patch.store, patch.Path(QStringLiteral("map.mul")),
                                                    QString(), FileId::Map, 3, 400000));
        });
        QTest::newRow("indexed import") << Operation([](TestPatch& patch) {
            WriteIndexedArt(patch);
            return StatusOnly(patch, mMuls::LoadMUL(patch.store, patch.Path(QStringLiteral("art.mul")),
                                                    patch.Path(QStringLiteral("artidx.mul")), FileId::Art, 0,
                                                    400000));
        });
        QTest::newRow("container import") << Operation([](TestPatch& patch) {
            std::vector<ContainerEncoder::Entry> entries;
            for (qint32 id = 0; id < 6; ++id)
                entries.push_back({mGameFolder::EntryName(FileId::Art, id, 0), Pattern(30000 + id, id),
                                   id == 4 ? cMYP::Zlib : cMYP::Plain});
            patch.WriteFile(QStringLiteral("artLegacyMUL.uop"), ContainerEncoder::Container(entries, {5, 4, 0x200}));
            return StatusOnly(patch, mContainers::LoadContainer(patch.store,
                                                                patch.Path(QStringLiteral("artLegacyMUL.uop")),
                                                                FileId::Art, 0, FileTypes[FileId::Art].MaxBlock));
        });
        QTest::newRow("verdata load") << Operation([](TestPatch& patch) {
            patch.WriteFile(QStringLiteral("verdata.mul"), VerdataFile());
            return StatusOnly(patch,
                              mVerdata::LoadVerdata(patch.store, patch.Path(QStringLiteral("verdata.mul")), 0,
                                                    250, 0, 390));
        });
        QTest::newRow("install") << Operation([](TestPatch& patch) {
            WriteMap(patch);
            WriteIndexedArt(patch);
            patch.WriteFile(QStringLiteral("verdata.mul"), VerdataFile());
            mMuls::LoadMUL(patch.store, patch.Path(QStringLiteral("map.mul")), QString(), FileId::Map, 0,
                           400000);
            mMuls::LoadMUL(patch.store, patch.Path(QStringLiteral("art.mul")),
                           patch.Path(QStringLiteral("artidx.mul")), FileId::Art, 0, 400000);
            const Status installed = mVerdata::ExportVerdata(patch.store, patch.Folder());
            Run run = StatusOnly(patch, installed);
            run.installed = patch.ReadFile(QStringLiteral("verdata.mul"));
            return run;
        });
    }

    void kernelCopyAndPlainPathAgree()
    {
        QFETCH(Operation, operation);
        Run runs[2];
        for (const bool kernel : {true, false}) {
            KernelCopy::SetAllowed(kernel);
            TestPatch patch;
            runs[kernel ? 0 : 1] = operation(patch);
        }
        QCOMPARE(runs[0].status, QStringLiteral("ok"));
        QCOMPARE(runs[1].status, runs[0].status);
        QVERIFY(runs[0].patch.size() > 64 << 10);
        QCOMPARE(runs[1].patch, runs[0].patch);
        QCOMPARE(runs[1].installed, runs[0].installed);
        QCOMPARE(runs[1].messages, runs[0].messages);
    }

#ifdef Q_OS_UNIX
    // A file that is synced at its end takes a large copy in steps, each
    // handed on to the disk; a step that fails takes the whole copy back, so
    // that the caller's own writes land where the copy would have begun.
    void copyInStepsIsWholeOrNothing()
    {
        TestPatch patch;
        const QByteArray source = Pattern(40 << 20, 7);
        patch.WriteFile(QStringLiteral("source"), source);
        QFile input(patch.Path(QStringLiteral("source")));
        QFile output(patch.Path(QStringLiteral("target")));
        QVERIFY(input.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        QVERIFY(output.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
        char probe[4096];
        if (!KernelCopy::CopyThrough(input, 0, output, 0, sizeof probe, probe, sizeof probe))
            QSKIP("this system copies no file through its calls");
        QVERIFY(output.resize(0));
        BufferedWriter writer;
        writer.Open(&output, 0);
        writer.WriteBehind();
        QVERIFY(writer.Append("head", 4));

        qint64 failedAt = 0;
        {
            const FileSizeLimit full(24 << 20);
            failedAt = writer.AppendCopy(input, 0, source.size());
        }
        QCOMPARE(failedAt, qint64(-1));
        QVERIFY(!writer.Failed());
        QCOMPARE(writer.End(), qint64(4096));

        QCOMPARE(writer.AppendCopy(input, 0, source.size()), qint64(4096));
        QVERIFY(writer.Append("tail", 4));
        QVERIFY(writer.Flush());
        output.close();
        const QByteArray written = patch.ReadFile(QStringLiteral("target"));
        QCOMPARE(written.size(), 4096 + source.size() + 4);
        QCOMPARE(written.left(4), QByteArray("head"));
        QVERIFY(written.mid(4096, source.size()) == source);
        QCOMPARE(written.right(4), QByteArray("tail"));
    }
#endif

    // Runs of a MUO go through pieces of a megabyte: records on both sides
    // of a piece's end, one larger than a piece, records the load skips,
    // and a damaged one, up to which everything is stored.
    void muoInPiecesKeepsEveryRecord()
    {
        TestPatch patch;
        QList<PatchRecord> records;
        for (qint32 block = 0; block < 3000; ++block)
            records.push_back(
                {FileId::Art, block, block % 9 == 0 ? QByteArray() : Pattern(700 + block % 31, block)});
        records.push_back({FileId::Sound, 3, Pattern(1500000, 3)});
        records.push_back({252, 1, Pattern(10, 1)});
        records.push_back({FileId::Gumps, 5, Pattern(2000, 5)});
        const QByteArray whole = MuoBytes(records);
        records.push_back({300, 1, Pattern(10, 1)});
        records.push_back({FileId::Gumps, 6, Pattern(20, 6)});
        QByteArray damaged = MuoBytes(records);
        patch.WriteFile(QStringLiteral("whole.muo"), whole);
        patch.WriteFile(QStringLiteral("damaged.muo"), damaged);

        QVERIFY(
            bool(mPatch::LoadMUO(patch.store, patch.Path(QStringLiteral("whole.muo")), 0, 255, 0, 400000)));
        QByteArray expected;
        for (const PatchRecord& record : records.mid(0, 3003)) {
            if (record.fileId >= 252) continue;
            for (qint32 field :
                 {record.fileId, record.block, record.data.isEmpty() ? 0 : qint32(record.data.size()), 0,
                  qint32(!record.data.isEmpty())})
                le::AppendI32(expected, field);
            expected += record.data;
        }
        // Contents lists by FileID: Art, then Sound, then Gumps.
        QCOMPARE(Contents(patch.store), expected);

        TestPatch other;
        other.WriteFile(QStringLiteral("damaged.muo"), damaged);
        const Status loaded =
            mPatch::LoadMUO(other.store, other.Path(QStringLiteral("damaged.muo")), 0, 255, 0, 400000);
        QVERIFY(!loaded);
        QCOMPARE(loaded.reason,
                 QStringLiteral("the record at byte %1 has the FileID field 300, outside 0..255")
                     .arg(whole.size()));
        QCOMPARE(Contents(other.store), expected);
    }

    // Open lets the old data file go behind the user's back; it is gone
    // once the removals are finished, and the new patch is whole.
    void adoptedPatchLetsTheOldDataFileGoBehind()
    {
        TestPatch patch;
        patch.store.StoreBlock(FileId::Art, 1, 0, "old", 3);
        Patch loaded(patch.DataFolder());
        QVERIFY(bool(loaded.InitPatch()));
        loaded.StoreBlock(FileId::Gumps, 3, 9, "loaded", 6);
        loaded.Recount();
        const QString previousFile = patch.store.DataFileName;
        patch.store.Adopt(loaded, Patch::Removal::Behind);
        mPatch::FinishDataFileRemovals();
        QVERIFY(!QFile::exists(previousFile));
        QByteArray buffer;
        QVERIFY(patch.store.ReadBlock(FileId::Gumps, 3, buffer));
        QCOMPARE(buffer, QByteArray("loaded"));
        QVERIFY(!patch.store.Entry(FileId::Art, 1).IsPresent());
    }
};

QTEST_MAIN(BulkCopiesTest)
#include "test_bulkcopies.moc"
