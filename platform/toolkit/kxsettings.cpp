#include "kxsettings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <limits>

namespace {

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
    QString name = QString::fromLatin1(meta->className());
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    return name;
}

bool parseBool(const QString &text, bool &value)
{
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
    const QByteArray key = text.trimmed().toUtf8();
    bool ok = false;
    value = meta.isFlag() ? meta.keysToValue(key.constData(), &ok)
                          : meta.keyToValue(key.constData(), &ok);
    if (ok)
        return true;
    const int number = QLocale::c().toInt(QString::fromUtf8(key), &ok);
    if (!ok || (!meta.isFlag() && !meta.valueToKey(number)))
        return false;
    value = number;
    return true;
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
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement())
        return false;
    m_reloading = true;
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
        if (xml.hasError())
            break;
        const int index = settingsPropertyIndex(name);
        if (index >= 0 && !applyText(index, text))
            qDebug() << "KXSettings: ignored value of" << name << "in" << m_file;
    }
    m_reloading = false;
    if (xml.hasError()) {
        qDebug() << "KXSettings: malformed file" << m_file << xml.errorString();
        return false;
    }
    return true;
}

bool KXSettings::store() const
{
    if (m_file.isEmpty())
        return false;
    const QFileInfo info(m_file);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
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
        const double value = c.toDouble(text.trimmed(), &ok);
        return ok && property.write(this, value);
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
        return key.isEmpty() ? QString::number(number) : QString::fromUtf8(key);
    }
    switch (property.userType()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Float:
        return QString::number(value.toFloat(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QString: {
        const QString text = value.toString();
        return text.isNull() ? QStringLiteral("") : text;
    }
    default:
        return value.canConvert<QString>() ? value.toString() : QString();
    }
}
