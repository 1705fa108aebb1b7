/*
 * Reads numbered blocks out of a MUL, located by an index held whole in memory or by arithmetic on
 * a fixed size. Both cOpen overloads run Start, open or check their devices and end in Finish,
 * which sets m_ready last; until then ReadyRecord throws the reason kept in m_error. A read goes
 * from block number to record to bytes: cLoad copies and pads with zeros, cLoadHeld gives a view
 * cut at the end of the MUL. An object with an open index needs cClose before the next cOpen.
 */
#include "gamefiles/cMUL.h"
#include "support/Failure.h"
#include "support/LittleEndian.h"
#include "support/WritableMemory.h"

#include <cstring>

using namespace FileResult;

namespace
{

// The index length / 12 with a half going to the even neighbour.
qint32 RecordsIn(qint64 indexSize)
{
    // 18 bytes are one and a half records, and the odd 1 goes up to 2; 30 bytes are two and a half
    // and stay 2; 31 bytes are past the half and give 3.
    const qint64 whole = indexSize / cMUL::kIndexRecordSize;
    const qint64 rest = indexSize % cMUL::kIndexRecordSize;
    const qint64 half = cMUL::kIndexRecordSize / 2;
    const bool up = rest > half || (rest == half && whole % 2 == 1);
    return static_cast<qint32>(whole + (up ? 1 : 0));
}

} // namespace

qint32 cMUL::cOpen(const QString& IDXFilename, const QString& MULFilename, qint32 ConstantIndex,
                   qint32 NbrOfBlocks, qint32 Offset)
{
    // Start comes first because its Reset closes m_mulFile, and QFile takes a new name only while
    // closed.
    const qint32 code = Start(ConstantIndex, NbrOfBlocks);
    if (code != Success) return code;
    m_mulFile.setFileName(MULFilename);
    // Unbuffered: the read-ahead window is the only buffer.
    if (!m_mulFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return OpenFailed(QStringLiteral("cannot open %1: %2").arg(MULFilename, m_mulFile.errorString()));
    if (!IsIndexed()) return Finish(nullptr, &m_mulFile, NbrOfBlocks, Offset);
    // A local is enough: LoadIndex copies the whole index before Finish returns. The MUL is a
    // member because m_mul goes on reading from it.
    QFile index(IDXFilename);
    if (!index.open(QIODevice::ReadOnly))
        return OpenFailed(QStringLiteral("cannot open %1: %2").arg(IDXFilename, index.errorString()));
    return Finish(&index, &m_mulFile, NbrOfBlocks, Offset);
}

qint32 cMUL::cOpen(QIODevice* index, QIODevice* mul, qint32 ConstantIndex, qint32 NbrOfBlocks, qint32 Offset)
{
    const qint32 code = Start(ConstantIndex, NbrOfBlocks);
    if (code != Success) return code;
    const QString unreadableMul = UnreadableReason(mul);
    if (!unreadableMul.isEmpty())
        return OpenFailed(QStringLiteral("cannot read the MUL: %1").arg(unreadableMul));
    const QString unreadableIndex = IsIndexed() ? UnreadableReason(index) : QString();
    if (!unreadableIndex.isEmpty())
        return OpenFailed(QStringLiteral("cannot read the index: %1").arg(unreadableIndex));
    return Finish(index, mul, NbrOfBlocks, Offset);
}

// Only an open index counts as open: a second cOpen of an object opened
// without one starts afresh.
qint32 cMUL::Start(qint32 ConstantIndex, qint32 NbrOfBlocks)
{
    if (m_indexOpen) {
        // The refusal changes m_error alone: m_ready stays as it was, so the files already open
        // can still be read.
        m_error = FileResultText(AlreadyOpen);
        return AlreadyOpen;
    }
    Reset();
    m_constantIndex = ConstantIndex;
    if (ConstantIndex > 0 && NbrOfBlocks < 1) {
        m_error = QStringLiteral("a file of %1-byte blocks needs at least one block").arg(ConstantIndex);
        return NoFixedBlocks;
    }
    return Success;
}

qint32 cMUL::OpenFailed(const QString& reason)
{
    m_error = reason;
    return CannotOpen;
}

qint32 cMUL::Finish(QIODevice* index, QIODevice* mul, qint32 NbrOfBlocks, qint32 Offset)
{
    m_mul.Open(mul);
    if (IsIndexed()) {
        if (!LoadIndex(index)) return CannotOpen;
        m_offset = 0;
        m_blockCount = RecordsIn(m_index.size());
    } else {
        m_offset = Offset;
        m_blockCount = NbrOfBlocks;
    }
    m_ready = true;
    return Success;
}

// Tests the size before the resize, so an oversized file costs no memory, and takes a short read
// as a failure. m_indexOpen is set last, so after a failure Start lets the next cOpen through.
bool cMUL::LoadIndex(QIODevice* index)
{
    const qint64 size = index->size();
    if (size > kLargestIndexSize) {
        OpenFailed(
            QStringLiteral("%1 is too large for an index file (%2 bytes)").arg(DeviceName(*index)).arg(size));
        return false;
    }
    m_index.resize(size);
    WritableMemory::Prepare(m_index.data(), size_t(size));
    if (!index->seek(0) || index->read(m_index.data(), size) != size) {
        OpenFailed(QStringLiteral("cannot read %1: %2").arg(DeviceName(*index), index->errorString()));
        m_index.clear();
        return false;
    }
    m_indexOpen = true;
    return true;
}

qint32 cMUL::cClose()
{
    // Outcome and text are taken before Reset, which closes the file again. With the caller's
    // devices m_mulFile was not open, which counts as Success.
    const bool wasOpen = m_mulFile.isOpen();
    m_mulFile.close();
    const bool closed = !wasOpen || m_mulFile.error() == QFileDevice::NoError;
    const QString reason = m_mulFile.errorString();
    Reset();
    m_constantIndex = -1;
    if (closed) return Success;
    m_error = reason;
    return CloseFailed;
}

void cMUL::Reset()
{
    m_mul.Close();
    m_mulFile.close();
    m_indexOpen = false;
    m_index.clear();
    m_blockCount = 0;
    m_offset = 0;
    m_ready = false;
    m_error.clear();
}

qint32 cMUL::cLoad(qint32 IndexNumber, qint32& Extra, QByteArray& ByteArray)
{
    const Record record = ReadyRecord(IndexNumber);
    Extra = record.extra;
    // The fixed sizes are the program's own; only an index length is hostile.
    const qint32 length = IsIndexed() && record.length > 0
                              ? static_cast<qint32>(qMin<qint64>(record.length, m_mul.Size()))
                              : record.length;
    if (length <= 0) return length;
    if (ByteArray.size() != length) ByteArray.resize(length);
    // A record of 5000 bytes at offset 1000 in a MUL of 3000 arrives here with length 3000: 2000
    // bytes are read and 1000 are zeros.
    ReadHeldThenZeros(record.offset, ByteArray.data(), length);
    return length;
}

const char* cMUL::cLoadHeld(qint32 IndexNumber, qint32& Extra, qint32& Length, QByteArray& ByteArray)
{
    qint64 position = 0;
    HeldRecord(IndexNumber, Extra, Length, position);
    // ViewHeld throws when the read fails, so null means a block without bytes and not an error.
    return Length > 0 ? ViewHeld(position, Length, ByteArray) : nullptr;
}

void cMUL::HeldRecord(qint32 IndexNumber, qint32& Extra, qint32& Length, qint64& Position) const
{
    const Record record = ReadyRecord(IndexNumber);
    Extra = record.extra;
    Length = record.length;
    Position = record.offset;
    // A length of 0 or less passes through, so -1 stays -1; a positive one becomes 0 when the
    // block starts outside the MUL.
    if (Length > 0) Length = HeldLength({record.offset, record.length, record.extra});
}

cMUL::Record cMUL::ReadyRecord(qint32 IndexNumber) const
{
    if (!m_ready) Fail(m_error.isEmpty() ? QStringLiteral("the MUL file is not open") : m_error);
    if (IndexNumber < 0) Fail(QStringLiteral("block number %1 is below 0").arg(IndexNumber));
    // There is no test against m_blockCount: a number past the index yields a record of zeros,
    // hence an empty block, and a fixed-size file computes the place whatever the count.
    return IsIndexed() ? IndexRecord(IndexNumber) : FixedRecord(IndexNumber);
}

// A record wholly or partly past the end of the index reads its missing
// bytes as zero.
cMUL::Record cMUL::CutIndexRecord(qint64 start) const
{
    char cut[kIndexRecordSize] = {};
    // Relies on IndexRecord calling only when fewer than 12 bytes are left, or the copy would
    // overrun cut. In a 30-byte index record 2 starts at 24 and has 6 bytes: offset is whole,
    // length has its two low bytes, extra is 0.
    if (start < m_index.size()) std::memcpy(cut, m_index.constData() + start, size_t(m_index.size() - start));
    return {le::GetI32(cut), le::GetI32(cut + 4), le::GetI32(cut + 8)};
}

// Fills length bytes from position: what the MUL holds there, zeros for the
// rest and for any negative position.
void cMUL::ReadHeldThenZeros(qint64 position, char* out, qint32 length)
{
    qint64 held = 0;
    if (position >= 0 && position < m_mul.Size()) held = qMin<qint64>(length, m_mul.Size() - position);
    if (held > 0 && !m_mul.ReadAt(position, out, held)) ReadFailed(position, held);
    if (held < length) std::memset(out + held, 0, size_t(length - held));
}

void cMUL::ReadFailed(qint64 position, qint64 count) const
{
    Fail(QStringLiteral("cannot read %1 bytes at %2 of %3: %4")
             .arg(count)
             .arg(position)
             .arg(DeviceName(*m_mul.Device()), m_mul.ErrorString()));
}
