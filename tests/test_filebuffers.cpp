// The read-ahead reader and the buffered writer that every file format
// reads and writes through, over an in-memory device that counts what
// reaches it.

#include "support/BufferedWriter.h"
#include "support/ReadAhead.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <QtTest>
#include <numeric>

namespace
{

// Bytes that differ from their neighbours, so a shifted read shows.
QByteArray Pattern(qint64 size)
{
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) % 251 + 1);
    return bytes;
}

// An in-memory device that counts the reads and writes reaching it. Writes
// can be given a room: beyond it a write takes nothing, with failure as its
// error where one is set.
class CountingDevice : public QBuffer
{
  public:
    explicit CountingDevice(const QByteArray& bytes = {})
    {
        setData(bytes);
        // Unbuffered: every read asked for reaches readData as it is.
        open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    }

    int reads = 0;
    qint64 bytesRead = 0;
    int writes = 0;
    qint64 writeRoom = -1; // -1: no limit
    QString failure;
    bool readsFail = false;

  protected:
    qint64 readData(char* data, qint64 size) override
    {
        ++reads;
        if (readsFail) {
            setErrorString(QStringLiteral("the medium was removed"));
            return -1;
        }
        const qint64 read = QBuffer::readData(data, size);
        bytesRead += qMax<qint64>(read, 0);
        return read;
    }
    qint64 writeData(const char* data, qint64 size) override
    {
        ++writes;
        const qint64 taken = writeRoom < 0 ? size : qMin(size, writeRoom);
        if (taken == 0 && !failure.isEmpty()) {
            setErrorString(failure);
            return -1;
        }
        if (writeRoom >= 0) writeRoom -= taken;
        return taken == 0 ? 0 : QBuffer::writeData(data, taken);
    }
};

using Reads = QList<QPair<qint64, qint64>>; // position, size

constexpr qint64 kWindow = 4096;
constexpr qint64 kFileSize = 10 * kWindow;

Reads InOrder(qint64 from, qint64 size, qint64 step)
{
    Reads reads;
    for (qint64 position = from; position + size <= kFileSize; position += step)
        reads.append({position, size});
    return reads;
}

Reads Backwards(qint64 size)
{
    Reads reads = InOrder(0, size, size);
    std::reverse(reads.begin(), reads.end());
    return reads;
}

} // namespace

class FileBuffersTest : public QObject
{
    Q_OBJECT

  private slots:
    // What reaches the device tells the rule: reads in order (also across a
    // small gap) cost one device read per window, reads elsewhere one each
    // and never a window, reads as large as the window go straight through.
    void readsCostWhatTheirOrderAllows_data()
    {
        QTest::addColumn<Reads>("reads");
        QTest::addColumn<bool>("copy"); // ReadAt, else View
        QTest::addColumn<int>("deviceReads");
        QTest::addColumn<qint64>("deviceBytes");

        for (bool copy : {true, false}) {
            auto row = [&](const char* name) -> QTestData& {
                return QTest::addRow("%s, %s", name, copy ? "copied" : "viewed");
            };
            row("in order") << InOrder(0, 64, 64) << copy << 10 << kFileSize;
            row("in order across gaps") << InOrder(0, 64, 1024) << copy << 10 << kFileSize;
            // Each window starts at a record that the last one cut.
            row("in order, records cut by the window end")
                << InOrder(0, 1000, 1000) << copy << 10 << qint64(40000 + 960);
            // The first is within the gap from byte 0.
            row("backwards") << Backwards(64) << copy << 640 << kWindow + 639 * 64;
            row("jumps beyond the gap")
                << Reads{{0, 64}, {ReadAhead::kSequentialGap + 100, 64}} << copy << 2 << kWindow + 64;
            row("as large as the window")
                << Reads{{0, kWindow}, {kWindow, kWindow}} << copy << 2 << 2 * kWindow;
            row("backwards inside the window")
                << Reads{{0, 64}, {100, 64}, {10, 20}, {0, 4000}} << copy << 1 << kWindow;
        }
    }

    void readsCostWhatTheirOrderAllows()
    {
        QFETCH(Reads, reads);
        QFETCH(bool, copy);
        QFETCH(int, deviceReads);
        QFETCH(qint64, deviceBytes);
        const QByteArray bytes = Pattern(kFileSize + 100000);
        CountingDevice device(bytes);
        ReadAhead input(kWindow);
        input.Open(&device);

        QByteArray out;
        for (const auto& [position, size] : reads) {
            const char* read = nullptr;
            if (copy) {
                out.resize(size);
                QVERIFY(input.ReadAt(position, out.data(), size));
                read = out.constData();
            } else {
                read = input.View(position, size, out);
                QVERIFY(read);
            }
            QVERIFY2(QByteArray(read, size) == bytes.mid(position, size),
                     qPrintable(QString::number(position)));
            QCOMPARE(input.Position(), position + size);
        }
        QCOMPARE(device.reads, deviceReads);
        QCOMPARE(device.bytesRead, deviceBytes);
    }

    // Lengths from a damaged file: refused before anything is allocated or
    // read.
    void readsBeyondTheDeviceFail_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("size");
        QTest::newRow("one byte past the end") << qint64(90) << qint64(11);
        QTest::newRow("starts past the end") << qint64(101) << qint64(0);
        QTest::newRow("negative position") << qint64(-1) << qint64(2);
        QTest::newRow("negative size") << qint64(10) << qint64(-1);
        QTest::newRow("largest 32-bit length") << qint64(0) << qint64(0x7FFFFFFF);
        QTest::newRow("end beyond 64 bits") << qint64(50) << std::numeric_limits<qint64>::max();
    }

    void readsBeyondTheDeviceFail()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, size);
        CountingDevice device(Pattern(100));
        ReadAhead input(kWindow);
        input.Open(&device);
        char out[16] = {};
        QByteArray spill("untouched");

        QVERIFY(!input.Holds(position, size));
        QVERIFY(!input.ReadAt(position, out, size));
        QVERIFY(!input.View(position, size, spill));
        QCOMPARE(spill, QByteArray("untouched"));
        QCOMPARE(device.reads, 0);
        QCOMPARE(input.Position(), qint64(0));
    }

    void sequentialReadsStopAtTheEnd()
    {
        const QByteArray bytes = Pattern(100);
        CountingDevice device(bytes);
        ReadAhead input(kWindow);
        input.Open(&device);
        QByteArray read;
        char part[30];
        while (input.Read(part, sizeof part))
            read.append(part, sizeof part);
        QCOMPARE(read, bytes.left(90));
        QCOMPARE(input.Position(), qint64(90));
        QCOMPARE(input.Remaining(), qint64(10));
        QVERIFY(input.Read(part, 10));
        QCOMPARE(QByteArray(part, 10), bytes.right(10));
        QVERIFY(!input.Read(part, 1));
    }

    void deviceFailureIsTold()
    {
        CountingDevice device(Pattern(100));
        device.readsFail = true;
        ReadAhead input(kWindow);
        input.Open(&device);
        char out[10];
        QByteArray spill;
        QVERIFY(!input.ReadAt(0, out, 10));
        QVERIFY(!input.View(50, 10, spill));
        QCOMPARE(input.ErrorString(), QStringLiteral("the medium was removed"));
    }

    // A file cut short after it was opened: the reads past its new end,
    // in the window and outside it, say so instead of an empty reason.
    void aFileCutWhileReadIsTold()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        QCOMPARE(file.write(Pattern(100)), qint64(100));
        file.close();
        QFile reading(file.fileName());
        QVERIFY(reading.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        ReadAhead input(kWindow);
        input.Open(&reading);
        QVERIFY(QFile::resize(file.fileName(), 40));
        char out[10];
        QByteArray spill;
        QVERIFY(!input.View(30, 20, spill));
        QVERIFY(!input.ReadAt(60, out, 10));
        QCOMPARE(input.ErrorString(), QStringLiteral("it holds 40 bytes now, fewer than when it was opened (100)"));
    }

    // Device writes per buffer, and the bytes in the order they were appended.
    void appendsReachTheDeviceWhole_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<int>("deviceWrites");
        constexpr qint64 buffer = BufferedWriter::kBufferSize;
        QTest::newRow("small ones") << QList<qint64>(3000, 1024) << 3;
        QTest::newRow("one that no longer fits") << QList<qint64>{buffer - 10, 20, 5} << 2;
        QTest::newRow("exactly the buffer, twice") << QList<qint64>{buffer, buffer} << 2;
        QTest::newRow("large between small") << QList<qint64>{7, 3 * buffer + 1, 9} << 3;
        QTest::newRow("nothing") << QList<qint64>{} << 0;
    }

    void appendsReachTheDeviceWhole()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(int, deviceWrites);
        CountingDevice device;
        BufferedWriter output;
        output.Open(&device, 0);
        const QByteArray expected = Pattern(std::accumulate(sizes.begin(), sizes.end(), qint64(0)));
        qint64 appended = 0;
        for (qint64 size : sizes) {
            QVERIFY(output.Append(expected.constData() + appended, size));
            appended += size;
            QCOMPARE(output.End(), appended);
        }
        QVERIFY(output.Written() <= output.End());
        QCOMPARE(device.data().size(), output.Written());
        QVERIFY(output.Flush());
        QCOMPARE(output.Written(), appended);
        QCOMPARE(device.writes, deviceWrites);
        QVERIFY(device.data() == expected);
    }

    // The data file reads and appends on one device; the patch files go back
    // to byte 0 for their count: appends land at their end all the same.
    void readsAndRewritesLeaveAppendsInPlace()
    {
        CountingDevice device;
        BufferedWriter output;
        ReadAhead input(kWindow);
        output.Open(&device, 0);
        input.Open(&device);
        QVERIFY(output.Append("0000first", 9));
        QVERIFY(output.Flush());
        input.SetSize(output.Written());
        char read[5];
        QVERIFY(input.ReadAt(4, read, 5));
        QCOMPARE(QByteArray(read, 5), QByteArray("first"));
        QVERIFY(output.Append("second", 6));
        QVERIFY(output.WriteAt(0, "HEAD", 4));
        QVERIFY(output.Append("third", 5));
        QVERIFY(output.Flush());
        QCOMPARE(device.data(), QByteArray("HEADfirstsecondthird"));
        QCOMPARE(output.End(), qint64(20));
    }

    void failedWritesSayWhy_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the system's reason") << "No space left on device"
                                             << "No space left on device";
        QTest::newRow("short without one")
            << QString() << "only 100 of 300 bytes could be written, the disk is full";
    }

    // A failure loses the buffered bytes and every later write, until the
    // next Open starts from what is on the device.
    void failedWritesSayWhy()
    {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        CountingDevice device;
        BufferedWriter output;
        output.Open(&device, 0);
        QVERIFY(output.Append("0123456789", 10));
        QVERIFY(output.Flush());
        device.writeRoom = 100;
        device.failure = failure;

        const QByteArray block = Pattern(300);
        QVERIFY(output.Append(block.constData(), block.size()));
        QVERIFY(!output.Flush());
        QCOMPARE(output.ErrorString(), reason);
        QVERIFY(output.Failed());
        QCOMPARE(output.Written(), qint64(10));
        QVERIFY(output.Append("x", 1));
        QVERIFY(!output.Flush());
        QVERIFY(!output.WriteAt(0, "y", 1));
        QCOMPARE(output.ErrorString(), reason);

        device.writeRoom = -1;
        output.Open(&device, output.Written());
        QVERIFY(output.Append("after", 5));
        QVERIFY(output.Flush());
        QCOMPARE(device.data().left(10), QByteArray("0123456789"));
        QCOMPARE(device.data().mid(10, 5), QByteArray("after"));
    }

    void devicesAWriterCannotUse()
    {
        QBuffer closed;
        QBuffer readOnly;
        readOnly.open(QIODevice::ReadOnly);
        QCOMPARE(UnwritableReason(nullptr), QStringLiteral("no device was given"));
        QCOMPARE(UnwritableReason(&closed), QStringLiteral("the device is not open for writing"));
        QCOMPARE(UnwritableReason(&readOnly), QStringLiteral("the device is not open for writing"));
        QCOMPARE(UnreadableReason(&closed), QStringLiteral("the device is not open for reading"));
        QVERIFY(UnreadableReason(&readOnly).isEmpty());
    }
};

QTEST_GUILESS_MAIN(FileBuffersTest)
#include "test_filebuffers.moc"
