#include "core/preferences_format.h"

#include <QFileDevice>
#include <QMap>
#include <QStringDecoder>
#include <QStringList>

namespace kestrix {

namespace {

bool isPlainKeyChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'-' || c == u'.';
}

// Key names as QSettings writes them: "/" becomes "\", anything unusual %XX or %UXXXX.
QByteArray escapedKey(QStringView key) {
    QByteArray out;
    for (QChar qc : key) {
        const char16_t c = qc.unicode();
        if (isPlainKeyChar(c)) {
            out += static_cast<char>(c);
        } else if (c == u'/') {
            out += '\\';
        } else if (c <= 0xFF) {
            out += '%' + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
        } else {
            out += "%U" + QByteArray::number(c, 16).rightJustified(4, '0').toUpper();
        }
    }
    return out;
}

QString unescapedKey(QByteArrayView raw) {
    QString out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\\') {
            out += u'/';
        } else if (c == '%' && i + 5 < raw.size() && raw[i + 1] == 'U') {
            bool ok = false;
            const uint code = raw.sliced(i + 2, 4).toByteArray().toUInt(&ok, 16);
            if (!ok) {
                return {};
            }
            out += QChar(static_cast<char16_t>(code));
            i += 5;
        } else if (c == '%' && i + 2 < raw.size()) {
            bool ok = false;
            const uint code = raw.sliced(i + 1, 2).toByteArray().toUInt(&ok, 16);
            if (!ok) {
                return {};
            }
            out += QChar(static_cast<char16_t>(code));
            i += 2;
        } else {
            out += QChar::fromLatin1(c);
        }
    }
    return out;
}

// A text value as QSettings writes it: in quotes when commas, semicolons, quotes or outer
// spaces would otherwise be lost; non-ASCII characters as UTF-8; a leading "@" doubled.
QByteArray quotedValue(const QString& value) {
    const QString text = value.startsWith(u'@') ? QStringLiteral("@") + value : value;
    // A raw U+FEFF at the start of a value is taken for a byte-order mark and dropped by
    // QSettings' reader: it is written as an escape.
    const bool leadingBom = text.startsWith(QChar(0xFEFF));
    const QByteArray utf8 = (leadingBom ? text.mid(1) : text).toUtf8();
    const bool quoted = !utf8.isEmpty() && (utf8.contains(',') || utf8.contains(';') || utf8.contains('"') ||
                                            utf8.contains('=') || utf8.front() == ' ' || utf8.front() == '\t' ||
                                            utf8.back() == ' ' || utf8.back() == '\t');
    QByteArray out = quoted ? "\"" : "";
    if (leadingBom) {
        // Four hex digits end the escape; a new quoted run keeps what follows out of it.
        out += "\\xfeff\"\"";
    }
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // NUL goes here too: "\0" before a digit would read as another octal escape.
            if (c < 0x20 || c == 0x7F) {
                // Two hex digits; a following hex digit would be read as part of the escape,
                // so the next byte goes in a new quoted run.
                out += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0') + "\"\"";
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    if (quoted) {
        out += '"';
    }
    return out;
}

// The character a backslash escape stands for; `i` is just past the backslash and moves past
// the escape. nullopt for an escape that cannot be read.
std::optional<QByteArray> unescaped(QByteArrayView raw, qsizetype& i) {
    if (i >= raw.size()) {
        return std::nullopt;
    }
    const char e = raw[i++];
    switch (e) {
    case 'n':
        return QByteArray("\n");
    case 'r':
        return QByteArray("\r");
    case 't':
        return QByteArray("\t");
    case 'a':
        return QByteArray("\a");
    case 'b':
        return QByteArray("\b");
    case 'f':
        return QByteArray("\f");
    case 'v':
        return QByteArray("\v");
    case 'x': {
        const qsizetype start = i;
        while (i < raw.size() && i - start < 4 && QByteArrayView("0123456789abcdefABCDEF").contains(raw[i])) {
            ++i;
        }
        if (i == start) {
            return std::nullopt;
        }
        const uint code = raw.sliced(start, i - start).toByteArray().toUInt(nullptr, 16);
        return QString(QChar(static_cast<char16_t>(code))).toUtf8();
    }
    default:
        if (e >= '0' && e <= '7') {
            const qsizetype start = i - 1;
            while (i < raw.size() && i - start < 3 && raw[i] >= '0' && raw[i] <= '7') {
                ++i;
            }
            const uint code = raw.sliced(start, i - start).toByteArray().toUInt(nullptr, 8);
            return QString(QChar(static_cast<char16_t>(code))).toUtf8();
        }
        return QByteArray(1, e);
    }
}

// UTF-8 text as it stands: a leading U+FEFF is part of a value, not a byte-order mark.
QString textOf(const QByteArray& utf8) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

// One value the way QSettings reads it: quoted and unquoted runs, backslash escapes, unquoted
// commas between list items, an unquoted ";" ending the line, unquoted spaces at the ends of an
// item dropped. nullopt when it cannot be read.
std::optional<QVariant> parsedValue(QByteArrayView raw) {
    QList<QByteArray> items;
    QByteArray current;
    qsizetype kept = 0;  // bytes of `current` that are not unquoted trailing space
    bool inQuotes = false;
    bool list = false;
    qsizetype i = 0;
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '"') {
            inQuotes = !inQuotes;
            ++i;
            continue;
        }
        if (!inQuotes && c == ';') {
            break;
        }
        if (!inQuotes && c == ',') {
            list = true;
            current.truncate(kept);
            items.append(current);
            current.clear();
            kept = 0;
            ++i;
            continue;
        }
        if (!inQuotes && (c == ' ' || c == '\t')) {
            if (!current.isEmpty()) {
                current += c;
            }
            ++i;
            continue;
        }
        if (c == '\\') {
            ++i;
            const auto escaped = unescaped(raw, i);
            if (!escaped) {
                return std::nullopt;
            }
            current += *escaped;
        } else {
            current += c;
            ++i;
        }
        kept = current.size();
    }
    if (inQuotes) {
        return std::nullopt;
    }
    current.truncate(kept);
    if (list) {
        items.append(current);
        QStringList texts;
        for (const QByteArray& item : items) {
            texts.append(textOf(item));
        }
        return QVariant(texts);
    }
    const QString text = textOf(current);
    if (text.startsWith(QStringLiteral("@@"))) {
        return QVariant(text.mid(1));
    }
    if (text.startsWith(u'@')) {
        return QVariant(current);
    }
    return QVariant(text);
}

}  // namespace

bool readPreferencesIni(QIODevice& device, QSettings::SettingsMap& map) {
    QByteArray data = device.readAll();
    if (data.startsWith("\xEF\xBB\xBF")) {
        data.remove(0, 3);
    }
    QString section;
    const QList<QByteArray> rawLines = data.split('\n');
    for (qsizetype n = 0; n < rawLines.size(); ++n) {
        QByteArray line = rawLines[n];
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        // A backslash at the end continues the value on the next line.
        while (line.endsWith('\\') && !line.endsWith("\\\\") && n + 1 < rawLines.size()) {
            line.chop(1);
            QByteArray next = rawLines[++n];
            if (next.endsWith('\r')) {
                next.chop(1);
            }
            line += next.trimmed();
        }
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#')) {
            continue;
        }
        if (trimmed.startsWith('[')) {
            if (!trimmed.endsWith(']')) {
                return false;
            }
            section = unescapedKey(trimmed.mid(1, trimmed.size() - 2).trimmed());
            if (section.compare(QStringLiteral("General"), Qt::CaseInsensitive) == 0) {
                section.clear();
            }
            continue;
        }
        const qsizetype equals = trimmed.indexOf('=');
        if (equals <= 0) {
            return false;
        }
        const QString key = unescapedKey(trimmed.left(equals).trimmed());
        const auto value = parsedValue(QByteArrayView(trimmed).sliced(equals + 1));
        if (key.isEmpty() || !value) {
            return false;
        }
        map.insert(section.isEmpty() ? key : section + u'/' + key, *value);
    }
    return true;
}

bool writePreferencesIni(QIODevice& device, const QSettings::SettingsMap& map) {
    // Section by section, [General] first, as QSettings lays them out.
    QMap<QString, QList<QPair<QString, QVariant>>> sections;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(u'/');
        const QString section = slash < 0 ? QString() : it.key().left(slash);
        const QString key = slash < 0 ? it.key() : it.key().mid(slash + 1);
        sections[section].append({key, it.value()});
    }
    QByteArray out;
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        if (!out.isEmpty()) {
            out += '\n';
        }
        out += '[' + (it.key().isEmpty() ? QByteArray("General") : escapedKey(it.key())) + "]\n";
        for (const auto& [key, value] : it.value()) {
            if (value.metaType().id() == QMetaType::QStringList) {
                QByteArrayList parts;
                for (const QString& item : value.toStringList()) {
                    parts.append(quotedValue(item));
                }
                out += escapedKey(key) + '=' + parts.join(", ") + '\n';
                continue;
            }
            if (!value.canConvert<QString>() || value.metaType().id() == QMetaType::QByteArray) {
                return false;
            }
            out += escapedKey(key) + '=' + quotedValue(value.toString()) + '\n';
        }
    }
    if (device.write(out) != out.size()) {
        return false;
    }
    // Written data may still sit in the device's buffer; a short write when it is flushed at
    // commit would go unnoticed, so flush here where a failure still stops the commit.
    if (auto* file = qobject_cast<QFileDevice*>(&device)) {
        return file->flush();
    }
    return true;
}

QSettings::Format preferencesFormat() {
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("ini"), readPreferencesIni,
                                                                      writePreferencesIni);
    return format;
}

}  // namespace kestrix
