// The chunked extraction: the server codes the result of a query with its MIME library, the bridge
// fetches the coded text piece by piece through piece files and lets the host's MIME library on
// this side decode it into the file the caller asked for.
#include "bridge/zt_wrap_quenbrik.h"

#include "bridge/mimeWrapper.h"
#include "bridge/tools.h"
#include "platform/exception.h"
#include "platform/savefile.h"
#include "platform/sysenv.h"

#include <QFile>
#include <QRegularExpression>
#include <memory>

using platform::OleArgs;
using platform::OleVariant;

namespace {

const QString kServerOutputName = QStringLiteral("~~mime.tmp");
constexpr qint32 kPieceSize = 3000;

// The extraction number as the server sent it: an optionally signed run of decimal digits within
// 32 bits, or an exception. Only such a text ever becomes part of the piece file's name.
qint32 extractionNumber(const QString &reply)
{
    static const QRegularExpression digits(QStringLiteral("^-?[0-9]+$"));
    bool ok = false;
    const qint32 number = digits.match(reply).hasMatch() ? reply.toInt(&ok, 10) : 0;
    if (!ok)
        throw platform::Exception(QStringLiteral("'") + reply + QStringLiteral("' non è un valore intero valido"));
    return number;
}

bool copyWhole(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return false;
    return platform::saveWholeFile(to, bytes) == platform::SaveResult::Saved;
}

} // namespace

QString Tzt_wrap_quenbrik::estrazione_sql(const QString &ssql, const QString &sDalla, const QString &sAlla,
                                          const QString &sFormato, const QString &sReport_file_output)
{
    return textOperation(QStringLiteral("estrazione_sql"), {ssql, sDalla, sAlla, sFormato, sReport_file_output},
                         LoggedReply::Hidden);
}

QString Tzt_wrap_quenbrik::mime_getcodedsplit(qint32 iMimeNum, qint32 posizione, qint32 chunkdim)
{
    QString result;
    callPattern(prefixOf("mime_getcodedsplit"), [&] {
        const QStringList numbers{QString::number(iMimeNum), QString::number(posizione), QString::number(chunkdim)};
        OleArgs args{OleVariant(numbers.at(0)), OleVariant(numbers.at(1)), OleVariant(numbers.at(2))};
        const QString reply = ole_quenbrik.toDispatch()->invoke(QStringLiteral("mime_getcodedsplit"), args).toString();
        writeLog([&] { return callText(QStringLiteral("mime_getcodedsplit"), numbers) + QLatin1Char(';'); });
        result = reply;
    });
    return result;
}

bool Tzt_wrap_quenbrik::mime_distruggi(qint32 iMimeNum)
{
    return callPattern(prefixOf("mime_distruggi"), [&] {
        const QString number = QString::number(iMimeNum);
        OleArgs args{OleVariant(number)};
        ole_quenbrik.toDispatch()->invoke(QStringLiteral("mime_distruggi"), args);
        writeLog(callText(QStringLiteral("mime_distruggi"), {number}) + QLatin1Char(';'));
    });
}

QString Tzt_wrap_quenbrik::estrazione_sql_per_gate(const QString &ssql, const QString &sDalla, const QString &sAlla,
                                                   const QString &sFormato, const QString &sReport_file_output)
{
    const QString prefix = QStringLiteral("estrazione_sql_per_gate");
    try {
        qint32 count = -1;
        // The server writes under its own fixed name, not under the caller's.
        const QString reply = estrazione_sql(ssql, sDalla, sAlla, sFormato, kServerOutputName);
        writeLog(callText(QStringLiteral("estrazione_sql"), {ssql, sDalla, sAlla, sFormato}) + QLatin1Char(';'));
        if (tools::is_blank(reply))
            return QString();

        // Freed on every way out, so that the MIME handle is ended and the library released.
        auto mime = std::make_unique<to_mime>();
        const qint32 number = extractionNumber(reply);
        const QString pieceFile =
            platform::programDirectory() + QStringLiteral("temp/~~chunk") + reply + QStringLiteral(".tmp");
        bool written = true;
        for (qint32 piece = 1;; ++piece) {
            const QString text = mime_getcodedsplit(number, piece, kPieceSize);
            // A file that could not be written still holds the one before: given to the library,
            // that one would be decoded twice.
            if (!tools::memowrit(pieceFile, text)) {
                show_error_message(prefix + QStringLiteral(": impossibile scrivere file in  - ") + pieceFile, 3);
                written = false;
                break;
            }
            mime->addFileCoded(pieceFile);
            if (text.isEmpty())
                break;
        }

        bool copied = written;
        if (written) {
            count = mime->decomprimi();
            // The earlier file is replaced only by a whole new one (a full disk leaves it as it was).
            if (count > 0 && !copyWhole(mime->getFileName(1), sReport_file_output)) {
                show_error_message(prefix + QStringLiteral(": impossibile copiare file in  - ") + sReport_file_output, 3);
                copied = false;
            }
        }
        mime.reset();
        mime_distruggi(number);
        return copied ? QString::number(count) : QString();
    } catch (const std::exception &e) {
        show_error_message(prefix + QStringLiteral(": eccezione - ") + QString::fromUtf8(e.what()), 3);
    } catch (...) {
        show_error_message(prefix + QStringLiteral(": eccezione - "), 3);
    }
    return QString();
}
