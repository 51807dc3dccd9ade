/*
 * Table-driven test of TrashFolder::isTrash. The data function lists a parent folder, a name and
 * the expected answer, and the test function creates the parent and compares isTrash's result with
 * that answer.
 */
#include "platform/TrashFolder.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QTest>

// Which folders are the desktop's trash: by name, at the top of a file system ("/" always is
// one) or in the user's data folder.
class TestTrashFolder : public QObject
{
    Q_OBJECT

private slots:
    void isTrash_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("trash");
        const QString home = TestEnvironment::home();
        const QString data = qEnvironmentVariable("XDG_DATA_HOME");
        // At the top, a ".Trash-" name passes only with a digits-only ending; the rows below fail
        // an empty ending, a trailing letter and a longer name.
        QTest::newRow("trash of a user at the top") << "/"
                                                    << ".Trash-1000" << true;
        QTest::newRow("shared trash at the top") << "/"
                                                 << ".Trash" << true;
        QTest::newRow("user trash in a folder") << home << ".Trash-1000" << false;
        QTest::newRow("no user id") << "/"
                                    << ".Trash-" << false;
        QTest::newRow("not a user id") << "/"
                                       << ".Trash-1000x" << false;
        QTest::newRow("longer name") << "/"
                                     << ".Trashcan" << false;
        QTest::newRow("the data folder's trash") << data << "Trash" << true;
        QTest::newRow("trash in another folder") << home << "Trash" << false;
    }
    void isTrash()
    {
        QFETCH(QString, parent);
        QFETCH(QString, name);
        QFETCH(bool, trash);
        // The parent is made first, so each row runs against a folder that exists.
        QVERIFY(QDir().mkpath(parent));
        QCOMPARE(TrashFolder::isTrash(parent, name), trash);
    }
};

DORVAN_TEST_MAIN(TestTrashFolder)
#include "tst_trashfolder.moc"
