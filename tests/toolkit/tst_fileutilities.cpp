/*
 * Checks the path, folder and base64 helpers on small trees built in temporary folders. Most of it
 * concerns deletion: clearing or removing must reach the named folder and nothing beside it, and
 * must refuse paths such as the root or the home folder. touch() builds the trees and tree() lists
 * what is left, so a test compares complete listings and notices a missing file as well as a
 * surplus one. Two tests change the current folder or HOME, which belong to the whole process and
 * must be put back for the tests that follow.
 */
#include "fileutilities.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestFileUtilities final : public QObject
{
    Q_OBJECT

private slots:
    void folderSlash_data();
    void folderSlash();
    void createIfNotExists();
    void getFilesOfTypes_data();
    void getFilesOfTypes();
    void clearFolderEmptiesOnlyItsContent();
    void clearFolderRefuses_data();
    void clearFolderRefuses();
    void clearFolderRefusesHomeThroughLinkedParent();
    void clearFolderByNameRefusesEmptyName_data();
    void clearFolderByNameRefusesEmptyName();
    void removeFolderByName();
    void standardFolders();
    void base64_data();
    void base64();

private:
    static void touch(const QString &path);
    static QStringList tree(const QString &root);
};

// Creates missing parent folders first. A QVERIFY that fails here marks the test as failed but
// only leaves this helper; the calling test runs on.
void TestFileUtilities::touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Lists everything below root as relative paths, hidden entries included. Links are listed but not
// entered, since the iterator isn't told to follow them. The sort is needed because the order of a
// directory walk is not fixed.
QStringList TestFileUtilities::tree(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(root).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

// The result ends in exactly one slash, however many the input had.
void TestFileUtilities::folderSlash_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no slash") << "/data/db"
                              << "/data/db/";
    QTest::newRow("one slash") << "/data/db/"
                               << "/data/db/";
    QTest::newRow("many slashes") << "/data/db///"
                                  << "/data/db/";
    QTest::newRow("backslash is a name character here") << "/a\\b"
                                                        << "/a\\b/";
    QTest::newRow("relative") << "db"
                              << "db/";
    QTest::newRow("root") << "/"
                          << "/";
    // An empty path must not become "/", because a caller that appends a name would then work in
    // the root folder.
    QTest::newRow("empty stays empty") << ""
                                       << "";
    QTest::newRow("blank stays empty") << "  "
                                       << "";
}

void TestFileUtilities::folderSlash()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(FileUtilities::FolderSlash(input), expected);
}

void TestFileUtilities::createIfNotExists()
{
    QTemporaryDir dir;
    const QString nested = dir.filePath("a/b/c");
    // Creates all three levels at once; the second call below finds the folder in place and still
    // reports success.
    QVERIFY(FileUtilities::createIfNotExists(nested));
    QVERIFY(QFileInfo(nested).isDir());
    QVERIFY(FileUtilities::createIfNotExists(nested));
    QVERIFY(!FileUtilities::createIfNotExists(""));
    touch(dir.filePath("file"));
    // A plain file that already has the name is a failure, since no folder can be made there.
    QVERIFY(!FileUtilities::createIfNotExists(dir.filePath("file")));
}

// The expected lists are sorted, and the test compares the results without sorting them, so the
// order of the returned names is checked too.
void TestFileUtilities::getFilesOfTypes_data()
{
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QStringList>("expected");

    const QStringList videos { "avi", "mpg", "mpeg", "mp4", "mkv" };
    QTest::newRow("videos recursive, any case")
        << videos << true
        << QStringList { "a.mp4", "b.MP4", "c.Mkv", "sub/d.avi", "sub/deeper/e.mpeg" };
    QTest::newRow("videos top only")
        << videos << false << QStringList { "a.mp4", "b.MP4", "c.Mkv" };
    // A type may come with a dot or a star and in either case: ".MP4" finds a.mp4 and b.MP4, and
    // "*.avi" finds sub/d.avi.
    QTest::newRow("dotted and starred types")
        << QStringList { ".MP4", "*.avi" } << true << QStringList { "a.mp4", "b.MP4", "sub/d.avi" };
    QTest::newRow("images") << QStringList { "jpg", "png", "jpeg", "bmp" } << true
                            << QStringList { "pic.JPG", "sub/x.png" };
    // An empty type list selects no files; it does not mean "all files".
    QTest::newRow("no types") << QStringList {} << true << QStringList {};
}

void TestFileUtilities::getFilesOfTypes()
{
    QFETCH(QStringList, types);
    QFETCH(bool, recursive);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    // Some names only look like a match: "mp4" has no extension, "a.mp4.part" ends in another one
    // and "film.mp4v" merely begins like one. None of them is in an expected list.
    for (const char *name :
         { "a.mp4", "b.MP4", "c.Mkv", "notes.txt", "mp4", "a.mp4.part", "pic.JPG", "sub/d.avi",
           "sub/x.png", "sub/deeper/e.mpeg", "sub/deeper/film.mp4v" })
        touch(dir.filePath(name));
    // A folder with a video extension must not be reported as a file.
    QDir().mkpath(dir.filePath("folder.mp4"));

    // The last argument chooses between names relative to the folder (false) and full paths
    // (true); both forms must name the same files.
    QStringList relative = FileUtilities::getFilesOfTypes(dir.path(), types, recursive, false);
    QCOMPARE(relative, expected);

    QStringList full;
    for (const QString &name : expected)
        full << QDir(dir.path()).absoluteFilePath(name);
    full.sort();
    QCOMPARE(FileUtilities::getFilesOfTypes(dir.path(), types, recursive, true), full);
}

void TestFileUtilities::clearFolderEmptiesOnlyItsContent()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("db/person");
    touch(target + "/01.png");
    touch(target + "/.hidden");
    touch(target + "/nested/02.png");
    touch(dir.filePath("db/other/01.png"));
    touch(dir.filePath("outside/keep.txt"));
    // Links inside are removed, never followed.
    QVERIFY(QFile::link(dir.filePath("outside"), target + "/link-to-outside"));
    QVERIFY(QFile::link(dir.filePath("outside/keep.txt"), target + "/link-to-file"));

    QVERIFY(FileUtilities::clearFolder(target));
    // The folder itself stays, and only its content goes, with the hidden file and the nested
    // folder.
    QVERIFY(QFileInfo(target).isDir());
    QCOMPARE(tree(target), QStringList {});
    QCOMPARE(tree(dir.filePath("db")), (QStringList { "other", "other/01.png", "person" }));
    // The linked file survives, so the links were deleted as links.
    QCOMPARE(tree(dir.filePath("outside")), QStringList { "keep.txt" });

    // A missing folder counts as cleared, so callers needn't check that it exists.
    QVERIFY(FileUtilities::clearFolder(dir.filePath("missing")));
}

void TestFileUtilities::clearFolderRefuses_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << "   ";
    QTest::newRow("root") << "/";
    QTest::newRow("home") << QDir::homePath();
    QTest::newRow("home slash") << QDir::homePath() + "/";
    // WORK stands for the test's temporary folder, which doesn't exist yet when the rows are
    // built; clearFolderRefuses() puts the real path in.
    QTest::newRow("dot") << "WORK/db/.";
    // This names the db folder by way of person, so clearing it would delete more than the path
    // suggests.
    QTest::newRow("dot dot") << "WORK/db/person/..";
    QTest::newRow("link to folder") << "WORK/link";
    // A slash after a link usually makes the system look at its target, so this form needs a row
    // of its own.
    QTest::newRow("link to folder, slash") << "WORK/link/";
}

void TestFileUtilities::clearFolderRefuses()
{
    QFETCH(QString, path);
    // The working folder stands in for whatever a relative empty path would resolve to.
    QTemporaryDir dir;
    touch(dir.filePath("db/person/01.png"));
    touch(dir.filePath("target/keep.txt"));
    QVERIFY(QFile::link(dir.filePath("target"), dir.filePath("link")));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.filePath("db")));
    // Rows without the marker pass through unchanged, the blank ones included.
    path.replace("WORK", dir.path());

    QVERIFY(!FileUtilities::clearFolder(path));
    QDir::setCurrent(previous);
    // The current folder is db, so a blank path taken as "here" would show up as a loss in this
    // listing.
    QCOMPARE(tree(dir.filePath("db")), (QStringList { "person", "person/01.png" }));
    QCOMPARE(tree(dir.filePath("target")), QStringList { "keep.txt" });
}

void TestFileUtilities::clearFolderRefusesHomeThroughLinkedParent()
{
    // The home folder named through a link to its parent is still the home folder.
    QTemporaryDir dir;
    touch(dir.filePath("users/me/keep.txt"));
    QVERIFY(QFile::link(dir.filePath("users"), dir.filePath("alias")));
    const QByteArray previousHome = qgetenv("HOME");
    // QDir::homePath() reads HOME on Unix, so users/me is the home folder from here until the old
    // value is put back.
    qputenv("HOME", QFile::encodeName(dir.filePath("users/me")));
    // Both results are stored and checked only after HOME is restored, because a failing QVERIFY
    // would return before that.
    const bool cleared = FileUtilities::clearFolder(dir.filePath("alias/me"));
    const bool removed = FileUtilities::removeFolder(dir.filePath("alias"), "me");
    qputenv("HOME", previousHome);

    QVERIFY(!cleared);
    QVERIFY(!removed);
    QCOMPARE(tree(dir.filePath("users")), (QStringList { "me", "me/keep.txt" }));
}

// These names are joined to the database folder. An empty name or "." would mean the whole
// database, ".." its parent, and " person" is refused, not trimmed.
void TestFileUtilities::clearFolderByNameRefusesEmptyName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << " ";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("separator") << "person/../..";
    QTest::newRow("backslash") << "a\\b";
    QTest::newRow("padded") << " person";
}

void TestFileUtilities::clearFolderByNameRefusesEmptyName()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString database = FileUtilities::FolderSlash(dir.filePath("Database"));
    touch(database + "person/01.png");
    touch(database + "other/01.png");

    QVERIFY(!FileUtilities::clearFolder(database, name));
    QVERIFY(!FileUtilities::removeFolder(database, name));
    QCOMPARE(tree(database), (QStringList { "other", "other/01.png", "person", "person/01.png" }));

    // A plain name still works after the refusals: person is emptied but kept, and other is
    // untouched.
    QVERIFY(FileUtilities::clearFolder(database, "person"));
    QCOMPARE(tree(database), (QStringList { "other", "other/01.png", "person" }));
}

void TestFileUtilities::removeFolderByName()
{
    QTemporaryDir dir;
    touch(dir.filePath("db/{guid}/01.png"));
    touch(dir.filePath("db/{guid}/a/b.png"));
    touch(dir.filePath("db/keep/01.png"));
    // Unlike clearFolder(), this deletes the folder itself. The braces are part of the name and
    // are taken literally.
    QVERIFY(FileUtilities::removeFolder(dir.filePath("db"), "{guid}"));
    QCOMPARE(tree(dir.filePath("db")), (QStringList { "keep", "keep/01.png" }));
    // Removing it a second time succeeds, since the folder is already gone.
    QVERIFY(FileUtilities::removeFolder(dir.filePath("db"), "{guid}"));
}

void TestFileUtilities::standardFolders()
{
    // The test's own HOME: the folders are the platform's, below it.
    QCOMPARE(FileUtilities::documentsFolder(),
             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QCOMPARE(FileUtilities::moviesFolder(),
             QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
    QVERIFY(FileUtilities::documentsFolder().startsWith(QDir::homePath()));
    QVERIFY(FileUtilities::moviesFolder().startsWith(QDir::homePath()));
}

void TestFileUtilities::base64_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("plain") << "aGVsbG8=" << QByteArray("hello");
    // Line breaks and blanks inside the text are skipped: "aGVs" gives "hel", "bG8g" gives "lo "
    // and "d29ybGQ=" gives "world".
    QTest::newRow("lines") << "aGVs\nbG8g\r\nd29y bGQ=" << QByteArray("hello world");
    // The part up to the comma is a header and must not be decoded.
    QTest::newRow("data url") << "data:text/plain;base64,aGVsbG8=" << QByteArray("hello");
    // The text decodes to the bytes 00, ff and 10. The explicit length 3 is needed because
    // QByteArray would otherwise end at the leading zero byte.
    QTest::newRow("binary") << "AP8Q" << QByteArray("\x00\xff\x10", 3);
    QTest::newRow("empty") << "" << QByteArray();
}

void TestFileUtilities::base64()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(FileUtilities::base64_decode_as_bytes(text), expected);
}

QTEST_GUILESS_MAIN(TestFileUtilities)
#include "tst_fileutilities.moc"
