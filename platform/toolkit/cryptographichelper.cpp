/*
 * Gathers UTF-8 text and raw bytes in one buffer without separators, so "ab" then "c" hashes like
 * "abc"; encrypt leaves the buffer unchanged.
 */
#include "cryptographichelper.h"

CryptographicHelper &CryptographicHelper::operator<<(const QString &text)
{
    m_data += text.toUtf8();
    return *this;
}

CryptographicHelper &CryptographicHelper::operator<<(const QByteArray &bytes)
{
    m_data += bytes;
    return *this;
}

QString CryptographicHelper::encrypt(QCryptographicHash::Algorithm algorithm,
                                     const QString &salt) const
{
    return QString::fromLatin1(QCryptographicHash::hash(m_data + salt.toUtf8(), algorithm).toHex());
}
