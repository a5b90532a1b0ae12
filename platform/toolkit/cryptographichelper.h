#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

// Collects text and gives its digest as hexadecimal text (cache keys and the like; not
// for passwords).
//
// Threading: one user at a time.
class CryptographicHelper
{
public:
    void reset() { m_data.clear(); }
    CryptographicHelper &operator<<(const QString &text);
    CryptographicHelper &operator<<(const QByteArray &bytes);
    // The lower-case hexadecimal digest of the collected data followed by salt (UTF-8).
    QString encrypt(QCryptographicHash::Algorithm algorithm, const QString &salt = QString()) const;

private:
    QByteArray m_data;
};
