#pragma once
// What the clipboard inspector computes: the probed names, the format list
// with its tags and sizes, the change signature, and the texts that describe
// one format (facts of a text, hex dump). QtCore only: the view reads the
// clipboard into a Snapshot and shows what these functions return.
#include "common/Format.h"

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

class QMimeData;

namespace ClipboardLogic {

struct RawFormat {
    QString name;
    QByteArray bytes; // empty when the snapshot was taken without reading data
};

// One read of the clipboard.
struct Snapshot {
    bool hasText = false;
    QString text;
    QSize picture; // invalid when the clipboard holds no picture
    QList<RawFormat> raw; // the available probed formats, in probe order
};

struct Row {
    QString name; // column 0
    QString size; // column 1
    QString tag;  // "text", "picture" or "raw:" + name
};

// The 13 built-in MIME types, then the user's extra names unchanged.
QStringList BuiltInProbes();
QStringList Probes(const QStringList& extras);
// The setting's names: split at ";", empty pieces dropped, nothing trimmed.
QStringList ParseExtras(const QString& setting);
// Why a name typed into "Also check" cannot be added; empty when it can.
QString ExtraNameProblem(const QString& trimmedName);

// Text and the probed raw formats of `data`; the picture is the view's.
// Without `readRaw` only the names of available formats are kept.
Snapshot Take(const QMimeData* data, const QStringList& probes, bool readRaw);

QList<Row> Rows(const Snapshot& snapshot);
QString Signature(const Snapshot& snapshot);
// The row to select after a refresh: the last whose tag equals the kept one
// (ignoring case), else row 0; -1 when there are no rows.
int SelectionAfter(const QList<Row>& rows, const QString& keptTag);
QString FoundStatus(int rowCount);
QString EmptyStatus();
QString PlainStatus(const QString& text);

using Gearloft::FormatBytes;
bool LooksLikeImage(const QString& name);
bool LooksLikeText(const QString& name);

enum class TagKind { Text, Picture, Raw, Other };
// The kind of a row tag; for a raw tag `name` gets the format's name.
TagKind KindOf(const QString& tag, QString* name = nullptr);
// The bytes labelled as UTF-16 LE when the name holds "utf16", else UTF-8.
QString DecodeText(const QString& name, const QByteArray& bytes);
QString TextFacts(const QString& text);
QString HexDump(const QByteArray& bytes);
QString PictureInfo(const QSize& size);
QString RawInfo(const QString& name, qint64 bytes);
QString SuggestedFileName(const QString& tag, bool isText);

// Where a picture is drawn on the canvas: scaled down to fit, never
// enlarged, centred.
QRectF PreviewRect(const QSizeF& canvas, const QSize& picture);

} // namespace ClipboardLogic
