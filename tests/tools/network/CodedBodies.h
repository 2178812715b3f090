#pragma once
// Coded response bodies for the REST client's tests: gzip, zlib and raw
// deflate streams made with zlib, and a bomb (a small body that inflates far
// past the 50 MB cap) built without holding its inflated form.
#include <QByteArray>
#include <zlib.h>

namespace CodedBodies {

// `bits`: 16 + MAX_WBITS gzip, MAX_WBITS zlib, -MAX_WBITS raw deflate.
inline QByteArray Deflated(const QByteArray& data, int bits)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, bits, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

inline QByteArray Gzip(const QByteArray& data)
{
    return Deflated(data, 16 + MAX_WBITS);
}

// One stream of `inflated` zero bytes, fed to zlib a megabyte at a time.
inline QByteArray Bomb(qint64 inflated, int bits)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, bits, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    char buffer[65536];
    for (qint64 left = inflated;;) {
        const qsizetype take = qsizetype(qMin<qint64>(left, zeros.size()));
        left -= take;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = uInt(take);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            result = deflate(&z, flush);
            out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        if (left == 0)
            break;
    }
    deflateEnd(&z);
    return out;
}

} // namespace CodedBodies
