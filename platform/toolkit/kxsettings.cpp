#include "kxsettings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <limits>

namespace {

// Takes a whole code point, not a UTF-16 unit: 0x1F600 passes by the last range.
bool isXmlChar(uint c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
        (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Characters XML 1.0 cannot carry at all (control characters, lone surrogates) would make
// the whole file unreadable, so they are dropped from stored text.
QString xmlSafe(const QString &text)
{
    const QVector<uint> codes = text.toUcs4();
    for (uint c : codes) {
        // Text is rebuilt only when it holds a forbidden character: a, 0x01, b becomes ab.
        if (!isXmlChar(c)) {
            QString safe;
            for (uint k : codes) {
                if (isXmlChar(k))
                    safe += QString::fromUcs4(&k, 1);
            }
            return safe;
        }
    }
    return text;
}

QString rootName(const QMetaObject *meta)
{
    // A class A::B gives A__B, because a colon in an element name would be read as a namespace
    // prefix. reload() does not compare this name.
    QString name = QString::fromLatin1(meta->className());
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    return name;
}

bool parseBool(const QString &text, bool &value)
{
    // Case and outer blanks do not matter, so " TRUE " is true; other words such as "yes" fail and
    // leave value unchanged.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
        value = true;
    else if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
        value = false;
    else
        return false;
    return true;
}

bool parseEnum(const QMetaEnum &meta, const QString &text, int &value)
{
    // Keys are tried before numbers. value may be overwritten even on failure, so a caller must
    // look at the result first.
    const QByteArray key = text.trimmed().toUtf8();
    bool ok = false;
    value = meta.isFlag() ? meta.keysToValue(key.constData(), &ok)
                          : meta.keyToValue(key.constData(), &ok);
    if (ok)
        return true;
    // A plain enumeration takes only a number that has a key; flags take any, since a combination
    // need not have a name.
    const int number = QLocale::c().toInt(QString::fromUtf8(key), &ok);
    if (!ok || (!meta.isFlag() && !meta.valueToKey(number)))
        return false;
    value = number;
    return true;
}

// Element text as a lenient reader sees it: UTF-8, or Latin-1 when it is not valid UTF-8;
// the XML entities decoded and a "&" that starts none kept as it is.
QString lenientText(const QByteArray &raw)
{
    QTextCodec::ConverterState state;
    QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(raw.constData(), raw.size(), &state);
    // remainingChars catches a multi-byte sequence cut off at the end, which is not counted as
    // invalid. One bad byte turns the whole value into Latin-1.
    if (state.invalidChars > 0 || state.remainingChars > 0)
        text = QString::fromLatin1(raw);
    // The digit limits cover the highest code point, 1114111 or 0x10FFFF, and keep the number well
    // inside a uint.
    static const QRegularExpression entity(
        QStringLiteral("&(amp|lt|gt|quot|apos|#[0-9]{1,7}|#x[0-9A-Fa-f]{1,6});"));
    QString decoded;
    int from = 0;
    // One pass over the source text, so decoded output is not decoded again: an escaped ampersand
    // followed by "lt;" stays an entity in the result.
    for (auto it = entity.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        decoded += text.midRef(from, match.capturedStart() - from);
        const QString name = match.captured(1);
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = name.startsWith(QLatin1String("#x")) ? name.mid(2).toUInt(&ok, 16)
                                                                   : name.mid(1).toUInt(&ok);
            // A reference to a character XML forbids, such as number 1, vanishes from the result.
            if (ok && isXmlChar(code))
                decoded += QString::fromUcs4(&code, 1);
        } else {
            static const QHash<QString, QChar> named { { QStringLiteral("amp"), '&' },
                                                       { QStringLiteral("lt"), '<' },
                                                       { QStringLiteral("gt"), '>' },
                                                       { QStringLiteral("quot"), '"' },
                                                       { QStringLiteral("apos"), '\'' } };
            decoded += named.value(name);
        }
        from = match.capturedEnd();
    }
    return decoded + text.midRef(from);
}

} // namespace

KXSettings::KXSettings(const QString &file, bool autoStore, QObject *parent,
                       KXSettingsFormat format)
    : AbstractSettings(parent), m_file(file), m_autoStore(autoStore), m_format(format)
{ }

bool KXSettings::reload()
{
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The bytes are kept because the raw search needs them again when the parser gives up.
    const QByteArray bytes = file.readAll();
    // The flag describes the last file read, so an earlier failure must not outlive a new read.
    m_keepOriginal = false;
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement()) {
        // A blank file has nothing to recover or keep, so it fails without marking the original
        // for a copy.
        if (!bytes.trimmed().isEmpty()) {
            qDebug() << "KXSettings: malformed file" << m_file << xml.errorString();
            applyLeniently(bytes);
        }
        return false;
    }
    m_reloading = true;
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        // Skipping nested elements leaves the reader behind the closing tag, ready for the next
        // sibling.
        const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
        // Text cut short by an error must not reach a setter. Values applied before it stay, and
        // the raw search goes over the properties again.
        if (xml.hasError())
            break;
        const int index = settingsPropertyIndex(name);
        if (index >= 0 && !applyText(index, text))
            qDebug() << "KXSettings: ignored value of" << name << "in" << m_file;
    }
    m_reloading = false;
    if (xml.hasError()) {
        qDebug() << "KXSettings: malformed file" << m_file << xml.errorString();
        applyLeniently(bytes);
        return false;
    }
    return true;
}

// Every stored property whose element can be found in the raw text, "<Name>text</Name>";
// a value holding markup of its own is left alone.
void KXSettings::applyLeniently(const QByteArray &bytes)
{
    // Set even if the search recovers every value, because store() would still overwrite whatever
    // else the file holds.
    m_keepOriginal = true;
    m_reloading = true;
    const QMetaObject *meta = metaDescriptor();
    // Starts behind the properties of AbstractSettings and its bases, such as objectName, so only
    // those of subclasses are read. store() uses the same range.
    for (int i = AbstractSettings::staticMetaObject.propertyCount(); i < meta->propertyCount();
         ++i) {
        const QByteArray name = meta->property(i).name();
        const QByteArray open = '<' + name + '>';
        // The first match counts and the tag must be exact, without blanks or attributes; the
        // strict parser instead applies repeated elements in turn.
        const int start = bytes.indexOf(open);
        const int end = start < 0 ? -1 : bytes.indexOf("</" + name + '>', start + open.size());
        if (end < 0)
            continue;
        // For a property Port the opening tag has 6 bytes; with start 0 and end 8 the value is the
        // 2 bytes from offset 6.
        const QByteArray raw = bytes.mid(start + open.size(), end - start - open.size());
        if (!raw.contains('<') && !applyText(i, lenientText(raw)))
            qDebug() << "KXSettings: ignored value of" << name << "in" << m_file;
    }
    m_reloading = false;
}

// Copies the original that did not parse to the first free ".bad" name beside it.
bool KXSettings::keepOriginalAside() const
{
    // Having nothing to keep is a success, otherwise store() would refuse to write.
    if (!m_keepOriginal || !QFileInfo::exists(m_file))
        return true;
    QString aside = m_file + QStringLiteral(".bad");
    for (int i = 1; QFileInfo::exists(aside) && i < 1000; ++i)
        aside = m_file + QStringLiteral(".%1.bad").arg(i);
    // The loop can end with the last name, number 999, taken as well; then nothing is copied and
    // store() stops.
    if (QFileInfo::exists(aside) || !QFile::copy(m_file, aside)) {
        qDebug() << "KXSettings: cannot keep the malformed file aside" << m_file;
        return false;
    }
    qDebug() << "KXSettings: kept the malformed file as" << aside;
    // Cleared only after a successful copy, so a failed one is tried again at the next store().
    m_keepOriginal = false;
    return true;
}

bool KXSettings::store() const
{
    if (m_file.isEmpty())
        return false;
    const QFileInfo info(m_file);
    if (!QDir().mkpath(info.absolutePath()) || !keepOriginalAside())
        return false;
    // QSaveFile writes to a temporary file and replaces the target in commit(), so every earlier
    // return leaves the old settings in place.
    QSaveFile file(m_file);
    if (!file.open(QIODevice::WriteOnly))
        return false;

    // m_format has a single form today; every value is written as XML.
    const QMetaObject *meta = metaDescriptor();
    QXmlStreamWriter xml(&file);
    xml.setCodec("UTF-8");
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(rootName(meta));
    for (int i = AbstractSettings::staticMetaObject.propertyCount(); i < meta->propertyCount();
         ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isReadable() || !property.isWritable() || !property.isStored(this))
            continue;
        const QString text = valueText(i);
        // Null means the value has no text form and is left out; an empty string still gets its
        // element.
        if (!text.isNull())
            xml.writeTextElement(QString::fromLatin1(property.name()), xmlSafe(text));
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void KXSettings::changedProperty(const QString &name)
{
    // Storing during a reload would replace the file with a mix of loaded and not yet loaded
    // values.
    if (!m_autoStore || m_reloading)
        return;
    if (!store())
        qDebug() << "KXSettings: cannot store" << m_file << "after a change of" << name;
}

bool KXSettings::applyText(int propertyIndex, const QString &text)
{
    QMetaProperty property = metaDescriptor()->property(propertyIndex);
    if (!property.isWritable())
        return false;
    if (property.isEnumType()) {
        int value = 0;
        return parseEnum(property.enumerator(), text, value) && property.write(this, value);
    }
    bool ok = false;
    const QLocale c = QLocale::c();
    switch (property.userType()) {
    case QMetaType::Bool: {
        bool value = false;
        return parseBool(text, value) && property.write(this, value);
    }
    case QMetaType::Int: {
        const qlonglong value = c.toLongLong(text.trimmed(), &ok);
        if (!ok)
            return false;
        const qlonglong limited = qBound<qlonglong>(std::numeric_limits<int>::min(), value,
                                                    std::numeric_limits<int>::max());
        return property.write(this, int(limited));
    }
    case QMetaType::LongLong: {
        const qlonglong value = c.toLongLong(text.trimmed(), &ok);
        return ok && property.write(this, value);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // "nan" and "inf" read as numbers, yet no setting has a use for them: a setter
        // would clamp them to an end of its range.
        const double value = c.toDouble(text.trimmed(), &ok);
        return ok && std::isfinite(value) && property.write(this, value);
    }
    case QMetaType::QString:
        return property.write(this, text);
    default: {
        QVariant value(text);
        return value.convert(property.userType()) && property.write(this, value);
    }
    }
}

QString KXSettings::valueText(int propertyIndex) const
{
    const QMetaProperty property = metaDescriptor()->property(propertyIndex);
    const QVariant value = property.read(this);
    if (property.isEnumType()) {
        const QMetaEnum meta = property.enumerator();
        const int number = value.toInt();
        const QByteArray key =
            meta.isFlag() ? meta.valueToKeys(number) : QByteArray(meta.valueToKey(number));
        // A value without a key is written as its number, which parseEnum() tries after the keys.
        return key.isEmpty() ? QString::number(number) : QString::fromUtf8(key);
    }
    switch (property.userType()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
        // The shortest digits that read back as the same double, so 0.1 is stored as 0.1.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Float:
        return QString::number(value.toFloat(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QString: {
        const QString text = value.toString();
        // A null string would look to store() like a value without text, and the element would be
        // missing.
        return text.isNull() ? QStringLiteral("") : text;
    }
    default:
        return value.canConvert<QString>() ? value.toString() : QString();
    }
}
