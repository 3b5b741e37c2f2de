#include "platform/registry.h"

#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/filewatch.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>
#include <QtGlobal>
#include <cstdlib>
#include <sys/stat.h>
#include <time.h>

namespace platform::registry {
namespace {

constexpr auto kPathVariable = "ZT_REGISTRY_FILE";
constexpr auto kDefaultFile = "/etc/kelvardine-fennrow/registry.reg";
constexpr auto kLocalMachine = "HKEY_LOCAL_MACHINE";
// File systems stamp files with a coarse clock (a few ms, up to 2 s on old ones): a file changed
// this recently may change again without its stamp moving, so its content is compared instead.
constexpr qint64 kRacyWindowNs = 2'000'000'000;
// The system's registry nests keys at most this deep.
constexpr qsizetype kMaxDepth = 512;

// Keys and values by lower-case name; key paths without leading or trailing "\".
using Values = QHash<QString, RegistryValue>;
using Hive = QHash<QString, Values>;

qint64 nanoseconds(const timespec &t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modified = 0; // ns
    qint64 changed = 0;  // ns (ctime: moves on every write, cannot be set back)

    bool operator==(const FileStamp &) const = default;
};

FileStamp stampOf(const QByteArray &path)
{
    struct stat st;
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

qint64 nowNs()
{
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

QString normalizedKey(QStringView path)
{
    while (path.startsWith(QLatin1Char('\\')))
        path = path.mid(1);
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    // Key paths are nearly always ASCII, and this runs at every read.
    QString lower(path.size(), Qt::Uninitialized);
    QChar *out = lower.data();
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return path.toString().toLower();
        *out++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
    }
    return lower;
}

// A .reg file is UTF-16LE with a byte-order mark (regedit 5), UTF-8, or for REGEDIT4 the ANSI code page.
QString decodeFile(const QByteArray &raw)
{
    if (raw.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        return utf16(raw.mid(2));
    }
    if (raw.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(raw.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(raw);
    if (!utf8.hasError())
        return text;
    return fromWindows1252(raw);
}

// Reads a quoted text starting at line[pos] == '"'; the escapes are "\\", "\"", and "\n" and "\r" for
// the line break of a text. Moves pos past the closing quote; nullopt when the text is not closed.
std::optional<QString> quoted(const QString &line, qsizetype &pos)
{
    QString out;
    for (qsizetype i = pos + 1; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"')) {
            pos = i + 1;
            return out;
        }
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            const QChar next = line.at(i + 1);
            if (next == QLatin1Char('\\') || next == QLatin1Char('"')) {
                out += next;
                ++i;
                continue;
            }
            if (next == QLatin1Char('n') || next == QLatin1Char('r')) {
                out += next == QLatin1Char('n') ? QLatin1Char('\n') : QLatin1Char('\r');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return std::nullopt;
}

std::optional<QByteArray> hexBytes(const QString &list)
{
    QByteArray out;
    const QStringList items = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        const QString t = item.trimmed();
        bool ok = false;
        const uint b = t.toUInt(&ok, 16);
        if (!ok || t.size() > 2)
            return std::nullopt;
        out.append(char(b));
    }
    return out;
}

// The text of a REG_SZ / REG_EXPAND_SZ written as hex: UTF-16LE in version 5 files, ANSI in REGEDIT4.
QString hexText(const QByteArray &bytes, bool unicode)
{
    if (!unicode) {
        const qsizetype nul = bytes.indexOf('\0');
        return fromWindows1252(nul < 0 ? bytes : bytes.left(nul));
    }
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

// A dword or hex line without the comment that may follow it.
QString withoutComment(const QString &line)
{
    const qsizetype semicolon = line.indexOf(QLatin1Char(';'));
    return semicolon < 0 ? line : line.left(semicolon);
}

// The data after "=": nullopt when it is of a form we do not know (the line is then ignored).
std::optional<RegistryValue> parseData(const QString &data, bool unicode)
{
    RegistryValue v;
    if (data.startsWith(QLatin1Char('"'))) {
        qsizetype pos = 0;
        const auto text = quoted(data, pos);
        if (!text)
            return std::nullopt;
        v.kind = RegistryValue::Kind::String;
        v.type = 1;
        v.text = *text;
        return v;
    }
    if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const QString digits = withoutComment(data.mid(6)).trimmed();
        bool ok = false;
        v.dword = digits.toUInt(&ok, 16);
        if (!ok || digits.size() > 8)
            return std::nullopt;
        v.kind = RegistryValue::Kind::Dword;
        v.type = 4;
        return v;
    }
    if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
        const qsizetype colon = data.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return std::nullopt;
        const QString tag = data.left(colon).toLower();
        if (tag == QLatin1String("hex")) {
            v.type = 3;
        } else if (tag.startsWith(QLatin1String("hex(")) && tag.endsWith(QLatin1Char(')'))) {
            bool ok = false;
            v.type = tag.mid(4, tag.size() - 5).toUInt(&ok, 16);
            if (!ok)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
        const auto bytes = hexBytes(data.mid(colon + 1));
        if (!bytes)
            return std::nullopt;
        v.kind = RegistryValue::Kind::Binary;
        v.bytes = *bytes;
        if (v.type == 1 || v.type == 2)
            v.text = hexText(v.bytes, unicode);
        return v;
    }
    return std::nullopt;
}

void addKey(Hive &hive, const QString &key)
{
    // Like regedit, a key brings its parents (and the root) into being.
    QString path = key;
    while (!hive.contains(path)) {
        hive.insert(path, Values());
        if (path.isEmpty())
            break;
        const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
        path = cut < 0 ? QString() : path.left(cut);
    }
}

void removeKey(Hive &hive, const QString &key)
{
    const QString below = key + QLatin1Char('\\');
    for (auto it = hive.begin(); it != hive.end();) {
        if (it.key() == key || it.key().startsWith(below))
            it = hive.erase(it);
        else
            ++it;
    }
}

// Lines end in CR LF, LF or a lone CR.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    lines << text.mid(start);
    return lines;
}

// Key names below the root, as many as the system's registry allows.
qsizetype depthOf(const QString &key) { return key.isEmpty() ? 0 : key.count(QLatin1Char('\\')) + 1; }

// HKEY_LOCAL_MACHINE of a .reg file; nullopt when the text is not a registry file.
std::optional<Hive> parse(const QString &text)
{
    const QStringList lines = splitLines(text);

    qsizetype i = 0;
    while (i < lines.size() && lines.at(i).trimmed().isEmpty())
        ++i;
    if (i == lines.size())
        return std::nullopt;
    const QString header = lines.at(i).trimmed();
    bool unicode = true;
    if (header == QLatin1String("REGEDIT4"))
        unicode = false;
    else if (header != QLatin1String("Windows Registry Editor Version 5.00"))
        return std::nullopt;

    Hive hive;
    std::optional<QString> current; // the key the values belong to; none outside HKEY_LOCAL_MACHINE
    for (++i; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // The name is taken as written: a blank at its end belongs to it, and one before the
            // root (or before the "-" of a deletion) makes a section of no known root.
            const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
            QString section = line.mid(1, close < 0 ? -1 : close - 1);
            const bool deletion = section.startsWith(QLatin1Char('-'));
            if (deletion)
                section.remove(0, 1);
            const qsizetype slash = section.indexOf(QLatin1Char('\\'));
            const QString root = slash < 0 ? section : section.left(slash);
            current.reset();
            if (root.compare(QLatin1String(kLocalMachine), Qt::CaseInsensitive) != 0)
                continue;
            const QString key = normalizedKey(slash < 0 ? QString() : section.mid(slash + 1));
            if (depthOf(key) > kMaxDepth)
                continue; // refused, with its values; the rest of the file still counts
            if (deletion) {
                if (!key.isEmpty())
                    removeKey(hive, key);
            } else {
                addKey(hive, key);
                current = key;
            }
            continue;
        }

        // A value line: "name"=data or @=data; hex data may go on over lines ending in "\".
        QString name;
        qsizetype pos = 0;
        if (line.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (line.startsWith(QLatin1Char('"'))) {
            const auto n = quoted(line, pos);
            if (!n)
                continue;
            name = *n;
        } else {
            continue;
        }
        while (pos < line.size() && line.at(pos).isSpace())
            ++pos;
        if (pos >= line.size() || line.at(pos) != QLatin1Char('='))
            continue;
        QString data = line.mid(pos + 1).trimmed();
        if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
            data = withoutComment(data).trimmed();
            while (data.endsWith(QLatin1Char('\\'))) {
                // The list goes on at the next line that is not blank.
                qsizetype next = i + 1;
                while (next < lines.size() && lines.at(next).trimmed().isEmpty())
                    ++next;
                if (next == lines.size())
                    break;
                i = next;
                data.chop(1);
                data += withoutComment(lines.at(i)).trimmed();
            }
        }
        if (!current)
            continue;
        Values &values = hive[*current];
        if (data == QLatin1String("-")) {
            values.remove(name.toLower());
            continue;
        }
        if (const auto v = parseData(data, unicode))
            values.insert(name.toLower(), *v);
    }
    return hive;
}

struct Cache {
    bool valid = false;
    std::optional<QByteArray> variable; // ZT_REGISTRY_FILE as it was at the last read
    QByteArray file;                    // the path it gives, as the system takes it
    QString path;
    bool watched = false; // the watch tells of every change; otherwise the stamp is compared
    FileStamp stamp;
    bool racy = false;  // stamp too recent to trust: compare the content at the next read
    QByteArray content; // kept while racy
    Hive hive;
};

QMutex g_mutex;
Cache g_cache;
quint64 g_generation = 1; // moves at every load
FileWatch g_watch;

bool isRacy(const FileStamp &stamp)
{
    return stamp.exists && std::max(stamp.modified, stamp.changed) > nowNs() - kRacyWindowNs;
}

std::optional<QByteArray> pathVariable()
{
    const char *value = ::getenv(kPathVariable);
    return value ? std::optional<QByteArray>(QByteArray(value)) : std::nullopt;
}

bool sameVariable(const std::optional<QByteArray> &seen)
{
    const char *value = ::getenv(kPathVariable);
    return value ? seen && *seen == value : !seen;
}

void load(Cache &cache, const QString &path, const FileStamp &stamp, const QByteArray &content)
{
    cache.valid = true;
    cache.path = path;
    cache.stamp = stamp;
    cache.racy = !cache.watched && isRacy(stamp);
    cache.content = cache.racy ? content : QByteArray();
    cache.hive.clear();
    ++g_generation;
    if (!stamp.exists)
        return;
    if (auto hive = parse(decodeFile(content)))
        cache.hive = std::move(*hive);
    else
        qWarning("Registry file %s is not a registry file: every key reads as missing",
                 qPrintable(path));
}

// The hive of the current file, read again when the file changed. Called with g_mutex held.
const Hive &currentHive()
{
    const bool samePath = g_cache.valid && sameVariable(g_cache.variable);
    // The usual case: same file, and the watch's queue holds no change of it.
    if (samePath && g_cache.watched && !g_watch.changed())
        return g_cache.hive;

    if (!samePath) {
        g_cache.variable = pathVariable();
        g_cache.file = QFile::encodeName(filePath());
    }
    const QByteArray file = g_cache.file;
    // A file that cannot be watched is known by its stamp; whether it can be watched now (its
    // folder made, a link replaced) is asked again when the stamp moves.
    const bool stampedBefore = samePath && !g_cache.watched;
    FileStamp stamp = stampOf(file);
    if (stampedBefore && g_cache.stamp == stamp && !g_cache.racy)
        return g_cache.hive;
    bool watched = false;
    if (!stampedBefore || g_cache.stamp != stamp) {
        // Armed before the file is read: a change made meanwhile shows at the next read.
        watched = g_watch.watch(file);
        if (watched)
            stamp = stampOf(file);
    }

    QByteArray content;
    if (stamp.exists) {
        QFile reader(QFile::decodeName(file));
        if (reader.open(QIODevice::ReadOnly))
            content = reader.readAll();
        else
            stamp = FileStamp(); // unreadable: as if missing
    }
    if (stampedBefore && !watched && g_cache.stamp == stamp && g_cache.racy && content == g_cache.content) {
        g_cache.racy = isRacy(stamp);
        if (!g_cache.racy)
            g_cache.content.clear();
        return g_cache.hive;
    }
    g_cache.watched = watched;
    load(g_cache, QFile::decodeName(file), stamp, content);
    return g_cache.hive;
}

std::optional<RegistryValue> lookUp(const QString &keyPath, const QString &valueName)
{
    QMutexLocker lock(&g_mutex);
    const Hive &hive = currentHive();
    const auto key = hive.constFind(normalizedKey(keyPath));
    if (key == hive.constEnd())
        return std::nullopt;
    const auto value = key->constFind(valueName.toLower());
    if (value == key->constEnd())
        return std::nullopt;
    return *value;
}

} // namespace

QString filePath()
{
    const QString path = qEnvironmentVariable(kPathVariable);
    return path.isEmpty() ? QString::fromLatin1(kDefaultFile) : path;
}

bool keyExists(RegistryRoot, const QString &keyPath)
{
    QMutexLocker lock(&g_mutex);
    return currentHive().contains(normalizedKey(keyPath));
}

std::optional<RegistryValue> value(RegistryRoot, const QString &keyPath, const QString &valueName)
{
    return lookUp(keyPath, valueName);
}

std::optional<QString> readString(RegistryRoot, const QString &keyPath, const QString &valueName)
{
    const auto v = lookUp(keyPath, valueName);
    if (!v)
        return std::nullopt;
    if (v->kind == RegistryValue::Kind::String || v->type == 1 || v->type == 2)
        return v->text;
    throw Exception(QStringLiteral("Registry value '%1' of key '%2' is not a text (type %3)")
                        .arg(valueName, keyPath)
                        .arg(v->type));
}

quint64 generation()
{
    QMutexLocker lock(&g_mutex);
    currentHive();
    return g_generation;
}

void invalidateCache()
{
    QMutexLocker lock(&g_mutex);
    g_cache = Cache();
    ++g_generation;
}

} // namespace platform::registry
