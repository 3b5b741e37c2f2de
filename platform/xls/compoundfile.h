#pragma once
// Writer of an OLE2 compound file (version 3, 512-byte sectors) that holds one stream
// directly below the root storage. Spreadsheet files need nothing more.
#include <QByteArray>
#include <QString>

class QIODevice;

namespace platform::xls {

// Streams shorter than this would belong in the mini stream, which this writer does not
// produce: callers pad such streams up to this size.
constexpr qsizetype kMiniStreamCutoff = 4096;

// Writes the whole compound file to `device`. Raises platform::Exception when the stream
// is shorter than kMiniStreamCutoff or when writing fails.
void writeCompoundFile(QIODevice &device, const QString &streamName, const QByteArray &stream);

} // namespace platform::xls
