/*
 * Collects the translatable texts of the source tree with lupdate and checks that each one has a
 * finished translation in the Russian and the English catalogue. The scratch catalogue and the two
 * kept ones go through the same parser, so their keys can be compared directly. The texts of the
 * code are loaded once, before the test functions run, and both tests only read them. A second
 * check looks for setting units written in words in the headers of core and requires them among
 * the collected texts.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

// Every translatable text of the code must be translated in both catalogues. The texts
// of the code are collected by running lupdate over the tree into a scratch catalogue.
class TestCatalogues final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyTextTranslated_data();
    void everyTextTranslated();
    void settingSuffixesTranslatable();

private:
    struct Message
    {
        QString translation;
        // Empty for a finished translation; lupdate sets it to a word such as "unfinished"
        // otherwise.
        QString type;
    };
    using Catalogue = QHash<QString, Message>; // key: context + "|" + source

    static Catalogue read(const QString &path);

    QTemporaryDir m_dir;
    Catalogue m_code;
};

// Reads a .ts file in one forward pass and relies on its element order: a context's name comes
// before its messages, and a source before its translation. A file that can't be opened gives an
// empty catalogue, not an error, so callers have to notice that themselves.
TestCatalogues::Catalogue TestCatalogues::read(const QString &path)
{
    Catalogue messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            source.clear();
            message = Message();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            // Plural translations sit in child elements, which the default mode treats as an
            // error; here their texts are joined into one string.
            message.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            // Messages with the same context and source share a key, so the last one read wins.
            messages.insert(context + QLatin1Char('|') + source, message);
        }
    }
    return messages;
}

void TestCatalogues::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString scratch = m_dir.filePath(QStringLiteral("code.ts"));
    QProcess lupdate;
    lupdate.setWorkingDirectory(QStringLiteral(SORVEX_SOURCE_DIR));
    // The directories are relative to the working directory set above.
    lupdate.start(QStringLiteral(SORVEX_LUPDATE),
                  { "-silent", "-locations", "none", "app", "core", "media", "ui", "server",
                    "platform", "-ts", scratch });
    QVERIFY(lupdate.waitForFinished(120000));
    QCOMPARE(lupdate.exitCode(), 0);
    m_code = read(scratch);
    // Without this known text an empty scan would go unnoticed, as everyTextTranslated would loop
    // over nothing and pass.
    QVERIFY2(m_code.contains(QStringLiteral("Emotion|happy")), "lupdate found no texts");
}

void TestCatalogues::everyTextTranslated_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::newRow("ru_RU") << QStringLiteral("i18n/sorvex_ru_RU.ts");
    QTest::newRow("en_US") << QStringLiteral("i18n/sorvex_en_US.ts");
}

void TestCatalogues::everyTextTranslated()
{
    QFETCH(QString, catalogue);
    const Catalogue translated = read(QDir(QStringLiteral(SORVEX_SOURCE_DIR)).filePath(catalogue));
    QStringList missing;
    for (auto it = m_code.cbegin(); it != m_code.cend(); ++it) {
        const auto found = translated.constFind(it.key());
        // A text with a filled-in translation still counts as missing while its type is
        // "unfinished".
        if (found == translated.cend() || found->translation.isEmpty() || !found->type.isEmpty())
            missing << it.key();
    }
    // The hash has no fixed order; sorting keeps the report the same between runs.
    missing.sort();
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("%1 texts without a translation (run the i18n-update "
                                       "target and translate them):\n  %2")
                            .arg(missing.size())
                            .arg(missing.join(QStringLiteral("\n  ")))));
}

// The settings editor shows a setting's unit (its class information "Suffix") through the
// "Generic" context; a unit in words must be among the code's texts, so that the test above
// asks both catalogues for it.
void TestCatalogues::settingSuffixesTranslatable()
{
    // The first group is the unit: Q_CLASSINFO("delaySuffix", "ms") would give "ms".
    const QRegularExpression suffix(
        QStringLiteral("Q_CLASSINFO\\(\"\\w+Suffix\", \"([^\"]*)\"\\)"));
    const QRegularExpression word(QStringLiteral("[A-Za-z]"));
    QStringList missing;
    const QDir core(QStringLiteral(SORVEX_SOURCE_DIR "/core"));
    const QStringList headers = core.entryList({ QStringLiteral("*.h") }, QDir::Files);
    for (const QString &header : headers) {
        QFile file(core.filePath(header));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = suffix.globalMatch(text); it.hasNext();) {
            const QString unit = it.next().captured(1);
            // A unit without Latin letters, such as "%", needs no translation and is passed over.
            // The key has the form that read() builds.
            if (unit.contains(word) && !m_code.contains(QStringLiteral("Generic|") + unit))
                missing << header + QStringLiteral(": ") + unit;
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
}

QTEST_GUILESS_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
