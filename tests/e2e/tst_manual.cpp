#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// The manual beside the built program has an anchor for every help topic the program's code
// passes: the windows' help contexts, the topics of message boxes, and the problem keys, each
// of which is the topic of its own box unless the table names another.
class TestManual : public QObject
{
    Q_OBJECT

    static QString sourceRoot() { return QFileInfo(QStringLiteral(DORVAN_TEST_DATA "/../..")).canonicalFilePath(); }

    static QSet<QString> topicsInCode()
    {
        const QList<QRegularExpression> patterns{
            QRegularExpression(QStringLiteral("MyHelpContext\\s*(?:=\\s*|\\()QStringLiteral\\(\"([^\"]*)\"\\)")),
            QRegularExpression(QStringLiteral("helpTopic\\s*=\\s*QStringLiteral\\(\"([^\"]*)\"\\)")),
            QRegularExpression(QStringLiteral("ShowHelp\\(QStringLiteral\\(\"([^\"]*)\"\\)\\)")),
            QRegularExpression(QStringLiteral("QStringLiteral\\(\"([^\"]*)\"\\),\\s*ShowHelp\\b")),
            QRegularExpression(QStringLiteral("UserInterface::Help,\\s*QStringLiteral\\(\"([^\"]*)\"\\)")),
        };
        // A row of the problem table: its key, and its topic (none: the key itself).
        const QRegularExpression problemRow(
            QStringLiteral("\\{u\"([A-Za-z0-9_]+)\",[^{}]*?,\\s*(?:nullptr|u\"([^\"]*)\"),\\s*[A-Z]\\s*\\}"));
        QSet<QString> topics;
        const QStringList folders{"foundation", "engine", "mainwindow", "preview", "config"};
        for (const QString& folder : folders) {
            QDirIterator it(sourceRoot() + u'/' + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                const QString text = QString::fromUtf8(f.readAll());
                for (const QRegularExpression& re : patterns) {
                    for (const QRegularExpressionMatch& m : re.globalMatch(text))
                        topics << m.captured(1);
                }
                for (const QRegularExpressionMatch& m : problemRow.globalMatch(text))
                    topics << (m.captured(2).isEmpty() ? m.captured(1) : m.captured(2));
            }
        }
        topics.remove(QString());
        return topics;
    }

private slots:
    void everyTopicHasItsAnchor()
    {
        const QString manualPath = QFileInfo(QStringLiteral(DORVAN_EXECUTABLE)).absolutePath() + "/Dorvan7.html";
        QFile manual(manualPath);
        QVERIFY2(manual.open(QIODevice::ReadOnly), qPrintable(manualPath));
        const QString html = QString::fromUtf8(manual.readAll());
        QSet<QString> anchors;
        for (const QRegularExpressionMatch& m :
             QRegularExpression(QStringLiteral("\\bid=\"([^\"]+)\"")).globalMatch(html))
            anchors << m.captured(1);

        const QSet<QString> topics = topicsInCode();
        // The scan finds the windows' topics and the problem table; a handful is certain.
        for (const char* known : {"Contents", "Introduction", "Terms", "Checks", "Events", "BADDRIVE", "Contact"})
            QVERIFY2(topics.contains(QString::fromLatin1(known)), known);
        QStringList missing;
        for (const QString& topic : topics) {
            if (!anchors.contains(topic))
                missing << topic;
        }
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no anchor for: ") + missing.join(u' ')));
    }
};

QTEST_GUILESS_MAIN(TestManual)
#include "tst_manual.moc"
