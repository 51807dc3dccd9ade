#include "config/windows/OptionsDlg.h"
#include "foundation/Parameters.h"
#include "foundation/ProblemTable.h"

#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTest>

// Every help topic the program can open has its anchor in the manual that ships beside it. The
// topics are found where the code names them, so a window or message added later with a topic
// of its own fails here until the manual describes it.
namespace {

const QString SourceRoot = QDir::cleanPath(QStringLiteral(DORVAN_TEST_DATA "/../.."));
const QStringList SourceFolders = {QStringLiteral("platform"),   QStringLiteral("foundation"), QStringLiteral("engine"),
                                   QStringLiteral("mainwindow"), QStringLiteral("preview"),    QStringLiteral("config"),
                                   QStringLiteral("app")};

// Topic -> where it was found (for the failure message).
using Topics = QMap<QString, QString>;

// The arguments of a call whose "(" ends just before `from`, split at top-level commas; strings
// and nested brackets are skipped.
QStringList callArguments(const QString& text, qsizetype from)
{
    QStringList args;
    QString current;
    int depth = 0;
    bool inString = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inString) {
            current += c;
            if (c == u'\\' && i + 1 < text.size())
                current += text.at(++i);
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (c == u'"') {
            inString = true;
        } else if (c == u'(' || c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}') {
            if (depth == 0) {
                args << current.trimmed();
                return args;
            }
            --depth;
        } else if (c == u',' && depth == 0) {
            args << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    return args;
}

void scanFile(const QString& path, Topics& topics)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QString text = QString::fromUtf8(file.readAll());
    const QString where = QDir(SourceRoot).relativeFilePath(path);
    const auto add = [&](const QString& topic, int line) {
        topics.insert(topic, QStringLiteral("%1:%2").arg(where).arg(line));
    };
    const auto lineOf = [&text](qsizetype pos) { return int(text.left(pos).count(u'\n')) + 1; };

    // A window's help context or a box's help topic given a literal, and ShowHelp("...").
    static const QRegularExpression assigned(QStringLiteral("\\b\\w*(?:HelpContext|helpTopic|HelpTopic|HelpCtx)\\w*\\s*"
                                                            "(?:=|\\(|\\{)\\s*(?:QStringLiteral\\()?u?\"([^\"]*)\""));
    static const QRegularExpression showHelp(QStringLiteral("\\bShowHelp\\(\\s*QStringLiteral\\(\"([^\"]*)\"\\)"));
    for (const QRegularExpression* re : {&assigned, &showHelp}) {
        for (auto it = re->globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            add(m.captured(1), lineOf(m.capturedStart()));
        }
    }

    // The help topic argument of the message box and the shell services.
    static const QList<QPair<QString, int>> calls = {
        {QStringLiteral("MyWinExec"), 4},    {QStringLiteral("MyShellExecute"), 3},
        {QStringLiteral("MyMessageDlg"), 4}, {QStringLiteral("MyMessageDlgPosHelp"), 4},
        {QStringLiteral("showBox"), 4},
    };
    static const QRegularExpression literal(QStringLiteral("^QStringLiteral\\(\"([^\"]*)\"\\)$"));
    for (const auto& [name, index] : calls) {
        const QRegularExpression call(QStringLiteral("\\b%1\\(").arg(name));
        for (auto it = call.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QStringList args = callArguments(text, m.capturedEnd());
            if (args.size() <= index)
                continue;
            const QRegularExpressionMatch lit = literal.match(args.at(index));
            if (lit.hasMatch())
                add(lit.captured(1), lineOf(m.capturedStart()));
        }
    }

    // Functions that pick a help topic: every literal they return.
    static const QRegularExpression picker(QStringLiteral("\\bQString\\s+\\w*HelpTopic\\w*\\s*\\([^;{]*\\)\\s*\\{"));
    static const QRegularExpression returned(QStringLiteral("QStringLiteral\\(\"([^\"]*)\"\\)"));
    for (auto it = picker.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        int depth = 1;
        qsizetype end = m.capturedEnd();
        while (end < text.size() && depth > 0) {
            depth += text.at(end) == u'{' ? 1 : text.at(end) == u'}' ? -1 : 0;
            ++end;
        }
        const QString body = text.mid(m.capturedEnd(), end - m.capturedEnd());
        for (auto r = returned.globalMatch(body); r.hasNext();)
            add(r.next().captured(1), lineOf(m.capturedStart()));
    }
}

QSet<QString> manualAnchors(QStringList& links)
{
    QFile file(SourceRoot + QStringLiteral("/resources/Manual/Dorvan7.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString html = QString::fromUtf8(file.readAll());
    QSet<QString> ids;
    static const QRegularExpression id(QStringLiteral("\\bid=\"([^\"]+)\""));
    for (auto it = id.globalMatch(html); it.hasNext();)
        ids.insert(it.next().captured(1));
    static const QRegularExpression href(QStringLiteral("\\bhref=\"#([^\"]+)\""));
    for (auto it = href.globalMatch(html); it.hasNext();)
        links << it.next().captured(1);
    return ids;
}

} // namespace

class TestManual : public QObject
{
    Q_OBJECT

private slots:
    void everyTopicHasItsAnchor()
    {
        ScriptedUi ui;
        Topics topics;
        for (const QString& folder : SourceFolders) {
            QDirIterator it(SourceRoot + u'/' + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                scanFile(it.next(), topics);
        }
        // The scan sees each way the code names a topic.
        for (const char* known : {"Express", "Contents", "BeforeAfter", "Contact", "PathTooLong", "Programm"})
            QVERIFY2(topics.contains(QString::fromLatin1(known)), known);

        // Keyed problems: their own topic, or else the key itself.
        for (const ProblemTable::Row* row = ProblemTable::begin(); row != ProblemTable::end(); ++row)
            topics.insert(row->topic ? QString::fromUtf16(row->topic) : QString::fromUtf16(row->key),
                          QStringLiteral("problem ") + QString::fromUtf16(row->key));
        // The options window's topic follows its tab.
        Parameters.InitProfile();
        TOptionsDlg options;
        for (int tab = 0; tab < options.PageControl->count(); ++tab) {
            options.PageControl->setCurrentIndex(tab);
            topics.insert(options.MyHelpContext, QStringLiteral("options tab %1").arg(tab));
        }
        topics.remove(QString()); // an empty topic opens the manual at its start

        QStringList links;
        const QSet<QString> anchors = manualAnchors(links);
        QVERIFY2(!anchors.isEmpty(), "the manual is missing");
        QStringList missing;
        for (auto it = topics.cbegin(); it != topics.cend(); ++it)
            if (!anchors.contains(it.key()))
                missing << QStringLiteral("%1 (%2)").arg(it.key(), it.value());
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no anchor for: ") + missing.join(QStringLiteral(", "))));
        // The manual's own table of contents and cross references lead somewhere.
        for (const QString& link : std::as_const(links))
            QVERIFY2(anchors.contains(link), qPrintable(link));
    }
};

DORVAN_GUI_TEST_MAIN(TestManual)
#include "tst_manual.moc"
