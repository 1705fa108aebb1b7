#pragma once
// Every number in the game's files and in our patch files is little-endian.
// All formats read and write their fields through these helpers; nothing
// casts file bytes into structs.

#include <QByteArray>
#include <QtEndian>
#include <cstdint>

namespace le
{

inline qint32 GetI32(const char* p)
{
    return qFromLittleEndian<qint32>(p);
}
inline quint32 GetU32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}
inline quint16 GetU16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}
inline qint16 GetI16(const char* p)
{
    return qFromLittleEndian<qint16>(p);
}
inline quint8 GetU8(const char* p)
{
    return static_cast<quint8>(*p);
}

inline quint64 GetU64(const char* p)
{
    return qFromLittleEndian<quint64>(p);
}

inline void PutI32(char* p, qint32 v)
{
    qToLittleEndian<qint32>(v, p);
}
inline void PutU32(char* p, quint32 v)
{
    qToLittleEndian<quint32>(v, p);
}
inline void PutU16(char* p, quint16 v)
{
    qToLittleEndian<quint16>(v, p);
}
inline void PutU64(char* p, quint64 v)
{
    qToLittleEndian<quint64>(v, p);
}

inline void AppendI32(QByteArray& out, qint32 v)
{
    char bytes[4];
    PutI32(bytes, v);
    out.append(bytes, 4);
}

inline void AppendU16(QByteArray& out, quint16 v)
{
    char bytes[2];
    qToLittleEndian<quint16>(v, bytes);
    out.append(bytes, 2);
}

inline void AppendU8(QByteArray& out, quint8 v)
{
    out.append(static_cast<char>(v));
}

// Sequential reader over a byte range: each Get* advances. The caller checks
// Remaining() before reading; reading past the end is a programming error.
class Reader
{
  public:
    Reader(const char* data, qint64 size) : m_p(data), m_end(data + size) {}
    qint64 Remaining() const { return m_end - m_p; }
    qint32 I32()
    {
        qint32 v = GetI32(m_p);
        m_p += 4;
        return v;
    }
    quint8 U8() { return static_cast<quint8>(*m_p++); }

  private:
    const char* m_p;
    const char* m_end;
};

} // namespace le
