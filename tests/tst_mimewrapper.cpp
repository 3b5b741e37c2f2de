// The MIME wrapper over the host's MIME library, and the bridge's chunked extraction against the
// server stand-in: files packed and unpacked (the coded text read back by Python's email parser),
// names from a coded message kept inside the library's folder, a library that is missing, and
// the extraction end to end, with its failures.
#include "bridge/mimeWrapper.h"
#include "bridge/tools.h"
#include "bridge/zt_wrap_quenbrik.h"
#include "platform/sysenv.h"
#include "quenbrikhost.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QtTest>
#include <memory>

#include <sched.h>
#include <sys/mount.h>

using hostserver::TestControl;
using platform::OleVariant;

namespace {

// The log line written before each call to the server; every expected log below puts it ahead of
// each call.
const QString kProbe = QStringLiteral("ole_quenbrik.get_error();");
// The named parameters :dalla and :alla take the from and to arguments of the extraction, so the
// date range picks the rows.
const QString kPatientsQuery = QStringLiteral(
    "select cognome, nome from pazienti where data_nascita >= :dalla and data_nascita <= :alla order by cognome");
// The whole expected CSV: a header, then one line per row, each ending in CR LF. The output file
// must match it exactly after UTF-8 decoding.
const QString kPatientsText = QStringLiteral("cognome;nome\r\nBianchi;Anna\r\nVerdi;Luca\r\n");
// Five hundred rows: a coded text of several pieces.
const QString kRowsQuery = QStringLiteral(
    "with recursive n(i) as (select 1 union all select i + 1 from n where i < 500) select i, 'riga numero ' || i as testo from n");

// Builds the expected text of kRowsQuery: the header, then one line per value of i from 1 to 500.
// For example, i = 7 gives "7;riga numero 7\r\n".
QString rowsText()
{
    QString text = QStringLiteral("i;testo\r\n");
    for (int i = 1; i <= 500; ++i)
        text += QStringLiteral("%1;riga numero %1\r\n").arg(i);
    return text;
}

// True only when the file opens, is truncated and takes every byte. A short write, as on a full
// disk, gives false.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A small disk mounted on a folder while the object lives, so that writing past its size fails as on
// a full disk. Mounting needs root; the mount is made in a mount namespace of the calling thread
// alone, so a test that dies leaves nothing mounted behind.
class SmallDisk {
public:
    // The namespace is made once per process, because the flag is static, and later disks reuse
    // it. Making "/" recursively private keeps the tmpfs mount out of the parent namespace. If
    // unshare, the remount, mkpath or mount fails, isMounted() is false and callers skip.
    SmallDisk(const QString &folder, int kilobytes) : m_folder(QFile::encodeName(folder))
    {
        static const bool ownNamespace =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        // For example, kilobytes = 4 gives "size=4k,mode=0755".
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
        m_mounted = ownNamespace && QDir().mkpath(folder)
            && ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }
    // MNT_DETACH unmounts lazily, so this succeeds even if a file on the disk is still open.
    // Nothing is done when the mount was never made.
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    // Copying is deleted so that each mount is unmounted by exactly one object.
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool isMounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

} // namespace

// Qt Test runs the private slots in the order they are declared and calls init() before each one.
// The cases rely on this order.
class TstMimeWrapper : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    // First: once the library is loaded, later loads in this process would find it.
    void libraryMissing();
    // Also runs before any placeLibrary() call, so the bridge has no library in the program
    // folder.
    void chunkedExtractionWithoutLibrary();

    void roundTrip();
    void namesStayInTheLibraryFolder();
    void incompleteMessage();

    void chunkedExtraction_data();
    void chunkedExtraction();
    void chunkedExtractionReplacesOutput();
    void chunkedExtractionFailsInTheMiddle();
    void chunkedExtractionWithoutExtraction();
    void chunkedExtractionNumberNotANumber_data();
    void chunkedExtractionNumberNotANumber();
    void chunkedExtractionCopyFails();
    void chunkedExtractionFullDiskKeepsTheEarlierFile();
    void chunkedExtractionStopsAtAFileNotWritten_data();
    void chunkedExtractionStopsAtAFileNotWritten();

    void cleanExitWhateverIsLeftOpen_data();
    void cleanExitWhateverIsLeftOpen();

private:
    // Copies the library from the runtime folder into the program folder. It does nothing when an
    // earlier case has already placed it.
    void placeLibrary();
    // Ends with a slash, so file names are appended directly, as in placeLibrary() and the piece
    // file path.
    QString programDir() const { return m_dir.path() + QStringLiteral("/program/"); }
    QString work(const QString &name) const { return m_dir.path() + QStringLiteral("/work/") + name; }
    // cleanupTestCase() resets the bridge before the host, and both go before m_dir removes the
    // folders they use.
    std::unique_ptr<QuenbrikHost> host;
    std::unique_ptr<Tzt_wrap_quenbrik> bridge;
    // Holds program/ and work/; it is removed with the test object.
    QTemporaryDir m_dir;
};

// The library must be in the runtime folder, and the program directory must be set before the host
// is made. The host then has its own copy in folder(), which is checked last.
void TstMimeWrapper::initTestCase()
{
    platform::setInstantSleep(true);
    QVERIFY(QFileInfo::exists(testsupport::runtimeDir() + QStringLiteral("/libexpzorpa.so")));
    QVERIFY(QDir().mkpath(programDir()));
    QVERIFY(QDir().mkpath(work(QString())));
    platform::setProgramDirectory(programDir());
    host = std::make_unique<QuenbrikHost>();
    QVERIFY(QFileInfo::exists(host->folder() + QStringLiteral("libexpzorpa.so")));
}

// Tears down in reverse order of creation and clears the program directory set in initTestCase().
void TstMimeWrapper::cleanupTestCase()
{
    bridge.reset();
    host.reset();
    platform::setProgramDirectory(QString());
}

// Runs before each case. The checks on message boxes, logs and recorded calls, and the call
// positions counted from zero in chunkedExtraction, assume each case starts from this state.
void TstMimeWrapper::init()
{
    bridge.reset();
    host->reset();
    // A new server process for each case: extraction numbers start again from 1.
    TestControl::stopServer();
}

// Copies the library only when it is missing, so later cases reuse the first copy.
void TstMimeWrapper::placeLibrary()
{
    const QString target = programDir() + QStringLiteral("libexpzorpa.so");
    if (!QFileInfo::exists(target))
        QVERIFY(QFile::copy(testsupport::runtimeDir() + QStringLiteral("/libexpzorpa.so"), target));
}

// Without the library, building a to_mime shows exactly one OK box. Every call then returns -1, or
// "-1" for the calls that return text.
void TstMimeWrapper::libraryMissing()
{
    {
        to_mime mime;
        const auto boxes = host->ui().messageBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0).text, QStringLiteral("Impossibile caricare expzorpa.dll"));
        QCOMPARE(boxes.at(0).flags & platform::mb::BUTTONS_MASK, platform::mb::OK);
        mime.addFile(work(QStringLiteral("a.txt")));
        QCOMPARE(mime.closeAddFile(), -1);
        QCOMPARE(mime.getCoded(), QStringLiteral("-1"));
        QCOMPARE(mime.getCodedLen(), -1);
        QCOMPARE(mime.addFileCoded(work(QStringLiteral("a.txt"))), -1);
        QCOMPARE(mime.decomprimi(), -1);
        QCOMPARE(mime.getFileName(1), QStringLiteral("-1"));
        QCOMPARE(mime.getCodedSplit(1, 3000), QStringLiteral("-1"));
    }
    QCOMPARE(host->ui().messageBoxes().size(), 1);
}

// The server extraction still runs. The bridge fetches the single piece and the empty one that
// ends them, but writes no output and returns "-1".
void TstMimeWrapper::chunkedExtractionWithoutLibrary()
{
    host->signIn(bridge);
    const QString out = work(QStringLiteral("senza.csv"));
    QCOMPARE(bridge->estrazione_sql_per_gate(kPatientsQuery, QStringLiteral("1900-01-01"), QStringLiteral("2100-01-01"),
                                             QStringLiteral("csv"), out),
             QStringLiteral("-1"));
    QCOMPARE(host->ui().messageBoxes().size(), 1);
    QVERIFY(!QFileInfo::exists(out));
    // The pieces were still fetched, and the extraction dropped.
    QCOMPARE(QuenbrikHost::recordedMethods().count(QStringLiteral("mime_getcodedsplit")), 2);
    // Zero open extractions means the server-side extraction was destroyed despite the failure.
    QCOMPARE(TestControl::openExtractions(), 0);
}

// Packs two files, checks the length and the split into pieces, lets Python read the coded text,
// then unpacks it from 7-character piece files.
void TstMimeWrapper::roundTrip()
{
    placeLibrary();
    // 768 bytes, with each byte value from 0 to 255 three times, so every value passes through the
    // coding. The file names hold a space and an accented letter.
    QByteArray binary;
    for (int i = 0; i < 3 * 256; ++i)
        binary.append(char(i % 256));
    const QString first = work(QStringLiteral("tutti i byte.bin"));
    const QString second = work(QStringLiteral("perché.txt"));
    QVERIFY(writeAll(first, binary));
    QVERIFY(writeAll(second, QByteArrayLiteral("riga uno\r\nriga due\r\n")));

    QString coded;
    {
        to_mime packer;
        packer.addFile(first);
        packer.addFile(second);
        // closeAddFile() returns the number of files packed, here 2.
        QCOMPARE(packer.closeAddFile(), 2);
        coded = packer.getCoded();
        QCOMPARE(packer.getCodedLen(), coded.size());
        // The pieces, one after another, give the whole text; past the end there is none.
        QString joined;
        // Ceiling division: a coded text of 250 characters gives (250 + 99) / 100 = 3 pieces, of
        // 100, 100 and 50 characters.
        const int pieces = int((coded.size() + 99) / 100);
        for (int n = 1; n <= pieces; ++n)
            joined += packer.getCodedSplit(n, 100);
        QCOMPARE(joined, coded);
        // An empty piece past the end is what marks the end of the data in the chunked extraction.
        QCOMPARE(packer.getCodedSplit(pieces + 1, 100), QString());
    }
    QVERIFY(host->ui().messageBoxes().isEmpty());

    // An independent reader: Python's email parser.
    const QString codedFile = work(QStringLiteral("coded.eml"));
    // The coded text is written as Latin-1 bytes; Python reads the file in binary mode.
    QVERIFY(writeAll(codedFile, coded.toLatin1()));
    QProcess python;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Makes Python print the accented file name as UTF-8, which QString::fromUtf8 reads back.
    env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    python.setProcessEnvironment(env);
    // Python prints one "name|sha256" line per attachment, in message order, so the expected list
    // also checks the order the files were added.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import email, email.policy, hashlib, sys\n"
                                 "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
                                 "for p in m.iter_attachments():\n"
                                 "    print(p.get_filename() + '|' + hashlib.sha256(p.get_content()).hexdigest())\n"),
                  codedFile});
    // Allows Python up to 30 seconds.
    QVERIFY(python.waitForFinished(30000));
    QCOMPARE(python.exitCode(), 0);
    // Lowercase hex, the same form as Python's hexdigest().
    const auto sha = [](const QByteArray &b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex(); };
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             QStringList({"tutti i byte.bin|" + sha(binary),
                          "perché.txt|" + sha(QByteArrayLiteral("riga uno\r\nriga due\r\n"))}));

    // Unpacked from pieces of 7 characters in files, as the chunked extraction gives them.
    QString folder;
    {
        to_mime unpacker;
        const QString piece = work(QStringLiteral("piece.tmp"));
        // Each piece is written to the same file and added, and addFileCoded() returns its
        // character count. The loop also adds one final empty piece and stops after it. For
        // example, a 20-character text gives pieces of 7, 7 and 6, then the empty one: four calls.
        for (int n = 1;; ++n) {
            const QString text = coded.mid((n - 1) * 7, 7);
            QVERIFY(tools::memowrit(piece, text));
            QCOMPARE(unpacker.addFileCoded(piece), int(text.size()));
            if (text.isEmpty())
                break;
        }
        // decomprimi() returns the number of decoded files. getFileName() returns full paths, and
        // index 3 returns empty because there are only two files.
        QCOMPARE(unpacker.decomprimi(), 2);
        QCOMPARE(QFileInfo(unpacker.getFileName(1)).fileName(), QStringLiteral("tutti i byte.bin"));
        QCOMPARE(QFileInfo(unpacker.getFileName(2)).fileName(), QStringLiteral("perché.txt"));
        QCOMPARE(testsupport::fileBytes(unpacker.getFileName(1)), binary);
        QCOMPARE(testsupport::fileBytes(unpacker.getFileName(2)), QByteArrayLiteral("riga uno\r\nriga due\r\n"));
        QCOMPARE(unpacker.getFileName(3), QString());
        // The folder is kept so that, after the block destroys the unpacker, the check can confirm
        // it was removed.
        folder = QFileInfo(unpacker.getFileName(1)).absolutePath();
    }
    // Ending the handle removes what it decoded.
    QVERIFY(!QFileInfo::exists(folder));
}

// Decodes a hand-written message whose attachment names try to leave the folder. "../../evaso.txt"
// keeps only its last part, and ".." is replaced by "file2". Both files land in the same
// "expzorpa-" folder.
void TstMimeWrapper::namesStayInTheLibraryFolder()
{
    placeLibrary();
    const QByteArray message = "MIME-Version: 1.0\r\n"
                               "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                               "--b\r\n"
                               "Content-Transfer-Encoding: base64\r\n"
                               "Content-Disposition: attachment; filename=\"../../evaso.txt\"\r\n\r\n"
                               "Y2lhbw==\r\n"
                               "--b\r\n"
                               "Content-Transfer-Encoding: base64\r\n"
                               "Content-Disposition: attachment; filename=\"..\"\r\n\r\n"
                               "Y2lhbw==\r\n"
                               "--b--\r\n";
    const QString piece = work(QStringLiteral("hand.tmp"));
    QVERIFY(writeAll(piece, message));
    to_mime unpacker;
    // addFileCoded() returns the full byte count of the message, which is all ASCII.
    QCOMPARE(unpacker.addFileCoded(piece), int(message.size()));
    QCOMPARE(unpacker.decomprimi(), 2);
    const QFileInfo first(unpacker.getFileName(1)), second(unpacker.getFileName(2));
    QCOMPARE(first.fileName(), QStringLiteral("evaso.txt"));
    QCOMPARE(second.fileName(), QStringLiteral("file2"));
    QCOMPARE(first.absolutePath(), second.absolutePath());
    QVERIFY(first.absolutePath().contains(QLatin1String("/expzorpa-")));
    QCOMPARE(testsupport::fileBytes(first.absoluteFilePath()), QByteArrayLiteral("ciao"));
}

// A message that lacks its end, or that had a piece file fail to read, decodes to nothing rather
// than to part of the data.
void TstMimeWrapper::incompleteMessage()
{
    placeLibrary();
    const QString source = work(QStringLiteral("dati.csv"));
    QVERIFY(writeAll(source, rowsText().toUtf8()));
    to_mime packer;
    packer.addFile(source);
    QCOMPARE(packer.closeAddFile(), 1);
    const QString coded = packer.getCoded();

    const QString piece = work(QStringLiteral("part.tmp"));
    // Without its last piece the message is not decoded at all.
    to_mime truncated;
    // Dropping the last 20 characters loses the closing part of the multipart message.
    QVERIFY(tools::memowrit(piece, coded.left(coded.size() - 20)));
    truncated.addFileCoded(piece);
    QCOMPARE(truncated.decomprimi(), 0);
    QCOMPARE(truncated.getFileName(1), QString());
    // A piece file that cannot be read spoils the message.
    to_mime lost;
    QVERIFY(tools::memowrit(piece, coded));
    lost.addFileCoded(piece);
    // manca.tmp is never created. The read fails with -1, and the earlier, complete piece is still
    // not decoded.
    QCOMPARE(lost.addFileCoded(work(QStringLiteral("manca.tmp"))), -1);
    QCOMPARE(lost.decomprimi(), 0);
}

// "no rows" uses a range with no births, so only the header comes back. "several pieces" passes
// empty from and to because kRowsQuery has no parameters.
void TstMimeWrapper::chunkedExtraction_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("onePiece");
    QTest::newRow("one piece") << kPatientsQuery << "1900-01-01" << "2100-12-31" << kPatientsText << true;
    QTest::newRow("no rows") << kPatientsQuery << "2000-01-01" << "2000-12-31" << "cognome;nome\r\n" << true;
    QTest::newRow("several pieces") << kRowsQuery << "" << "" << rowsText() << false;
}

// Calls alternate between a get_error probe at even positions and the real call at odd positions.
// The sequence is estrazione_sql at 1, piece requests from 3 on, and mime_distruggi last.
void TstMimeWrapper::chunkedExtraction()
{
    QFETCH(QString, query);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, expected);
    QFETCH(bool, onePiece);
    placeLibrary();
    host->signIn(bridge);
    const QString out = work(QStringLiteral("estrazione.csv"));
    // Removed first, so a file left by an earlier row cannot satisfy the comparison.
    QFile::remove(out);

    QCOMPARE(bridge->estrazione_sql_per_gate(query, from, to, QStringLiteral("csv"), out), QStringLiteral("1"));
    QCOMPARE(bridge->get_last_error(), QString());
    QCOMPARE(QString::fromUtf8(testsupport::fileBytes(out)), expected);
    QVERIFY(host->ui().messageBoxes().isEmpty());
    QCOMPARE(TestControl::openExtractions(), 0);

    const auto calls = TestControl::calls();
    QCOMPARE(calls.at(1).method, QStringLiteral("estrazione_sql"));
    // The bridge adds "~~mime.tmp" as the fifth argument. The server's reply is the extraction
    // number used by every later call.
    QCOMPARE(calls.at(1).arguments, QStringList({query, from, to, "csv", "~~mime.tmp"}));
    // The first piece request carries the number; it is "1" because init() restarted the server.
    const QString number = calls.at(3).arguments.value(0);
    QCOMPARE(number, QStringLiteral("1"));
    // One request is subtracted for the final empty piece.
    const int pieces = int(QuenbrikHost::recordedMethods().count(QStringLiteral("mime_getcodedsplit"))) - 1;
    if (onePiece)
        QCOMPARE(pieces, 1);
    else
        QVERIFY(pieces >= 3);
    // The expected log shows estrazione_sql twice: once with "~~mime.tmp" and once with only the
    // four arguments given to the bridge.
    QStringList lines{kProbe, "ole_quenbrik.estrazione_sql(" + query + ", " + from + ", " + to + ", csv, ~~mime.tmp);",
                      "ole_quenbrik.estrazione_sql(" + query + ", " + from + ", " + to + ", csv);"};
    // Every piece, then the empty one that ends them.
    for (int n = 1; n <= pieces + 1; ++n) {
        // Piece n sits at position 1 + 2n. For example, n = 1 is at 3 and n = 2 at 5, with probes
        // between them.
        const hostserver::RecordedCall &fetch = calls.at(1 + 2 * n);
        QCOMPARE(fetch.method, QStringLiteral("mime_getcodedsplit"));
        // Each request asks for piece n, at most 3000 characters, of extraction number.
        QCOMPARE(fetch.arguments, QStringList({number, QString::number(n), "3000"}));
        lines << kProbe << "ole_quenbrik.mime_getcodedsplit(" + number + ", " + QString::number(n) + ", 3000);";
    }
    lines << kProbe << "ole_quenbrik.mime_distruggi(" + number + ");";
    QCOMPARE(host->logLines(), lines);
    // For example, one piece gives 2 + 2 × 2 + 2 = 8 calls.
    QCOMPARE(calls.size(), 2 + 2 * (pieces + 1) + 2);
    QCOMPARE(calls.last().method, QStringLiteral("mime_distruggi"));
    // The piece file stays, holding the last (empty) piece.
    const QString pieceFile = programDir() + "temp/~~chunk" + number + ".tmp";
    QVERIFY(QFileInfo::exists(pieceFile));
    QCOMPARE(QFileInfo(pieceFile).size(), 0);
}

// The 20000-byte file is longer than the new text, so the output must be truncated, not
// overwritten in place. An empty format still gives the same CSV.
void TstMimeWrapper::chunkedExtractionReplacesOutput()
{
    placeLibrary();
    host->signIn(bridge);
    const QString out = work(QStringLiteral("esistente.csv"));
    QVERIFY(writeAll(out, QByteArray(20000, 'x')));
    QCOMPARE(bridge->estrazione_sql_per_gate(kPatientsQuery, QStringLiteral("1900-01-01"), QStringLiteral("2100-12-31"),
                                             QString(), out),
             QStringLiteral("1"));
    QCOMPARE(QString::fromUtf8(testsupport::fileBytes(out)), kPatientsText);
}

// With the error injected, three piece requests are recorded. The bridge returns "0" and leaves
// the earlier file untouched, and the server extraction is still destroyed.
void TstMimeWrapper::chunkedExtractionFailsInTheMiddle()
{
    placeLibrary();
    host->signIn(bridge);
    const QString out = work(QStringLiteral("interrotta.csv"));
    QVERIFY(writeAll(out, QByteArrayLiteral("precedente")));
    TestControl::injectError(QStringLiteral("mime_getcodedsplit"), QStringLiteral("connessione persa"), 1,
                             QStringLiteral("3"));

    // A piece lost is never taken for the end of the data: nothing is decoded or copied.
    QCOMPARE(bridge->estrazione_sql_per_gate(kRowsQuery, QString(), QString(), QStringLiteral("csv"), out),
             QStringLiteral("0"));
    QCOMPARE(testsupport::fileBytes(out), QByteArrayLiteral("precedente"));
    QCOMPARE(bridge->get_last_error(), QStringLiteral("Error  -  Tzt_wrap_quenbrik.mime_getcodedsplit(): eccezione"));
    QCOMPARE(QuenbrikHost::recordedMethods().count(QStringLiteral("mime_getcodedsplit")), 3);
    QCOMPARE(QuenbrikHost::recordedMethods().last(), QStringLiteral("mime_distruggi"));
    QCOMPARE(TestControl::openExtractions(), 0);
}

// A blank reply stands for no extraction. The bridge returns empty and makes no piece requests, no
// mime_distruggi call and no file.
void TstMimeWrapper::chunkedExtractionWithoutExtraction()
{
    placeLibrary();
    host->signIn(bridge);
    TestControl::injectReply(QStringLiteral("estrazione_sql"), OleVariant(QStringLiteral("  ")), 1);
    const QString out = work(QStringLiteral("vuota.csv"));
    QCOMPARE(bridge->estrazione_sql_per_gate(kPatientsQuery, QString(), QString(), QStringLiteral("csv"), out),
             QString());
    QCOMPARE(QuenbrikHost::recordedMethods(), QStringList({"get_error", "estrazione_sql"}));
    QCOMPARE(host->logLines(), QStringList({kProbe, "ole_quenbrik.estrazione_sql(" + kPatientsQuery + ", , , csv, ~~mime.tmp);",
                                            "ole_quenbrik.estrazione_sql(" + kPatientsQuery + ", , , csv);"}));
    QVERIFY(!QFileInfo::exists(out));

    // A query the server refuses: the same, with the call's own error.
    host->reset();
    QCOMPARE(bridge->estrazione_sql_per_gate(QStringLiteral("delete from pazienti"), QString(), QString(),
                                             QStringLiteral("csv"), out),
             QString());
    QCOMPARE(bridge->get_last_error(), QStringLiteral("Error  -  Tzt_wrap_quenbrik.estrazione_sql(): eccezione"));
    QCOMPARE(host->logLines(), QStringList({kProbe, "ole_quenbrik.estrazione_sql(delete from pazienti, , , csv);"}));
    QVERIFY(host->ui().messageBoxes().isEmpty());
}

// Each reply must be rejected as an extraction number: letters, a path, and a number too large for
// 32 bits.
void TstMimeWrapper::chunkedExtractionNumberNotANumber_data()
{
    QTest::addColumn<QString>("reply");
    QTest::newRow("letters") << "abc";
    QTest::newRow("a path") << "/../../evaso";
    QTest::newRow("beyond 32 bits") << "99999999999";
}

// The bad reply is quoted in the error. No piece or mime_distruggi call follows, and no file under
// temp carries "evaso", so the reply never becomes part of a file name.
void TstMimeWrapper::chunkedExtractionNumberNotANumber()
{
    QFETCH(QString, reply);
    placeLibrary();
    host->signIn(bridge);
    TestControl::injectReply(QStringLiteral("estrazione_sql"), OleVariant(reply), 1);
    QCOMPARE(bridge->estrazione_sql_per_gate(kPatientsQuery, QString(), QString(), QStringLiteral("csv"),
                                             work(QStringLiteral("x.csv"))),
             QString());
    QCOMPARE(bridge->get_last_error(),
             "Error  -  estrazione_sql_per_gate: eccezione - '" + reply + "' non è un valore intero valido");
    QCOMPARE(QuenbrikHost::recordedMethods(), QStringList({"get_error", "estrazione_sql"}));
    const QStringList written = QDir(programDir() + QStringLiteral("temp")).entryList(QDir::Files);
    // On failure, QVERIFY2 prints the folder listing.
    QVERIFY2(written.filter(QStringLiteral("evaso")).isEmpty(), qPrintable(written.join(',')));
}

// The output folders do not exist, so the final copy fails and the error names the output path.
// The server extraction is still destroyed.
void TstMimeWrapper::chunkedExtractionCopyFails()
{
    placeLibrary();
    host->signIn(bridge);
    const QString out = work(QStringLiteral("manca/cartella/estrazione.csv"));
    QCOMPARE(bridge->estrazione_sql_per_gate(kPatientsQuery, QStringLiteral("1900-01-01"), QStringLiteral("2100-12-31"),
                                             QStringLiteral("csv"), out),
             QString());
    QCOMPARE(bridge->get_last_error(), "Error  -  estrazione_sql_per_gate: impossibile copiare file in  - " + out);
    QCOMPARE(QuenbrikHost::recordedMethods().last(), QStringLiteral("mime_distruggi"));
    QCOMPARE(TestControl::openExtractions(), 0);
}

// The disk is 4 KB and the earlier file is 3000 bytes. The failed copy must leave that file whole
// and leave no other file on the disk.
void TstMimeWrapper::chunkedExtractionFullDiskKeepsTheEarlierFile()
{
    placeLibrary();
    host->signIn(bridge);
    // The earlier file fills the disk's one page: the new one, three times as long, has no room.
    const SmallDisk disk(work(QStringLiteral("disco")), 4);
    // QSKIP ends the case, and the disk's destructor runs as it returns.
    if (!disk.isMounted())
        QSKIP("a small disk can be mounted only as root");
    const QString out = work(QStringLiteral("disco/estrazione.csv"));
    const QByteArray earlier(3000, 'p');
    QVERIFY(writeAll(out, earlier));

    QCOMPARE(bridge->estrazione_sql_per_gate(kRowsQuery, QString(), QString(), QStringLiteral("csv"), out), QString());
    QCOMPARE(bridge->get_last_error(), "Error  -  estrazione_sql_per_gate: impossibile copiare file in  - " + out);
    QCOMPARE(testsupport::fileBytes(out), earlier);
    QCOMPARE(QDir(work(QStringLiteral("disco"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("estrazione.csv")});
    QCOMPARE(QuenbrikHost::recordedMethods().last(), QStringLiteral("mime_distruggi"));
    QCOMPARE(TestControl::openExtractions(), 0);
}

// "folder" makes the first chunk write fail; "disk" lets one 3000-character chunk fit and stops
// the second.
void TstMimeWrapper::chunkedExtractionStopsAtAFileNotWritten_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<int>("fetched"); // the chunks asked of the server before the extraction ends
    QTest::newRow("a folder in the file's place") << QStringLiteral("folder") << 1;
    // The first chunk fills the disk; the file keeps it when the second finds no room.
    QTest::newRow("the disk full at the second chunk") << QStringLiteral("disk") << 2;
}

// The chunk file is ~~chunk1.tmp because the server restarted in init(). The error names the chunk
// file, not the output, and the output keeps its earlier bytes.
void TstMimeWrapper::chunkedExtractionStopsAtAFileNotWritten()
{
    QFETCH(QString, obstacle);
    QFETCH(int, fetched);
    placeLibrary();
    host->signIn(bridge);
    const QString folder = programDir() + QStringLiteral("temp");
    const QString chunkFile = folder + QStringLiteral("/~~chunk1.tmp");
    std::unique_ptr<SmallDisk> disk;
    if (obstacle == QLatin1String("disk")) {
        // The 4 KB disk is mounted over the temp folder itself, so chunk files are written into
        // it.
        disk = std::make_unique<SmallDisk>(folder, 4);
        if (!disk->isMounted())
            QSKIP("a small disk can be mounted only as root");
    } else {
        QFile::remove(chunkFile);
        // mkpath makes the chunk path a folder holding a child, so the chunk file cannot be opened
        // for writing.
        QVERIFY(QDir().mkpath(chunkFile + QStringLiteral("/dentro")));
    }
    const QString out = work(QStringLiteral("non scritta.csv"));
    QVERIFY(writeAll(out, QByteArrayLiteral("precedente")));

    // Nothing decoded, so no chunk can be given to the library twice and copied out as a success.
    QCOMPARE(bridge->estrazione_sql_per_gate(kRowsQuery, QString(), QString(), QStringLiteral("csv"), out), QString());
    QCOMPARE(bridge->get_last_error(), "Error  -  estrazione_sql_per_gate: impossibile scrivere file in  - " + chunkFile);
    QCOMPARE(QuenbrikHost::recordedMethods().count(QStringLiteral("mime_getcodedsplit")), fetched);
    QCOMPARE(QuenbrikHost::recordedMethods().last(), QStringLiteral("mime_distruggi"));
    QCOMPARE(TestControl::openExtractions(), 0);
    QCOMPARE(testsupport::fileBytes(out), QByteArrayLiteral("precedente"));
    if (disk) {
        // The file is left as the last whole write made it, as after any extraction.
        QCOMPARE(QFileInfo(chunkFile).size(), 3000);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("~~chunk1.tmp")});
    } else {
        // The folder is removed so that later cases can write the chunk file.
        QVERIFY(QDir(chunkFile).removeRecursively());
    }
}

// Each value is passed to the helper program to choose what it leaves open when it exits.
void TstMimeWrapper::cleanExitWhateverIsLeftOpen_data()
{
    QTest::addColumn<QString>("leftOpen");
    QTest::newRow("an extraction on the server") << "extraction";
    QTest::newRow("an extraction and a MIME handle holding a decoded file") << "decoding";
}

// Runs a separate program with the host's user, password, the leftOpen choice and the program
// folder. TMPDIR points at a fresh folder so the library's "expzorpa-" working folders can be
// counted there. The offscreen platform needs no display.
void TstMimeWrapper::cleanExitWhateverIsLeftOpen()
{
    QFETCH(QString, leftOpen);
    placeLibrary();
    QTemporaryDir temp; // the MIME library's working folders
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ZT_BINARY_DIR "/tests/fixtures/host_exit/zt_host_exit"),
                  {QuenbrikHost::kUser, QuenbrikHost::kPassword, leftOpen, programDir()});
    // Allows 60 seconds. The captured stderr is shown whenever a check fails.
    QVERIFY(program.waitForFinished(60000));
    const QByteArray printed = program.readAllStandardError();
    QVERIFY2(program.exitStatus() == QProcess::NormalExit, printed.constData());
    QVERIFY2(program.exitCode() == 0, printed.constData());
    // The exit must also print nothing containing "free", such as a heap error report from the C
    // library.
    QVERIFY2(!printed.contains("free"), printed.constData());
    // Nothing of the MIME library's is left behind either.
    QCOMPARE(QDir(temp.path()).entryList({QStringLiteral("expzorpa-*")}, QDir::AllEntries), QStringList());
}

// QTEST_MAIN provides main() and runs the slots. The .moc include is needed because the Q_OBJECT
// class is declared in this file.
QTEST_MAIN(TstMimeWrapper)
#include "tst_mimewrapper.moc"
