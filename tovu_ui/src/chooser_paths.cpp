/*
 * Turns typed text into paths, reads folders and words their entries, filters and errors for
 * display, without any state of a chooser. typed_path and typed_path_problem belong together: the
 * first resolves the text, the second explains a refusal. list_folder can block on a slow drive
 * and reports failures inside its result instead of throwing filesystem errors. filter_patterns is
 * the one parser of filter texts, and with_filter_extension builds on it.
 */
#include "tovu/ui/chooser_paths.hpp"

#include "tovu/core/error.hpp"

#include <sys/stat.h>

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace tovu::ui {

namespace fs = std::filesystem;

namespace {

// "https://…", "smb://…": a scheme and "//" before the rest. A name with a
// colon in it ("Predigt: Joh 3") is none.
bool looks_like_url(const QString& text) {
    static const QRegularExpression url(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return url.match(text).hasMatch();
}

bool is_file_url(const QString& text) {
    return text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

}  // namespace

QString path_text(const fs::path& path) {
    const std::string& bytes = path.native();
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

fs::path text_path(const QString& text) {
    const QByteArray bytes = QFile::encodeName(text);
    return fs::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Resolves typed text to a cleaned absolute path, relative text against `folder`. "../b/./c" typed
// in "/home/a" gives "/home/b/c". The cleaning works on the text alone: it neither looks at the
// disk nor resolves links, and the result need not exist.
std::optional<fs::path> typed_path(const QString& typed, const fs::path& folder) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) return std::nullopt;
    QString local = text;
    if (is_file_url(text)) {
        const QUrl url(text, QUrl::TolerantMode);
        if (!url.isValid() || !url.isLocalFile()) return std::nullopt;
        local = url.toLocalFile();
        if (local.isEmpty()) return std::nullopt;
    } else if (looks_like_url(text)) {
        return std::nullopt;
    }
    if (QDir::isAbsolutePath(local)) return text_path(QDir::cleanPath(local));
    // Relative text has nothing to start from without a folder.
    if (folder.empty()) return std::nullopt;
    return text_path(QDir::cleanPath(QDir(path_text(folder)).filePath(local)));
}

// Repeats the tests of typed_path in the same order, so a change to what is refused there needs
// its message here. Returns an empty text when it finds nothing to object to.
QString typed_path_problem(const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) return QStringLiteral("Bitte einen Namen oder Pfad eingeben.");
    if (is_file_url(text)) {
        const QUrl url(text, QUrl::TolerantMode);
        if (!url.isValid() || !url.isLocalFile() || url.toLocalFile().isEmpty())
            return QStringLiteral("„%1“ ist keine gültige Adresse einer lokalen Datei.").arg(text);
        return {};
    }
    if (looks_like_url(text))
        return QStringLiteral("„%1“ liegt nicht auf diesem Rechner – nur lokale Ordner und Dateien.").arg(text);
    return {};
}

// The result has three forms: `exists` false with an errno when stat fails, `exists` false with
// only a problem text when the path is no folder, and `exists` true with the entries, where a
// problem text means that reading failed or was incomplete.
FolderListing list_folder(const fs::path& folder) {
    FolderListing out;
    out.folder = folder;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        out.error = errno;
        out.problem = QStringLiteral("„%1“: %2").arg(path_text(folder), reason_text(out.error));
        return out;
    }
    if (!S_ISDIR(st.st_mode)) {
        out.problem = QStringLiteral("„%1“ ist kein Ordner.").arg(path_text(folder));
        return out;
    }
    // Set before the folder is opened: one that is there but cannot be read is still shown, with
    // its problem and no entries.
    out.exists = true;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        out.problem =
            QStringLiteral("Ordner „%1“ lässt sich nicht lesen: %2").arg(path_text(folder), reason_text(ec.value()));
        return out;
    }
    int unreadable = 0;
    // `ec` is read again after the loop to tell a broken-off reading from a complete one, so the
    // loop body must not use it for anything else.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path& entry_path = it->path();
        const QString name = path_text(entry_path.filename());
        if (name.startsWith(QLatin1Char('.'))) continue;
        FolderEntry entry;
        entry.name = name;
        struct stat es {};
        // Follows links, so a link to a folder is listed and opened as a folder.
        if (::stat(entry_path.c_str(), &es) == 0) {
            entry.folder = S_ISDIR(es.st_mode);
            entry.size = entry.folder ? 0 : static_cast<qint64>(es.st_size);
            entry.modified = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(es.st_mtime));
        } else if (::lstat(entry_path.c_str(), &es) == 0) {
            // A link whose target is gone: listed as the file it is.
            entry.modified = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(es.st_mtime));
        } else {
            // Neither the target nor the entry itself can be examined, for instance because it
            // vanished during the reading. It is counted for the message and does not end the
            // listing.
            ++unreadable;
            continue;
        }
        out.entries.push_back(std::move(entry));
    }
    if (ec)
        out.problem = QStringLiteral("Ordner „%1“ ließ sich nicht ganz lesen: %2")
                          .arg(path_text(folder), reason_text(ec.value()));
    else if (unreadable > 0)
        out.problem =
            QStringLiteral("%1 Einträge in „%2“ lassen sich nicht lesen.").arg(unreadable).arg(path_text(folder));
    QCollator collator(QLocale(QLocale::German, QLocale::Germany));
    // Compares runs of digits as numbers, so "Lied 2" comes before "Lied 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Folders come first, then names in German order. Names that differ only in case compare equal
    // and keep the order in which the disk gave them.
    std::stable_sort(out.entries.begin(), out.entries.end(), [&](const FolderEntry& a, const FolderEntry& b) {
        if (a.folder != b.folder) return a.folder;
        return collator.compare(a.name, b.name) < 0;
    });
    return out;
}

QString chooser_date_text(const QDateTime& time) {
    if (!time.isValid()) return {};
    return time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// 1536 is divided once to 1.5 and gives "1,5 KB"; 20480 gives "20 KB", as values from 10 up lose
// their decimal. TB is the last unit, however large the value.
QString chooser_size_text(qint64 bytes) {
    if (bytes < 1024) return bytes == 1 ? QStringLiteral("1 Byte") : QStringLiteral("%1 Bytes").arg(bytes);
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    // Sizes below 1024 have returned already, so the loop runs at least once and `unit` is a valid
    // index afterwards.
    int unit = -1;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    const QLocale german(QLocale::German, QLocale::Germany);
    return german.toString(value, 'f', value < 10.0 ? 1 : 0) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

// "Bilder (*.png *.jpg)" gives "*.png" and "*.jpg". The last pair of parentheses counts, so the
// label may contain others; a filter without any is split as a whole.
QStringList filter_patterns(const QString& filter) {
    QString inner = filter;
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    if (open >= 0 && close > open) inner = filter.mid(open + 1, close - open - 1);
    return inner.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool name_matches(const QString& name, const QStringList& patterns) {
    if (patterns.isEmpty()) return true;
    for (const QString& pattern : patterns) {
        if (pattern == QLatin1String("*")) return true;
        // The expression is anchored at both ends: "*.txt" matches "a.TXT" but not "a.txt.bak".
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(name).hasMatch()) return true;
    }
    return false;
}

// Appends the first extension of the chosen filter unless the name already ends in one that any of
// the filters knows. With "*.txt" chosen, "v1.2" becomes "v1.2.txt", because "2" is no known
// extension, while "bild.jpg" stays if another filter lists "*.jpg".
fs::path with_filter_extension(const fs::path& path, const QStringList& filters, int chosen) {
    if (chosen < 0 || chosen >= filters.size()) return path;
    auto extension_of = [](const QString& pattern) -> QString {
        return pattern.startsWith(QLatin1String("*.")) && pattern.size() > 2 ? pattern.mid(2) : QString();
    };
    QString first;
    for (const QString& pattern : filter_patterns(filters[chosen])) {
        first = extension_of(pattern);
        if (!first.isEmpty()) break;
    }
    // A filter such as "*" names no extension, so the path stays as typed.
    if (first.isEmpty()) return path;
    QString name = path_text(path.filename());
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot starts a hidden name and a trailing one has nothing after it, so neither marks
    // an extension. `own` is thus not empty and cannot equal the empty result for a pattern like
    // "*".
    if (dot > 0 && dot + 1 < name.size()) {
        const QString own = name.mid(dot + 1);
        for (const QString& filter : filters)
            for (const QString& pattern : filter_patterns(filter))
                if (own.compare(extension_of(pattern), Qt::CaseInsensitive) == 0) return path;
    }
    // A trailing dot ("neu.") takes the extension in its place.
    if (name.endsWith(QLatin1Char('.'))) name.chop(1);
    return path.parent_path() / text_path(name + QLatin1Char('.') + first);
}

// Takes an errno value, also one carried by a std::error_code, and gives a short phrase that
// callers put after a path and a colon. Numbers without a phrase here fall back to the system's
// text.
QString reason_text(int error_number) {
    switch (error_number) {
        case EACCES:
        case EPERM:
            return QStringLiteral("keine Berechtigung");
        case ENOENT:
            return QStringLiteral("gibt es nicht");
        case EEXIST:
            return QStringLiteral("gibt es schon");
        case ENOTDIR:
            return QStringLiteral("ein Teil des Pfads ist kein Ordner");
        case ENOSPC:
            return QStringLiteral("kein Platz mehr auf dem Datenträger");
        case EROFS:
            return QStringLiteral("der Datenträger ist nur lesbar");
        case ENAMETOOLONG:
            return QStringLiteral("der Name ist zu lang");
        case EIO:
            return QStringLiteral("Ein-/Ausgabefehler des Datenträgers");
        case ELOOP:
            return QStringLiteral("zu viele Verweise im Pfad");
        default:
            return QString::fromStdString(tovu::system_error_text(error_number));
    }
}

}  // namespace tovu::ui
